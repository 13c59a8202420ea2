// The drawing state shared by both metafile forms, and the entry point that
// sets up the mapping from the metafile's own units to the target.
#include "media/picture_qt/metafile_player.h"

#include "base/exception.h"
#include "media/picture/bmp_reader.h"
#include "media/picture_qt/rgba_qimage.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace picture_qt {

namespace {

// Limits that keep a hostile file from stalling the painter: object slots,
// saved states, and font sizes in target pixels.
constexpr uint32_t kMaxObjects = 65536;
// save() stops storing states once 1024 are held, and text() clamps the scaled font height to at
// most 4096 target pixels.
constexpr size_t kMaxSavedStates = 1024;
constexpr double kMaxFontPixels = 4096;

// The values run from 1 to 8, so kText is the default mapMode of 1 in State, and any value outside
// the enum falls through to the identity scale in logicalToTarget.
enum MapMode { kText = 1, kLoMetric, kHiMetric, kLoEnglish, kHiEnglish, kTwips, kIsotropic, kAnisotropic };

// A result of 0 marks the text, isotropic, anisotropic and unknown modes, which have no fixed
// physical unit; logicalToTarget then skips the metric scale. For example, kTwips gives 25.4 /
// 1440 ≈ 0.0176 mm per unit.
double millimetresPerUnit(int mode)
{
    switch (mode) {
    case kLoMetric: return 0.1;
    case kHiMetric: return 0.01;
    case kLoEnglish: return 0.254;
    case kHiEnglish: return 0.0254;
    case kTwips: return 25.4 / 1440;
    default: return 0;
    }
}

// Only the low four bits choose the dash, so 0x12 reads as 2 and draws dotted, while 0 and
// anything above 5 draw solid.
Qt::PenStyle penStyle(uint32_t style)
{
    switch (style & 0x0F) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// Any hatch value of 5 or more gives the diagonal cross.
Qt::BrushStyle hatchStyle(uint32_t hatch)
{
    switch (hatch) {
    case 0: return Qt::HorPattern;
    case 1: return Qt::VerPattern;
    case 2: return Qt::FDiagPattern;
    case 3: return Qt::BDiagPattern;
    case 4: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
    }
}

} // namespace

// The painter is held by reference, so it must outlive the player; the 12-pixel default matches
// State's fontHeight of 12.
MetafilePlayer::MetafilePlayer(QPainter& painter, const QTransform& deviceToTarget)
    : painter_(painter), deviceToTarget_(deviceToTarget)
{
    state_.font.setPixelSize(12);
}

// An empty face falls back to Arial, a weight of 0 becomes 400 before clamping to 100..900, and a
// zero height becomes 12.
GdiObject MetafilePlayer::makeFont(double height, int weight, bool italic, bool underline, bool strikeOut,
                                   const QString& face)
{
    GdiObject o;
    o.kind = GdiObject::Kind::Font;
    o.font.setFamily(face.isEmpty() ? QStringLiteral("Arial") : face);
    o.font.setWeight(static_cast<QFont::Weight>(std::clamp(weight == 0 ? 400 : weight, 100, 900)));
    o.font.setItalic(italic);
    o.font.setUnderline(underline);
    o.font.setStrikeOut(strikeOut);
    o.fontHeight = std::abs(height) > 0 ? std::abs(height) : 12;
    return o;
}

// A negative width is raised to 0, which Qt draws as a one-pixel cosmetic line.
GdiObject MetafilePlayer::makePen(uint32_t style, double width, QColor color)
{
    GdiObject o;
    o.kind = GdiObject::Kind::Pen;
    o.pen = QPen(color, std::max(0.0, width), penStyle(style));
    return o;
}

// Style 1 is the null brush and 2 is hatched; every other style value gives a solid brush.
GdiObject MetafilePlayer::makeBrush(uint32_t style, QColor color, uint32_t hatch)
{
    GdiObject o;
    o.kind = GdiObject::Kind::Brush;
    if (style == 1)
        o.brush = QBrush(Qt::NoBrush);
    else if (style == 2)
        o.brush = QBrush(color, hatchStyle(hatch));
    else
        o.brush = QBrush(color);
    return o;
}

// Stale slot numbers at the top of freeSlots_ are popped first, because setObject may have filled
// them. When no slot is free and the table already holds kMaxObjects entries, the object is
// dropped.
void MetafilePlayer::addObject(GdiObject object)
{
    while (!freeSlots_.empty() && objects_[freeSlots_.top()])
        freeSlots_.pop();
    if (!freeSlots_.empty()) {
        objects_[freeSlots_.top()] = std::move(object);
        freeSlots_.pop();
    } else if (objects_.size() < kMaxObjects) {
        objects_.push_back(std::move(object));
    }
}

// Indices from kMaxObjects up are ignored. Slots skipped by growing the table become free: with 2
// entries and index 5, slots 2, 3 and 4 are pushed and the table grows to 6.
void MetafilePlayer::setObject(uint32_t index, GdiObject object)
{
    if (index >= kMaxObjects)
        return;
    for (auto slot = static_cast<uint32_t>(objects_.size()); slot < index; ++slot)
        freeSlots_.push(slot);
    if (index >= objects_.size())
        objects_.resize(index + 1);
    objects_[index] = std::move(object);
}

// An out-of-range or empty slot leaves the state unchanged, as does an object of kind Other.
void MetafilePlayer::selectObject(uint32_t index)
{
    if (index >= objects_.size() || !objects_[index])
        return;
    const GdiObject& o = *objects_[index];
    switch (o.kind) {
    case GdiObject::Kind::Pen: state_.pen = o.pen; break;
    case GdiObject::Kind::Brush: state_.brush = o.brush; break;
    case GdiObject::Kind::Font:
        state_.font = o.font;
        state_.fontHeight = o.fontHeight;
        break;
    case GdiObject::Kind::Other: break;
    }
}

// Stock indices 0–4 are solid brushes stepping from white to black (index 3 gives gray 64), 5 is
// the null brush, 6 and 7 are the white and black zero-width pens, and 8 is the null pen; any
// other index is ignored.
void MetafilePlayer::selectStockObject(uint32_t index)
{
    static const int grays[] = {255, 192, 128, 64, 0};
    if (index <= 4)
        state_.brush = QBrush(QColor(grays[index], grays[index], grays[index]));
    else if (index == 5)
        state_.brush = QBrush(Qt::NoBrush);
    else if (index == 6 || index == 7)
        state_.pen = QPen(index == 6 ? Qt::white : Qt::black, 0);
    else if (index == 8)
        state_.pen = QPen(Qt::NoPen);
}

// A slot is pushed only when it held an object, so deleting twice does not list it twice.
void MetafilePlayer::deleteObject(uint32_t index)
{
    if (index < objects_.size() && objects_[index]) {
        objects_[index].reset();
        freeSlots_.push(index);
    }
}

// A zero extent is refused, so the divisions in logicalToTarget never divide by zero.
void MetafilePlayer::setWindowExt(double cx, double cy)
{
    if (cx != 0 && cy != 0)
        state_.windowExt = {cx, cy};
}

void MetafilePlayer::setViewportExt(double cx, double cy)
{
    if (cx != 0 && cy != 0)
        state_.viewportExt = {cx, cy};
}

void MetafilePlayer::setMetricScale(double pixelsPerMillimetreX, double pixelsPerMillimetreY)
{
    metricX_ = pixelsPerMillimetreX;
    metricY_ = pixelsPerMillimetreY;
}

// Saves past kMaxSavedStates are ignored.
void MetafilePlayer::save()
{
    if (saved_.size() < kMaxSavedStates)
        saved_.push_back(state_);
}

void MetafilePlayer::restore(int relative)
{
    // -1 is the last saved state; a positive value counts from the first.
    const int64_t size = static_cast<int64_t>(saved_.size());
    // With 3 saved states, -2 gives index 1 and 2 also gives index 1, while 0 gives -1 and is
    // ignored. The chosen state and every state after it are removed from the stack.
    const int64_t index = relative < 0 ? size + relative : int64_t{relative} - 1;
    if (index < 0 || index >= size)
        return;
    state_ = saved_[static_cast<size_t>(index)];
    saved_.resize(static_cast<size_t>(index));
}

QTransform MetafilePlayer::logicalToTarget() const
{
    const State& s = state_;
    double sx = 1, sy = 1;
    // The metric modes negate the vertical scale, so logical y grows upward. For example,
    // kLoMetric with metricY_ of 4 gives sy = -0.4.
    if (s.mapMode == kIsotropic || s.mapMode == kAnisotropic) {
        sx = s.viewportExt.width() / s.windowExt.width();
        sy = s.viewportExt.height() / s.windowExt.height();
    } else if (const double mm = millimetresPerUnit(s.mapMode); mm > 0) {
        sx = mm * metricX_;
        sy = -mm * metricY_;
    }
    const QTransform page = QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y())
        * QTransform::fromScale(sx, sy) * QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
    // Qt applies the left factor first, so the world transform acts on logical points before the
    // page mapping, and deviceToTarget_ acts last.
    return s.world * page * deviceToTarget_;
}

void MetafilePlayer::applyTransform()
{
    // Pen, brush and transform are set again before each direct draw, because text() and fillPath
    // leave other values on the painter.
    painter_.setTransform(logicalToTarget());
    painter_.setPen(state_.pen);
    painter_.setBrush(state_.brush);
}

void MetafilePlayer::draw(const QPainterPath& shape, bool fill)
{
    // Between beginPath and endPath, shapes are only gathered into path_; fillPath draws them
    // later.
    if (inPath_) {
        path_.addPath(shape);
        return;
    }
    applyTransform();
    if (!fill)
        painter_.setBrush(Qt::NoBrush);
    painter_.drawPath(shape);
}

void MetafilePlayer::lineTo(QPointF p)
{
    if (inPath_) {
        // The first segment of a path starts from the current position.
        if (path_.elementCount() == 0)
            path_.moveTo(state_.position);
        path_.lineTo(p);
    } else {
        applyTransform();
        painter_.drawLine(state_.position, p);
    }
    state_.position = p;
}

void MetafilePlayer::polyline(const QPolygonF& points, bool fromCurrent)
{
    if (points.isEmpty())
        return;
    QPainterPath shape;
    // With fromCurrent, the line starts at the current position, uses every point and leaves the
    // position at the last point. Otherwise it starts at the first point and the position stays
    // where it was.
    shape.moveTo(fromCurrent ? state_.position : points.front());
    for (qsizetype i = fromCurrent ? 0 : 1; i < points.size(); ++i)
        shape.lineTo(points[i]);
    if (fromCurrent)
        state_.position = points.back();
    draw(shape, false);
}

void MetafilePlayer::polygons(const std::vector<QPolygonF>& list)
{
    QPainterPath shape;
    shape.setFillRule(state_.windingFill ? Qt::WindingFill : Qt::OddEvenFill);
    for (const QPolygonF& polygon : list) {
        // Polygons of fewer than 2 points are skipped; each remaining one is closed and filled
        // with the current fill rule.
        if (polygon.size() < 2)
            continue;
        shape.addPolygon(polygon);
        shape.closeSubpath();
    }
    draw(shape, true);
}

void MetafilePlayer::polyBezier(const QPolygonF& points, bool fromCurrent)
{
    qsizetype i = 0;
    QPainterPath shape;
    if (fromCurrent) {
        shape.moveTo(state_.position);
    } else {
        if (points.isEmpty())
            return;
        shape.moveTo(points[i++]);
    }
    // Points are taken in threes after the start point, and any shorter tail is ignored. For
    // example, 7 points without fromCurrent start at p0 and draw curves p1–p3 and p4–p6.
    for (; i + 2 < points.size(); i += 3)
        shape.cubicTo(points[i], points[i + 1], points[i + 2]);
    // The current position moves to the curve's end even when fromCurrent is false.
    state_.position = shape.currentPosition();
    draw(shape, false);
}

void MetafilePlayer::rectangle(const QRectF& r)
{
    QPainterPath shape;
    // Normalising lets rectangles given with reversed corners still draw.
    shape.addRect(r.normalized());
    draw(shape, true);
}

void MetafilePlayer::roundRect(const QRectF& r, QSizeF corner)
{
    QPainterPath shape;
    // The corner size holds full ellipse diameters, so it is halved into radii.
    shape.addRoundedRect(r.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    draw(shape, true);
}

void MetafilePlayer::ellipse(const QRectF& r)
{
    QPainterPath shape;
    shape.addEllipse(r.normalized());
    draw(shape, true);
}

void MetafilePlayer::fillRect(const QRectF& r)
{
    applyTransform();
    // This fills with the brush only and bypasses path collection, even inside a path bracket.
    painter_.fillRect(r.normalized(), state_.brush);
}

void MetafilePlayer::beginPath()
{
    inPath_ = true;
    path_ = QPainterPath();
    // Any previous path is discarded, and the fill rule is fixed when the path starts.
    path_.setFillRule(state_.windingFill ? Qt::WindingFill : Qt::OddEvenFill);
}

void MetafilePlayer::fillPath(bool fill, bool stroke)
{
    inPath_ = false;
    applyTransform();
    painter_.setPen(stroke ? state_.pen : QPen(Qt::NoPen));
    painter_.setBrush(fill ? state_.brush : QBrush(Qt::NoBrush));
    painter_.drawPath(path_);
    // The path is emptied after drawing, so a second fillPath draws nothing.
    path_ = QPainterPath();
}

void MetafilePlayer::image(const QRectF& target, const QImage& picture, const QRectF& source)
{
    if (picture.isNull())
        return;
    applyTransform();
    // An invalid source, such as a default QRectF, selects the whole image.
    painter_.drawImage(target, picture, source.isValid() ? source : QRectF(picture.rect()));
}

void MetafilePlayer::text(QPointF reference, const QString& string, const QRectF* opaqueRect)
{
    // Text stays upright whatever the mapping: the reference point is
    // mapped, and the font is scaled by the vertical scale alone.
    const QTransform t = logicalToTarget();
    const bool useCurrent = (state_.textAlign & 1) != 0;
    const QPointF anchor = t.map(useCurrent ? state_.position : reference);
    // This is the length of the mapped logical y unit. For example, a fontHeight of 20 under a
    // scale of 0.5 becomes a 10-pixel font.
    const double scale = std::hypot(t.m12(), t.m22());
    QFont font = state_.font;
    font.setPixelSize(
        std::clamp(static_cast<int>(std::lround(state_.fontHeight * scale)), 1, static_cast<int>(kMaxFontPixels)));
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(string);
    QPointF origin = anchor;
    // Bits 2 and 4 set the horizontal alignment (0 left, 2 right, 6 centre); bits 8 and 16 set the
    // vertical alignment (0 top, 8 bottom, 24 baseline).
    const uint32_t horizontal = state_.textAlign & 6, vertical = state_.textAlign & 24;
    origin.rx() -= horizontal == 6 ? width / 2 : horizontal == 2 ? width : 0;
    origin.ry() += vertical == 24 ? 0 : vertical == 8 ? -metrics.descent() : metrics.ascent();
    // The painter transform is reset so the text and its background are drawn in target pixels.
    painter_.setTransform(QTransform());
    // The record's opaque rectangle is mapped to the target when it is given; otherwise the text's
    // own box is filled.
    if (opaqueRect && state_.backgroundOpaque)
        painter_.fillRect(t.mapRect(opaqueRect->normalized()), state_.backgroundColor);
    else if (state_.backgroundOpaque)
        painter_.fillRect(QRectF(origin.x(), origin.y() - metrics.ascent(), width, metrics.height()),
                          state_.backgroundColor);
    painter_.setFont(font);
    painter_.setPen(state_.textColor);
    painter_.drawText(origin, string);
    // The new current position is one text width to the right in target space, mapped back into
    // logical units.
    if (useCurrent)
        state_.position = t.inverted().map(QPointF(anchor.x() + width, anchor.y()));
}

QImage decodeDib(std::string_view info, std::string_view bits)
{
    // The info header and bits are joined into a bitmap file so the file reader can decode them.
    return decodeBitmapFile(picture::bitmapFileFromDib(info, bits));
}

QImage decodeBitmapFile(const std::string& file)
{
    // An empty file, or any base::Exception while reading, yields a null image, which image()
    // skips.
    if (file.empty())
        return {};
    try {
        return toQImage(picture::readBmp(file));
    } catch (const base::Exception&) {
        return {}; // a broken embedded bitmap is skipped like an unknown record
    }
}

void playMetafile(const picture::Metafile& metafile, QPainter& painter, const QRectF& target)
{
    // The save and restore keep the clip and transform from reaching the caller's painter.
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    if (metafile.format == picture::MetafileFormat::Windows) {
        // A Windows metafile maps its bounding frame through an anisotropic window-to-viewport
        // mapping, which its own records may later replace.
        MetafilePlayer player(painter, QTransform());
        player.setMapMode(kAnisotropic);
        player.setViewportOrg(target.left(), target.top());
        player.setViewportExt(target.width(), target.height());
        player.setWindowOrg(metafile.left, metafile.top);
        player.setWindowExt(metafile.right - metafile.left, metafile.bottom - metafile.top);
        playWindowsRecords(metafile, player);
    } else {
        const QRectF frame(QPointF(metafile.left, metafile.top), QPointF(metafile.right, metafile.bottom));
        QTransform toTarget;
        // A zero-width or zero-height frame leaves the identity transform, so the enhanced records
        // draw in their own units.
        if (frame.width() != 0 && frame.height() != 0)
            toTarget = QTransform::fromTranslate(-frame.left(), -frame.top())
                * QTransform::fromScale(target.width() / frame.width(), target.height() / frame.height())
                * QTransform::fromTranslate(target.left(), target.top());
        MetafilePlayer player(painter, toTarget);
        playEnhancedRecords(metafile, player);
    }
    painter.restore();
}

} // namespace picture_qt
