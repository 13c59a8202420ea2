// The whole start-up as the program runs it (the three windows created, the
// stored settings applied with a 5 MB last document, the backdrop and the
// ambient sound opened) to the writing window's first paint, against a bare
// frameless full-screen window's first paint. The three loads are measured
// on their own too, to show how the difference splits: the writing window
// and the settings loader each open the sound (the second open takes the
// first one's device over) and load the backdrop (decoded once, on a worker
// thread from the first load).
#include "app/application.h"
#include "forms/Dl.h"
#include "media/picture_qt/image.h"
#include "media/sound/media_player.h"
#include "novel.h"
#include "paint_wait.h"
#include "ratio_reporter.h"
#include "platform/executable_dir.h"
#include "platform/fakes/fake_message_boxes.h"
#include "platform/screen.h"
#include "text/area/text_area.h"
#include "text/document_file.h"
#include "text/document_prefetch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>

namespace {

// A working folder with the side files and the last document, and an
// executable folder whose Settings.ini names that document.
class Scene final : public platform::ExecutableFolder {
public:
    Scene()
    {
        QDir(root_.path()).mkdir(QStringLiteral("bin"));
        // Copied with their dates, as installed files are: a file changed a
        // moment ago is never taken for the one a sound device holds.
        for (const char* name : {"Backdrop.jpg", "ambience.mp3", "sound_on.png", "sound_off.png"}) {
            const QString source = QStringLiteral(QUELMAR_ASSETS "/") + QLatin1String(name);
            QFile copy(root_.filePath(QLatin1String(name)));
            if (!QFile::copy(source, copy.fileName()) || !copy.open(QIODevice::ReadWrite)
                || !copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime))
                std::fprintf(stderr, "cannot copy %s\n", name);
        }
        write(root_.filePath(QStringLiteral("novel.rtf")), QByteArray::fromStdString(bench::makeNovelRtf()));
        write(root_.filePath(QStringLiteral("bin/Settings.ini")),
              "[Text]\nAreaWidth=800\nFontSize=16\nLastWorkingFilePath=novel.rtf\n");
        QDir::setCurrent(root_.path());
        platform::installExecutableFolder(this);
    }
    ~Scene() override { platform::installExecutableFolder(nullptr); }

    std::string path() const override { return root_.filePath(QStringLiteral("bin/")).toStdString(); }

private:
    static void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
    }

    QTemporaryDir root_;
};

void BM_BareWindowFirstPaint(benchmark::State& state) { measureBareWindowFirstPaint(state); }
BENCHMARK(BM_BareWindowFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2);

// A program starts with no memory of its own: every page it fills is first
// handed over by the kernel. Each start-up, and each load it is measured
// against, begins with the freed memory given back, not warm from the
// iteration before.
void freshMemory() { ::malloc_trim(0); }

// Start-ups run, for the share the document's read-ahead served.
std::size_t startUps = 0;

void BM_FullStartUpFirstPaint(benchmark::State& state)
{
    platform::ScopedMessageBoxes boxes;
    auto* app = static_cast<TApplication*>(QCoreApplication::instance());
    for (auto _ : state) {
        app->CreateWindows();
        ++startUps;
        bool painted = false;
        {
            PaintWatch watch(Form1);
            app->ShowMainWindow();
            painted = watch.wait();
        }
        state.PauseTiming();
        const QString failure = !painted          ? QStringLiteral("no paint")
            : !boxes.fake.shown.empty()           ? boxes.fake.shown.front().text
            : Form1->Memo1->GetAreaWidth() != 800 ? QStringLiteral("settings not applied")
                                                  : QString();
        app->DestroyWindows();
        QCoreApplication::processEvents();
        freshMemory();
        if (!failure.isEmpty()) {
            state.SkipWithError(qPrintable(failure));
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullStartUpFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2);

// Into an empty text area, as at start-up.
void BM_LoadDocument(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto area = std::make_unique<text::TextArea>();
        area->resize(800, 550);
        state.ResumeTiming();
        area->LoadDocument("novel.rtf");
        state.PauseTiming();
        area.reset();
        freshMemory();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond)->MinTime(2);

// The part of the load the read-ahead can take off the GUI thread: the
// file read and parsed into the model.
void BM_ReadDocumentModel(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(text::loadDocumentFile("novel.rtf"));
}
BENCHMARK(BM_ReadDocumentModel)->Unit(benchmark::kMillisecond)->MinTime(1);

// A JPEG decodes at its first draw: the load and one full-screen draw.
void BM_ShowBackdrop(benchmark::State& state)
{
    picture_qt::TImage image;
    image.setStretch(true);
    image.resize(platform::screen().width(), platform::screen().height());
    for (auto _ : state) {
        image.Picture().LoadPictureFile("Backdrop.jpg");
        benchmark::DoNotOptimize(image.grab());
    }
}
BENCHMARK(BM_ShowBackdrop)->Unit(benchmark::kMillisecond)->MinTime(1);

// The writing window's open: no device of the file to take over.
void BM_OpenSound(benchmark::State& state)
{
    sound::TMediaPlayer player;
    player.FileName = QStringLiteral("ambience.mp3");
    for (auto _ : state) {
        player.Open();
        state.PauseTiming();
        player.Close();
        QCoreApplication::processEvents(); // the closed device goes
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSound)->Unit(benchmark::kMillisecond)->MinTime(1);

// The settings loader's open of the same file, playing: Open closes the
// device first and takes it over.
void BM_ReopenSound(benchmark::State& state)
{
    sound::TMediaPlayer player;
    player.FileName = QStringLiteral("ambience.mp3");
    player.Open();
    for (auto _ : state) {
        player.Play();
        player.Open();
    }
}
BENCHMARK(BM_ReopenSound)->Unit(benchmark::kMillisecond)->MinTime(1);

// The ratio to the bare window, the split of the difference, and the target:
// painted within twice the bare window's time plus the document's load. The
// wall clock is compared, since the read-ahead's worker is part of the
// start-up; the medians of interleaved repetitions keep the machine's slow
// spells from falling on one side only.
class StartUpReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            if (r.run_type != Run::RT_Aggregate)
                ms_.try_emplace(r.run_name.function_name, r.GetAdjustedRealTime());
            else if (r.aggregate_name == "median")
                ms_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double bare = ms_["BM_BareWindowFirstPaint"], full = ms_["BM_FullStartUpFirstPaint"];
        const double document = ms_["BM_LoadDocument"], picture = ms_["BM_ShowBackdrop"];
        const double sounds = ms_["BM_OpenSound"] + ms_["BM_ReopenSound"];
        if (bare <= 0 || full <= 0)
            return;
        const double extra = full - bare;
        // The picture is decoded once, on a worker thread from its first
        // load; its figure is that decode waited for, which the start-up
        // mostly hides behind the document.
        std::printf("ratio BM_FullStartUpFirstPaint / BM_BareWindowFirstPaint = %.2f\n", full / bare);
        std::printf("split of the %.1f ms over the bare window: document %.1f, picture (load and first draw) %.1f, "
                    "sound (open and re-open) %.1f, the rest %.1f\n",
                    extra, document, picture, sounds, extra - document - picture - sounds);
        std::printf("of the document's %.1f ms, %.1f ms (file read and parsed) ran on the read-ahead worker, "
                    "which served %zu of %zu start-ups\n",
                    document, ms_["BM_ReadDocumentModel"], text::prefetchedDocumentsTaken(), startUps);
        const double target = 2 * bare + document;
        std::printf("target: %.1f ms <= 2 x %.1f + %.1f = %.1f ms: %s\n", full, bare, document, target,
                    full <= target ? "met" : "MISSED");
        missed_ = full > target;
    }

    bool missed() const { return missed_; }

private:
    std::map<std::string, double> ms_;
    bool missed_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    Scene scene;
    StartUpReporter reporter;
    // Nine: with five, one slow spell of this shared machine's still moved
    // a median by tens of milliseconds.
    runInterleaved(argc, argv, reporter, 9);
    return reporter.missed() ? 1 : 0;
}
