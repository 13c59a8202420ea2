#include "forms/recovery_journal.h"

#include "base/file.h"
#include "forms/Dl.h"
#include "platform/message_boxes.h"
#include "text/area/text_area.h"
#include "text/area/text_editor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QScopedValueRollback>
#include <QTextDocument>

#include <charconv>
#include <cstdio>

namespace journal {

RecoveryJournal* Journal = nullptr;

namespace {

std::string toStd(const QString& path) { return path.toStdString(); }

// "Recovery-20260312-094501.rtf", with a counter when that name is taken: a
// set-aside journal is never replaced.
QString freeSetAsideName(const QString& folder, const QDateTime& written)
{
    const QString stamp = written.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString stem = folder + QStringLiteral("Recovery-") + stamp;
    QString name = stem + QStringLiteral(".rtf");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("-%1.rtf").arg(n);
    return name;
}

} // namespace

int writeJournalFile(const std::string& target, std::string_view rtf, std::string_view mark)
{
    base::AtomicFile file(target, 0600);
    if (const int error = file.open())
        return error;
    // The mark goes inside the document's outermost group, before its brace.
    const size_t body = rtf.empty() || rtf.back() != '}' ? rtf.size() : rtf.size() - 1;
    if (!file.write(rtf.substr(0, body)) || !file.write(mark) || !file.write(rtf.substr(body)))
        return EIO;
    return file.commit();
}

JournalWorker::JournalWorker() : thread_([this] { run(); }) {}

JournalWorker::~JournalWorker()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void JournalWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void JournalWorker::waitIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void JournalWorker::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            return; // stopping, with every job done
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

RecoveryJournal::RecoveryJournal(TForm1& form, const QString& folder, Now now)
    : form_(form), folder_(folder), now_(std::move(now))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RecoveryJournal::Tick);
}

RecoveryJournal::~RecoveryJournal()
{
    worker_.waitIdle();
    if (Journal == this)
        Journal = nullptr;
}

bool RecoveryJournal::TakeOwnership()
{
    auto lock = std::make_unique<QLockFile>(folder_ + QStringLiteral("Recovery.lock"));
    // Only a lock whose program is gone is stale, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    lock_ = std::move(lock);
    QTextDocument* document = form_.Memo1->editor()->document();
    connect(document, &QTextDocument::contentsChanged, this, &RecoveryJournal::edited);
    connect(document, &QTextDocument::modificationChanged, this, &RecoveryJournal::modificationChanged);
    return true;
}

void RecoveryJournal::OfferRecovery()
{
    const QString path = JournalPath();
    if (!lock_ || !QFileInfo::exists(path))
        return;
    // Whatever goes wrong below, a journal not taken back is set aside under
    // a name of its own, never deleted and never offered twice.
    JournalHeader header{QStringLiteral("Untitled.txt"), QFileInfo(path).lastModified()};
    struct SetAside {
        RecoveryJournal* journal;
        const JournalHeader* header;
        bool kept = false;
        ~SetAside()
        {
            if (!kept)
                journal->setAside(*header);
        }
    } setAside{this, &header};
    if (auto mark = readJournalMark(base::readFile(toStd(path))))
        header = {QString::fromStdString(mark->documentPath), QDateTime::fromSecsSinceEpoch(mark->written)};
    const QString question = QStringLiteral("Quelmar was not closed normally. Restore the unsaved text of %1 from %2?")
                                 .arg(NamePart(header.documentPath),
                                      QLocale::system().toString(header.written.toLocalTime(), QLocale::ShortFormat));
    if (platform::messageBoxes().question(nullptr, QStringLiteral("Quelmar"), question) != platform::Answer::Yes)
        return;
    // A load passes through the unmodified state, which must not remove
    // the very journal being loaded.
    {
        const QScopedValueRollback restoring(restoring_, true);
        form_.Memo1->LoadDocument(toStd(path));
    }
    setAside.kept = true;
    CurrentFilePath = header.documentPath;
    form_.SetCaption(QStringLiteral("Quelmar \u2014 ") + NamePart(CurrentFilePath));
    // Modified, so Save file writes it where it belongs and Exit asks. The
    // journal on disk already holds this text.
    form_.Memo1->editor()->document()->setModified(true);
    policy_.unmodified();
    timer_.stop();
}

void RecoveryJournal::setAside(const JournalHeader& header)
{
    const QString target = freeSetAsideName(folder_, header.written);
    std::rename(toStd(JournalPath()).c_str(), toStd(target).c_str());
}

void RecoveryJournal::KeepDiscarded()
{
    if (!lock_ || !form_.Memo1->IsTextModified())
        return;
    keepAtExit_ = false;
    policy_.unmodified();
    timer_.stop();
    // The text as it is thrown away, not the last pause's journal, which
    // goes: discarded text is never offered back.
    auto rtf = std::make_shared<text::RtfFile>(form_.Memo1->DocumentRtf());
    worker_.post([this, rtf, discarded = toStd(DiscardedPath()), target = toStd(JournalPath()), mark = mark()] {
        lastWriteError_ = writeJournalFile(discarded, rtf->bytes(), mark);
        // Without room for the copy, the last journal takes its place.
        if (lastWriteError_ != 0)
            std::rename(target.c_str(), discarded.c_str());
        else
            std::remove(target.c_str());
    });
}

void RecoveryJournal::WriteNow()
{
    if (!lock_)
        return;
    timer_.stop();
    worker_.waitIdle();
    if (!form_.Memo1->IsTextModified()) {
        std::remove(toStd(JournalPath()).c_str());
        return;
    }
    const text::RtfFile rtf = form_.Memo1->DocumentRtf();
    lastWriteError_ = writeJournalFile(toStd(JournalPath()), rtf.bytes(), mark());
    keepAtExit_ = lastWriteError_ == 0;
}

void RecoveryJournal::Finish()
{
    if (!lock_)
        return;
    timer_.stop();
    worker_.waitIdle();
    if (!keepAtExit_ || !form_.Memo1->IsTextModified())
        std::remove(toStd(JournalPath()).c_str());
}

void RecoveryJournal::WaitForWrites()
{
    worker_.waitIdle();
    // The worker's report of a finished write arrives as a queued call.
    QCoreApplication::sendPostedEvents(this);
}

void RecoveryJournal::edited()
{
    policy_.edited(now_());
    // Typing only records the time; the timer finds the real due time when
    // it fires, so a keystroke never restarts it.
    if (!timer_.isActive())
        schedule();
}

void RecoveryJournal::modificationChanged(bool modified)
{
    if (modified || restoring_)
        return;
    policy_.unmodified();
    timer_.stop();
    keepAtExit_ = false;
    worker_.post([target = toStd(JournalPath())] { std::remove(target.c_str()); });
}

void RecoveryJournal::schedule()
{
    const auto due = policy_.due();
    if (!due)
        return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now_());
    timer_.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
}

void RecoveryJournal::Tick()
{
    if (!form_.Memo1->IsTextModified()) {
        modificationChanged(false);
        return;
    }
    if (policy_.isDue(now_()))
        startWrite();
    else
        schedule();
}

void RecoveryJournal::startWrite()
{
    policy_.writeStarted();
    auto rtf = std::make_shared<text::RtfFile>(form_.Memo1->DocumentRtf());
    worker_.post([this, rtf, target = toStd(JournalPath()), mark = mark()] {
        const int error = writeJournalFile(target, rtf->bytes(), mark);
        lastWriteError_ = error;
        QMetaObject::invokeMethod(
            this,
            [this] {
                policy_.writeFinished();
                schedule();
            },
            Qt::QueuedConnection);
    });
}

std::string RecoveryJournal::mark() const
{
    return journalMark(base::expandPath(toStd(CurrentFilePath)), QDateTime::currentSecsSinceEpoch());
}

} // namespace journal
