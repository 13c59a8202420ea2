// A picture is shown at the width and height its format gives; a missing
// one follows from the other through the image's proportions, both missing
// give the image's own size, as in Qt's layout.
#include "text/layout/image_handler.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace text {

namespace {

// Shows inline pictures from the image the document holds as a resource under the format's name,
// taken as an image, a pixmap or encoded bytes, and null when none of these. A missing width or
// height follows from the given one through the image's proportions: a format width of 200 on a
// 400 by 300 image gives a height of 150. With neither given, the image's own device-independent
// size is used. When the layout has a paint device and the image exists, the size is scaled by its
// vertical logical DPI over 96, so 100 pixels become 150 at 144 DPI.
QImage imageOf(QTextDocument* doc, const QTextImageFormat& format)
{
    const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (data.userType() == QMetaType::QImage)
        return data.value<QImage>();
    if (data.userType() == QMetaType::QPixmap)
        return data.value<QPixmap>().toImage();
    QImage image;
    if (data.userType() == QMetaType::QByteArray)
        image.loadFromData(data.toByteArray());
    return image;
}

} // namespace

QSizeF ImageHandler::intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format)
{
    Q_UNUSED(posInDocument);
    const QTextImageFormat f = format.toImageFormat();
    const bool hasWidth = f.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = f.hasProperty(QTextFormat::ImageHeight);
    QSizeF size(qRound(f.width()), qRound(f.height()));
    QImage image;
    // The image is read only when a dimension must come from it.
    if (!hasWidth || !hasHeight) {
        image = imageOf(doc, f);
        const QSizeF own = image.deviceIndependentSize();
        if (!hasWidth)
            size.setWidth(hasHeight && own.height() > 0 ? qRound(size.height() * own.width() / own.height())
                                                        : own.width());
        if (!hasHeight)
            size.setHeight(hasWidth && own.width() > 0 ? qRound(size.width() * own.height() / own.width())
                                                       : own.height());
    }
    if (const QPaintDevice* device = doc->documentLayout()->paintDevice()) {
        if (image.isNull())
            image = imageOf(doc, f);
        // A picture whose resource cannot be found keeps its format's size unscaled.
        if (!image.isNull())
            size *= device->logicalDpiY() / 96.0;
    }
    return size;
}

void ImageHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                              const QTextFormat& format)
{
    Q_UNUSED(posInDocument);
    const QImage image = imageOf(doc, format.toImageFormat());
    // A missing image draws nothing, leaving its room empty.
    if (!image.isNull())
        painter->drawImage(rect, image);
}

} // namespace text
