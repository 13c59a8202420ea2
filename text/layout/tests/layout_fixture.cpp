// Building the test documents through QTextCursor, the way the text area's
// document conversion fills them.
#include "layout_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <memory>

#include "text/layout/document_layout.h"

namespace text::testing {

namespace {

// Twenty-two words of varied length, with trailing punctuation and one long word, so line breaks
// fall at different places.
const char* const kWords[]
    = {"the",     "manuscript", "lay",    "open",   "on",    "a",     "table",   "near",
       "window,", "and",        "she",    "wrote",  "until", "light", "failed.", "Extraordinarily",
       "quiet",   "evenings",   "follow", "storms", "in",    "valley"};

// Picks word (seed * 7 + i * 3) mod 22, so each seed yields a different but repeatable sentence;
// seed 0 with three words gives indices 0, 3 and 6, "the open table".
QString prose(int words, int seed)
{
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            text += u' ';
        text += QLatin1String(kWords[static_cast<size_t>(seed * 7 + i * 3) % std::size(kWords)]);
    }
    return text;
}

// One paragraph's block format and length; lineHeight is read according to lineHeightType as Qt
// defines it, for example 150 with ProportionalHeight means 150 percent.
struct ParagraphCase {
    Qt::Alignment alignment;
    qreal left, right, firstLine, before, after;
    int lineHeightType;
    qreal lineHeight;
    int words;
};

// Each alignment and each line-height type appears at least once, along with a negative first-line
// indent and a paragraph with no words.
const ParagraphCase kParagraphs[] = {
    {Qt::AlignLeft, 0, 0, 0, 0, 0, QTextBlockFormat::SingleHeight, 0, 60},
    {Qt::AlignJustify, 0, 0, 24, 6, 12, QTextBlockFormat::SingleHeight, 0, 90},
    {Qt::AlignRight, 40, 10, 0, 12, 3, QTextBlockFormat::ProportionalHeight, 150, 45},
    {Qt::AlignHCenter, 20, 20, -10, 0, 0, QTextBlockFormat::FixedHeight, 30, 50},
    {Qt::AlignLeft, 60, 0, 30, 8, 8, QTextBlockFormat::MinimumHeight, 28, 40},
    {Qt::AlignLeft, 0, 0, 0, 0, 0, QTextBlockFormat::LineDistanceHeight, 6, 35},
    {Qt::AlignJustify, 10, 30, 0, 20, 0, QTextBlockFormat::ProportionalHeight, 80, 70},
    {Qt::AlignLeft, 0, 0, 0, 4, 4, QTextBlockFormat::SingleHeight, 0, 0}, // empty paragraph
};

// Starts a new character format every five words, with k = seed + i / 5; for seed 2 and word 7, k
// is 3, giving Liberation Sans at 19 points, bold and struck out.
void insertRuns(QTextCursor& cursor, const QString& text, int seed)
{
    static const char* const faces[] = {"Carlito", "Liberation Serif", "DejaVu Sans Mono", "Liberation Sans"};
    const QStringList words = text.split(u' ');
    for (int i = 0; i < words.size(); ++i) {
        QTextCharFormat f;
        const int k = seed + i / 5;
        f.setFontFamilies({QString::fromLatin1(faces[k % 4])});
        f.setFontPointSize(10 + (k % 5) * 3);
        f.setFontWeight(k % 3 == 0 ? QFont::Bold : QFont::Normal);
        f.setFontItalic(k % 4 == 1);
        f.setFontUnderline(k % 5 == 2);
        f.setFontStrikeOut(k % 7 == 3);
        f.setForeground(QColor::fromHsv((k * 40) % 360, 200, 120));
        // The separating space goes in front of each word, so it takes that word's run format.
        cursor.insertText(i == 0 ? words[i] : u' ' + words[i], f);
    }
}

} // namespace

// The layout is installed before resizing and showing, so the first layout at the final width is
// already done by the installed layout.
std::unique_ptr<QTextEdit> makeEdit(LayoutKind kind, int width, int height)
{
    auto edit = std::make_unique<QTextEdit>();
    edit->setFrameShape(QFrame::NoFrame);
    edit->setLineWrapMode(QTextEdit::WidgetWidth);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scroll bars are kept off so the viewport width, and with it every line break, does not
    // change as the document grows.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->document()->setDocumentMargin(1);
    edit->document()->setDefaultFont(QFont(QStringLiteral("Carlito"), 14));
    if (kind == LayoutKind::Ours)
        installDocumentLayout(edit.get());
    edit->resize(width, height);
    edit->show();
    // Lets the show and resize events run so the document is laid out before the caller measures
    // it.
    settle();
    return edit;
}

void fillFormatted(QTextDocument* doc, int repeat)
{
    // The image is registered under the name that the image formats below refer to.
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(30, 90, 160));
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture1")), picture);
    QTextCursor cursor(doc);
    // A single edit block turns the whole fill into one document change instead of one per
    // insertion.
    cursor.beginEditBlock();
    int seed = 0;
    for (int r = 0; r < repeat; ++r) {
        for (const ParagraphCase& p : kParagraphs) {
            QTextBlockFormat b;
            b.setAlignment(p.alignment);
            b.setLeftMargin(p.left);
            b.setRightMargin(p.right);
            b.setTextIndent(p.firstLine);
            b.setTopMargin(p.before);
            b.setBottomMargin(p.after);
            b.setLineHeight(p.lineHeight, p.lineHeightType);
            // The first paragraph reuses the block the empty document already has; inserting a
            // block there would leave an empty paragraph in front.
            if (seed > 0)
                cursor.insertBlock(b);
            else
                cursor.setBlockFormat(b);
            insertRuns(cursor, prose(p.words, seed), seed);
            // Every third paragraph, starting with the second, gets an inline picture followed by
            // twelve more words.
            if (seed % 3 == 1) {
                QTextImageFormat image;
                image.setName(QStringLiteral("picture1"));
                cursor.insertImage(image);
                insertRuns(cursor, prose(12, seed + 1), seed + 1);
            }
            ++seed;
        }
    }
    // Lists: their indent moves the lines, their markers are drawn.
    for (const auto style : {QTextListFormat::ListDecimal, QTextListFormat::ListDisc, QTextListFormat::ListUpperRoman,
                             QTextListFormat::ListCircle, QTextListFormat::ListSquare}) {
        // A default block format keeps the list item from inheriting the margins of the paragraph
        // before it.
        cursor.insertBlock(QTextBlockFormat());
        QTextList* list = cursor.insertList(style);
        insertRuns(cursor, prose(18, seed), seed);
        cursor.insertBlock();
        insertRuns(cursor, prose(4, seed + 2), seed + 2);
        // Adds the second block to the list explicitly, so each list has two items.
        list->add(cursor.block());
        ++seed;
    }
    // A word wider than the line must break anywhere.
    cursor.insertBlock(QTextBlockFormat());
    // Two hundred letters with no space leave no word boundary to break at.
    cursor.insertText(QString(200, u'w'));
    cursor.endEditBlock();
}

void fillPlain(QTextDocument* doc, int paragraphs)
{
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0)
            cursor.insertBlock();
        // Mostly short paragraphs, as in dialogue, and now and then a long one,
        // so that estimated heights are well off.
        cursor.insertText(prose(i % 50 == 0 ? 150 : 3 + (i * 37) % 17, i));
    }
    cursor.endEditBlock();
}

void settle()
{
    // Several passes, since handling one batch of events can post more, such as a repaint after a
    // layout.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Every paragraph's rectangle and every line's range and place.
void compareLines(QTextDocument* expected, QTextDocument* actual)
{
    QCOMPARE(actual->blockCount(), expected->blockCount());
    QTextBlock a = actual->begin();
    for (QTextBlock e = expected->begin(); e.isValid(); e = e.next(), a = a.next()) {
        const QString where = QStringLiteral("paragraph %1").arg(e.blockNumber());
        const QRectF expectedRect = expected->documentLayout()->blockBoundingRect(e);
        const QRectF actualRect = actual->documentLayout()->blockBoundingRect(a);
        const QTextLayout* el = e.layout();
        const QTextLayout* al = a.layout();
        // Lines are compared up to the shorter count before the counts themselves, so a mismatch
        // is reported at the first line that differs rather than only as a different number of
        // lines.
        for (int i = 0; i < qMin(el->lineCount(), al->lineCount()); ++i) {
            const QTextLine el1 = el->lineAt(i);
            const QTextLine al1 = al->lineAt(i);
            const QString line = where
                + QStringLiteral(", line %1 at %2: y %3, height %4, expected y %5, height %6")
                      .arg(i)
                      .arg(el1.textStart())
                      .arg(al1.y())
                      .arg(al1.height())
                      .arg(el1.y())
                      .arg(el1.height());
            QVERIFY2(al1.textStart() == el1.textStart() && al1.textLength() == el1.textLength(), qPrintable(line));
            QVERIFY2(al1.position() == el1.position() && al1.height() == el1.height(), qPrintable(line));
        }
        QVERIFY2(al->lineCount() == el->lineCount(), qPrintable(where));
        // Rectangles are compared exactly; any difference in rounding counts as a failure.
        QVERIFY2(actualRect == expectedRect, qPrintable(where));
    }
    QCOMPARE(actual->documentLayout()->documentSize(), expected->documentLayout()->documentSize());
}

// Qt's own layout of the same text and formats, laid out completely.
void compareWithFullLayout(QTextEdit* edit)
{
    QTextDocument* doc = edit->document();
    // Finishing first replaces every estimated height with a measured one, so the comparison
    // covers real line positions.
    qobject_cast<DocumentLayout*>(doc->documentLayout())->finishLayout();
    std::unique_ptr<QTextDocument> full(doc->clone());
    // The clone gets the page size, root frame format, default font and text option set
    // explicitly, so both documents lay out under the same width, margins and wrapping.
    full->setPageSize(doc->pageSize());
    full->rootFrame()->setFrameFormat(doc->rootFrame()->frameFormat());
    full->setDefaultFont(doc->defaultFont());
    full->setDefaultTextOption(doc->defaultTextOption());
    compareLines(full.get(), doc);
}

} // namespace text::testing
