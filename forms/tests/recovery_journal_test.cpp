// The recovery journal: when it is written (on a clock the test moves), when
// it goes, what is kept of discarded text, the start-up offer's outcomes and
// the lock that gives it one owner.
#include "tests/support/qt_test.h"

#include "base/errors.h"
#include "forms/Dl.h"
#include "forms/recovery_journal.h"
#include "platform/fakes/fake_file_dialogs.h"
#include "platform/fakes/fake_message_boxes.h"
#include "platform/fakes/scratch_folder.h"
#include "text/area/text_area.h"
#include "text/area/text_editor.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSysInfo>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Clock = journal::JournalPolicy::Clock;
using std::chrono::milliseconds;

namespace {

// Gives back the whole file, or an empty array when the open fails (missing path, or a folder in
// its place), so callers can test for content without checking for existence first.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Opens write-only, which truncates an existing file; a failed open or write is ignored, so the
// checks that follow are what expose it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Keeps only the permission bits, so 0600 means read and write for the owner and nothing for
// anyone else; a failed stat leaves the zeroed struct and yields 0.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    ::stat(path.toLocal8Bit().constData(), &st);
    return st.st_mode & 0777u;
}

// The second stamped into the journal's mark in theOfferAtStartUp; its date and time reappear in
// the set-aside names Recovery-YYYYMMDD-HHMMSS that test expects.
const QDateTime kWritten(QDate(2026, 3, 12), QTime(9, 45, 1));

} // namespace

class RecoveryJournalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Form1 must exist before makeJournal, which binds the journal to it; the clock restarts at
    // its epoch, so each test's milliseconds are absolute; TakeOwnership must succeed or no write
    // would happen at all.
    void init()
    {
        folder_ = std::make_unique<platform::ScratchFolder>(platform::ScratchFolder::allSideFiles());
        Form1 = new TForm1;
        Form1->FormCreate();
        now_ = Clock::time_point{};
        journal_ = makeJournal();
        QVERIFY(journal_->TakeOwnership());
        journal::Journal = journal_.get(); // the one the commands reach
    }

    // The journal goes before Form1 because it holds a reference to the form; the scratch folder
    // goes last, after everything that may still write into it.
    void cleanup()
    {
        journal_.reset();
        delete Form1;
        Form1 = nullptr;
        folder_.reset();
    }

    // Edits and ticks at given milliseconds; the journal must first be on
    // disk at `firstWrite` (-1: never).
    void writesAtThePauseOrTheCeiling_data()
    {
        QTest::addColumn<QList<int>>("edits");
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<int>("firstWrite");
        // One edit at 0 makes the journal due 1500 ms later, so the ticks at 1000 and 1499 write
        // nothing.
        QTest::newRow("pause after one edit") << QList<int>{0} << QList<int>{1000, 1499, 1500} << 1500;
        // The edit at 1000 pushes the pause to 2500, so the tick at 1500 finds nothing due.
        QTest::newRow("each edit moves the pause") << QList<int>{0, 1000} << QList<int>{1500, 2499, 2500} << 2500;
        QList<int> steady;
        for (int t = 0; t <= 16000; t += 1000)
            steady << t;
        // An edit every 1000 ms never leaves a 1500 ms pause, so only the ceiling, 15000 ms after
        // the first edit at 0, forces the write.
        QTest::newRow("continuous typing: the ceiling") << steady << steady << 15000;
        QTest::newRow("no edit") << QList<int>{} << QList<int>{1500, 20000} << -1;
    }

    void writesAtThePauseOrTheCeiling()
    {
        QFETCH(QList<int>, edits);
        QFETCH(QList<int>, ticks);
        QFETCH(int, firstWrite);
        // Edits and ticks are merged, sorted and deduplicated so each instant is visited once,
        // with the edit applied before the tick at the same time.
        QList<int> times = edits + ticks;
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        int written = -1;
        for (int t : times) {
            now_ = Clock::time_point{} + milliseconds(t);
            if (edits.contains(t))
                type("x");
            if (ticks.contains(t)) {
                journal_->Tick();
                journal_->WaitForWrites();
            }
            // Only the first instant at which the file is seen is recorded; later writes do not
            // change it.
            if (written < 0 && QFile::exists(journal_->JournalPath()))
                written = t;
        }
        QCOMPARE(written, firstWrite);
        if (written >= 0)
            QCOMPARE(modeOf(journal_->JournalPath()), 0600u);
    }

    void nextWriteWaitsForTheRunningOne()
    {
        // Drives the policy alone, with no journal or form. Trace: edited at 0 makes it due at
        // 1500; the edit at 1600 lands during the running write, so nothing is due even at 20000;
        // when the write finishes it is due at 1600 + 1500 = 3100.
        journal::JournalPolicy policy;
        const Clock::time_point t0{};
        policy.edited(t0);
        QVERIFY(policy.isDue(t0 + milliseconds(1500)));
        policy.writeStarted();
        policy.edited(t0 + milliseconds(1600));
        QVERIFY(!policy.isDue(t0 + milliseconds(20000)));
        policy.writeFinished();
        QCOMPARE(*policy.due(), t0 + milliseconds(3100));
        // A failed write is retried at the next pause, not in a loop.
        policy.writeStarted();
        // No edit came during this write, so once it finishes nothing is due.
        policy.writeFinished();
        QVERIFY(!policy.due());
    }

    void aJournalThatCannotBeWrittenIsRetriedQuietlyAtTheNextPause()
    {
        // A folder in the journal's place fails every write, as a full disk
        // would.
        QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("Recovery.rtf")));
        platform::ScopedMessageBoxes boxes;
        type("x");
        advanceAndTick(1500);
        // The folder makes the write fail with EISDIR; it is recorded, not shown in a box.
        QCOMPARE(journal_->lastWriteError(), EISDIR);
        QVERIFY(boxes.fake.shown.empty());
        QVERIFY(QDir(folder_->path()).rmdir(QStringLiteral("Recovery.rtf")));
        // With the folder gone but no new edit, even 20000 ms brings no write.
        advanceAndTick(20000); // no edit: no retry
        QVERIFY(!QFile::exists(journal_->JournalPath()));
        type("y");
        advanceAndTick(1500);
        // The next edit and pause write successfully and reset the error to 0; the file holds both
        // letters, so nothing typed before the failure was lost.
        QCOMPARE(journal_->lastWriteError(), 0);
        QVERIFY(readAll(journal_->JournalPath()).contains("xy"));
    }

    void nothingIsWrittenWhileUnmodified()
    {
        writeFile(folder_->file("Untitled.txt"), "{\\rtf1 loaded}");
        // Loading leaves the text unmodified, so 20000 ms, beyond the ceiling, still writes
        // nothing and records no error.
        Form1->Memo1->LoadDocument("Untitled.txt"); // edits the document, unmodified
        advanceAndTick(20000);
        QVERIFY(!QFile::exists(journal_->JournalPath()));
        QCOMPARE(journal_->lastWriteError(), 0);
    }

    // Every command that leaves the text unmodified removes the journal;
    // one that throws text away on the writer's word keeps it, once.
    void unmodifyingCommandsRemoveTheJournal_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("discarded");
        QTest::newRow("save") << "save" << false;
        QTest::newRow("save as") << "saveas" << false;
        QTest::newRow("new") << "new" << true;
        QTest::newRow("open") << "open" << true;
        QTest::newRow("exit") << "exit" << true;
    }

    void unmodifyingCommandsRemoveTheJournal()
    {
        QFETCH(QString, command);
        QFETCH(bool, discarded);
        // chapter.rtf exists for the open command to pick; the discarded file starts with older
        // text so the check can tell a fresh copy from what was already there.
        writeFile(folder_->file("chapter.rtf"), "{\\rtf1 Opened}");
        writeFile(journal_->DiscardedPath(), "older discarded text");
        platform::ScopedFileDialogs dialogs;
        platform::ScopedMessageBoxes boxes;
        // Yes answers the question before text is thrown away; save and save as ask no question
        // and leave the answer unused.
        boxes.fake.answers = {platform::Answer::Yes};
        dialogs.fake.picks = {folder_->file(command == QLatin1String("open") ? "chapter.rtf" : "named.rtf")};
        type("unsaved words");
        advanceAndTick(1500);
        QVERIFY(QFile::exists(journal_->JournalPath()));
        // Typed after the last write, so kept text that includes these words must come from the
        // editor, not from the journal on disk.
        type(" and more");
        if (command == QLatin1String("save"))
            Form1->Savefile1Click();
        else if (command == QLatin1String("saveas"))
            Form1->Savefileas1Click();
        else if (command == QLatin1String("new"))
            Form1->New1Click();
        else if (command == QLatin1String("open"))
            Form1->Openfile1Click();
        else
            exitProgram();
        // Lets any write still in flight land before the journal's absence is checked.
        journal_->WaitForWrites();
        QVERIFY(!QFile::exists(journal_->JournalPath()));
        const QByteArray kept = readAll(journal_->DiscardedPath());
        // The text as it was thrown away, its last words included.
        QCOMPARE(kept.contains("unsaved words and more"), discarded);
        if (discarded)
            QCOMPARE(modeOf(journal_->DiscardedPath()), 0600u);
    }

    // Finish with modified text keeps the journal and its latest words; after ClearModified the
    // same two calls remove it.
    void anEndFromOutsideKeepsTheJournal()
    {
        type("typed in the last second");
        journal_->WriteNow(); // no pause needed
        journal_->Finish();
        QVERIFY(readAll(journal_->JournalPath()).contains("typed in the last second"));
        // With nothing unsaved there is nothing to keep.
        Form1->Memo1->ClearModified();
        journal_->WriteNow();
        journal_->Finish();
        QVERIFY(!QFile::exists(journal_->JournalPath()));
    }

    void theOfferAtStartUp_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("restored");
        QTest::newRow("yes") << int(platform::Answer::Yes) << true;
        QTest::newRow("no") << int(platform::Answer::No) << false;
        QTest::newRow("dismissed") << int(platform::Answer::Dismissed) << false;
    }

    void theOfferAtStartUp()
    {
        QFETCH(int, answer);
        QFETCH(bool, restored);
        const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Lost {\\b words}\\par}";
        // writeJournalFile returns 0 on success; the mark carries the document path and the write
        // time in seconds since the epoch.
        QCOMPARE(journal::writeJournalFile(journal_->JournalPath().toStdString(), rtf.toStdString(),
                                           journal::journalMark("C:\\texts\\chapter.rtf", kWritten.toSecsSinceEpoch())),
                 0);
        const QByteArray journalBytes = readAll(journal_->JournalPath());
        // An earlier set-aside journal of the same second is never replaced.
        const QString earlier = folder_->file("Recovery-20260312-094501.rtf");
        // The set-aside name for this second is taken, so the journal must go to the "-2" name
        // instead.
        writeFile(earlier, "earlier");
        platform::ScopedMessageBoxes boxes;
        boxes.fake.answers = {platform::Answer(answer)};
        journal_->OfferRecovery();

        QCOMPARE(boxes.fake.shown.size(), size_t(1));
        QCOMPARE(boxes.fake.shown[0].caption, QStringLiteral("Quelmar"));
        QCOMPARE(boxes.fake.shown[0].text,
                 QStringLiteral("Quelmar was not closed normally. Restore the unsaved text of chapter.rtf from ")
                     + QLocale::system().toString(kWritten, QLocale::ShortFormat) + QLatin1Char('?'));
        QCOMPARE(readAll(earlier), QByteArray("earlier"));
        const QString setAside = folder_->file("Recovery-20260312-094501-2.rtf");
        // Yes loads the rich text with its bold, takes the path from the mark, marks the text
        // modified and leaves the journal file untouched; No or dismissing leaves an empty
        // untitled document and moves the journal's exact bytes to the set-aside name.
        if (restored) {
            QCOMPARE(Form1->Memo1->editor()->toPlainText(), QStringLiteral("Lost words"));
            QVERIFY(Form1->Memo1->editor()->document()->toHtml().contains(QLatin1String("font-weight:700")));
            QCOMPARE(CurrentFilePath, QStringLiteral("C:\\texts\\chapter.rtf"));
            QCOMPARE(Form1->Caption(), QStringLiteral("Quelmar \u2014 chapter.rtf"));
            QVERIFY(Form1->Memo1->IsTextModified());
            QCOMPARE(readAll(journal_->JournalPath()), journalBytes);
            QVERIFY(!QFile::exists(setAside));
        } else {
            QCOMPARE(Form1->Memo1->editor()->toPlainText(), QString());
            QCOMPARE(CurrentFilePath, QStringLiteral("Untitled.txt"));
            QVERIFY(!QFile::exists(journal_->JournalPath()));
            QCOMPARE(readAll(setAside), journalBytes);
        }
    }

    void anUnreadableJournalIsShownAndSetAside()
    {
        // A folder in the journal's place: the read fails whoever runs this.
        QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("Recovery.rtf")));
        platform::ScopedMessageBoxes boxes;
        // The folder cannot be opened as a file, so OfferRecovery throws EFOpenError before
        // asking; the folder itself is still moved aside, leaving exactly one Recovery-* folder.
        QVERIFY_THROWS_EXCEPTION(EFOpenError, journal_->OfferRecovery());
        QVERIFY(boxes.fake.shown.empty()); // no question about what cannot be restored
        QVERIFY(!QFileInfo::exists(journal_->JournalPath()));
        QCOMPARE(QDir(folder_->path()).entryList({QStringLiteral("Recovery-*")}, QDir::Dirs).size(), 1);
    }

    void oneRunningProgramOwnsTheJournal()
    {
        type("first program's text");
        advanceAndTick(1500);
        const QByteArray first = readAll(journal_->JournalPath());
        QVERIFY(!first.isEmpty());
        auto second = makeJournal();
        // A second journal over the same folder is refused ownership; its offer, write and finish
        // then show nothing and leave the first program's file byte for byte.
        QVERIFY(!second->TakeOwnership());
        platform::ScopedMessageBoxes boxes;
        second->OfferRecovery();
        second->WriteNow();
        second->Finish();
        QVERIFY(boxes.fake.shown.empty());
        QCOMPARE(readAll(journal_->JournalPath()), first);
    }

    void aLockLeftByAKilledProgramIsTakenOver()
    {
        // Dropping the journal releases its lock. The child exits at once and is reaped, so its
        // pid belongs to no running process; a lock naming that pid, the program and this host is
        // then taken over.
        journal_.reset();
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        writeFile(folder_->file("Recovery.lock"),
                  QByteArray::number(child) + "\nquelmar\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        journal_ = makeJournal();
        QVERIFY(journal_->TakeOwnership());
    }

private:
    std::unique_ptr<journal::RecoveryJournal> makeJournal()
    {
        // The trailing slash makes the folder path a prefix for the journal's file names; the
        // clock lambda reads now_, so time moves only when a test moves it.
        return std::make_unique<journal::RecoveryJournal>(*Form1, folder_->path() + QLatin1Char('/'),
                                                          [this] { return now_; });
    }

    void advanceAndTick(int ms)
    {
        // Advances relative to the current time; waiting for writes makes the file checks that
        // follow see the tick's result.
        now_ += milliseconds(ms);
        journal_->Tick();
        journal_->WaitForWrites();
    }

    // The close handler's answer, then the end of the run.
    void exitProgram()
    {
        // Starts as caHide so the check shows that the close handler itself set caFree.
        TCloseAction action = TCloseAction::caHide;
        Form1->FormClose(action);
        QCOMPARE(action, TCloseAction::caFree);
        journal_->Finish();
    }

    // Real key clicks go through the editor, so each call marks the text modified and counts as an
    // edit for the journal's policy.
    static void type(const char* text) { QTest::keyClicks(Form1->Memo1->editor(), text); }

    std::unique_ptr<platform::ScratchFolder> folder_;
    std::unique_ptr<journal::RecoveryJournal> journal_;
    Clock::time_point now_{};
};

QT_TEST_CLASS(RecoveryJournalTest);
#include "recovery_journal_test.moc"
