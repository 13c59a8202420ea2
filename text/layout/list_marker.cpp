// The marker in front of a list item: its number or letter in the item's
// own font, or a disc, circle or square a third of a line wide, a space's
// width before the first line, where Qt's layout draws it.
#include <QFontMetrics>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include "text/layout/document_layout.h"

namespace text {

namespace {

// Number and letter styles: their marker is the text QTextList::itemText gives for the block, laid
// out and drawn below.
bool isTextual(int style)
{
    return style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha
        || style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman
        || style == QTextListFormat::ListUpperRoman;
}

// Shape styles: the marker is a rectangle or ellipse filled or stroked with the palette's text
// brush.
bool isShape(int style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
        || style == QTextListFormat::ListSquare;
}

} // namespace

// A non-null `selection` means a selection runs over the item's start: its foreground becomes the
// pen and its background fills the marker's rectangle.
void DocumentLayout::drawListMarker(QPainter* painter, const PaintContext& context, const QTextBlock& block,
                                    const QTextCharFormat* selection) const
{
    auto* list = qobject_cast<QTextList*>(document()->objectForFormat(block.blockFormat()));
    const QTextLayout* layout = block.layout();
    if (!list || layout->lineCount() == 0)
        return;
    int style = list->format().style();
    // A style set on the paragraph itself overrides the list's.
    if (block.blockFormat().hasProperty(QTextFormat::ListStyle))
        style = block.blockFormat().intProperty(QTextFormat::ListStyle);
    // Any style outside these eight gets no marker.
    if (!isTextual(style) && !isShape(style))
        return;

    const QTextCharFormat charFormat = block.charFormat();
    // Building the font for the paint device makes its metrics match that device's resolution.
    const QFont font = paintDevice() ? QFont(charFormat.font(), paintDevice()) : charFormat.font();
    const QFontMetrics metrics(font);
    const Qt::LayoutDirection direction = block.textDirection();
    const QRectF first = layout->lineAt(0).naturalTextRect();
    // The anchor is the first line's top-left, rounded to whole pixels; right to left it moves to
    // that line's right end.
    QPointF at = layout->position().toPoint() + first.topLeft().toPoint();
    if (direction == Qt::RightToLeft)
        at.rx() += first.width();

    const QString label = isTextual(style) ? list->itemText(block) : QString();
    // Shape side is a third of the line spacing in integer division: a spacing of 19 gives 6 by 6.
    QSizeF size = isTextual(style) ? QSizeF(metrics.horizontalAdvance(label), metrics.height())
                                   : QSizeF(metrics.lineSpacing() / 3, metrics.lineSpacing() / 3);
    QRectF r(at, size);
    const qreal space = metrics.horizontalAdvance(QLatin1Char(' '));
    // Left to right with a space of 4 and a label 12 wide, the rectangle moves 16 left of the
    // text; with font height 16 and a shape of 5, it moves down 8 - 2.5 = 5.5.
    r.translate(direction == Qt::LeftToRight ? -space - size.width() : space,
                (metrics.height() / 2) - (size.height() / 2));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selection) {
        painter->setPen(QPen(selection->foreground(), 0));
        painter->fillRect(r, selection->background());
    } else {
        const QBrush foreground = charFormat.foreground();
        painter->setPen(QPen(foreground == Qt::NoBrush ? context.palette.text() : foreground, 0));
    }
    // Shapes use the palette's text brush whatever pen was chosen above; the pen colours only the
    // label.
    const QBrush brush = context.palette.brush(QPalette::Text);
    if (isTextual(style)) {
        QTextLayout text(label, font, paintDevice());
        text.setCacheEnabled(true);
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(direction);
        text.setTextOption(option);
        text.beginLayout();
        QTextLine line = text.createLine();
        if (line.isValid())
            line.setLeadingIncluded(true);
        text.endLayout();
        // The label's top is the line's top, not the centred rectangle's.
        text.draw(painter, QPointF(r.left(), at.y()));
    } else if (style == QTextListFormat::ListSquare) {
        painter->fillRect(r, brush);
    } else if (style == QTextListFormat::ListCircle) {
        painter->setPen(QPen(brush, 0));
        painter->drawEllipse(r.translated(0.5, 0.5)); // on pixel centres, as sharp as Qt's
    } else {
        painter->setBrush(brush);
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(r);
    }
    painter->restore();
}

} // namespace text
