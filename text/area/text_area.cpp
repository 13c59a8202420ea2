/*
 * Hosts a TextEditor child and paints around it: the widget fills its background, draws an
 * optional sunken edge, and insets the editor by a ring plus that edge. Loading fills the editor's
 * QTextDocument from a Document, keeping the pictures and the data the text cannot show so that
 * DocumentRtf writes them back. The font is stored as a face name, a pixel height and a colour
 * value. Every font setter ends in applyFont, which pushes all three to the editor. Points and
 * pixels convert through the screen's dots per inch.
 */
#include "text/area/text_area.h"

#include "text/area/text_editor.h"
#include "text/document_file.h"
#include "text/document_prefetch.h"
#include "text/document_release.h"
#include "platform/qt_color.h"
#include "platform/screen.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QTextCharFormat>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace text {

namespace {

// kRing is the one-pixel ring of background colour between the editor and the edge. Face names are
// cut to kControlFaceLength characters both in the editor's font and in defaultFont.
constexpr int kRing = 1;
constexpr int kControlFaceLength = 31;
constexpr int kMaxPixelHeight = 4096;

// a * b / c rounded to the nearest whole number, halves away from zero.
int mulDiv(int a, int b, int c)
{
    // The product is taken in 64 bits so that a large size times the dpi cannot overflow before
    // the division.
    const long long p = static_cast<long long>(a) * b;
    // Adding half the divisor rounds the magnitude, so a negative product rounds symmetrically to
    // a positive one.
    const long long q = (std::llabs(p) + c / 2) / c;
    return static_cast<int>(std::clamp<long long>(p < 0 ? -q : q, INT_MIN, INT_MAX));
}

} // namespace

TextArea::TextArea(QWidget* parent) : QWidget(parent), editor_(new TextEditor(this))
{
    // Focus given to the text area passes to the editor.
    setFocusProxy(editor_);
    setGeometry(490, 125, 700, 550);
    setBackgroundColor(palette().color(QPalette::Window));
    // Called here so the editor starts with the member defaults: Calibri, 19 pixels and the
    // window-text colour.
    applyFont();
}

int TextArea::dotsPerInch() const { return platform::screen().dotsPerInch(); }

DefaultFont TextArea::defaultFont() const
{
    DefaultFont f;
    f.face = fontName_.left(kControlFaceLength);
    f.points = GetFontSize();
    f.automaticColor = base::BgrColor{fontColor_}.isSystem();
    f.color = base::BgrColor{fontColor_}.rgbPart();
    return f;
}

void TextArea::LoadDocument(const std::string& path) { showDocument(loadDocumentFile(path)); }

void TextArea::LoadReadAheadDocument(const std::string& path) { showDocument(loadReadAheadDocumentFile(path)); }

void TextArea::showDocument(Document doc)
{
    // The caret stays at the start while the text goes in: one left at the
    // end of a long paragraph would need all of it laid out at once.
    QTextCursor caret = editor_->textCursor();
    caret.setKeepPositionOnInsert(true);
    editor_->setTextCursor(caret);
    // The caret's keep-position flag is set only for this fill and cleared right after, so
    // ordinary typing moves the caret as usual.
    fillQtDocument(*editor_->document(), doc, defaultFont(), dotsPerInch());
    caret = editor_->textCursor();
    caret.setKeepPositionOnInsert(false);
    editor_->setTextCursor(caret);
    // Pictures and kept data are moved out only after the fill has read the document;
    // releaseInBackground then takes what remains.
    pictures_ = std::move(doc.pictures);
    kept_ = KeptFromLoad{std::move(doc.preamble), std::move(doc.kept), doc.codePage};
    editor_->moveCursor(QTextCursor::Start);
    releaseInBackground(std::move(doc));
}

void TextArea::SaveDocument(const std::string& path) const
{
    saveDocumentFile(path, [this] { return DocumentRtf(); });
}

RtfFile TextArea::DocumentRtf() const
{
    return writeQtDocumentRtf(*editor_->document(), pictures_, defaultFont(), dotsPerInch(), &kept_);
}

void TextArea::ClearDocument()
{
    editor_->clear();
    // clear() keeps the cursor's format for what is typed next; an empty
    // document takes the text area's font, not the last document's.
    editor_->setCurrentCharFormat(QTextCharFormat());
    pictures_.clear();
    // Reset so that a save after clearing carries nothing from the previous file.
    kept_ = KeptFromLoad{};
    editor_->document()->setModified(false);
}

bool TextArea::IsTextModified() const { return editor_->document()->isModified(); }

void TextArea::ClearModified() { editor_->document()->setModified(false); }

void TextArea::SetFontName(const QString& name)
{
    if (name.isEmpty())
        return;
    fontName_ = name;
    applyFont();
}

void TextArea::SetFontSize(int points)
{
    // A size beyond the largest font shown is held there, so reading it
    // back gives that size and never a wrapped, negative one.
    fontHeight_ = std::clamp(mulDiv(points, dotsPerInch(), 72), -kMaxPixelHeight, kMaxPixelHeight);
    applyFont();
}

// Worked example: 19 pixels at 96 dpi is 19*72 = 1368, and (1368 + 48) / 96 gives 14 points.
int TextArea::GetFontSize() const { return mulDiv(fontHeight_, 72, dotsPerInch()); }

void TextArea::SetFontColor(uint32_t color)
{
    fontColor_ = color;
    applyFont();
}

void TextArea::applyFont()
{
    QFont font(fontName_.left(kControlFaceLength));
    // A negative height from negative points is made positive, and zero becomes 1 pixel, so the
    // font always gets a pixel size of at least 1.
    font.setPixelSize(std::clamp(std::abs(fontHeight_), 1, kMaxPixelHeight));
    font.setBold(false);
    font.setItalic(false);
    editor_->setFont(font);
    QPalette p = editor_->palette();
    const base::BgrColor color{fontColor_};
    // A system colour resolves through a fresh default palette, and all three groups are set so
    // that an unfocused or disabled editor shows the same colour.
    const QColor text = color.isSystem() ? QPalette().color(QPalette::WindowText) : platform::toQColor(color);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Text, text);
    editor_->setPalette(p);
    // The editor keeps this font so it can weigh the formats of pasted text against it.
    editor_->setDefaultFont(defaultFont(), dotsPerInch());
}

void TextArea::setBackgroundColor(const QColor& color)
{
    background_ = color;
    QPalette p = editor_->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, color);
        p.setColor(group, QPalette::Window, color);
    }
    editor_->setPalette(p);
    update();
}

void TextArea::SetAreaWidth(int pixels) { resize(pixels, height()); }

void TextArea::SetAreaHeight(int pixels) { resize(width(), pixels); }

void TextArea::SetAreaLeft(int pixels) { move(pixels, y()); }

void TextArea::SetFrameVisible(bool visible)
{
    // Returns early when the state is unchanged, which skips a re-layout and repaint.
    if (frameVisible_ == visible)
        return;
    frameVisible_ = visible;
    placeEditor();
    update();
}

void TextArea::FocusText() { editor_->setFocus(Qt::OtherFocusReason); }

void TextArea::placeEditor()
{
    // With the frame shown, the inset is 2 pixels on each side, so a 700×550 area holds a 696×546
    // editor.
    const int inset = kRing + (frameVisible_ ? 1 : 0);
    editor_->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
}

void TextArea::resizeEvent(QResizeEvent*) { placeEditor(); }

void TextArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background_);
    if (!frameVisible_ || width() < 2 || height() < 2)
        return;
    // A sunken edge: darker top and left, lighter bottom and right.
    const QPalette& pal = palette();
    const int r = width() - 1;
    const int b = height() - 1;
    p.setPen(pal.color(QPalette::Dark));
    // The dark lines stop one pixel short, so the light bottom and right lines own the corners.
    p.drawLine(0, 0, r - 1, 0);
    p.drawLine(0, 0, 0, b - 1);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, b, r, b);
    p.drawLine(r, 0, r, b);
}

// Ignored so that the event goes to the parent's popup menu.
void TextArea::contextMenuEvent(QContextMenuEvent* e) { e->ignore(); }

} // namespace text
