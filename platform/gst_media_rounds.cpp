// The commands of a device and the rounds of its sound: when a round
// counts as complete, and how the next one joins it without a gap.
#include "platform/gst_media_device.h"

#include <gst/audio/streamvolume.h>

#include <QTimer>

#include <algorithm>

namespace platform {

namespace {

using namespace media_error;

// How long before the last sample is heard the completion goes out: the
// time a rewind from the notice has to join the next round seamlessly.
constexpr std::int64_t kJoinMarginMs = 50;
// How much sooner than the last sample the reset of an untaken round
// comes, so that none of that round is heard whatever the timer's jitter.
constexpr int kSilenceMarginMs = 15;

} // namespace

// The tail of the last round still plays with the next one queued behind
// it: taking that round costs nothing, and its first sample follows the
// last one with no gap. It ends a file's length after this one.
bool GstMediaDevice::joinNextRound()
{
    {
        const std::lock_guard lock(queueMutex_);
        if (queued_ <= joins_)
            return false;
    }
    ++joins_;
    if (endRunningNs_)
        *endRunningNs_ += static_cast<std::int64_t>(lengthMs()) * kNsPerMs;
    atEnd_ = draining_ = false;
    joined_ = true;
    // Only a play in the same pass of the event loop takes the round over.
    QTimer::singleShot(0, this, [this] { cancelJoinedRound(); });
    return true;
}

void GstMediaDevice::cancelJoinedRound()
{
    if (!joined_)
        return;
    setState(GST_STATE_PAUSED);
    flushToStart();
}

// The round has ended and no one took the next one: the pipeline is reset
// just before that round would be heard, and the device stays at the end.
void GstMediaDevice::silenceUntaken()
{
    if (!draining_)
        return;
    setState(GST_STATE_PAUSED);
    flushToStart();
    atEnd_ = true;
}

MediaResult GstMediaDevice::play(const NoticeTarget& target)
{
    if (joined_) {
        joined_ = false;
        startPlaying(target);
        return 0;
    }
    if (atEnd_) {
        // Playing from the end completes at once.
        arm(target);
        finish(MediaNotice::Successful);
        return 0;
    }
    if (mode_ == MediaMode::Playing) {
        arm(target);
        return 0;
    }
    if (const MediaResult r = setState(GST_STATE_PLAYING))
        return r;
    startPlaying(target);
    return 0;
}

MediaResult GstMediaDevice::resume(const NoticeTarget& target)
{
    cancelJoinedRound();
    if (mode_ != MediaMode::Paused)
        return kNotPaused;
    if (const MediaResult r = setState(GST_STATE_PLAYING))
        return r;
    startPlaying(target);
    return 0;
}

void GstMediaDevice::startPlaying(const NoticeTarget& target)
{
    mode_ = MediaMode::Playing;
    arm(target);
    if (endPending_)
        scheduleEnd();
}

MediaResult GstMediaDevice::pause()
{
    cancelJoinedRound();
    if (mode_ != MediaMode::Playing)
        return 0;
    if (const MediaResult r = setState(GST_STATE_PAUSED))
        return r;
    mode_ = MediaMode::Paused;
    finish(MediaNotice::Aborted);
    return 0;
}

MediaResult GstMediaDevice::stop()
{
    cancelJoinedRound();
    if (mode_ == MediaMode::Playing || mode_ == MediaMode::Paused || draining_)
        if (const MediaResult r = setState(GST_STATE_PAUSED))
            return r;
    draining_ = false;
    mode_ = MediaMode::Stopped;
    finish(MediaNotice::Aborted);
    return 0;
}

MediaResult GstMediaDevice::seekToStart()
{
    if (joined_)
        return 0;
    if (atEnd_ && draining_ && joinNextRound())
        return 0;
    finish(MediaNotice::Aborted);
    // Also after a plain end of stream, which leaves the pipeline playing.
    setState(GST_STATE_PAUSED);
    mode_ = MediaMode::Stopped;
    return flushToStart();
}

MediaStatusReply GstMediaDevice::status(MediaStatusItem item)
{
    switch (item) {
    case MediaStatusItem::Length: return {0, lengthMs()};
    case MediaStatusItem::Position: return {0, positionMs()};
    case MediaStatusItem::Mode: return {0, static_cast<std::uint32_t>(mode_)};
    case MediaStatusItem::Volume: return {0, volume_};
    }
    return {kInvalidDevice, 0};
}

MediaResult GstMediaDevice::setVolume(std::uint32_t value)
{
    if (value > 1000)
        return kVolumeOutOfRange;
    gst_stream_volume_set_volume(GST_STREAM_VOLUME(playbin_), GST_STREAM_VOLUME_FORMAT_CUBIC, value / 1000.0);
    volume_ = value;
    return 0;
}

void GstMediaDevice::onEnd(std::uint64_t round)
{
    if (round != round_)
        return;
    // Paused or stopped before the tail played: the play that follows
    // finishes it by the clock, since no second end will come.
    endPending_ = true;
    if (mode_ == MediaMode::Playing)
        scheduleEnd();
}

// The round counts as complete a little before its tail has played, so a
// rewind from the notice still finds the tail playing and joins it. Where
// the round ends is kept in running time: a joined round ends a length
// after it; otherwise the sink's position says what is left. The file may
// have been read long before its end, so the wait can be a whole length.
void GstMediaDevice::scheduleEnd()
{
    const std::int64_t now = runningTimeNs();
    std::int64_t tailNs = static_cast<std::int64_t>(lengthMs()) * kNsPerMs - pipelinePositionNs();
    if (endRunningNs_ && now >= 0)
        tailNs = *endRunningNs_ - now;
    else if (now >= 0)
        endRunningNs_ = now + tailNs;
    const int waitMs
        = static_cast<int>(std::clamp<std::int64_t>(tailNs / kNsPerMs - kJoinMarginMs, 0, lengthMs() + kJoinMarginMs));
    QTimer::singleShot(waitMs, this, [this, round = round_.load(), serial = ++endTimer_] {
        if (round == round_ && serial == endTimer_ && endPending_ && mode_ == MediaMode::Playing)
            completeRound();
    });
}

void GstMediaDevice::completeRound()
{
    atEnd_ = true;
    {
        // A short file's next round may have been read to its end already,
        // and then no other end comes for it.
        const std::lock_guard lock(queueMutex_);
        draining_ = queued_ > joins_;
        endPending_ = queued_ > joins_ + 1;
    }
    mode_ = MediaMode::Stopped;
    finish(MediaNotice::Successful);
    if (draining_)
        QTimer::singleShot(kJoinMarginMs - kSilenceMarginMs, this, [this, round = round_.load()] {
            if (round == round_)
                silenceUntaken();
        });
}

void GstMediaDevice::onPlaybackError(std::uint64_t round)
{
    if (round != round_ || mode_ != MediaMode::Playing)
        return;
    setState(GST_STATE_PAUSED);
    mode_ = MediaMode::Stopped;
    finish(MediaNotice::Failure);
}

void GstMediaDevice::arm(const NoticeTarget& target)
{
    finish(MediaNotice::Superseded);
    pending_ = target;
}

void GstMediaDevice::finish(MediaNotice outcome)
{
    if (!pending_)
        return;
    const NoticeTarget target = std::move(*pending_);
    pending_.reset();
    postNotice(target, static_cast<std::uint32_t>(outcome), id_);
}

} // namespace platform
