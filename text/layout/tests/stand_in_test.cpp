// A long paragraph's lines past the screen wait for idle time behind one
// line standing in for them, after an edit that moves every later break.
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "layout_fixture.h"
#include "text/layout/document_layout.h"
#include "tests/support/qt_test.h"

namespace text {

using testing::compareWithFullLayout;

namespace {

// The first line of the paragraph not where Qt's layout of the same text
// puts it: the lines laid out with an edit are Qt's; those behind a
// stand-in line still break as before it. Making `qts` runs idle time.
int firstLineUnlikeQts(QTextEdit* ours, QTextEdit* qts)
{
    qts->setDocument(ours->document()->clone(qts));
    qts->document()->documentLayout()->blockBoundingRect(qts->document()->begin());
    const QTextLayout* expected = qts->document()->begin().layout();
    const QTextLayout* actual = ours->document()->begin().layout();
    int i = 0;
    while (i < actual->lineCount() && i < expected->lineCount()
           && actual->lineAt(i).textStart() == expected->lineAt(i).textStart())
        ++i;
    return i;
}

// A paragraph of 20,000 equal words, laid out.
std::unique_ptr<QTextEdit> equalWords()
{
    auto edit = testing::makeEdit(testing::LayoutKind::Ours);
    QTextCursor(edit->document()).insertText(QStringLiteral("abcdefghi ").repeated(20'000));
    qobject_cast<DocumentLayout*>(edit->document()->documentLayout())->finishLayout();
    return edit;
}

} // namespace

class StandInTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In a paragraph of equal words, a longer one at its start moves every
    // later break. The lines of the screen are laid out with the edit, the
    // rest in idle time behind a stand-in line; a second edit before idle
    // time ends, above the stand-in and below it, must leave no wrong line.
    void editMovingEveryBreakLaysOutTheRestLater()
    {
        auto ours = equalWords();
        QTextDocument* doc = ours->document();
        QTextCursor c(doc);
        auto* layout = qobject_cast<DocumentLayout*>(doc->documentLayout());
        const QTextLayout* lines = doc->begin().layout();
        const int before = lines->lineAt(1).textStart();

        c.setPosition(3);
        c.insertText(QStringLiteral("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx "));
        QVERIFY(!layout->isComplete());
        QVERIFY(lines->lineAt(1).textStart() < before + 31);
        std::unique_ptr<QTextEdit> qts = testing::makeEdit(testing::LayoutKind::Qts);
        qts->setDocument(doc->clone(qts.get()));
        const QTextLayout* expected = qts->document()->begin().layout();
        qts->document()->documentLayout()->blockBoundingRect(qts->document()->begin());
        for (int i = 0; i < 64; ++i) {
            QCOMPARE(lines->lineAt(i).textStart(), expected->lineAt(i).textStart());
            QCOMPARE(lines->lineAt(i).y(), expected->lineAt(i).y());
        }

        c.setPosition(doc->characterCount() - 100);
        c.insertText(QStringLiteral("late "));
        c.setPosition(40);
        c.insertText(QStringLiteral("yy "));
        compareWithFullLayout(ours.get());
        QVERIFY(layout->isComplete());
    }

    // The same paragraph, edited with the view further down, so the lines
    // behind the stand-in start far below the top. A second edit at the
    // top, with the view back there, moves every break again: it lays out
    // its own screen only, taking the old stand-in into its new one.
    void secondEditTakesInTheStandInFurtherOn()
    {
        auto ours = equalWords();
        QTextDocument* doc = ours->document();
        QTextCursor c(doc);
        auto* layout = qobject_cast<DocumentLayout*>(doc->documentLayout());
        const QTextLayout* lines = doc->begin().layout();
        std::unique_ptr<QTextEdit> qts = testing::makeEdit(testing::LayoutKind::Qts);
        ours->verticalScrollBar()->setValue(qRound(lines->lineAt(300).y()));

        c.setPosition(3);
        c.insertText(QStringLiteral("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx "));
        QVERIFY(firstLineUnlikeQts(ours.get(), qts.get()) > 300);
        ours->verticalScrollBar()->setValue(0);
        c.setPosition(40);
        c.insertText(QStringLiteral("yyyyyyyyy "));
        const int unlike = firstLineUnlikeQts(ours.get(), qts.get());
        QVERIFY2(unlike > 20 && unlike < 100, qPrintable(QString::number(unlike)));
        compareWithFullLayout(ours.get());
        QVERIFY(layout->isComplete());
    }
};

} // namespace text

QT_TEST_CLASS(text::StandInTest);

#include "stand_in_test.moc"
