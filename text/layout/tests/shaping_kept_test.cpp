// Long paragraphs keep their shaping so a caret move does not shape them
// again, but only the latest two: each holds tens of bytes a character.
// The shaping of what was drawn is carried across edits, never stale.
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>

#include <QScrollBar>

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

// One paragraph of 100,000 characters whose middle holds an italic run,
// shown where the run starts.
void fillAndShowRun(QTextEdit* edit)
{
    const QString words = QStringLiteral("the night was long and quiet; she wrote letters to nobody. ");
    QTextCursor c(edit->document());
    c.insertText(words.repeated(40'000 / words.size()));
    QTextCharFormat italic;
    italic.setFontItalic(true);
    c.insertText(words.repeated(20'000 / words.size()), italic);
    c.insertText(words.repeated(40'000 / words.size()), QTextCharFormat());
    c.setPosition(40'500);
    edit->setTextCursor(c);
    edit->ensureCursorVisible();
    testing::settle();
}

// The screen as painted, then every line once idle time has laid them out.
void compareScreens(QTextEdit* expected, QTextEdit* actual)
{
    testing::settle();
    const QImage painted = actual->viewport()->grab().toImage();
    qobject_cast<DocumentLayout*>(actual->document()->documentLayout())->finishLayout();
    QCOMPARE(actual->verticalScrollBar()->value(), expected->verticalScrollBar()->value());
    const QTextLayout* e = expected->document()->begin().layout();
    const QTextLayout* a = actual->document()->begin().layout();
    for (int i = 0; i < e->lineCount() && i < a->lineCount(); ++i) {
        const QString line = QStringLiteral("line %1").arg(i);
        QVERIFY2(a->lineAt(i).textStart() == e->lineAt(i).textStart(), qPrintable(line));
        QVERIFY2(a->lineAt(i).height() == e->lineAt(i).height(), qPrintable(line));
    }
    QCOMPARE(painted, expected->viewport()->grab().toImage());
}

using Change = std::function<void(QTextEdit*)>;

void formatRange(QTextEdit* edit, int from, int to, const QTextCharFormat& format)
{
    QTextCursor c(edit->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.mergeCharFormat(format);
}

void typeAt(QTextEdit* edit, int at, const QString& text)
{
    QTextCursor c(edit->document());
    c.setPosition(at);
    c.insertText(text);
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

    // A paragraph of tens of millions of characters lets its shaping go
    // between lines before its engine's glyph arrays fill. With a low
    // limit, a paragraph of prose and a long word, laid out and painted
    // through and edited, must keep Qt's lines and pixels.
    void shapingLetGoBetweenLinesKeepsQtsLines()
    {
        auto ours = testing::makeEdit(testing::LayoutKind::Ours);
        auto qts = testing::makeEdit(testing::LayoutKind::Qts);
        const QString words = QStringLiteral("the night was long and quiet; she wrote letters to nobody. ");
        const QString text = words.repeated(1'500) + QString(30'000, u'w') + u' ' + words.repeated(1'500);
        auto* layout = qobject_cast<DocumentLayout*>(ours->document()->documentLayout());
        layout->setShapedGlyphLimit(6'000);
        for (QTextEdit* edit : {ours.get(), qts.get()}) {
            QTextCursor c(edit->document());
            c.insertText(text);
            c.setPosition(100'000);
            edit->setTextCursor(c);
            edit->ensureCursorVisible();
        }
        testing::compareWithFullLayout(ours.get());
        compareScreens(qts.get(), ours.get());
        for (const int at : {100'000, 91'000, 120'000, 5}) {
            for (QTextEdit* edit : {ours.get(), qts.get()}) {
                QTextCursor c(edit->document());
                c.setPosition(at);
                edit->setTextCursor(c);
                edit->ensureCursorVisible();
                QTest::keyClicks(edit, QStringLiteral("typed here "));
            }
            compareScreens(qts.get(), ours.get());
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(QStringLiteral("typing at %1").arg(at)));
        }
        testing::compareWithFullLayout(ours.get());
    }

    void carriedShapingFollowsEveryChange_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("typing before the run, whose items move")
            << Change([](QTextEdit* e) { typeAt(e, 39'800, QStringLiteral("x")); });
        QTest::newRow("typing inside the run") << Change([](QTextEdit* e) { typeAt(e, 40'030, QStringLiteral("y")); });
        QTest::newRow("a letter replaced by another") << Change([](QTextEdit* e) {
            QTextCursor c(e->document());
            c.setPosition(39'700);
            c.setPosition(39'701, QTextCursor::KeepAnchor);
            c.insertText(c.selectedText() == QStringLiteral("W") ? QStringLiteral("M") : QStringLiteral("W"));
        });
        QTest::newRow("a larger size across the run's start") << Change([](QTextEdit* e) {
            QTextCharFormat big;
            big.setFontPointSize(22);
            formatRange(e, 39'950, 40'050, big);
        });
        QTest::newRow("one word bold") << Change([](QTextEdit* e) {
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            formatRange(e, 39'700, 39'705, bold);
        });
        QTest::newRow("the document's font") << Change([](QTextEdit* e) {
            QFont font = e->document()->defaultFont();
            font.setPointSize(font.pointSize() + 3);
            e->document()->setDefaultFont(font);
        });
        QTest::newRow("a cut, then undone") << Change([](QTextEdit* e) {
            QTextCursor c(e->document());
            c.setPosition(39'600);
            c.setPosition(39'640, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            e->document()->undo();
        });
    }

    // Each change is painted, then followed by a keystroke's edit above
    // the screen, which hands the engine what was carried.
    void carriedShapingFollowsEveryChange()
    {
        QFETCH(Change, change);
        auto ours = testing::makeEdit(testing::LayoutKind::Ours);
        auto qts = testing::makeEdit(testing::LayoutKind::Qts);
        for (QTextEdit* edit : {ours.get(), qts.get()})
            fillAndShowRun(edit);
        compareScreens(qts.get(), ours.get());
        for (QTextEdit* edit : {ours.get(), qts.get()})
            change(edit);
        compareScreens(qts.get(), ours.get());
        for (QTextEdit* edit : {ours.get(), qts.get()})
            typeAt(edit, 30'000, QStringLiteral("z"));
        compareScreens(qts.get(), ours.get());
    }
};

} // namespace text

QT_TEST_CLASS(text::ShapingKeptTest);

#include "shaping_kept_test.moc"
