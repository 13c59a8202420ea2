// The bitmap reader: its failures, each stored layout against pixels
// written out by hand, ImageMagick's encodings decoded by both readers, and
// damaged files that must fail cleanly.
#include "media/picture/bmp_reader.h"

#include "base/errors.h"
#include "media/picture/tests/bmp_builder.h"
#include "media/picture/tests/reader_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <typeinfo>

namespace {

using namespace bmptest;
using picture::readBmp;
using Pixels = std::vector<uint8_t>;

// The text that every EInvalidGraphic case in failures() expects.
const std::string kInvalid = "Bitmap image is not valid";

// A 2 x 2 24-bit picture, bottom row first: blue, green / red, white.
Dib rgb24()
{
    Dib d;
    d.width = 2, d.height = 2;
    // Rows are stored bottom first as blue, green, red bytes. Two 3-byte pixels make 6 bytes,
    // padded to 8 so each row is a multiple of four. The explicit lengths keep the embedded zero
    // bytes in the strings.
    d.pixels = std::string("\xFF\0\0\0\xFF\0\0\0", 8) + std::string("\0\0\xFF\xFF\xFF\xFF\0\0", 8);
    return d;
}

std::vector<picturetest::Failure> failures()
{
    const std::string good = bmp(rgb24());
    // Builds a file from rgb24() after one change, so each case differs from the good file in a
    // single field.
    auto with = [](auto change) {
        Dib d = rgb24();
        change(d);
        return bmp(d);
    };
    // The good file is 14 + 40 + 16 = 70 bytes; setting the low byte of the size field at offset 2
    // to 0x7F makes it declare 127.
    std::string bigSize = good;
    bigSize[2] = '\x7F';
    // Dropping 6 bytes leaves 64, and the size field is rewritten to match, so only the pixel rows
    // are short: 10 of their 16 bytes remain.
    std::string cutPixels = good.substr(0, good.size() - 6);
    cutPixels.replace(2, 4, le32(static_cast<uint32_t>(cutPixels.size())));
    // Ten and thirty bytes stop inside the 14-byte file header and the 40-byte info header, so
    // they expect EReadError. A table of 100000 colours at four bytes each runs 400,000 bytes past
    // a 70-byte file.
    return {
        {"ten bytes", good.substr(0, 10), typeid(EReadError), "Stream read error"},
        {"info header cut short", good.substr(0, 30), typeid(EReadError), "Stream read error"},
        {"signature BA", "BA" + good.substr(2), typeid(EInvalidGraphic), kInvalid},
        {"two planes", with([](Dib& d) { d.planes = 2; }), typeid(EInvalidGraphic), kInvalid},
        {"header of 20 bytes", with([](Dib& d) { d.headerSize = 8; }), typeid(EInvalidGraphic), kInvalid},
        {"3 bits a pixel", with([](Dib& d) { d.bits = 3; }), typeid(EInvalidGraphic), kInvalid},
        {"JPEG compression", with([](Dib& d) { d.compression = 4; }), typeid(EInvalidGraphic), kInvalid},
        {"RLE8 at 24 bits", with([](Dib& d) { d.compression = 1; }), typeid(EInvalidGraphic), kInvalid},
        {"width 0", with([](Dib& d) { d.width = 0; }), typeid(EInvalidGraphic), kInvalid},
        {"negative width", with([](Dib& d) { d.width = -2; }), typeid(EInvalidGraphic), kInvalid},
        {"declares more bytes than it holds", bigSize, typeid(EInvalidGraphic), kInvalid},
        {"rows cut short", cutPixels, typeid(EInvalidGraphic), kInvalid},
        {"colour table beyond the file", with([](Dib& d) { d.bits = 8, d.coloursUsed = 100000; }),
         typeid(EInvalidGraphic), kInvalid},
        {"30000 x 30000 RLE8", with([](Dib& d) {
             // 30000 x 30000 is 900,000,000 pixels, far above kMaxPixels (134,217,728), while the
             // RLE8 data is only the end-of-bitmap escape 0, 1; this case expects EOutOfMemory,
             // not the invalid message.
             d.width = d.height = 30000, d.bits = 8, d.compression = 1, d.pixels = std::string("\0\1", 2);
         }),
         typeid(EOutOfMemory), "Out of memory"},
    };
}

TEST(BmpReader, EachFaultGivesItsClassAndMessage)
{
    picturetest::expectFailures([](const std::string& file) { return readBmp(file); }, failures());
}

// An empty input gives an empty picture rather than an exception, unlike the cut-short inputs
// above.
TEST(BmpReader, EmptyFileIsAnEmptyPicture) { EXPECT_TRUE(readBmp("").empty()); }

struct Layout {
    const char* what;
    Dib dib;
    // RGBA in reading order, top row first, while Dib::pixels holds rows as stored, bottom first
    // unless the height is negative.
    Pixels expected; // 2 x 2, top row first
};

// Written as 0x00RRGGBB, the form Dib::palette takes.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

std::vector<Layout> layouts()
{
    // rgb24() read top row first: red, white, then blue, green, each opaque.
    const Pixels rgbw = {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255};
    Dib core = rgb24();
    // The 12-byte core header has no compression field and 3-byte palette entries. Indices 0,1
    // then 2,3, each row padded to four bytes, give the same colours as rgb24().
    core.headerSize = 12, core.bits = 8, core.palette = {kBlue, kGreen, kRed, 0xFFFFFF};
    core.pixels = std::string("\0\1\0\0\2\3\0\0", 8);
    Dib pal1 = core;
    // At 1 bit the leftmost pixel is the most significant bit, so 0x40 is index 0 then index 1.
    pal1.headerSize = 40, pal1.bits = 1, pal1.palette = {kRed, kGreen};
    pal1.pixels = std::string("\x40\0\0\0\x80\0\0\0", 8); // bottom: red green; top: green red
    Dib pal4 = core;
    // With coloursUsed 3 the table has three entries. The high nibble is the left pixel, so 0x01
    // is blue, green and 0x25 is red, then index 5.
    pal4.headerSize = 40, pal4.bits = 4, pal4.coloursUsed = 3, pal4.palette = {kBlue, kGreen, kRed};
    pal4.pixels = std::string("\x01\0\0\0\x25\0\0\0", 8); // index 5 lies past the table: black
    Dib topDown = rgb24();
    // A negative height stores rows top first, so the same bytes put blue and green on top.
    topDown.height = -2;
    Dib rgb555 = rgb24();
    // Without masks, 16 bits are 5-5-5 with blue lowest. Full 5-bit fields must come out as 255 to
    // match rgbw. Two 2-byte pixels fill a row with no padding.
    rgb555.bits = 16, rgb555.pixels = le16(0x001F) + le16(0x03E0) + le16(0x7C00) + le16(0x7FFF);
    Dib rgb565 = rgb555;
    // Compression 3 takes the masks. With a 40-byte header, dib() writes them after it.
    rgb565.compression = 3, rgb565.masks = {0xF800, 0x07E0, 0x001F};
    rgb565.pixels = le16(0x001F) + le16(0x07E0) + le16(0xF800) + le16(0xFFFF);
    Dib rgb32 = rgb24();
    // le32 writes blue, green, red and a zero fourth byte, which the expected pixels show as
    // opaque.
    rgb32.bits = 32, rgb32.pixels = le32(kBlue) + le32(kGreen) + le32(kRed) + le32(0x00FFFFFF);
    Dib alpha32 = rgb32;
    // From 52 bytes on, dib() writes the masks inside the header, here with an alpha mask fourth,
    // then pads the header to 124 bytes.
    alpha32.headerSize = 124, alpha32.compression = 3, alpha32.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    // Alpha is the top byte: blue 128, green 0, red 255, white 0. Clear pixels keep their stored
    // colour, as straight alpha requires.
    alpha32.pixels = le32(0x800000FF) + le32(kGreen) + le32(0xFFFF0000) + le32(0x00FFFFFF);
    Dib rle8 = core;
    // The core header cannot carry a compression value, so the header goes back to 40 bytes while
    // keeping core's four-colour palette.
    rle8.headerSize = 40, rle8.compression = 1;
    // bottom row: runs of one index 0 and one index 1, end of line; top row:
    // a literal run of three, clipped at the edge, padded; end of bitmap.
    rle8.pixels = std::string("\1\0\1\1\0\0\0\3\2\3\1\0\0\1", 14);
    Dib rle4 = rle8;
    // In RLE4 a run's colour byte holds two indices used in turn, high nibble first, so run 2 of
    // 0x01 gives 0, 1.
    rle4.bits = 4, rle4.compression = 2;
    // bottom row: a run of two alternating 0,1; end of line; a jump to x 1;
    // index 3 there; end of bitmap: the top left pixel stays black.
    rle4.pixels = std::string("\2\x01\0\0\0\2\1\0\1\x30\0\1", 12);
    return {
        {"core header, 8 bits", core, {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255}},
        {"1 bit", pal1, {0, 255, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255}},
        {"4 bits, index past the table", pal4, {255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255}},
        {"24 bits", rgb24(), rgbw},
        {"24 bits top-down", topDown, {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255}},
        {"16 bits 5-5-5", rgb555, rgbw},
        {"16 bits 5-6-5 masks", rgb565, rgbw},
        {"32 bits, fourth byte ignored", rgb32, rgbw},
        {"32 bits with an alpha mask", alpha32, {255, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 128, 0, 255, 0, 0}},
        {"RLE8", rle8, {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255}},
        {"RLE4 with a jump", rle4, {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255}},
    };
}

TEST(BmpReader, EachStoredLayoutGivesItsPixels)
{
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.what);
        const picture::RgbaImage image = readBmp(bmp(l.dib));
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.height, 2);
        EXPECT_EQ(image.pixels, l.expected);
    }
}

TEST(BmpReader, PackedDibWithoutFileHeader)
{
    const picture::RgbaImage image = picture::readDib(dib(rgb24()));
    // layouts()[3] is the 24-bit entry; reordering layouts() changes what this compares against.
    EXPECT_EQ(image.pixels, layouts()[3].expected);
}

TEST(BmpReader, DamagedFilesFailCleanly)
{
    // All 11 layouts, including both RLE forms, serve as starting files for damage.
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.what);
        picturetest::expectDamageFailsCleanly([](const std::string& bytes) { return readBmp(bytes, 1 << 16); },
                                              bmp(l.dib));
    }
}

// ImageMagick writes a generated picture in each of its bitmap forms; both
// readers decode the result and must agree within one step of rounding.
// (Its 4-bit ARGB4444 form is left out: it reads 4-bit fields by shifting,
// so full intensity comes back as 240.)
class ImageMagickBitmaps : public testing::Test {
protected:
    void SetUp() override
    {
        // Without the convert tool the fixture is skipped rather than failed.
        if (std::system("convert -version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ImageMagick is not installed";
        // The process id in the folder name keeps concurrent runs of this test apart.
        dir_ = std::filesystem::temp_directory_path() / ("bmp_reader_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::ofstream ppm(dir_ / "source.ppm", std::ios::binary);
        // At 61 pixels wide, 24-bit rows need padding: 183 bytes become 184. Red rises with x (0
        // to 240), green with y (0 to 252), and blue is x*y modulo 256.
        ppm << "P6\n61 37\n255\n";
        for (int y = 0; y < 37; ++y)
            for (int x = 0; x < 61; ++x)
                ppm << static_cast<char>(x * 4) << static_cast<char>(y * 7) << static_cast<char>((x * y) % 256);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string run(const std::string& command)
    {
        // EXPECT_EQ records a failed command without ending the test, so the remaining forms still
        // run.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return {};
    }

    static std::string read(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        // A missing file reads as an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path dir_;
};

TEST_F(ImageMagickBitmaps, BothReadersAgree)
{
    // Each form ends with an output format prefix, and the file path is appended to it directly.
    // The last form sets alpha from the column, i/w.
    const char* forms[] = {"BMP3:",
                           "-type Palette -compress None BMP3:",
                           "-type Palette -compress RLE BMP3:",
                           "-colors 16 BMP3:",
                           "-type Bilevel BMP3:",
                           "-colors 200 BMP2:",
                           "-define bmp:subtype=RGB565 BMP:",
                           "-alpha set -channel A -fx 'i/w' BMP:"};
    const std::string source = (dir_ / "source.ppm").string();
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        const std::string file = (dir_ / "picture.bmp").string(), raw = (dir_ / "picture.rgba").string();
        run("convert " + source + " " + form + file + " 2>/dev/null");
        // ImageMagick's own decoding of the same file, as raw 8-bit RGBA, is the reference.
        run("convert " + file + " -depth 8 RGBA:" + raw);
        const picture::RgbaImage ours = readBmp(read(file));
        const std::string expected = read(raw);
        ASSERT_EQ(ours.width, 61);
        ASSERT_EQ(ours.height, 37);
        ASSERT_EQ(ours.pixels.size(), expected.size());
        size_t off = 0;
        // The uint8_t operands promote to int, so a negative difference reaches abs intact.
        // Samples more than one apart are counted.
        for (size_t i = 0; i < expected.size(); ++i)
            off += std::abs(ours.pixels[i] - static_cast<uint8_t>(expected[i])) > 1;
        EXPECT_EQ(off, 0u);
    }
}

} // namespace
