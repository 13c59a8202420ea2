// Bitmap header, colour table and uncompressed pixels. Every size comes
// from the file, so each is checked against the bytes that are really there
// before a row is touched.
#include "media/picture/bmp_dib.h"

#include "base/checked.h"
#include "base/errors.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace picture {

namespace {

// Reads a device-independent bitmap in two steps. readDibHeader copies the header into a
// zero-filled 124-byte buffer and takes the sizes, bit count and compression from it. readMasks
// then finds the colour masks, and readColourTable finds and records the colour table's extent.
// decodeDibPixels checks the declared rows against the given bytes and allocates an RGBA image
// under the pixel ceiling. It then passes RLE data to decodeDibRle, or converts each stored row
// and flips bottom-up images. Palette alpha is set opaque before the table is read, so indices
// past the table give opaque black.
constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kOs2Header = 64;    // same start as the info form, no masks
constexpr uint32_t kKnownHeader = 124; // later fields are not read

// Assembles four little-endian bytes; the caller must make sure at + 4 is within the view.
uint32_t le32(std::string_view d, size_t at)
{
    const auto* u = reinterpret_cast<const uint8_t*>(d.data() + at);
    return static_cast<uint32_t>(u[0]) | static_cast<uint32_t>(u[1]) << 8 | static_cast<uint32_t>(u[2]) << 16
        | static_cast<uint32_t>(u[3]) << 24;
}

uint16_t le16(std::string_view d, size_t at)
{
    const auto* u = reinterpret_cast<const uint8_t*>(d.data() + at);
    return static_cast<uint16_t>(u[0] | u[1] << 8);
}

[[noreturn]] void invalid(const DibContext& context) { throw EInvalidGraphic(context.invalidMessage); }

// Compression values outside the enum reach the final return and are refused.
bool validLayout(uint16_t bits, DibCompression compression)
{
    switch (compression) {
    case DibCompression::Rgb:
        return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case DibCompression::Rle8: return bits == 8;
    case DibCompression::Rle4: return bits == 4;
    case DibCompression::BitFields:
    case DibCompression::AlphaBitFields: return bits == 16 || bits == 32;
    }
    return false;
}

// The alpha mask stays zero, so Channel gives 255 for it. In convertRow only 16-bit uncompressed
// rows use these defaults; 24- and 32-bit uncompressed rows bypass the masks.
void setDefaultMasks(DibHeader& h)
{
    if (h.bitCount == 16) {
        h.masks[0] = 0x7C00;
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
    } else {
        h.masks[0] = 0x00FF0000;
        h.masks[1] = 0x0000FF00;
        h.masks[2] = 0x000000FF;
    }
}

// Masks live inside headers of 52 bytes or more, else just after the header.
size_t readMasks(std::string_view dib, DibHeader& h, const DibContext& context)
{
    const bool bitFields
        = h.compression == DibCompression::BitFields || h.compression == DibCompression::AlphaBitFields;
    if (!bitFields) {
        setDefaultMasks(h);
        return h.headerSize;
    }
    const size_t count = h.compression == DibCompression::AlphaBitFields ? 4 : 3;
    // Headers of 52 bytes or more hold the masks at offset 40, except the 64-byte form, whose
    // bytes there hold other fields. Example: a 40-byte header with BitFields has masks at 40..51,
    // so the colour table starts at 52; with AlphaBitFields it starts at 56.
    const bool inside = h.headerSize >= 52 && h.headerSize != kOs2Header;
    const size_t at = inside ? 40 : h.headerSize;
    if (!inside && dib.size() < at + count * 4)
        invalid(context);
    for (size_t i = 0; i < count; ++i)
        h.masks[i] = le32(dib, at + i * 4);
    // With BitFields, a header reaching 56 bytes still supplies an alpha mask at offset 52.
    if (inside && h.headerSize >= 56)
        h.masks[3] = le32(dib, 52);
    return inside ? h.headerSize : at + count * 4;
}

// The table holds `declared` entries, or 2^bits when that is zero; only the
// first 256 can be indexed, and in a bitmap file the pixels may begin first.
void readColourTable(std::string_view dib, DibHeader& h, uint32_t declared, size_t start, size_t limit,
                     const DibContext& context)
{
    const size_t entry = h.headerSize == kCoreHeader ? 3 : 4;
    // Example: 4 bits with no declared count gives 16 entries, which is 64 bytes for a non-core
    // header. Depths above 8 get no implied table.
    const uint64_t count = declared != 0 ? declared : h.bitCount <= 8 ? (1u << h.bitCount) : 0;
    // Only a declared count is checked against the data. An implied count is instead trimmed when
    // copying below.
    if (declared != 0 && start + uint64_t{declared} * entry > dib.size())
        invalid(context);
    h.colourTableStart = start;
    // The end covers the whole count even when it lies past the data; readBmp and readDib compare
    // it with their sizes.
    h.colourTableEnd = static_cast<size_t>(start + count * entry);
    uint64_t usable = h.bitCount <= 8 ? std::min<uint64_t>(count, 256) : 0;
    // A limit of zero, or one not beyond the start, does not shorten the table.
    if (limit > start)
        usable = std::min<uint64_t>(usable, (limit - start) / entry);
    usable = std::min<uint64_t>(usable, dib.size() > start ? (dib.size() - start) / entry : 0);
    for (size_t i = 0; i < usable; ++i) {
        const auto* bgr = reinterpret_cast<const uint8_t*>(dib.data() + start + i * entry);
        // Entries are stored blue, green, red; the palette keeps the opaque alpha set earlier.
        h.palette[i * 4 + 0] = bgr[2];
        h.palette[i * 4 + 1] = bgr[1];
        h.palette[i * 4 + 2] = bgr[0];
    }
}

void readSizes(std::string_view dib, DibHeader& h, const DibContext& context)
{
    if (h.headerSize == kCoreHeader) {
        h.width = le16(dib, 4);
        h.height = le16(dib, 6);
        return;
    }
    h.width = static_cast<int32_t>(le32(dib, 4));
    const auto height = static_cast<int32_t>(le32(dib, 8));
    // This value cannot be negated.
    if (height == INT32_MIN)
        invalid(context);
    h.bottomUp = height > 0;
    // A negative height marks rows stored top down.
    h.height = height < 0 ? -height : height;
}

// A colour mask's position and width; masks need not be 8 bits wide.
struct Channel {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t bits = 0;

    explicit Channel(uint32_t m) : mask(m)
    {
        if (m == 0)
            return;
        shift = static_cast<uint32_t>(std::countr_zero(m));
        // Example: mask 0x03E0 has 5 trailing zeros and 22 leading zeros, so shift is 5 and bits
        // is 32 - 22 - 5 = 5.
        bits = 32 - static_cast<uint32_t>(std::countl_zero(m)) - shift;
    }

    uint8_t expand(uint32_t value, uint8_t absent) const
    {
        if (bits == 0)
            return absent;
        const uint32_t v = (value & mask) >> shift;
        // Wide channels keep their top 8 bits. Narrow ones scale to 0..255 with rounding, so a
        // 5-bit 31 gives 255 and 16 gives (4080 + 15) / 31 = 132.
        if (bits >= 8)
            return static_cast<uint8_t>(v >> (bits - 8));
        const uint32_t top = (1u << bits) - 1;
        return static_cast<uint8_t>((v * 255 + top / 2) / top);
    }
};

void convertIndexed(const DibHeader& h, const uint8_t* src, uint8_t* out)
{
    const uint32_t bits = h.bitCount;
    for (int32_t x = 0; x < h.width; ++x, out += 4) {
        const uint32_t bit = static_cast<uint32_t>(x) * bits;
        // Pixels are packed from the high bit. Example: 4 bits at x = 1 starts at bit 4, shifts by
        // 8 - 4 - 4 = 0 and masks 0xF, giving byte 0's low nibble.
        const uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        std::memcpy(out, &h.palette[index * 4], 4);
    }
}

void convertMasked(const DibHeader& h, const uint8_t* src, uint8_t* out)
{
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    const size_t step = h.bitCount / 8;
    for (int32_t x = 0; x < h.width; ++x, src += step, out += 4) {
        const uint32_t v = step == 2
            ? static_cast<uint32_t>(src[0] | src[1] << 8)
            : static_cast<uint32_t>(src[0] | src[1] << 8 | src[2] << 16) | static_cast<uint32_t>(src[3]) << 24;
        out[0] = red.expand(v, 0);
        out[1] = green.expand(v, 0);
        out[2] = blue.expand(v, 0);
        out[3] = alpha.expand(v, 255);
    }
}

void convertRow(const DibHeader& h, const uint8_t* src, uint8_t* out, const DibContext& context)
{
    if (h.bitCount <= 8)
        return convertIndexed(h, src, out);
    if (h.bitCount == 16 || h.compression != DibCompression::Rgb)
        return convertMasked(h, src, out);
    const size_t step = h.bitCount / 8;
    // Only icons take alpha from the fourth byte; bitmap files come out opaque.
    const bool alpha = h.bitCount == 32 && context.icon;
    for (int32_t x = 0; x < h.width; ++x, src += step, out += 4) {
        out[0] = src[2];
        out[1] = src[1];
        out[2] = src[0];
        out[3] = alpha ? src[3] : 255;
    }
}

RgbaImage allocate(const DibHeader& h, const DibContext& context)
{
    // The header check and decodeDibPixels keep both sizes positive, so each is below 2^31 and the
    // product fits.
    const uint64_t pixels = uint64_t{static_cast<uint32_t>(h.width)} * static_cast<uint32_t>(h.height);
    // Throws EOutOfMemory before any allocation.
    if (pixels > context.maxPixels || pixels > kMaxPixels)
        throw EOutOfMemory(base::kOutOfMemory);
    RgbaImage image;
    try {
        image.pixels.resize(static_cast<size_t>(pixels) * 4);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(base::kOutOfMemory);
    }
    image.width = h.width;
    image.height = h.height;
    return image;
}

} // namespace

// Example: width 3 at 24 bits is 72 bits; (72 + 31) / 32 * 4 gives 12 bytes.
uint64_t dibRowStride(uint64_t width, uint32_t bitCount) { return (width * bitCount + 31) / 32 * 4; }

// An odd height rounds down, so 65 becomes 32.
void halveDibHeight(DibHeader& header) { header.height /= 2; }

RgbaImage decodeDibPixels(const DibHeader& h, std::string_view bits, const DibContext& context)
{
    const bool rle = h.compression == DibCompression::Rle8 || h.compression == DibCompression::Rle4;
    const uint64_t width = static_cast<uint32_t>(h.width);
    const uint64_t stride = dibRowStride(width, h.bitCount);
    // A halved icon height can reach zero here.
    if (h.height <= 0)
        invalid(context);
    // The last row's padding may be missing; its pixels may not.
    const auto rows = base::checkedMul<uint64_t>(stride, static_cast<uint64_t>(h.height) - 1);
    // Example: width 10, 8 bits, height 4 gives stride 12 and rows 36, so 36 + 10 = 46 bytes
    // suffice. RLE data skips this check.
    if (!rle && (!rows || *rows + (width * h.bitCount + 7) / 8 > bits.size()))
        invalid(context);
    RgbaImage image = allocate(h, context);
    if (rle) {
        for (size_t i = 3; i < image.pixels.size(); i += 4)
            image.pixels[i] = 255; // pixels the runs skip stay opaque black
        decodeDibRle(h, bits, image);
        return image;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bits.data());
    for (int32_t r = 0; r < h.height; ++r) {
        // Stored row 0 of a bottom-up image lands on the last image row.
        const int32_t y = h.bottomUp ? h.height - 1 - r : r;
        convertRow(h, data + static_cast<size_t>(r) * stride, image.row(y), context);
    }
    return image;
}

DibHeader readDibHeader(std::string_view dib, const DibContext& context, size_t paletteLimit)
{
    if (dib.size() < 4)
        throw EReadError(base::kStreamReadError);
    DibHeader h;
    h.headerSize = le32(dib, 0);
    // Only the 12-byte core form may be shorter than 16 bytes.
    if (h.headerSize != kCoreHeader && h.headerSize < 16)
        invalid(context);
    if (dib.size() < h.headerSize)
        throw EReadError(base::kStreamReadError);
    // Fields past a short header's end read as zero.
    char fields[kKnownHeader] = {};
    std::memcpy(fields, dib.data(), h.headerSize < kKnownHeader ? h.headerSize : kKnownHeader);
    const std::string_view f(fields, sizeof fields);
    readSizes(f, h, context);
    const bool core = h.headerSize == kCoreHeader;
    // The plane count must be 1.
    if (le16(f, core ? 8 : 12) != 1)
        invalid(context);
    h.bitCount = le16(f, core ? 10 : 14);
    // The core header has no compression field, so it reads as uncompressed.
    h.compression = static_cast<DibCompression>(core ? 0 : le32(f, 16));
    if (h.width <= 0 || h.height == 0 || !validLayout(h.bitCount, h.compression))
        invalid(context);
    if (!h.bottomUp && (h.compression == DibCompression::Rle8 || h.compression == DibCompression::Rle4))
        invalid(context); // RLE rows are always stored from the bottom
    for (size_t i = 0; i < 256; ++i)
        h.palette[i * 4 + 3] = 255;
    const size_t tableStart = readMasks(dib, h, context);
    // Core headers carry no entry count, so the table size follows from the bit count.
    readColourTable(dib, h, core ? 0 : le32(f, 32), tableStart, paletteLimit, context);
    return h;
}

} // namespace picture
