// Long paragraphs keep their shaping so a caret move does not shape them
// again, but only the latest two: each holds tens of bytes a character.
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "layout_fixture.h"
#include "text/layout/document_layout.h"
#include "tests/support/qt_test.h"

namespace text {

namespace {

QList<int> shapedParagraphs(QTextDocument* doc)
{
    QList<int> shaped;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.layout()->cacheEnabled())
            shaped.append(b.blockNumber());
    return shaped;
}

} // namespace

class ShapingKeptTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Paragraphs 0, 2, 4, 6 are long, the others short; each step lays out
    // what the edit touched, as the text area's view would.
    void onlyTheLatestTwoKeepIt()
    {
        auto edit = testing::makeEdit(testing::LayoutKind::Ours);
        QTextDocument* doc = edit->document();
        const QString longText(70'000, QLatin1Char('a'));
        QTextCursor cursor(doc);
        for (int i = 0; i < 4; ++i) {
            cursor.insertText(longText);
            cursor.insertBlock();
            cursor.insertText(QStringLiteral("short"));
            if (i < 3)
                cursor.insertBlock();
        }
        auto* layout = qobject_cast<DocumentLayout*>(doc->documentLayout());
        layout->finishLayout();
        QCOMPARE(shapedParagraphs(doc).size(), 2);

        // Removing a paragraph that keeps its shaping, then laying out
        // another long one, must not touch the removed one's layout.
        const QTextBlock removed = doc->findBlockByNumber(shapedParagraphs(doc).last());
        cursor.setPosition(removed.position());
        cursor.setPosition(removed.position() + removed.length(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(longText);
        testing::settle();
        layout->finishLayout();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            layout->blockBoundingRect(b);
        const QList<int> shaped = shapedParagraphs(doc);
        QVERIFY2(shaped.size() <= 2, qPrintable(QStringLiteral("%1 kept").arg(shaped.size())));
        QVERIFY(shaped.contains(doc->blockCount() - 1));
    }
};

} // namespace text

QT_TEST_CLASS(text::ShapingKeptTest);

#include "shaping_kept_test.moc"
