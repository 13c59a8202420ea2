// One paragraph taller than a layout's 32-bit line positions reach (33.5
// million pixels; a 100 MB line of text at the text area's width): a word
// of 2.5 million letters at a width of one letter a line.
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "layout_fixture.h"
#include "text/layout/document_layout.h"
#include "text/layout/fixed.h"
#include "tests/support/qt_test.h"

namespace text {

namespace {

// Whether the viewport shows letters: dark pixels in more columns than the
// caret's one.
bool showsText(QTextEdit* edit)
{
    const QImage shot = edit->viewport()->grab().toImage();
    int columns = 0;
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = 0; y < shot.height(); ++y) {
            if (qGray(shot.pixel(x, y)) < 128) {
                ++columns;
                break;
            }
        }
    }
    return columns > 3;
}

// With the caret's line at the view's top, what lies at points down the view.
QList<int> positionsBelowCaret(QTextEdit* edit)
{
    QScrollBar* bar = edit->verticalScrollBar();
    bar->setValue(bar->value() + edit->cursorRect().top() - 2);
    testing::settle();
    QList<int> positions;
    for (int y = edit->cursorRect().center().y(); y < edit->viewport()->height(); y += 20)
        positions.append(edit->cursorForPosition(QPoint(edit->cursorRect().center().x(), y)).position());
    return positions;
}

} // namespace

class TallParagraphTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        edit_ = testing::makeEdit(testing::LayoutKind::Ours, 24, 300);
        edit_->setPlainText(QString(2'500'000, QLatin1Char('W')));
        testing::settle();
        layout_ = qobject_cast<DocumentLayout*>(edit_->document()->documentLayout());
        QVERIFY(layout_);
        layout_->finishLayout();
    }

    void heightCountsEveryLine()
    {
        const QTextBlock block = edit_->document()->firstBlock();
        const qreal lineHeight = block.layout()->lineAt(0).height();
        const qreal height = layout_->documentSize().height();
        QVERIFY(height > fixed::toReal(int64_t{1} << 31));
        QCOMPARE(height, block.layout()->lineCount() * lineHeight + 2); // and the one-pixel ring
        QCOMPARE(edit_->verticalScrollBar()->maximum(), qCeil(height) - edit_->viewport()->height());
    }

    // The caret at each place is shown, painted and found again by a click.
    void caretAnywhereIsPaintedAndHit_data()
    {
        QTest::addColumn<double>("where");
        QTest::newRow("start") << 0.0;
        QTest::newRow("middle") << 0.5;
        QTest::newRow("past the reach") << 0.8;
        QTest::newRow("end") << 1.0;
        QTest::newRow("back to the start") << 0.0;
    }

    void caretAnywhereIsPaintedAndHit()
    {
        QFETCH(double, where);
        const int position = static_cast<int>(where * (edit_->document()->characterCount() - 1));
        QTextCursor cursor(edit_->document());
        cursor.setPosition(position);
        edit_->setTextCursor(cursor);
        edit_->ensureCursorVisible();
        testing::settle();
        const QRect caret = edit_->cursorRect();
        QVERIFY2(edit_->viewport()->rect().contains(caret.center()),
                 qPrintable(QStringLiteral("caret at %1,%2").arg(caret.x()).arg(caret.y())));
        QVERIFY(showsText(edit_.get()));
        QCOMPARE(edit_->cursorForPosition(caret.center()).position(), position);
    }

    // Typing keeps the lines before and after the edit: they must land
    // where laying out the whole paragraph again puts them.
    void editKeepsLinesExact_data()
    {
        QTest::addColumn<double>("where");
        QTest::addColumn<QString>("typed");
        QTest::newRow("near the start") << 0.01 << QStringLiteral("WW");
        QTest::newRow("past the reach") << 0.8 << QStringLiteral("WWW");
    }

    void editKeepsLinesExact()
    {
        QFETCH(double, where);
        QFETCH(QString, typed);
        const int position = static_cast<int>(where * (edit_->document()->characterCount() - 1));
        QTextCursor cursor(edit_->document());
        cursor.setPosition(position);
        edit_->setTextCursor(cursor);
        for (const QChar c : typed)
            QTest::keyClick(edit_.get(), c.toLatin1());
        testing::settle();
        const qreal typedHeight = layout_->documentSize().height();
        const int caret = edit_->textCursor().position();
        const int hit = edit_->cursorForPosition(edit_->cursorRect().center()).position();
        const QList<int> below = positionsBelowCaret(edit_.get());

        // Another width and back lays every line out afresh.
        edit_->resize(edit_->width() + 30, edit_->height());
        testing::settle();
        edit_->resize(edit_->width() - 30, edit_->height());
        testing::settle();
        layout_->finishLayout();
        edit_->ensureCursorVisible();
        testing::settle();
        QCOMPARE(typedHeight, layout_->documentSize().height());
        QCOMPARE(hit, caret);
        QCOMPARE(edit_->cursorForPosition(edit_->cursorRect().center()).position(), caret);
        QCOMPARE(positionsBelowCaret(edit_.get()), below);
        QVERIFY(showsText(edit_.get()));
    }

    void cleanupTestCase() { edit_.reset(); }

private:
    std::unique_ptr<QTextEdit> edit_;
    DocumentLayout* layout_ = nullptr;
};

} // namespace text

QT_TEST_CLASS(text::TallParagraphTest);

#include "tall_paragraph_test.moc"
