// The application object: the title, the three windows in their fixed
// order, the error box for every failure that escapes a handler, the
// message loop and the teardown.
#pragma once

#include <QApplication>
#include <QSet>

#include <functional>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // Shown in the error box's caption and on the taskbar.
    const QString Title = QStringLiteral("Quelmar");

    // Makes the writing, settings and about windows in that order (the
    // settings window's loader needs the writing window), running each
    // creation handler with its failures shown one box each.
    void CreateWindows();
    // Shows the writing window over the whole screen.
    void ShowMainWindow();
    // A file named on the command line, opened as Open file opens it once the
    // window shows; its failure goes to the error box.
    void OpenCommandLineFile();
    // The message loop until the last window closes; DestroyWindows then
    // frees the windows in the reverse order of their making.
    int Run();
    void DestroyWindows();

    // The error box for a failure's message.
    void ShowException(const QString& message);
    // Runs a handler outside the message loop (creation handlers) under the
    // same failure convention.
    void RunHandler(const std::function<void()>& handler);

    bool notify(QObject* receiver, QEvent* event) override;

    // The recovery journal of this run, when no other running program owns
    // it, and its start-up offer.
    void StartJournal();
    // SIGTERM and SIGHUP: the unsaved text is journalled at once, nothing
    // is asked, and the loop ends.
    void EndFromOutside();

private:
    void catchEndSignals();

    bool startingUp_ = true;
    QString commandLineFile_;
    QSet<QString> shownAtStartUp_;
};

// The file among the program's arguments (the first, without the program's
// own name): options are skipped, except after "--"; empty when none.
QString CommandLineFile(const QStringList& arguments);

// Picks the toolkit's window system before the application exists: Wayland
// natively where the session has it, X11 otherwise. False, with a message
// on standard error, when there is no display at all.
bool ChooseWindowSystem();

// The error box's text: a full stop is added after a last character above
// the full stop's own code.
QString ErrorBoxText(const QString& message);
