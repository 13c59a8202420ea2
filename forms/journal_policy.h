// When the recovery journal is written: once the writer pauses, and at the
// latest a fixed time after the first edit it does not hold yet, so that
// continuous typing is never more than that far from the disk. No toolkit
// and no clock of its own: the caller passes the time, so tests can too.
#pragma once

#include <chrono>
#include <optional>

namespace journal {

class JournalPolicy {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPause{1500};
    static constexpr std::chrono::milliseconds kCeiling{15000};

    // An edit of the text (typing, formatting, a paste...).
    void edited(Clock::time_point now)
    {
        if (!pending_)
            firstPending_ = now;
        pending_ = true;
        lastEdit_ = now;
    }

    // When the next write is due; none while nothing is pending or while a
    // write is still running (the next one waits for it, not the writer).
    std::optional<Clock::time_point> due() const
    {
        if (!pending_ || writing_)
            return std::nullopt;
        return std::min(lastEdit_ + kPause, firstPending_ + kCeiling);
    }

    bool isDue(Clock::time_point now) const
    {
        const auto when = due();
        return when && *when <= now;
    }

    // The text has been taken for a write: edits from now on are pending.
    void writeStarted()
    {
        pending_ = false;
        writing_ = true;
    }

    // A failed write is not retried on its own: the next edit's pause tries
    // again, so a full disk costs no work while the writer thinks.
    void writeFinished() { writing_ = false; }

    // The text matches its file again (a save, an undo back to it, a new or
    // loaded document): nothing is owed to the journal.
    void unmodified() { pending_ = false; }

    bool isWriting() const { return writing_; }

private:
    bool pending_ = false;
    bool writing_ = false;
    Clock::time_point firstPending_{};
    Clock::time_point lastEdit_{};
};

} // namespace journal
