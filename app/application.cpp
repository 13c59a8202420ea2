#include "app/application.h"

#include "forms/Dl.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/resources.h"
#include "forms/recovery_journal.h"
#include "forms/step_runner.h"
#include "platform/executable_dir.h"
#include "platform/message_boxes.h"
#include "platform/screen.h"

#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <csignal>
#include <memory>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// At start-up a failed sound open is already reported; the player's follow-up
// complaint adds nothing.
const QString kNoDeviceOpen = QStringLiteral("No MCI device open");

bool choseWayland = false;

bool waylandPluginInstalled()
{
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : folders) {
        if (!QDir(folder + QStringLiteral("/platforms")).entryList({QStringLiteral("libqwayland*")}).isEmpty())
            return true;
    }
    return false;
}

// A window that goes away hands the activation back to the window it
// belongs to, or to the writing window. Window managers do this for us;
// a bare X server leaves the keyboard with nobody, and the writer's
// shortcuts would stop until a click.
bool handsActivationBack(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::Hide || !receiver->isWidgetType())
        return false;
    const auto* w = static_cast<QWidget*>(receiver);
    // The window system's focus, not the widgets' activation: hiding has
    // already taken that from the window.
    if (!w->isWindow() || w == Form1 || !w->windowHandle() || QGuiApplication::focusWindow() != w->windowHandle())
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

// Running out of memory is reported with the designed text, not the
// library's name for it; the program carries on.
QString ExceptionText(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("Out of memory");
    return QString::fromUtf8(e.what());
}

// A signal handler may only write to a file descriptor; the loop reads it.
int endSignalPipe[2] = {-1, -1};

void onEndSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(endSignalPipe[1], &byte, 1);
}

} // namespace

bool ChooseWindowSystem()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true; // the user's or the tests' choice stands
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    const bool x11 = qEnvironmentVariableIsSet("DISPLAY");
    if (wayland && waylandPluginInstalled()) {
        // Native on Wayland; the session's X server only where Wayland fails.
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
        choseWayland = true;
        return true;
    }
    if (x11)
        return true;
    // Without this the toolkit aborts with a core dump.
    std::fputs("Quelmar: no display to show its windows on (neither a Wayland compositor with the toolkit's "
               "Wayland support installed, nor an X server)\n",
               stderr);
    return false;
}

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

QString CommandLineFile(const QStringList& arguments)
{
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--"))
            optionsEnded = true;
        else if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            return argument;
    }
    return {};
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Qt has taken its own options out of the arguments by now.
    commandLineFile_ = CommandLineFile(arguments());
    // Programs started from here (the browser) choose their own window system.
    if (choseWayland)
        qunsetenv("QT_QPA_PLATFORM");
    // No display name: the toolkit would append it to every window title
    // ("Confirm \u2014 Quelmar"); the application name still names the program.
    setApplicationName(Title);
    setDesktopFileName(QStringLiteral("quelmar"));
    InitResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/icon-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    setQuitOnLastWindowClosed(false);
    // Log-off and shutdown go ahead without a question: nothing is asked and
    // no document is saved; only the recovery journal takes the unsaved text.
    // The session ends the loop itself when the log-off goes ahead.
    connect(this, &QGuiApplication::commitDataRequest, this, [](QSessionManager&) {
        if (journal::Journal)
            journal::Journal->WriteNow();
    });
    connect(this, &QGuiApplication::saveStateRequest, this,
            [](QSessionManager& m) { m.setRestartHint(QSessionManager::RestartNever); });
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    if (handsActivationBack(receiver, event)) {
        QWidget* owner = static_cast<QWidget*>(receiver)->parentWidget();
        QPointer<QWidget> next = owner && owner->window()->isVisible() ? owner->window() : Form1;
        QTimer::singleShot(0, this, [next] {
            const QWidget* active = QApplication::activeWindow();
            if (next && next->isVisible() && !QApplication::activeModalWidget() && (!active || !active->isVisible()))
                next->activateWindow();
        });
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(ExceptionText(e));
    }
    return true;
}

void TApplication::RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(ExceptionText(e));
    }
}

void TApplication::ShowException(const QString& message)
{
    if (startingUp_) {
        if (message == kNoDeviceOpen || shownAtStartUp_.contains(message))
            return;
        shownAtStartUp_.insert(message);
    }
    platform::messageBoxes().showError(activeWindow(), Title, ErrorBoxText(message));
}

void TApplication::CreateWindows()
{
    // Loader steps and handlers started inside controls fail one at a time,
    // each into its own error box.
    forms::setHandlerRunner([](const std::function<void()>& handler) {
        static_cast<TApplication*>(QCoreApplication::instance())->RunHandler(handler);
    });
    // The settings loader's last document reads and parses on a worker
    // while the windows are made.
    if (commandLineFile_.isEmpty())
        TForm2::ReadLastDocumentAhead();
    Form1 = new TForm1;
    RunHandler([] { Form1->FormCreate(); });
    Form2 = new TForm2;
    if (!commandLineFile_.isEmpty())
        Form2->SkipLastDocument();
    RunHandler([] { Form2->FormCreate(); });
    Form3 = new TForm3;
    RunHandler([] { Form3->FormCreate(); });
    StartJournal();
}

void TApplication::StartJournal()
{
    const QString folder = QString::fromStdString(platform::executableDir());
    auto journal = std::make_unique<journal::RecoveryJournal>(*Form1, folder);
    if (!journal->TakeOwnership())
        return;
    journal::Journal = journal.release();
    RunHandler([] { journal::Journal->OfferRecovery(); });
    catchEndSignals();
}

void TApplication::catchEndSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, endSignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(endSignalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(endSignalPipe[0], &byte, 1);
        EndFromOutside();
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void TApplication::EndFromOutside()
{
    if (journal::Journal)
        journal::Journal->WriteNow();
    // exit(), not quit(): quit() would first close the windows, and the
    // writing window's close asks about unsaved text. Every loop ends, an
    // open box's included.
    exit(0);
}

void TApplication::ShowMainWindow()
{
    startingUp_ = false;
    // Without a window manager the full-screen state alone leaves the window
    // at its size hint, so the geometry is set to the screen's first. A
    // Wayland compositor sizes a full-screen window itself.
    if (platformName() != QLatin1String("wayland"))
        Form1->setGeometry(0, 0, platform::screen().width(), platform::screen().height());
    Form1->showFullScreen();
}

void TApplication::OpenCommandLineFile()
{
    if (!commandLineFile_.isEmpty())
        RunHandler([this] { Form1->openDocument(commandLineFile_); });
}

int TApplication::Run()
{
    const int result = exec();
    DestroyWindows();
    return result;
}

void TApplication::DestroyWindows()
{
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    if (journal::Journal) {
        journal::Journal->Finish();
        delete journal::Journal;
    }
    delete Form1;
    Form1 = nullptr;
    CurrentFilePath.clear();
}
