// New, Open, Save, Save as and the close confirmation: what each does to the
// path, the caption, the text, the modified flag, the files on disk and the
// last document stored in the settings file.
#include "tests/support/qt_test.h"

#include "forms/Dl.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "platform/executable_dir.h"
#include "platform/fakes/fake_file_dialogs.h"
#include "platform/fakes/fake_message_boxes.h"
#include "platform/fakes/scratch_folder.h"
#include "text/area/text_area.h"
#include "text/area/text_editor.h"
#include "text/document_file.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The text is centred, indented, sized and coloured, with plain text "Opened text". Later tests
// check that New drops this formatting.
const QByteArray kChapter = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                            "\\qc\\li720\\f0\\fs40\\cf1 Opened text\\par}";

// Hand-written, with a comment, an unknown key and CRLF line ends: storing
// the last document may change its one line and nothing else.
const QByteArray kSettings = "; mine\r\n[Text]\r\nFontName=Verdana\r\nLastWorkingFilePath=older.rtf\r\nMood=calm\r\n"
                             "\r\n[Sound]\r\nSoundVolume=300\r\n";

// A missing or unreadable file gives empty bytes, so comparing against it fails instead of
// throwing.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// qFatal stops the whole test run on a failed open or a short write.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The text a document file holds, as the program reads it back.
QString documentText(const QString& path)
{
    // A separate text area reads the file, so checking a file never touches Form1's document.
    text::TextArea area;
    area.LoadDocument(path.toStdString());
    return area.editor()->toPlainText();
}

// Points the program's executable folder into the scratch folder, where its settings file is read
// and written.
class TestFolder final : public platform::ExecutableFolder {
public:
    std::string path() const override { return folder; }
    std::string folder;
};

} // namespace

class DocumentCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The executable folder is installed before Form1 exists, so every settings read or write in
    // the test stays inside the scratch folder.
    void init()
    {
        folder_ = std::make_unique<platform::ScratchFolder>(platform::ScratchFolder::allSideFiles());
        writeFile(folder_->file("chapter.rtf"), kChapter);
        QDir(folder_->path()).mkdir(QStringLiteral("bin"));
        // The trailing separator matters, because folder paths here are joined to file names
        // directly.
        executable_.folder = (folder_->path() + QStringLiteral("/bin/")).toStdString();
        platform::installExecutableFolder(&executable_);
        writeFile(settingsPath(), kSettings);
        Form1 = new TForm1;
        Form1->FormCreate();
    }

    void cleanup()
    {
        // The form goes before the executable folder is uninstalled and the folder removed.
        delete Form1;
        Form1 = nullptr;
        platform::installExecutableFolder(nullptr);
        folder_.reset();
    }

    void commandsChangeTheDocumentState_data()
    {
        // Steps: "type:WORDS", "new", "save", "open:NAME", "saveas:NAME,NAME...".
        // A dialog takes its picks in turn (each "No" to "replace it?" goes
        // back to it) and is cancelled when they run out.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<bool>>("replies"); // to "replace it?", in turn
        QTest::addColumn<QStringList>("failed");  // the steps that raise
        QTest::addColumn<QString>("path");        // CurrentFilePath, in the folder unless "Untitled.txt"
        QTest::addColumn<bool>("longCaption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QStringList>("files"); // "NAME=TEXT", or "NAME=" for no such file
        QTest::addColumn<QStringList>("asked"); // the files "replace it?" asked about
        QTest::addColumn<QString>("last");      // the stored last document; empty: the file untouched

        const QString untitled = QStringLiteral("Untitled.txt");
        const QStringList chapterKept = {"chapter.rtf=Opened text"};
        const QStringList none;
        // New after typing discards the draft and writes nothing: no Untitled.txt appears and the
        // settings file stays byte for byte the same.
        QTest::newRow("new") << QStringList{"type:draft", "new"} << QList<bool>{} << none << untitled << true << ""
                             << false << QStringList{"Untitled.txt="} << none << "";
        // New after Open returns to the untitled name, so the later save lands in Untitled.txt and
        // chapter.rtf keeps its opened text.
        QTest::newRow("open, new, type, save: the opened file is kept")
            << QStringList{"open:chapter.rtf", "type:draft", "new", "type:list", "save"} << QList<bool>{} << none
            << untitled << true << "list" << false << QStringList{"chapter.rtf=Opened text", "Untitled.txt=list"}
            << none << "Untitled.txt";
        // Opening replaces the draft, clears the modified flag and gives the short caption form.
        QTest::newRow("open") << QStringList{"type:draft", "open:chapter.rtf"} << QList<bool>{} << none << "chapter.rtf"
                              << false << "Opened text" << false << chapterKept << none << "chapter.rtf";
        // "open:" has no picks, so the dialog is cancelled and the draft stays modified.
        QTest::newRow("open cancelled") << QStringList{"type:draft", "open:"} << QList<bool>{} << none << untitled
                                        << true << "draft" << true << chapterKept << none << "";
        // The open of missing.rtf raises and changes nothing. The following save still writes to
        // chapter.rtf, whose text "Opened text more" shows the typing was appended.
        QTest::newRow("failed open keeps the document current")
            << QStringList{"open:chapter.rtf", "type: more", "open:missing.rtf", "save"} << QList<bool>{}
            << QStringList{"open:missing.rtf"} << "chapter.rtf" << false << "Opened text more" << false
            << QStringList{"chapter.rtf=Opened text more", "missing.rtf="} << none << "chapter.rtf";
        // The path stays the bare untitled name, yet the file appears in the scratch folder and
        // the settings store that full path.
        QTest::newRow("save") << QStringList{"type:draft", "save"} << QList<bool>{} << none << untitled << true
                              << "draft" << false << QStringList{"Untitled.txt=draft"} << none << "Untitled.txt";
        // A name without an extension is saved as name.rtf.
        QTest::newRow("save as gets the rtf extension")
            << QStringList{"type:draft", "saveas:notes"} << QList<bool>{} << none << "notes.rtf" << true << "draft"
            << false << QStringList{"notes.rtf=draft"} << none << "notes.rtf";
        // The .txt name is kept, but the loop below shows the content is still RTF.
        QTest::newRow("save as keeps a typed txt")
            << QStringList{"type:draft", "saveas:notes.txt"} << QList<bool>{} << none << "notes.txt" << true << "draft"
            << false << QStringList{"notes.txt=draft"} << none << "notes.txt";
        QTest::newRow("save as cancelled") << QStringList{"type:draft", "saveas:"} << QList<bool>{} << none << untitled
                                           << true << "draft" << true << chapterKept << none << "";
        // One Yes to "replace it?" overwrites chapter.rtf with the draft.
        QTest::newRow("replace: yes") << QStringList{"type:draft", "saveas:chapter.rtf"} << QList<bool>{true} << none
                                      << "chapter.rtf" << true << "draft" << false << QStringList{"chapter.rtf=draft"}
                                      << QStringList{"chapter.rtf"} << "chapter.rtf";
        // Asked about the name with its extension: the file really at stake.
        QTest::newRow("replace: no, then cancel")
            << QStringList{"type:draft", "saveas:chapter"} << QList<bool>{false} << none << untitled << true << "draft"
            << true << chapterKept << QStringList{"chapter.rtf"} << "";
        // The No sends Save as back to its dialog, which takes the second pick, notes.rtf, so
        // chapter.rtf is left alone.
        QTest::newRow("replace: no, then another name")
            << QStringList{"type:draft", "saveas:chapter.rtf,notes.rtf"} << QList<bool>{false} << none << "notes.rtf"
            << true << "draft" << false << QStringList{"chapter.rtf=Opened text", "notes.rtf=draft"}
            << QStringList{"chapter.rtf"} << "notes.rtf";
        // A nonexistent folder makes Save as raise. The document stays untitled and modified, and
        // no file is created.
        QTest::newRow("failed save as keeps the document current")
            << QStringList{"type:draft", "saveas:no/such/folder.rtf"} << QList<bool>{}
            << QStringList{"saveas:no/such/folder.rtf"} << untitled << true << "draft" << true
            << QStringList{"Untitled.txt="} << none << "";
        // The following save still goes to Untitled.txt, proving the failed Save as did not change
        // the path.
        QTest::newRow("failed save as, then save")
            << QStringList{"type:draft", "saveas:no/such/folder.rtf", "save"} << QList<bool>{}
            << QStringList{"saveas:no/such/folder.rtf"} << untitled << true << "draft" << false
            << QStringList{"Untitled.txt=draft"} << none << "Untitled.txt";
    }

    void commandsChangeTheDocumentState()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, replies);
        QFETCH(QStringList, failed);
        QFETCH(QString, path);
        QFETCH(bool, longCaption);
        QFETCH(QString, text);
        QFETCH(bool, modified);
        QFETCH(QStringList, files);
        QFETCH(QStringList, asked);
        QFETCH(QString, last);
        platform::ScopedFileDialogs dialogs;
        platform::ScopedMessageBoxes boxes;
        // One Yes per step is enough for every "discard it?" question the steps can raise; unused
        // answers are left over.
        boxes.fake.answers.assign(steps.size(), platform::Answer::Yes); // discard the draft
        // The replies are used in turn, each time the replace question is asked.
        dialogs.fake.replaceAnswers.assign(replies.begin(), replies.end());
        QStringList failures;
        // Each step's exception is caught, so later steps still run, and the failing step's text
        // is recorded for comparison.
        for (const QString& step : steps) {
            try {
                run(step, dialogs.fake);
            } catch (const std::exception&) {
                failures << step;
            }
        }
        QCOMPARE(failures, failed);
        // Only the untitled name is compared bare; every other name is expected as a full path in
        // the scratch folder.
        const QString expectedPath = path == QLatin1String("Untitled.txt") ? path : folder_->file(path);
        QCOMPARE(CurrentFilePath, expectedPath);
        // Forward slashes are no separators in the name part: a full path
        // shows whole after the prefix.
        QCOMPARE(Form1->Caption(),
                 (longCaption ? QStringLiteral("Quelmar \u2014 ") : QStringLiteral("Quelmar - ")) + expectedPath);
        QCOMPARE(Form1->Memo1->editor()->toPlainText(), text);
        QCOMPARE(Form1->Memo1->IsTextModified(), modified);
        for (const QString& file : files) {
            const QString fileName = file.section(QLatin1Char('='), 0, 0);
            const QString expected = file.section(QLatin1Char('='), 1);
            // "NAME=" means the file must be absent; any text after "=" means it must exist.
            QCOMPARE(QFile::exists(folder_->file(fileName)), !expected.isEmpty());
            if (expected.isEmpty())
                continue;
            // RTF whatever the name says.
            QVERIFY2(readBytes(folder_->file(fileName)).startsWith("{\\rtf1"), qPrintable(fileName));
            QCOMPARE(documentText(folder_->file(fileName)), expected);
        }
        QStringList askedAbout;
        // Paths are made relative to the scratch folder so they compare with the names in the
        // data.
        for (const QString& a : dialogs.fake.replaceAsked)
            askedAbout << QDir(folder_->path()).relativeFilePath(a);
        QCOMPARE(askedAbout, asked);
        // Only "older.rtf" may change, into the stored full path. The comment, the unknown key and
        // the CRLF line ends must survive, and with no last document the file must be unchanged.
        QByteArray stored = kSettings;
        if (!last.isEmpty())
            stored.replace("older.rtf", folder_->file(last).toUtf8());
        QCOMPARE(readBytes(settingsPath()), stored);
    }

    // The save dialog offers rich text under the extension rich text has.
    void saveDialogOffersRichTextAsRtf()
    {
        platform::ScopedFileDialogs dialogs;
        // With no picks both dialogs are cancelled, but each one shown is recorded: the save
        // dialog first, then the open dialog.
        Form1->Savefileas1Click();
        Form1->Openfile1Click();
        const QString filter
            = QStringLiteral("Rich text format (*.rtf)|*.rtf|Text files (*.txt)|*.txt|All files (*.*)|*.*");
        QCOMPARE(dialogs.fake.shown[0].filter, filter);
        QCOMPARE(dialogs.fake.shown[0].defaultExt.toLower(), QStringLiteral("rtf"));
        QVERIFY(dialogs.fake.shown[0].confirmOverwrite);
        QCOMPARE(dialogs.fake.shown[1].filter, filter);
        // Only the save dialog asks before overwriting.
        QVERIFY(!dialogs.fake.shown[1].confirmOverwrite);
    }

    // New drops the opened document's formatting: the new text is written in
    // the text area's font, in a plain paragraph.
    void newTextTakesTheTextAreasFont()
    {
        platform::ScopedFileDialogs dialogs;
        // chapter.rtf brings its red, centred, indented format into the document before the font
        // is set.
        dialogs.fake.picks = {folder_->file("chapter.rtf")};
        Form1->Openfile1Click();
        Form1->Memo1->SetFontName(QStringLiteral("Verdana"));
        Form1->Memo1->SetFontSize(18);
        Form1->Memo1->SetFontColor(0x00804020);
        Form1->New1Click();
        type("list");
        Form1->Savefile1Click();
        const text::Document saved = text::loadDocumentFile(folder_->file("Untitled.txt").toStdString());
        QCOMPARE(saved.paragraphs.size(), size_t(1));
        const text::CharFormat& format = saved.paragraphs[0].runs.at(0).format;
        QCOMPARE(QString::fromStdU16String(saved.fonts.at(size_t(format.font)).face), QStringLiteral("Verdana"));
        // 18 points are stored as 36 half-points.
        QCOMPARE(format.sizeHalfPoints, 36);
        // In the text area's own colour, which is saved as the automatic
        // one, not in the opened document's red.
        QVERIFY(!format.hasColor);
        // A default paragraph format means none of the chapter's centring or indent carried over.
        QCOMPARE(saved.paragraphs[0].format, text::ParagraphFormat{});
    }

    // A path given without its folder is held, and stored, as the full path
    // it names now, so a later change of folder cannot move the document.
    void openedDocumentIsHeldAsAFullPath()
    {
        // The relative name is resolved against the current directory at the time of opening.
        Form1->openDocument(QStringLiteral("chapter.rtf"));
        const QString full = QDir::current().absoluteFilePath(QStringLiteral("chapter.rtf"));
        QCOMPARE(CurrentFilePath, full);
        // The stored line ends in CRLF, like the rest of the hand-written file.
        QVERIFY(readBytes(settingsPath()).contains("LastWorkingFilePath=" + full.toUtf8() + "\r\n"));
    }

    // Storing the last document is no part of the command's success.
    void aSettingsFileThatCannotBeWrittenStopsNothing()
    {
        // The executable folder now names a folder that does not exist, so the settings file
        // cannot be written.
        executable_.folder = (folder_->path() + QStringLiteral("/missing/")).toStdString();
        platform::ScopedFileDialogs dialogs;
        platform::ScopedMessageBoxes boxes;
        type("draft");
        // A pick with no extension becomes notes.rtf. The save succeeds, no message box is shown,
        // and the missing folder is not created.
        dialogs.fake.picks = {folder_->file("notes")};
        Form1->Savefileas1Click();
        QCOMPARE(CurrentFilePath, folder_->file("notes.rtf"));
        QVERIFY(!Form1->Memo1->IsTextModified());
        QVERIFY(boxes.fake.shown.empty());
        QVERIFY(!QFile::exists(folder_->file("missing")));
    }

    void confirmationOutcomes_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        // Only Yes lets the window close.
        QTest::newRow("yes") << int(platform::Answer::Yes) << true;
        QTest::newRow("no") << int(platform::Answer::No) << false;
        QTest::newRow("dismissed") << int(platform::Answer::Dismissed) << false;
    }

    void confirmationOutcomes()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        platform::ScopedMessageBoxes boxes;
        // The action starts as caHide; an unmodified document leaves it alone without asking.
        TCloseAction action = TCloseAction::caHide;
        Form1->FormClose(action);
        QCOMPARE(action, TCloseAction::caHide); // unmodified: no question
        QVERIFY(boxes.fake.shown.empty());
        type("unsaved");
        boxes.fake.answers = {platform::Answer(answer)};
        Form1->FormClose(action);
        // Whatever the answer, FormClose only sets the action: the text and the modified flag stay
        // as they were.
        QCOMPARE(action, closes ? TCloseAction::caFree : TCloseAction::caNone);
        QCOMPARE(boxes.fake.shown.size(), size_t(1));
        QCOMPARE(boxes.fake.shown[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(boxes.fake.shown[0].text,
                 QStringLiteral("There is an unsaved data in Untitled.txt, are you sure you want to exit?"));
        QCOMPARE(Form1->Memo1->editor()->toPlainText(), QStringLiteral("unsaved"));
        QVERIFY(Form1->Memo1->IsTextModified());
    }

    void discardingAsksFirst()
    {
        platform::ScopedMessageBoxes boxes;
        platform::ScopedFileDialogs dialogs;
        type("precious");
        // No answers New's question and Dismissed answers Open's. Neither discards, and Open asks
        // before it shows its dialog.
        boxes.fake.answers = {platform::Answer::No, platform::Answer::Dismissed};
        Form1->New1Click();
        Form1->Openfile1Click();
        QVERIFY(dialogs.fake.shown.empty()); // asked before the dialog
        QCOMPARE(Form1->Memo1->editor()->toPlainText(), QStringLiteral("precious"));
        QCOMPARE(boxes.fake.shown[0].text,
                 QStringLiteral("There is an unsaved data in Untitled.txt, are you sure you want to discard it?"));
    }

private:
    // Sends real key events to the editor, so the typed text marks the document modified.
    static void type(const char* text) { QTest::keyClicks(Form1->Memo1->editor(), text); }

    void run(const QString& step, platform::FakeFileDialogs& dialogs) const
    {
        const QString command = step.section(QLatin1Char(':'), 0, 0);
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (command == QLatin1String("type")) {
            // The cursor goes to the end first, so typed words append, as the " more" row relies
            // on.
            Form1->Memo1->editor()->moveCursor(QTextCursor::End);
            type(argument.toUtf8().constData());
            return;
        }
        // Picks are cleared for every step, and empty names are skipped, so "open:" or "saveas:"
        // cancels the dialog.
        dialogs.picks.clear();
        for (const QString& pick : argument.split(QLatin1Char(','), Qt::SkipEmptyParts))
            dialogs.picks.push_back(folder_->file(pick));
        // Any command other than type, new, open and save falls through to Save as.
        if (command == QLatin1String("new"))
            Form1->New1Click();
        else if (command == QLatin1String("open"))
            Form1->Openfile1Click();
        else if (command == QLatin1String("save"))
            Form1->Savefile1Click();
        else
            Form1->Savefileas1Click();
    }

    // Lies in the bin folder installed as the executable folder, where the form keeps its
    // settings.
    QString settingsPath() const { return folder_->file(QStringLiteral("bin/Settings.ini")); }

    std::unique_ptr<platform::ScratchFolder> folder_;
    TestFolder executable_;
};

QT_TEST_CLASS(DocumentCommandsTest);
#include "document_commands_test.moc"
