// The editor's keys over a small formatted text: what each does to the
// model, that it is one undo step that redo brings back, that it survives a
// save and a load; and what a paste keeps.
#include "text/area/text_area.h"
#include "text/area/text_editor.h"
#include "tests/support/qt_test.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <fstream>

namespace {

// "plain bold" at one and a half spacing, then "second" centred.
constexpr char kFixture[] = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Carlito;}}"
                            "\\sl360\\slmult1 plain {\\b bold}\\par\\pard\\qc second}";

// Every enumerator returns from its own case, so the "?" after the switch is reached only for a
// value outside the four named alignments.
const char* alignmentName(text::Alignment a)
{
    switch (a) {
    case text::Alignment::Left: return "left";
    case text::Alignment::Center: return "center";
    case text::Alignment::Right: return "right";
    case text::Alignment::Justify: return "justify";
    }
    return "?";
}

// The model in one line: "alignment spacing: run|run / next paragraph",
// each run followed by its styles.
QString dump(const text::Document& doc)
{
    QStringList paragraphs;
    // Builds one "alignment spacing: runs" string per paragraph and joins them with " / ". Only
    // alignment, line spacing and the bold, italic and underline flags appear, so font, size and
    // colour changes go unchecked. For example, the fixture's first paragraph has runs of 6 and 4
    // and prints as "plain |bold{b}".
    for (const text::Paragraph& p : doc.paragraphs) {
        QStringList runs;
        size_t offset = 0;
        for (const text::Run& run : p.runs) {
            // Runs are cut from the paragraph text back to back: offset moves on by each run's
            // length, so the n-th run starts where the earlier ones end.
            QString r = QString::fromStdU16String(p.text.substr(offset, run.length));
            offset += run.length;
            QString styles;
            if (run.format.bold)
                styles += u'b';
            if (run.format.italic)
                styles += u'i';
            if (run.format.underline)
                styles += u'u';
            // Styles are always listed in the order b, i, u, so "{bu}" is bold plus underline. A
            // run with none of them gets no braces at all.
            if (!styles.isEmpty())
                r += u'{' + styles + u'}';
            runs << r;
        }
        // Line spacing is printed as the stored number. The rows below expect 0 for single, 360
        // for one and a half and 480 for double.
        paragraphs << QStringLiteral("%1 %2: %3")
                          .arg(QLatin1String(alignmentName(p.format.alignment)))
                          .arg(p.format.lineSpacing)
                          .arg(runs.join(u'|'));
    }
    return paragraphs.join(QStringLiteral(" / "));
}

QString dump(const text::TextArea& area)
{
    // Reads the editor's QTextDocument back into the model, with no pictures, the area's default
    // font and 96 as the last argument. Each comparison therefore sees the converted model, not
    // Qt's own formats.
    return dump(text::readQtDocument(*area.editor()->document(), {}, area.defaultFont(), 96));
}

// The anchor is set first, then the position with KeepAnchor. An anchor above the position gives a
// backward selection, and equal values leave a bare cursor. The cursor is a copy, so it must be
// handed back with setTextCursor to take effect.
void select(text::TextArea& area, int anchor, int position)
{
    QTextCursor c = area.editor()->textCursor();
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    area.editor()->setTextCursor(c);
}

void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(w, key, modifiers); }

} // namespace

// Each test builds its own TextArea and loads the fixture afresh, so no row sees another's edits.
// The temporary directory lives as long as the object, which keeps the fixture and saved files on
// disk across all tests.
class EditKeysTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Set once in initTestCase and read by every test after it.
    std::string fixture_;

private Q_SLOTS:
    void initTestCase()
    {
        fixture_ = (dir_.path() + QStringLiteral("/fixture.rtf")).toStdString();
        // The temporary stream is flushed and closed at the end of this statement, before any test
        // loads the file.
        std::ofstream(fixture_) << kFixture;
    }

    void keysChangeTheModel_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        // The key is one int that packs the Ctrl modifier with the key code. keysChangeTheModel
        // splits it again with QKeyCombination::fromCombined.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // Positions: "plain" 0-5, "bold" 6-10, "second" 11-17. Without a
        // selection a style is for what is typed next, so X is typed.
        const int ctrl = Qt::CTRL;
        // The selection is exactly "plain", so the space at 5 stays unbold and now separates two
        // bold runs.
        QTest::newRow("bold on a plain word") << 0 << 5 << (ctrl | Qt::Key_B) << ""
                                              << "left 360: plain{b}| |bold{b} / center 0: second";
        // The range 3-8 is partly bold; the key makes all of it bold, so "in bo" joins the bold
        // word.
        QTest::newRow("bold on a half-bold selection") << 3 << 8 << (ctrl | Qt::Key_B) << ""
                                                       << "left 360: pla|in bold{b} / center 0: second";
        // This selection runs backward over "bold", which is all bold, so bold is turned off. The
        // two runs then merge into one.
        QTest::newRow("bold off an all-bold selection") << 10 << 6 << (ctrl | Qt::Key_B) << ""
                                                        << "left 360: plain bold / center 0: second";
        // With a bare cursor at 5, the italic style applies only to the X typed next, which lands
        // between "plain" and the space.
        QTest::newRow("italic for the text typed next") << 5 << 5 << (ctrl | Qt::Key_I) << "X"
                                                        << "left 360: plain|X{i}| |bold{b} / center 0: second";
        // The cursor sits inside the bold word, so the typed X is unbold and splits "bold" into
        // "bo" and "ld".
        QTest::newRow("bold off for the text typed next") << 8 << 8 << (ctrl | Qt::Key_B) << "X"
                                                          << "left 360: plain |bo{b}|X|ld{b} / center 0: second";
        // The range 8-13 spans the paragraph mark at 10. Both "ld" and "se" are underlined, and
        // each paragraph keeps its own alignment.
        QTest::newRow("underline across paragraphs") << 8 << 13 << (ctrl | Qt::Key_U) << ""
                                                     << "left 360: plain |bo{b}|ld{bu} / center 0: se{u}|cond";
        // An alignment key with a bare cursor changes only the paragraph that holds the cursor.
        QTest::newRow("centre") << 2 << 2 << (ctrl | Qt::Key_E) << ""
                                << "center 360: plain |bold{b} / center 0: second";
        // The selection touches both paragraphs, so both are aligned right.
        QTest::newRow("right over both paragraphs") << 4 << 12 << (ctrl | Qt::Key_R) << ""
                                                    << "right 360: plain |bold{b} / right 0: second";
        QTest::newRow("justify") << 0 << 3 << (ctrl | Qt::Key_J) << ""
                                 << "justify 360: plain |bold{b} / center 0: second";
        QTest::newRow("left") << 14 << 14 << (ctrl | Qt::Key_L) << ""
                              << "left 360: plain |bold{b} / left 0: second";
        // Spacing keys set the paragraph's line spacing number: Ctrl+1 sets it to 0.
        QTest::newRow("single spacing") << 1 << 1 << (ctrl | Qt::Key_1) << ""
                                        << "left 0: plain |bold{b} / center 0: second";
        // The selection lies inside "second", so only that paragraph gets 480.
        QTest::newRow("double spacing") << 12 << 13 << (ctrl | Qt::Key_2) << ""
                                        << "left 360: plain |bold{b} / center 480: second";
        QTest::newRow("one and a half spacing") << 17 << 17 << (ctrl | Qt::Key_5) << ""
                                                << "left 360: plain |bold{b} / center 360: second";
    }

    // Each row loads the fixture and applies the key plus any typing. It then checks that one
    // Ctrl+Z undoes both together, that Ctrl+Y and Ctrl+Shift+Z each redo it, and that a save and
    // reload keep the result.
    void keysChangeTheModel()
    {
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        text::TextArea area;
        area.LoadDocument(fixture_);
        const QString original = dump(area);
        QCOMPARE(original, QStringLiteral("left 360: plain |bold{b} / center 0: second"));
        select(area, anchor, position);
        QWidget* editor = area.editor();
        const QKeyCombination combination = QKeyCombination::fromCombined(key);
        press(editor, combination.key(), combination.keyboardModifiers());
        // Most rows type nothing, and an empty string sends no keys.
        QTest::keyClicks(editor, typed.toLatin1().constData());
        QCOMPARE(dump(area), expected);
        // A format change alone, with no text typed, still marks the text as modified.
        QVERIFY(area.IsTextModified());

        // One undo step, brought back by either redo key.
        press(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(dump(area), original);
        // No undo is left after a single Ctrl+Z, which proves the key and the typed text formed
        // exactly one undo step.
        QVERIFY(!area.editor()->document()->isUndoAvailable());
        press(editor, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(dump(area), expected);
        press(editor, Qt::Key_Z, Qt::ControlModifier);
        // A second undo followed by Ctrl+Shift+Z checks the other redo key.
        press(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(dump(area), expected);

        const std::string saved = (dir_.path() + QStringLiteral("/saved.rtf")).toStdString();
        // Saving comes after the redo, so the file holds the changed state. Every row writes the
        // same path and overwrites it.
        area.SaveDocument(saved);
        text::TextArea reloaded;
        // A second area reads the file, so nothing can carry over from the first area's editor.
        reloaded.LoadDocument(saved);
        QCOMPARE(dump(reloaded), expected);
    }

    // Shift+Delete cuts, Shift+Insert pastes, Ctrl+Insert copies and Ctrl+A selects all. Each key
    // is checked on the model or on the clipboard text.
    void clipboardKeys()
    {
        text::TextArea area;
        area.LoadDocument(fixture_);
        QWidget* editor = area.editor();
        select(area, 6, 10);
        press(editor, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(dump(area), QStringLiteral("left 360: plain  / center 0: second"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("bold"));
        // After the cut, "plain " is 6 characters plus its paragraph mark, so "second" spans 7-13
        // and 13 is its end.
        select(area, 13, 13);
        press(editor, Qt::Key_Insert, Qt::ShiftModifier);
        // The pasted word comes back with its bold.
        QCOMPARE(dump(area), QStringLiteral("left 360: plain  / center 0: second|bold{b}"));
        select(area, 0, 5);
        press(editor, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("plain"));
        press(editor, Qt::Key_A, Qt::ControlModifier);
        // The selected text shows the paragraph break between blocks as U+2029.
        QCOMPARE(area.editor()->textCursor().selectedText(), QStringLiteral("plain \u2029secondbold"));
    }

    // The pasted HTML's first paragraph joins "second" and keeps that paragraph's centred format,
    // not the right alignment. The list item becomes a plain left paragraph that keeps its italic,
    // and the link keeps only its underline.
    void richPasteKeepsWhatTheModelHolds()
    {
        text::TextArea area;
        area.LoadDocument(fixture_);
        // The clipboard takes ownership of this object through setMimeData.
        auto* mime = new QMimeData;
        mime->setHtml(QStringLiteral("<p align=right><b>Big</b> <span style='background:yellow'>"
                                     "<a href='http://x'>link</a></span></p><ul><li><i>item</i></li></ul>"));
        mime->setText(QStringLiteral("Big link\nitem"));
        QApplication::clipboard()->setMimeData(mime);
        select(area, 17, 17);
        press(area.editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(dump(area),
                 QStringLiteral("left 360: plain |bold{b} / center 0: second|Big{b}| |link{u} / left 0: item{i}"));
        // A link keeps its look (underlined, coloured); highlight, link and list are gone from the text area itself,
        // not only from what a save would write.
        QTextDocument* doc = area.editor()->document();
        // Every block and every fragment of the editor's own document is checked, not the model
        // read from it.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            QVERIFY(!b.textList());
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush));
                QVERIFY(!it.fragment().charFormat().isAnchor());
            }
        }
        // One undo removes the whole paste, including its new paragraph.
        press(area.editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(dump(area), QStringLiteral("left 360: plain |bold{b} / center 0: second"));
    }

    void plainPasteTakesTheFont()
    {
        text::TextArea area;
        area.LoadDocument(fixture_);
        // The CRLF in the pasted text gives exactly one paragraph break.
        QApplication::clipboard()->setText(QStringLiteral("one\r\ntwo"));
        select(area, 8, 8); // inside the bold word
        // Pasting inside "bold" splits it into "bo" and "ld". The new second paragraph takes the
        // first's left, 360 format, and the pasted text carries no bold.
        press(area.editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(dump(area), QStringLiteral("left 360: plain |bo{b}|one / left 360: two|ld{b} / center 0: second"));
        QTextCursor at(area.editor()->document());
        at.setPosition(10);
        // A cursor's character format is that of the character before it. Position 10 therefore
        // reads "n" of "one", which has no weight property set at all.
        QVERIFY(!at.charFormat().hasProperty(QTextFormat::FontWeight));
    }
};

QT_TEST_CLASS(EditKeysTest);

#include "edit_keys_test.moc"
