// The text area's operations: font rules, the modified flag, clearing,
// loading and saving through the document files.
#include "platform/fakes/fake_screen.h"
#include "text/area/text_area.h"
#include "text/area/text_editor.h"
#include "tests/support/qt_test.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <utility>

// Each test builds its own TextArea, so no state is shared between tests.
class TextAreaTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fontSizeIsKeptAsPixelHeight_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("pixels");
        // Every row fits points × 4/3 rounded to the nearest pixel: 14 → 18.67 → 19, 11 → 14.67 →
        // 15 and 1 → 1.33 → 1.
        QTest::newRow("14 pt") << 14 << 19;
        QTest::newRow("9 pt") << 9 << 12;
        QTest::newRow("11 pt rounds up") << 11 << 15;
        QTest::newRow("1 pt") << 1 << 1;
        QTest::newRow("72 pt") << 72 << 96;
    }

    void fontSizeIsKeptAsPixelHeight()
    {
        QFETCH(int, points);
        QFETCH(int, pixels);
        // The fake screen is built before the area and stays in scope for the whole test.
        platform::FakeScreen screen(1920, 1080);
        text::TextArea area;
        area.SetFontSize(points);
        QCOMPARE(area.editor()->font().pixelSize(), pixels);
        QCOMPARE(area.GetFontSize(), points);
    }

    // A stored size far past any font is held at the largest one shown and
    // reads back as that, never wrapped into a negative size.
    void hugeFontSizesAreHeldAtTheLargestFont()
    {
        platform::FakeScreen screen(1920, 1080);
        // The two limits of int are used here. The lower one is written as -2147483647 - 1 because
        // the literal 2147483648 does not fit in an int.
        for (const auto& [points, readBack] : {std::pair{2147483647, 3072}, std::pair{-2147483647 - 1, -3072}}) {
            text::TextArea area;
            area.SetFontSize(points);
            // Both limits give the same positive pixel height of 4096, which reads back as ±3072:
            // that is 4096 × 3/4, with the sign kept.
            QCOMPARE(area.editor()->font().pixelSize(), 4096);
            QCOMPARE(area.GetFontSize(), readBack);
        }
    }

    void fontNameRules()
    {
        text::TextArea area;
        area.SetFontName(QStringLiteral("DejaVu Serif"));
        // An empty name is ignored, so the earlier face stays in place.
        area.SetFontName(QString());
        QCOMPARE(area.GetFontName(), QStringLiteral("DejaVu Serif"));
        const QString longName = QStringLiteral("An Extraordinarily Long Face Name Indeed");
        area.SetFontName(longName);
        QCOMPARE(area.GetFontName(), longName);
        // GetFontName returns the long name whole, while the editor's font family gets only its
        // first 31 characters.
        QCOMPARE(area.editor()->font().family(), longName.left(31));
    }

    void colourIsRgbOrTheWindowTextColour()
    {
        text::TextArea area;
        // Colours are read with red in the low byte, so 0x000000FF shows as pure red.
        area.SetFontColor(0x000000FF); // red in the low byte
        QCOMPARE(area.editor()->palette().color(QPalette::Text), QColor(255, 0, 0));
        // The window text value reads back unchanged, and the editor then takes its text colour
        // from the palette's WindowText.
        area.SetFontColor(text::kWindowTextColor);
        QCOMPARE(area.GetFontColor(), text::kWindowTextColor);
        QCOMPARE(area.editor()->palette().color(QPalette::Text), QPalette().color(QPalette::WindowText));
    }

    // Loading, frame, font, width, focus and clearing leave the modified flag off. Typing a single
    // character sets it, and clearing afterwards resets it.
    void modifiedOnlyByTheWritersEdits()
    {
        QTemporaryDir dir;
        const std::string path = (dir.path() + QStringLiteral("/doc.txt")).toStdString();
        std::ofstream(path) << "first line\nsecond line\n";
        text::TextArea area;
        QVERIFY(!area.IsTextModified());
        area.show();
        area.LoadDocument(path);
        QCOMPARE(area.editor()->toPlainText(), QStringLiteral("first line\nsecond line\n"));
        QVERIFY(!area.IsTextModified());
        // A load leaves nothing to undo.
        QVERIFY(!area.editor()->document()->isUndoAvailable());
        area.SetFrameVisible(true);
        area.SetFontSize(20);
        area.SetFontName(QStringLiteral("Liberation Serif"));
        area.SetFontColor(0x00336699);
        area.SetAreaWidth(300);
        area.FocusText();
        QVERIFY(!area.IsTextModified());
        area.ClearDocument();
        area.SetFontSize(12);
        area.SetFontName(QStringLiteral("Carlito"));
        area.SetFontColor(text::kWindowTextColor);
        QVERIFY(!area.IsTextModified());
        QTest::keyClicks(area.editor(), "x");
        QVERIFY(area.IsTextModified());
        area.ClearDocument();
        QVERIFY(area.editor()->toPlainText().isEmpty());
        QVERIFY(!area.IsTextModified());
    }

    void savesAndReloadsFormattedText()
    {
        QTemporaryDir dir;
        const std::string path = (dir.path() + QStringLiteral("/doc.txt")).toStdString();
        text::TextArea area;
        QTextCursor c(area.editor()->document());
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // "plain Ж " is 8 characters, so "bold" spans 8-12 and position 10 falls inside it.
        c.insertText(QStringLiteral("plain \u0416 "));
        c.insertText(QStringLiteral("bold"), bold);
        c.insertBlock();
        c.insertText(QStringLiteral("second \U0001F600"));
        area.SaveDocument(path);
        // Saving does not clear the modified flag.
        QVERIFY(area.IsTextModified()); // the caller clears it
        text::TextArea other;
        other.LoadDocument(path);
        QCOMPARE(other.editor()->toPlainText(), area.editor()->toPlainText());
        QTextCursor boldAt(other.editor()->document());
        boldAt.setPosition(10);
        // The file ends in .txt, yet the reload still finds bold at position 10.
        QCOMPARE(boldAt.charFormat().fontWeight(), int(QFont::Bold));
    }

    // A manuscript's footnote and header, unseen, survive typing, a cut and
    // paste of the text around the footnote, and a save.
    void keptGroupsSurviveEditsAndSaves()
    {
        QTemporaryDir dir;
        const std::string path = (dir.path() + QStringLiteral("/manuscript.rtf")).toStdString();
        std::ofstream(path, std::ios::binary) << "{\\rtf1{\\header Running head\\par}"
                                                 "One two{\\footnote A note.} three.\\par Four.\\par}";
        text::TextArea area;
        area.LoadDocument(path);
        QCOMPARE(area.editor()->toPlainText(), QStringLiteral("One two three.\nFour."));
        QTextCursor c(area.editor()->document());
        // Cut " three" (the footnote rides on its space) and paste it after "Four".
        c.setPosition(7);
        // Positions 7-13 hold " three". The footnote written after "two" is carried by that space,
        // so the cut takes the footnote too.
        c.setPosition(13, QTextCursor::KeepAnchor);
        area.editor()->setTextCursor(c);
        area.editor()->cut();
        // The cut changed the editor's cursor, so the copy is fetched again before it is moved.
        c = area.editor()->textCursor();
        // The character count includes the final paragraph mark. After the cut it is 15, so 13
        // falls between "Four" and its full stop.
        c.setPosition(area.editor()->document()->characterCount() - 2);
        area.editor()->setTextCursor(c);
        area.editor()->paste();
        c.movePosition(QTextCursor::Start);
        // This typing goes through the copy c directly, not through the editor's cursor.
        c.insertText(QStringLiteral("Typed. "));
        QCOMPARE(area.editor()->toPlainText(), QStringLiteral("Typed. One two.\nFour three."));
        const std::string saved = (dir.path() + QStringLiteral("/saved.rtf")).toStdString();
        area.SaveDocument(saved);
        std::ifstream in(saved, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        QVERIFY2(bytes.find("{\\header Running head\\par}") != std::string::npos, bytes.c_str());
        // The footnote has moved with " three" to sit after "Four", and "two." now ends the first
        // paragraph without it.
        QVERIFY2(bytes.find("Four{\\footnote A note.} three.\\par") != std::string::npos, bytes.c_str());
        QVERIFY2(bytes.find("two.\\par") != std::string::npos, bytes.c_str());
    }

    void failedLoadLeavesTheText()
    {
        text::TextArea area;
        QTest::keyClicks(area.editor(), "kept");
        // A failed load throws and leaves both the typed text and the modified flag as they were.
        QVERIFY_THROWS_EXCEPTION(std::exception, area.LoadDocument("/nonexistent/folder/file.rtf"));
        QCOMPARE(area.editor()->toPlainText(), QStringLiteral("kept"));
        QVERIFY(area.IsTextModified());
    }

    void selectionHiddenWhileUnfocused()
    {
        QWidget window;
        auto* area = new text::TextArea(&window);
        auto* other = new QLineEdit(&window);
        other->move(0, 600);
        window.resize(800, 700);
        window.show();
        // The window must be active before focus moves between the area and the line edit can be
        // checked.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        area->FocusText();
        QTest::keyClicks(area->editor(), "hello");
        area->editor()->selectAll();
        other->setFocus();
        // While the line edit has focus, the editor's cursor shows no selection. FocusText then
        // brings the whole "hello" selection back.
        QVERIFY(!area->editor()->textCursor().hasSelection());
        area->FocusText();
        QCOMPARE(area->editor()->textCursor().selectedText(), QStringLiteral("hello"));
    }
};

QT_TEST_CLASS(TextAreaTest);

#include "text_area_test.moc"
