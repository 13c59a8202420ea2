// The recovery journal's cost to the writer, on the 5 MB novel: a keystroke
// with the journal on against one with it off; the UI thread's share of one
// journal write (the RTF taken from the text area; the file is the worker's)
// against the whole write; and an idle second with the journal on against
// one with it off, where the journal must write nothing at all.
#include "forms/Dl.h"
#include "forms/recovery_journal.h"
#include "novel.h"
#include "ratio_reporter.h"
#include "text/area/qt_document.h"
#include "text/area/text_area.h"
#include "text/area/text_editor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Clock = journal::JournalPolicy::Clock;

// The writing window holding the novel, its cursor at the end, and (when
// asked) a journal that owns a scratch folder.
struct Writing {
    explicit Writing(bool withJournal, journal::RecoveryJournal::Now now = &Clock::now)
    {
        CurrentFilePath = QStringLiteral("Untitled.txt");
        form = std::make_unique<TForm1>();
        text::TextArea& area = *form->Memo1;
        area.resize(700, 550);
        form->resize(1280, 800);
        form->show();
        text::fillQtDocument(*area.editor()->document(), bench::makeNovelDocument(), area.defaultFont(), 96);
        area.FocusText();
        area.editor()->moveCursor(QTextCursor::End);
        if (withJournal) {
            const QString path = folder.path() + QLatin1Char('/');
            journal = std::make_unique<journal::RecoveryJournal>(*form, path, std::move(now));
            journal->TakeOwnership();
        }
        QCoreApplication::processEvents();
        area.editor()->viewport()->repaint();
    }

    void typeOneKey()
    {
        auto* editor = form->Memo1->editor();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(editor, &press);
        QCoreApplication::sendEvent(editor, &release);
        // Timers due (the journal's among them) run between keystrokes.
        QCoreApplication::processEvents();
        editor->viewport()->repaint();
    }

    QTemporaryDir folder;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<journal::RecoveryJournal> journal;
};

void keystrokes(benchmark::State& state, bool withJournal)
{
    Writing writing(withJournal);
    for (auto _ : state)
        writing.typeOneKey();
}

void BM_KeystrokeInNovelJournalOff(benchmark::State& state) { keystrokes(state, false); }
BENCHMARK(BM_KeystrokeInNovelJournalOff)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeInNovelJournalOn(benchmark::State& state) { keystrokes(state, true); }
BENCHMARK(BM_KeystrokeInNovelJournalOn)->Unit(benchmark::kMicrosecond);

// Milliseconds of the UI thread per write: its processor time (the target
// is judged on it, as every ratio here is: the machine is shared) and the
// wall clock beside it.
std::vector<double> uiShares;
std::vector<double> uiWalls;

double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The clock jumps past the pause before each write, so every Tick starts one.
void journalWrites(benchmark::State& state, bool whole)
{
    Clock::time_point now{};
    Writing writing(true, [&now] { return now; });
    for (auto _ : state) {
        state.PauseTiming();
        writing.typeOneKey();
        now += std::chrono::seconds(2);
        state.ResumeTiming();
        QElapsedTimer ui;
        ui.start();
        const double cpuBefore = threadMilliseconds();
        writing.journal->Tick();
        if (!whole) {
            uiShares.push_back(threadMilliseconds() - cpuBefore);
            uiWalls.push_back(static_cast<double>(ui.nsecsElapsed()) / 1e6);
            state.PauseTiming();
        }
        writing.journal->WaitForWrites();
        if (!whole)
            state.ResumeTiming();
    }
    if (writing.journal->lastWriteError() != 0)
        state.SkipWithError("the journal was not written");
}

void BM_JournalWriteUiShare(benchmark::State& state) { journalWrites(state, false); }
BENCHMARK(BM_JournalWriteUiShare)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JournalWriteWhole(benchmark::State& state) { journalWrites(state, true); }
BENCHMARK(BM_JournalWriteWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

void runLoopFor(int milliseconds)
{
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Half a second of the event loop with nothing typed, the text still
// unsaved and its journal written: the process's processor time, worker
// included, and the writes made meanwhile.
void idle(benchmark::State& state, bool withJournal)
{
    Writing writing(withJournal);
    writing.typeOneKey();
    const QString journalPath = writing.folder.path() + QStringLiteral("/Recovery.rtf");
    if (withJournal) {
        runLoopFor(2500);
        writing.journal->WaitForWrites();
        if (!QFile::remove(journalPath)) // any file from now on is a new write
            state.SkipWithError("the journal was not written at the pause");
    }
    int writes = 0;
    for (auto _ : state) {
        runLoopFor(500);
        writes += QFileInfo::exists(journalPath) ? 1 : 0;
    }
    state.counters["journal_writes"] = writes;
    if (writes != 0)
        state.SkipWithError("the journal was written while nothing changed");
}

void BM_IdleJournalOff(benchmark::State& state) { idle(state, false); }
BENCHMARK(BM_IdleJournalOff)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(4);

void BM_IdleJournalOn(benchmark::State& state) { idle(state, true); }
BENCHMARK(BM_IdleJournalOn)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(4);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = runWithRatios(
        argc, argv,
        {{"BM_KeystrokeInNovelJournalOn", "BM_KeystrokeInNovelJournalOff", 1.1},
         {"BM_JournalWriteUiShare/real_time", "BM_JournalWriteWhole/real_time", 0},
         {"BM_IdleJournalOn/iterations:4/process_time", "BM_IdleJournalOff/iterations:4/process_time", 0}},
        5);
    if (!uiShares.empty()) {
        const double cpu = median(uiShares);
        std::printf("UI thread's share of one journal write: median %.2f ms of processor time (wall clock %.2f ms) "
                    "over %zu writes (target <= 15 ms: %s)\n",
                    cpu, median(uiWalls), uiShares.size(), cpu <= 15.0 ? "met" : "MISSED");
    }
    return result;
}
