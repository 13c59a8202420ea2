// Our layout against Qt's own on the same formatted paragraphs: the same
// line breaks and positions, caret rectangles, hit tests, caret movement and
// pixels, at several widths; and the tree kept exact through edits.
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <functional>
#include <memory>

#include "layout_fixture.h"
#include "text/layout/document_layout.h"
#include "tests/support/qt_test.h"

namespace text {

using testing::compareLines;
using testing::compareWithFullLayout;
using testing::LayoutKind;

namespace {

DocumentLayout* ourLayout(QTextEdit* edit) { return qobject_cast<DocumentLayout*>(edit->document()->documentLayout()); }

void compareCaretsAndHits(QTextEdit* expected, QTextEdit* actual)
{
    QAbstractTextDocumentLayout* el = expected->document()->documentLayout();
    QAbstractTextDocumentLayout* al = actual->document()->documentLayout();
    for (int p = 0; p < expected->document()->characterCount(); p += 5) {
        QTextCursor e(expected->document());
        QTextCursor a(actual->document());
        e.setPosition(p);
        a.setPosition(p);
        QVERIFY2(actual->cursorRect(a) == expected->cursorRect(e), qPrintable(QStringLiteral("caret at %1").arg(p)));
    }
    const qreal height = el->documentSize().height() + 30;
    for (qreal y = -10; y < height; y += 7.5) {
        for (qreal x = -5; x < expected->width() + 10; x += 23) {
            const QPointF point(x, y);
            QVERIFY2(al->hitTest(point, Qt::FuzzyHit) == el->hitTest(point, Qt::FuzzyHit)
                         && al->hitTest(point, Qt::ExactHit) == el->hitTest(point, Qt::ExactHit),
                     qPrintable(QStringLiteral("hit at %1,%2").arg(x).arg(y)));
        }
    }
}

// Positions and scroll values after each press of the key.
QList<QPair<int, int>> walk(QTextEdit* edit, Qt::Key key, int presses)
{
    edit->moveCursor(QTextCursor::Start);
    QList<QPair<int, int>> steps;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(edit, key);
        steps.append({edit->textCursor().position(), edit->verticalScrollBar()->value()});
    }
    return steps;
}

// A paragraph of about `length` characters of prose, with an unbroken word
// of `word` characters in its middle.
QString longParagraph(int length, int word)
{
    static const char* const kWords[]
        = {"the ",   "manuscript ",      "lay ",   "open ", "on ", "a ", "table, ", "and ", "she ", "wrote ",
           "until ", "Extraordinarily ", "quiet. "};
    QString text;
    for (size_t i = 0; text.size() < length / 2; ++i)
        text += QLatin1String(kWords[(i * 5) % std::size(kWords)]);
    text += QString(word, u'w') + u' ';
    for (size_t i = 0; text.size() < length; ++i)
        text += QLatin1String(kWords[(i * 3) % std::size(kWords)]);
    return text;
}

QImage pixels(QTextEdit* edit)
{
    testing::settle();
    return edit->viewport()->grab().toImage();
}

} // namespace

class DocumentLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesQtsLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("margin");
        QTest::newRow("700, as designed") << 700 << 1;
        QTest::newRow("700, frame on") << 700 << 2;
        QTest::newRow("523") << 523 << 1;
        QTest::newRow("310, narrow") << 310 << 1;
        QTest::newRow("1210, wide") << 1210 << 1;
    }

    // Both start at 700 pixels and then change width and margin, so the
    // width change (which must drop the lines laid out) is covered as well.
    void matchesQtsLayout()
    {
        QFETCH(int, width);
        QFETCH(int, margin);
        auto qt = testing::makeEdit(LayoutKind::Qts);
        auto ours = testing::makeEdit(LayoutKind::Ours);
        testing::fillFormatted(qt->document(), 2);
        testing::fillFormatted(ours->document(), 2);
        testing::settle();
        for (QTextEdit* edit : {qt.get(), ours.get()}) {
            edit->document()->setDocumentMargin(margin);
            edit->resize(width, 550);
        }
        testing::settle();
        compareLines(qt->document(), ours->document());
        compareCaretsAndHits(qt.get(), ours.get());
        QCOMPARE(pixels(ours.get()), pixels(qt.get()));
        QCOMPARE(walk(ours.get(), Qt::Key_Down, 60), walk(qt.get(), Qt::Key_Down, 60));
        QCOMPARE(walk(ours.get(), Qt::Key_PageDown, 8), walk(qt.get(), Qt::Key_PageDown, 8));
        QCOMPARE(pixels(ours.get()), pixels(qt.get()));
    }

    void paintsSelectionsAndScrolledViewsLikeQt()
    {
        auto qt = testing::makeEdit(LayoutKind::Qts);
        auto ours = testing::makeEdit(LayoutKind::Ours);
        testing::fillFormatted(qt->document(), 3);
        testing::fillFormatted(ours->document(), 3);
        for (QTextEdit* edit : {qt.get(), ours.get()}) {
            QTextCursor c(edit->document());
            c.setPosition(300);
            c.setPosition(900, QTextCursor::KeepAnchor);
            edit->setTextCursor(c);
            edit->verticalScrollBar()->setValue(400);
        }
        QCOMPARE(pixels(ours.get()), pixels(qt.get()));
    }

    void picturesTakeTheirSizeLikeQt_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("name");
        QTest::newRow("own size") << 0 << 0 << "picture1";
        QTest::newRow("width only") << 80 << 0 << "picture1";
        QTest::newRow("height only") << 0 << 45 << "picture1";
        QTest::newRow("both") << 25 << 70 << "picture1";
        // Qt draws a placeholder icon for a missing image; only the space must match.
        QTest::newRow("missing image, both") << 30 << 20 << "absent";
    }

    void picturesTakeTheirSizeLikeQt()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, name);
        auto qt = testing::makeEdit(LayoutKind::Qts);
        auto ours = testing::makeEdit(LayoutKind::Ours);
        for (QTextEdit* edit : {qt.get(), ours.get()}) {
            QImage picture(40, 30, QImage::Format_ARGB32);
            picture.fill(QColor(200, 40, 40));
            edit->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture1")), picture);
            QTextCursor c(edit->document());
            c.insertText(QStringLiteral("before "));
            QTextImageFormat f;
            f.setName(name);
            if (width > 0)
                f.setWidth(width);
            if (height > 0)
                f.setHeight(height);
            c.insertImage(f);
            c.insertText(QStringLiteral(" after"));
        }
        compareLines(qt->document(), ours->document());
        compareCaretsAndHits(qt.get(), ours.get());
        if (name != QLatin1String("absent"))
            QCOMPARE(pixels(ours.get()), pixels(qt.get()));
    }

    void frameSwitchKeepsTextAndCaret()
    {
        auto qt = testing::makeEdit(LayoutKind::Qts);
        auto ours = testing::makeEdit(LayoutKind::Ours);
        testing::fillFormatted(qt->document());
        testing::fillFormatted(ours->document());
        QTextCursor c = ours->textCursor();
        c.setPosition(420);
        ours->setTextCursor(c);
        for (int margin : {2, 1, 2, 1}) {
            qt->document()->setDocumentMargin(margin);
            ours->document()->setDocumentMargin(margin);
            testing::settle();
            compareLines(qt->document(), ours->document());
            QCOMPARE(ours->textCursor().position(), 420);
            QCOMPARE(pixels(ours.get()), pixels(qt.get()));
        }
    }

    void longParagraphMatchesQtsLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("700") << 700;
        QTest::newRow("523") << 523;
        QTest::newRow("310") << 310;
        QTest::newRow("1210") << 1210;
    }

    // One paragraph of 100,000 characters between two short ones, edited
    // at its start, middle and end: the lines kept from before each edit
    // and those laid out again must be where Qt's full layout puts them.
    // The unbroken word in its middle is broken anywhere, line by line.
    void longParagraphMatchesQtsLayout()
    {
        QFETCH(int, width);
        auto ours = testing::makeEdit(LayoutKind::Ours, width);
        QTextDocument* doc = ours->document();
        QTextCursor c(doc);
        c.insertText(QStringLiteral("Before."));
        c.insertBlock();
        c.insertText(longParagraph(100'000, 3'000));
        c.insertBlock();
        c.insertText(QStringLiteral("After."));
        testing::settle();
        compareWithFullLayout(ours.get());
        const QTextBlock paragraph = doc->begin().next();
        const int start = paragraph.position();
        const int length = paragraph.length() - 1;
        for (const int offset : {0, 5, length / 2 - 3, length / 2 + 1'500, length - 4, length}) {
            const QString where = QStringLiteral("at %1").arg(offset);
            c.setPosition(start + offset);
            c.insertText(QStringLiteral("x"));
            compareWithFullLayout(ours.get());
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(where + QStringLiteral(": typing")));
            c.insertText(QStringLiteral(" "));
            compareWithFullLayout(ours.get());
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(where + QStringLiteral(": a space")));
            c.deletePreviousChar();
            c.deletePreviousChar();
            compareWithFullLayout(ours.get());
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(where + QStringLiteral(": deleting")));
            c.setPosition(start + qMax(0, offset - 40));
            c.setPosition(start + qMin(length, offset + 20), QTextCursor::KeepAnchor);
            const QString cut = c.selectedText();
            c.removeSelectedText();
            compareWithFullLayout(ours.get());
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(where + QStringLiteral(": cutting")));
            c.insertText(cut);
            QTextCharFormat big;
            big.setFontPointSize(22);
            c.setPosition(start + qMax(0, offset - 10));
            c.setPosition(start + qMin(length, offset + 10), QTextCursor::KeepAnchor);
            c.mergeCharFormat(big);
            compareWithFullLayout(ours.get());
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(where + QStringLiteral(": a larger size")));
            // Several changes reported as one, with the lines asked for in
            // between (as a caret's rectangle would).
            c.beginEditBlock();
            c.setPosition(start + offset);
            c.insertText(QStringLiteral("several words typed at once "));
            doc->documentLayout()->blockBoundingRect(paragraph);
            c.setPosition(start + qMax(0, offset - 3));
            c.deleteChar();
            c.endEditBlock();
            compareWithFullLayout(ours.get());
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(where + QStringLiteral(": one edit block")));
        }
    }

    void editRepaintsItsLinesOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shown"); // brought into view first
        QTest::addColumn<int>("caret");
        QTest::newRow("prose") << longParagraph(100'000, 300) << 50'000 << 50'000;
        // The engine cuts a run into items of 4,096 characters, and kerning
        // stops at a cut: here every cut falls inside a kerned "To", and
        // the edit a few lines above one moves it through the text.
        QTest::newRow("kerned pairs at item cuts")
            << QStringLiteral("To ").repeated(40'000) << 4'096 * 10 + 900 << 4'096 * 10 - 1'000;
    }

    // In a long paragraph an edit repaints only the lines it changed, when
    // the rest stay in place: what the screen holds after each edit, painted
    // in part, must be what a full paint gives.
    void editRepaintsItsLinesOnly()
    {
        QFETCH(QString, text);
        QFETCH(int, shown);
        QFETCH(int, caret);
        auto ours = testing::makeEdit(LayoutKind::Ours);
        QTextCursor c(ours->document());
        c.insertText(text);
        c.setPosition(shown);
        ours->setTextCursor(c);
        ours->ensureCursorVisible();
        c.setPosition(caret);
        ours->setTextCursor(c);
        ours->ensureCursorVisible();
        const auto screen = [&] {
            testing::settle();
            return ours->screen()->grabWindow(ours->window()->winId()).toImage();
        };
        const auto fullyPainted = [&] {
            ours->viewport()->repaint();
            return screen();
        };
        screen();
        QTextCharFormat italic;
        italic.setFontItalic(true);
        const std::function<void()> edits[] = {
            // No wider: the breaks agree again at the next line.
            [&] {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x200B)));
                QCoreApplication::sendEvent(ours.get(), &key);
            },
            [&] { QTest::keyClicks(ours.get(), QStringLiteral("y")); },
            [&] { QTest::keyClick(ours.get(), Qt::Key_Space); },
            [&] { QTest::keyClicks(ours.get(), QStringLiteral("Wide words move the next ones on")); },
            [&] { QTest::keyClick(ours.get(), Qt::Key_Backspace); },
            [&] {
                QTextCursor word = ours->textCursor();
                word.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor, 3);
                word.mergeCharFormat(italic);
            },
            [&] { ours->document()->undo(); },
        };
        int step = 0;
        for (const auto& edit : edits) {
            edit();
            const QImage painted = screen();
            QVERIFY2(painted == fullyPainted(), qPrintable(QStringLiteral("edit %1").arg(step)));
            ++step;
        }
    }

    // Edits inside a long unbroken word keep the lines before them, which
    // Qt gives the height of the whole word: removing the part of a larger
    // size near its end, typing, and undoing must each leave Qt's lines.
    void editInsideLongWordKeepsOnlyLinesOfItsHeight()
    {
        auto ours = testing::makeEdit(LayoutKind::Ours);
        QTextDocument* doc = ours->document();
        QTextCursor c(doc);
        c.insertText(longParagraph(70'000, 20'000));
        const QString text = doc->toPlainText();
        const auto wordEnd = static_cast<int>(text.indexOf(u' ', text.indexOf(QStringLiteral("wwww"))));
        QTextCharFormat big;
        big.setFontPointSize(30);
        c.setPosition(wordEnd - 40);
        c.setPosition(wordEnd - 30, QTextCursor::KeepAnchor);
        c.mergeCharFormat(big);
        compareWithFullLayout(ours.get());
        c.removeSelectedText();
        compareWithFullLayout(ours.get());
        c.setPosition(wordEnd - 5'000);
        c.insertText(QStringLiteral("wwww"));
        compareWithFullLayout(ours.get());
        doc->undo();
        doc->undo();
        compareWithFullLayout(ours.get());
    }

    void longParagraphOpensWithItsFirstScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("largeEnd"); // of a larger size: in Qt, the height of every line of its word
        QTest::addColumn<QList<QKeyCombination>>("keys");
        const QKeyCombination down(Qt::Key_Down);
        QList<QKeyCombination> pastTheScreen{QKeyCombination(Qt::Key_End)};
        for (int i = 0; i < 80; ++i)
            pastTheScreen.append(down);
        const QList<QKeyCombination> toTheEnd{Qt::ControlModifier | Qt::Key_End, QKeyCombination(Qt::Key_Up),
                                              QKeyCombination(Qt::Key_Up),       Qt::ControlModifier | Qt::Key_Left,
                                              QKeyCombination(Qt::Key_Left),     Qt::ShiftModifier | Qt::Key_Home};
        const QString prose = longParagraph(200'000, 600);
        const QString word(100'000, u'w');
        QTest::newRow("prose, down past the screen") << prose << QString() << pastTheScreen;
        QTest::newRow("prose, to the end and back") << prose << QString() << toTheEnd;
        QTest::newRow("prose, a word at a time")
            << prose << QString() << QList<QKeyCombination>(300, Qt::ControlModifier | Qt::Key_Right);
        QTest::newRow("one word, down past the screen") << word << QString() << pastTheScreen;
        QTest::newRow("one word, to the end and back") << word << QString() << toTheEnd;
        QTest::newRow("one word ending larger") << word << QStringLiteral("wwww") << pastTheScreen;
    }

    // A long paragraph opens with the lines of its first screen laid out
    // and one line standing in for the rest, laid out in idle time. Keys
    // faster than paints move the caret as in Qt's layout, wherever the
    // line standing in is, and a hit further down lays out what it needs.
    void longParagraphOpensWithItsFirstScreen()
    {
        QFETCH(QString, text);
        QFETCH(QString, largeEnd);
        QFETCH(QList<QKeyCombination>, keys);
        auto ours = testing::makeEdit(LayoutKind::Ours);
        QTextDocument* doc = ours->document();
        QTextCursor caret = ours->textCursor();
        caret.setKeepPositionOnInsert(true); // as the text area loads a file
        ours->setTextCursor(caret);
        QTextCursor c(doc);
        QTextCharFormat large;
        large.setFontPointSize(30);
        c.beginEditBlock(); // one change, as a file is loaded
        c.insertText(text);
        c.insertText(largeEnd, large);
        c.endEditBlock();
        auto* layout = ourLayout(ours.get());
        QVERIFY(!layout->isComplete());
        const QTextLayout* lines = doc->begin().layout();
        QVERIFY(lines->lineCount() < 100);

        std::unique_ptr<QTextEdit> qts = testing::makeEdit(LayoutKind::Qts);
        qts->setDocument(doc->clone(qts.get()));
        qts->document()->documentLayout()->blockBoundingRect(qts->document()->begin());
        for (int i = 0; i + 1 < lines->lineCount(); ++i)
            QCOMPARE(lines->lineAt(i).textStart(), qts->document()->begin().layout()->lineAt(i).textStart());
        for (const QKeyCombination key : keys) {
            QTest::keyClick(ours.get(), key.key(), key.keyboardModifiers());
            QTest::keyClick(qts.get(), key.key(), key.keyboardModifiers());
            QCOMPARE(ours->textCursor().position(), qts->textCursor().position());
            QCOMPARE(ours->textCursor().anchor(), qts->textCursor().anchor());
        }
        QCOMPARE(ours->cursorRect(), qts->cursorRect());
        const QPointF below(50, 12'000);
        QCOMPARE(layout->hitTest(below, Qt::FuzzyHit), qts->document()->documentLayout()->hitTest(below, Qt::FuzzyHit));
        compareWithFullLayout(ours.get());
    }

    // Edits, undo, redo, scrolling and width changes in turn, some with no
    // idle time between them, over a long paragraph whose breaks an edit
    // can move to its end: whatever waits behind a stand-in line when the
    // next change comes, the lines end up where Qt puts them.
    void longParagraphSurvivesChangesInTurn()
    {
        auto ours = testing::makeEdit(LayoutKind::Ours);
        QTextDocument* doc = ours->document();
        QTextCursor c(doc);
        c.insertText(QStringLiteral("Before."));
        c.insertBlock();
        c.insertText(QStringLiteral("abcdefghi ").repeated(6'000) + longParagraph(40'000, 500));
        c.insertBlock();
        c.insertText(QStringLiteral("After."));
        testing::settle();
        QRandomGenerator random(77);
        for (int step = 0; step < 40 && !QTest::currentTestFailed(); ++step) {
            const QTextBlock paragraph = doc->begin().next();
            const int at = paragraph.position() + random.bounded(paragraph.length() - 1);
            const int kind = random.bounded(6);
            if (kind == 0) {
                c.setPosition(at);
                c.insertText(QStringLiteral("xxxxxxxxxxxxxxxxxxxxxxxxxxx "));
            } else if (kind == 1) {
                c.setPosition(at);
                c.setPosition(qMin(at + random.bounded(1, 60), paragraph.position() + paragraph.length() - 1),
                              QTextCursor::KeepAnchor);
                c.removeSelectedText();
            } else if (kind == 2) {
                doc->undo();
            } else if (kind == 3) {
                doc->redo();
            } else if (kind == 4) {
                ours->verticalScrollBar()->setValue(random.bounded(ours->verticalScrollBar()->maximum() + 1));
            } else {
                ours->resize(random.bounded(300, 900), ours->height());
            }
            testing::settle();
            if (random.bounded(3) == 0)
                continue; // the next change comes before the layout is complete
            compareWithFullLayout(ours.get());
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(QStringLiteral("step %1, kind %2").arg(step).arg(kind)));
        }
    }

    // Qt itself takes time in the square of a word's length; ours must
    // still break it where Qt does, at every width, alone in its paragraph
    // and after a short word on the same line.
    void unbrokenWordBreaksLikeQt()
    {
        for (const int width : {700, 310}) {
            auto ours = testing::makeEdit(LayoutKind::Ours, width);
            QTextCursor c(ours->document());
            c.insertText(QString(12'000, u'm'));
            c.insertBlock();
            c.insertText(QStringLiteral("short ") + QString(6'000, u'i') + QStringLiteral(" end"));
            testing::settle();
            compareWithFullLayout(ours.get());
        }
    }

    void editsKeepEveryParagraphInPlace_data()
    {
        QTest::addColumn<double>("where");
        QTest::newRow("start") << 0.0;
        QTest::newRow("middle") << 0.5;
        QTest::newRow("end") << 1.0;
    }

    // After each edit every paragraph's rectangle must equal a full layout
    // of the same text by Qt: a wrong range replaced in the tree, a gap not
    // updated or a stale paragraph left measured would all show.
    void editsKeepEveryParagraphInPlace()
    {
        QFETCH(double, where);
        auto ours = testing::makeEdit(LayoutKind::Ours);
        QTextDocument* doc = ours->document();
        testing::fillPlain(doc, 150);
        testing::fillFormatted(doc);
        testing::settle();
        const auto at = [&] { return static_cast<int>(where * (doc->characterCount() - 1)); };
        const auto check = [&](const char* step) {
            ourLayout(ours.get())->finishLayout();
            QTextDocument* full = doc->clone();
            full->setPageSize(doc->pageSize());
            full->rootFrame()->setFrameFormat(doc->rootFrame()->frameFormat());
            full->setDefaultFont(doc->defaultFont());
            full->setDefaultTextOption(doc->defaultTextOption());
            compareLines(full, doc);
            delete full;
            if (QTest::currentTestFailed())
                QFAIL(step);
        };
        QTextCursor c(doc);
        c.setPosition(at());
        c.insertText(QStringLiteral("x"));
        check("typing");
        c.insertBlock();
        check("paragraph break");
        c.deletePreviousChar();
        check("joining paragraphs");
        c.setPosition(qMax(0, at() - 400));
        c.setPosition(qMin(doc->characterCount() - 1, at() + 300), QTextCursor::KeepAnchor);
        c.removeSelectedText();
        check("deleting across paragraphs");
        c.setPosition(qMax(0, at() - 200));
        c.setPosition(qMin(doc->characterCount() - 1, at() + 200), QTextCursor::KeepAnchor);
        QTextCharFormat big;
        big.setFontPointSize(30);
        c.mergeCharFormat(big);
        check("character format");
        QTextBlockFormat spaced;
        spaced.setTopMargin(25);
        spaced.setBottomMargin(40);
        c.mergeBlockFormat(spaced);
        check("paragraph spacing");
        c.beginEditBlock();
        c.insertText(QStringLiteral("one\ntwo\nthree"));
        c.insertBlock();
        c.endEditBlock();
        check("pasting paragraphs in one edit block");
        while (doc->isUndoAvailable())
            doc->undo();
        check("undoing everything");
        doc->setDefaultFont(QFont(QStringLiteral("Liberation Serif"), 18));
        check("default font");
    }
};

} // namespace text

QT_TEST_CLASS(text::DocumentLayoutTest);

#include "document_layout_test.moc"
