// Every reader's time grows linearly with its input: each one reads an
// input of n units and one of 10 n in the same run, and the ratio of the
// two times must stay under 15 (10 for linear work, with room for caches).
// The metafile case is a table filled past its size and emptied again.
#include "media/picture/bmp_reader.h"
#include "media/picture/jpeg_reader.h"
#include "media/picture/metafile_reader.h"
#include "media/picture/png_reader.h"
#include "media/picture_qt/metafile_player.h"
#include "ratio_reporter.h"
#include "settings/profile_file.h"
#include "text/plain_text.h"
#include "text/rtf/rtf_reader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string rtfParagraphs(int n)
{
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    for (int i = 0; i < n; ++i)
        rtf += "{\\b word} {\\*\\unknown skipped} text\\par\n";
    return rtf + "}";
}

// Nested far past the depth bound, where groups are flattened.
std::string rtfNested(int n)
{
    return "{\\rtf1 " + std::string(size_t(n), '{') + "x" + std::string(size_t(n), '}') + "}";
}

std::string plainLines(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "A line of plain text, caf\xC3\xA9.\r\n";
    return text;
}

std::string profileKeys(int n)
{
    std::string ini = "[Text]\r\n";
    for (int i = 0; i < n; ++i)
        ini += "Key" + std::to_string(i) + "=value\r\n";
    return ini;
}

void put16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A placeable metafile of n pens created and never deleted (the table fills
// at its bound and every later one finds no slot) and n/2 created and
// deleted in turn.
std::string metafilePens(int n)
{
    std::string records;
    const auto pen = [&] {
        put32(records, 8);
        put16(records, 0x02FA);
        put16(records, 0), put16(records, 1), put16(records, 0), put32(records, 0xFF);
    };
    for (int i = 0; i < n; ++i)
        pen();
    for (int i = 0; i < n / 2; ++i) {
        pen();
        put32(records, 4), put16(records, 0x01F0), put16(records, 0);
    }
    put32(records, 3), put16(records, 0);
    std::string out;
    const uint16_t words[] = {0xCDD7, 0x9AC6, 0, 0, 0, 100, 100, 1440, 0, 0};
    uint16_t checksum = 0;
    for (const uint16_t w : words) {
        put16(out, w);
        checksum ^= w;
    }
    put16(out, checksum);
    put16(out, 1), put16(out, 9), put16(out, 0x300);
    put32(out, uint32_t((18 + records.size()) / 2));
    put16(out, 0), put32(out, 8), put16(out, 0);
    return out + records;
}

// A picture 512 pixels wide and n rows high, in a noisy pattern so that
// compression does not make rows free, saved by the toolkit's writer.
std::string pictureRows(int n, const char* format)
{
    QImage image(512, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 512; ++x)
            row[x] = qRgb((x * 7 + y * 13) & 0xFF, (x * y) & 0xFF, (x ^ y) & 0xFF);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

void playMetafileBytes(const std::string& bytes)
{
    const picture::Metafile metafile = picture::readMetafile(bytes);
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    picture_qt::playMetafile(metafile, painter, QRectF(target.rect()));
}

struct Reader {
    const char* name;
    int n;
    std::function<std::string(int)> make;
    std::function<void(const std::string&)> read;
};

const std::vector<Reader>& readers()
{
    static const std::vector<Reader> all = {
        {"rtf", 20000, rtfParagraphs, [](const std::string& b) { benchmark::DoNotOptimize(text::readRtf(b)); }},
        {"rtf_nested", 100000, rtfNested, [](const std::string& b) { benchmark::DoNotOptimize(text::readRtf(b)); }},
        {"plain_text", 20000, plainLines,
         [](const std::string& b) { benchmark::DoNotOptimize(text::readPlainText(b)); }},
        {"profile", 20000, profileKeys,
         [](const std::string& b) { benchmark::DoNotOptimize(settings::ProfileFile::parse(b)); }},
        {"metafile", 100000, metafilePens, playMetafileBytes},
        {"png", 200, [](int n) { return pictureRows(n, "PNG"); },
         [](const std::string& b) { benchmark::DoNotOptimize(picture::readPng(b)); }},
        {"bmp", 200, [](int n) { return pictureRows(n, "BMP"); },
         [](const std::string& b) { benchmark::DoNotOptimize(picture::readBmp(b)); }},
        {"jpeg", 200, [](int n) { return pictureRows(n, "JPEG"); },
         [](const std::string& b) { benchmark::DoNotOptimize(picture::decodeJpeg(b)); }},
    };
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<RatioTarget> targets;
    for (const Reader& r : readers()) {
        for (const int scale : {1, 10}) {
            const std::string name = std::string(r.name) + (scale == 1 ? "/n" : "/10n");
            const std::string input = r.make(r.n * scale);
            benchmark::RegisterBenchmark(name.c_str(), [&r, input](benchmark::State& state) {
                for (auto _ : state)
                    r.read(input);
            })->Unit(benchmark::kMillisecond);
        }
        targets.push_back({std::string(r.name) + "/10n", std::string(r.name) + "/n", 15.0});
    }
    return runWithRatios(argc, argv, targets);
}
