// The recovery journal: while the text has unsaved changes, a copy of the
// whole document lies in "Recovery.rtf" beside the settings file, so a
// crash, a kill or a power cut loses at most the last pause's worth of
// typing; the next start offers it back. The RTF is taken on the UI thread
// (the text document is not thread-safe); the file is written on a worker.
#pragma once

#include "forms/journal_mark.h"
#include "forms/journal_policy.h"
#include "text/rtf/rtf_output.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class QLockFile;
class TForm1;

namespace journal {

// What a journal says about itself: the document it belongs to (a full
// path) and when it was written.
struct JournalHeader {
    QString documentPath;
    QDateTime written;
};

// Replaces `target` atomically with mode 0600; 0 or the error code.
int writeJournalFile(const std::string& target, std::string_view rtf, std::string_view mark);

// Runs file jobs one at a time, in order, off the UI thread.
class JournalWorker {
public:
    JournalWorker();
    ~JournalWorker(); // finishes every job posted
    JournalWorker(const JournalWorker&) = delete;
    JournalWorker& operator=(const JournalWorker&) = delete;

    void post(std::function<void()> job);
    void waitIdle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

class RecoveryJournal : public QObject {
    Q_OBJECT
public:
    using Now = std::function<JournalPolicy::Clock::time_point()>;

    // `folder` ends with its separator, as the executable's folder does.
    RecoveryJournal(TForm1& form, const QString& folder, Now now = &JournalPolicy::Clock::now);
    ~RecoveryJournal() override;

    // False when another running program holds the journal: this one then
    // neither writes nor offers it. A lock left by a killed one is taken.
    bool TakeOwnership();
    // At start-up: offers a journal left by an unclean exit.
    void OfferRecovery();
    // The writer throws the unsaved text away on purpose: it is kept, once,
    // as "Discarded.rtf", never offered.
    void KeepDiscarded();
    // The program is being ended from outside (a signal, the session): the
    // journal is written at once and kept for the next start.
    void WriteNow();
    // The program ends: the journal goes unless WriteNow kept it.
    void Finish();

    QString JournalPath() const { return folder_ + QStringLiteral("Recovery.rtf"); }
    QString DiscardedPath() const { return folder_ + QStringLiteral("Discarded.rtf"); }
    // The timer's work, for tests that drive the clock themselves.
    void Tick();
    void WaitForWrites();
    int lastWriteError() const { return lastWriteError_; }

private:
    void edited();
    void modificationChanged(bool modified);
    void schedule();
    void startWrite();
    std::string mark() const;
    void setAside(const JournalHeader& header);

    TForm1& form_;
    QString folder_;
    Now now_;
    JournalPolicy policy_;
    QTimer timer_;
    std::unique_ptr<QLockFile> lock_;
    bool keepAtExit_ = false;
    bool restoring_ = false;
    std::atomic<int> lastWriteError_ = 0;
    JournalWorker worker_; // last: its jobs finish before the rest goes
};

// The journal of this run; null without one (a second program, tests).
extern RecoveryJournal* Journal;

// For the commands that discard unsaved text on the writer's answer.
inline void KeepDiscardedText()
{
    if (Journal)
        Journal->KeepDiscarded();
}

} // namespace journal
