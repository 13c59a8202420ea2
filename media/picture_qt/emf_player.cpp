// The enhanced-metafile record walker: 32-bit fields in natural order,
// objects in the slot each record names, stock objects by their high bit.
#include "media/picture_qt/metafile_player.h"

#include <cmath>
#include <cstring>

namespace picture_qt {

namespace {

using picture::readI16;
using picture::readI32;
using picture::readU16;
using picture::readU32;

// Builds the rectangle from its two corners without normalizing, so a right edge left of the left
// one gives a negative width.
QRectF rectFrom(std::string_view p, size_t at) // left, top, right, bottom
{
    return QRectF(QPointF(readI32(p, at), readI32(p, at + 4)), QPointF(readI32(p, at + 8), readI32(p, at + 12)));
}

size_t fitting(std::string_view p, size_t at, size_t count, size_t each)
{
    // Caps count to the items of `each` bytes that fit after `at`, or 0 when `at` is at or past
    // the end; 30 bytes, at 20, each 8 allows one.
    return std::min(count, (p.size() > at ? p.size() - at : 0) / each);
}

// Points as 32-bit pairs, or 16-bit ones in the "16" records.
QPolygonF pointsFrom(std::string_view p, size_t at, size_t count, bool small)
{
    // A point takes 4 bytes in the 16-bit form and 8 in the 32-bit one; the count is trimmed first
    // so that a large claimed count can neither read nor reserve past the record.
    const size_t each = small ? 4 : 8;
    count = fitting(p, at, count, each);
    QPolygonF points;
    points.reserve(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i) {
        const size_t q = at + i * each;
        points.append(small ? QPointF(readI16(p, q), readI16(p, q + 2)) : QPointF(readI32(p, q), readI32(p, q + 4)));
    }
    return points;
}

// bounds, count, points
QPolygonF polyFrom(std::string_view p, bool small) { return pointsFrom(p, 20, readU32(p, 16), small); }

// bounds, polygon count, total points, the counts, then every point
std::vector<QPolygonF> polyPolyFrom(std::string_view p, bool small)
{
    // The polygon count is capped by how many 4-byte counts fit from offset 24. The total-points
    // field at 20 is not used; the points start right after the counts.
    const size_t polygons = fitting(p, 24, readU32(p, 16), 4);
    size_t at = 24 + polygons * 4;
    std::vector<QPolygonF> list;
    for (size_t i = 0; i < polygons && at < p.size(); ++i) {
        // Each polygon's count is capped against what is left from `at`, and `at` moves past only
        // the points actually read, so a truncated record yields shorter or fewer polygons.
        const size_t count = fitting(p, at, readU32(p, 24 + i * 4), small ? 4 : 8);
        list.push_back(pointsFrom(p, at, count, small));
        at += count * (small ? 4 : 8);
    }
    return list;
}

QTransform xformFrom(std::string_view p, size_t at)
{
    float f[6];
    for (int i = 0; i < 6; ++i) {
        // Each of the six values is a 32-bit float stored as raw bits; memcpy turns the bits into
        // a float without breaking aliasing rules.
        const uint32_t bits = readU32(p, at + static_cast<size_t>(i) * 4);
        std::memcpy(&f[i], &bits, 4);
        // Any NaN or infinity gives a default QTransform, the identity, instead of a partly filled
        // matrix.
        if (!std::isfinite(f[i]))
            return {};
    }
    return QTransform(f[0], f[1], f[2], f[3], f[4], f[5]);
}

void modifyWorldTransform(std::string_view p, MetafilePlayer& player)
{
    const QTransform t = xformFrom(p, 0);
    // The mode at 24: 1 resets to the identity, 2 and 3 multiply on either side (with QTransform,
    // a * b applies a first), and 4 replaces; other values leave the transform as it is.
    switch (readU32(p, 24)) {
    case 1: player.setWorldTransform(QTransform()); break;
    case 2: player.setWorldTransform(t * player.worldTransform()); break;
    case 3: player.setWorldTransform(player.worldTransform() * t); break;
    case 4: player.setWorldTransform(t); break;
    default: break;
    }
}

// Offsets inside a record count from its start, eight bytes before `p`.
std::string_view slice(std::string_view p, uint32_t offset, uint32_t size)
{
    // Rejects offsets inside the 8-byte type and size, offsets past the end, and sizes past what
    // remains, giving an empty view. offset - 8 is computed only after offset is at least 8, and
    // the size check subtracts instead of adding, so nothing wraps. Offset 76 with size 40 in 200
    // bytes gives bytes 68 to 107.
    if (offset < 8 || offset - 8 > p.size() || size > p.size() - (offset - 8))
        return {};
    return p.substr(offset - 8, size);
}

GdiObject fontFrom(std::string_view p)
{
    // ihFont, then the logical font: height, width, escapement, orientation,
    // weight, italic, underline, strike-out, four more bytes, the face name.
    QString face;
    // The face name is up to 32 UTF-16 units from byte 32, ending at the first zero.
    for (size_t i = 0; i < 32; ++i) {
        const uint16_t c = readU16(p, 32 + i * 2);
        if (c == 0)
            break;
        face += QChar(c);
    }
    // The flag bytes are indexed directly, without the field readers' bounds checks, so each one
    // is guarded by a size test.
    return MetafilePlayer::makeFont(readI32(p, 4), readI32(p, 20), p.size() > 24 && p[24], p.size() > 25 && p[25],
                                    p.size() > 26 && p[26], face);
}

void extTextOut(std::string_view p, MetafilePlayer& player)
{
    // bounds, graphics mode, x and y scale, then the text block: reference,
    // count, string offset, options, rectangle, spacing offset
    const QPointF reference(readI32(p, 28), readI32(p, 32));
    const uint32_t count = readU32(p, 36);
    // count <= size / 2 keeps count * 2 from wrapping in 32 bits; a larger count gives empty text,
    // and slice rejects any other overrun.
    const std::string_view chars = slice(p, readU32(p, 40), count <= p.size() / 2 ? count * 2 : 0);
    QString string;
    // The condition i + 1 < size drops an odd last byte.
    for (size_t i = 0; i + 1 < chars.size(); i += 2)
        string += QChar(readU16(chars, i));
    const QRectF rect = rectFrom(p, 48);
    // Bit 0x2 of the options decides whether the rectangle reaches text() or nullptr is passed in
    // its place.
    const bool opaque = (readU32(p, 44) & 0x2) != 0;
    player.text(reference, string, opaque ? &rect : nullptr);
}

void bitmapRecord(std::string_view p, MetafilePlayer& player, size_t bitmapAt, QRectF target, QRectF source)
{
    // At bitmapAt sit four 32-bit fields, the bitmap header offset and size and then the bits
    // offset and size, each checked by slice.
    const std::string_view info = slice(p, readU32(p, bitmapAt), readU32(p, bitmapAt + 4));
    const std::string_view bits = slice(p, readU32(p, bitmapAt + 8), readU32(p, bitmapAt + 12));
    // Only an unusable header triggers the brush fill; empty bits with a good header still go to
    // decodeDib.
    if (info.empty())
        player.fillRect(target); // no bitmap: a pattern fill with the brush
    else
        player.image(target, decodeDib(info, bits), source);
}

void stretchDibits(std::string_view p, MetafilePlayer& player)
{
    // The source x, y, width and height come from 24 to 36; the target origin is at 16 and 20, but
    // its size is at 64 and 68, after the bitmap fields at 40.
    const QRectF source(readI32(p, 24), readI32(p, 28), readI32(p, 32), readI32(p, 36));
    const QRectF target(readI32(p, 16), readI32(p, 20), readI32(p, 64), readI32(p, 68));
    bitmapRecord(p, player, 40, target, source);
}

void stretchBlt(std::string_view p, MetafilePlayer& player, bool stretched)
{
    const QRectF target(readI32(p, 16), readI32(p, 20), readI32(p, 24), readI32(p, 28));
    // The plain form copies one to one, so its source size equals the target's; the stretched form
    // reads its own size at 92 and 96.
    const QSizeF sourceSize = stretched ? QSizeF(readI32(p, 92), readI32(p, 96)) : target.size();
    const QRectF source(QPointF(readI32(p, 36), readI32(p, 40)), sourceSize);
    bitmapRecord(p, player, 76, target, source);
}

void stockOrObject(uint32_t index, MetafilePlayer& player)
{
    // The high bit marks a stock object whose number is the low 31 bits, so 0x80000005 selects
    // stock object 5; otherwise the value is a table slot.
    if (index & 0x80000000u)
        player.selectStockObject(index & 0x7FFFFFFFu);
    else
        player.selectObject(index);
}

void playRecord(uint32_t type, std::string_view p, MetafilePlayer& player)
{
    // Unlisted types do nothing. Types 85 to 91 repeat the shapes of 2 to 8 with 16-bit points.
    switch (type) {
    case 2: player.polyBezier(polyFrom(p, false), false); break;
    case 3: player.polygons({polyFrom(p, false)}); break;
    case 4: player.polyline(polyFrom(p, false), false); break;
    case 5: player.polyBezier(polyFrom(p, false), true); break;
    case 6: player.polyline(polyFrom(p, false), true); break;
    case 7:
        // Each line of a poly-polyline is drawn on its own as an open polyline.
        for (const QPolygonF& line : polyPolyFrom(p, false))
            player.polyline(line, false);
        break;
    case 8: player.polygons(polyPolyFrom(p, false)); break;
    case 9: player.setWindowExt(readI32(p, 0), readI32(p, 4)); break;
    case 10: player.setWindowOrg(readI32(p, 0), readI32(p, 4)); break;
    case 11: player.setViewportExt(readI32(p, 0), readI32(p, 4)); break;
    case 12: player.setViewportOrg(readI32(p, 0), readI32(p, 4)); break;
    case 17: player.setMapMode(readI32(p, 0)); break;
    // Only the value 2 turns the background opaque, and in the next case only 2 selects winding
    // fill; any other value clears the setting.
    case 18: player.setBackgroundOpaque(readU32(p, 0) == 2); break;
    case 19: player.setWindingFill(readU32(p, 0) == 2); break;
    case 22: player.setTextAlign(readU32(p, 0)); break;
    case 24: player.setTextColor(colorRef(readU32(p, 0))); break;
    case 25: player.setBackgroundColor(colorRef(readU32(p, 0))); break;
    case 27: player.moveTo(QPointF(readI32(p, 0), readI32(p, 4))); break;
    case 33: player.save(); break;
    case 34: player.restore(readI32(p, 0)); break;
    case 35: player.setWorldTransform(xformFrom(p, 0)); break;
    case 36: modifyWorldTransform(p, player); break;
    case 37: stockOrObject(readU32(p, 0), player); break;
    case 38:
        player.setObject(readU32(p, 0),
                         MetafilePlayer::makePen(readU32(p, 4), readI32(p, 8), colorRef(readU32(p, 16))));
        break;
    case 39:
        player.setObject(readU32(p, 0),
                         MetafilePlayer::makeBrush(readU32(p, 4), colorRef(readU32(p, 8)), readU32(p, 12)));
        break;
    case 40: player.deleteObject(readU32(p, 0)); break;
    case 42: player.ellipse(rectFrom(p, 0)); break;
    case 43: player.rectangle(rectFrom(p, 0)); break;
    case 44: player.roundRect(rectFrom(p, 0), QSizeF(readI32(p, 16), readI32(p, 20))); break;
    case 54: player.lineTo(QPointF(readI32(p, 0), readI32(p, 4))); break;
    case 59: player.beginPath(); break;
    case 60: player.endPath(); break;
    case 61: player.closeFigure(); break;
    // The flags are fill then stroke: 62 fills, 63 fills and strokes, 64 strokes only.
    case 62: player.fillPath(true, false); break;
    case 63: player.fillPath(true, true); break;
    case 64: player.fillPath(false, true); break;
    case 76: stretchBlt(p, player, false); break;
    case 77: stretchBlt(p, player, true); break;
    case 81: stretchDibits(p, player); break;
    // The slot index is at 0, and fontFrom reads the rest of the same parameters.
    case 82: player.setObject(readU32(p, 0), fontFrom(p)); break;
    case 84: extTextOut(p, player); break;
    case 85: player.polyBezier(polyFrom(p, true), false); break;
    case 86: player.polygons({polyFrom(p, true)}); break;
    case 87: player.polyline(polyFrom(p, true), false); break;
    case 88: player.polyBezier(polyFrom(p, true), true); break;
    case 89: player.polyline(polyFrom(p, true), true); break;
    case 90:
        for (const QPolygonF& line : polyPolyFrom(p, true))
            player.polyline(line, false);
        break;
    case 91: player.polygons(polyPolyFrom(p, true)); break;
    // ihPen, bitmap offsets and sizes, then style, width, brush style, colour
    case 95:
        player.setObject(readU32(p, 0),
                         MetafilePlayer::makePen(readU32(p, 20), readU32(p, 24), colorRef(readU32(p, 32))));
        break;
    default: break;
    }
}

} // namespace

void playEnhancedRecords(const picture::Metafile& metafile, MetafilePlayer& player)
{
    // Without records there is no header to read the scale from, so nothing is played.
    if (metafile.records.empty())
        return;
    // The header's reference device gives the scale of the metric modes.
    const std::string_view header = metafile.params(metafile.records.front());
    // The reference device's size is in pixels at 64 and 68 and in millimetres at 72 and 76; 1000
    // pixels over 250 mm gives 4 pixels a millimetre.
    const double devX = readI32(header, 64), devY = readI32(header, 68);
    const double mmX = readI32(header, 72), mmY = readI32(header, 76);
    // All four must be positive, which rules out division by zero and mirrored scales; otherwise
    // the player's metric scale is left unchanged.
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0)
        player.setMetricScale(devX / mmX, devY / mmY);
    // The header record is played along with the others; playRecord ignores any type its switch
    // does not list.
    for (const picture::MetafileRecord& record : metafile.records)
        playRecord(record.type, metafile.params(record), player);
}

} // namespace picture_qt
