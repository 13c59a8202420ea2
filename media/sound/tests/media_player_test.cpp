// TMediaPlayer over the fake media service: what each operation sends, in
// order, what it raises and what it records.
#include "media/sound/media_player.h"
#include "platform/fakes/fake_media_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <string>
#include <vector>

namespace sound {
namespace {

using platform::FakeMediaService;
using platform::MediaMode;
using Log = std::vector<std::string>;

// The service member comes before the player, so the fake is installed before the player exists
// and outlives it; the player's destructor can therefore still send its close to the fake.
struct Rig {
    platform::ScopedMediaService service;
    FakeMediaService& fake = service.fake;
    TMediaPlayer player;
};

using Step = std::function<void(Rig&)>;

// The starting states: closed, or open on "a.mp3" as device 1 in a mode.
Step closed()
{
    return [](Rig&) {};
}

// Sets what the fake reports for the next open, then opens "a.mp3"; as the first device in a Rig
// it becomes device 1, the number the expected logs use.
Step opened(MediaMode mode, std::uint32_t position = 100, std::uint32_t length = 5000)
{
    return [=](Rig& r) {
        r.fake.opened = {position, length, mode, 1000};
        r.player.FileName = QStringLiteral("a.mp3");
        r.player.Open();
    };
}

// `given` runs first and the replies for commands beginning with `word` are queued only
// afterwards, so the open inside `given` never consumes a reply meant for the action; nesting two
// scripts queues replies for two words.
Step script(Step given, std::string word, std::vector<platform::MediaResult> results)
{
    return [=](Rig& r) {
        given(r);
        r.fake.results[word].assign(results.begin(), results.end());
    };
}

// Each row holds the starting state, the action, the commands the fake must log for the action
// alone, the message raised, whether a device is open afterwards and the result the player must
// report last.
struct Row {
    const char* name;
    Step given;
    std::function<void(TMediaPlayer&)> act;
    Log sent;
    const char* raises; // nullptr: nothing raised
    bool openAfter;
    platform::MediaResult lastResult;
};

void play(TMediaPlayer& p) { p.Play(); }
void pause(TMediaPlayer& p) { p.Pause(); }
void stop(TMediaPlayer& p) { p.Stop(); }
void close(TMediaPlayer& p) { p.Close(); }
void rewind(TMediaPlayer& p) { p.Rewind(); }
void open(TMediaPlayer& p)
{
    p.FileName = QStringLiteral("a.mp3");
    p.Open();
}

// Every operation except close raises this on a closed player, and none of them sends anything.
constexpr const char* kNoDevice = "No MCI device open";
// Play asks for position and length first; at 5000 of 5000 it seeks to the start before playing,
// while at 1200 of 5000 it plays on without a seek.
const Log kRewindAndPlay = {"status 1 position", "status 1 length", "seek 1 start", "play 1"};
const Log kPlayOn = {"status 1 position", "status 1 length", "play 1"};

TEST(MediaPlayerTest, EachOperationSendsItsCommandsFromEachState)
{
    // Failures are handled differently by operation: a failed open raises the fake's text, or
    // "Unknown error code" when there is none; failed play, stop and close only set lastResult; a
    // failed seek in rewind is not recorded at all; a refused resume falls back to a full play,
    // which leaves lastResult at 0.
    const Row rows[] = {
        {"play while closed", closed(), play, {}, kNoDevice, false, 0},
        {"pause while closed", closed(), pause, {}, kNoDevice, false, 0},
        {"stop while closed", closed(), stop, {}, kNoDevice, false, 0},
        {"rewind while closed", closed(), rewind, {}, kNoDevice, false, 0},
        {"close while closed sends nothing", closed(), close, {}, nullptr, false, 0},
        {"open", closed(), open, {"open a.mp3"}, nullptr, true, 0},
        {"open again closes first", opened(MediaMode::Playing), open, {"close 1", "open a.mp3"}, nullptr, true, 0},
        {"open fails with the device's text",
         script(closed(), "open", {275}),
         open,
         {"open a.mp3"},
         "The file is gone.",
         false,
         275},
        {"open fails with a code that has no text",
         script(closed(), "open", {999}),
         open,
         {"open a.mp3"},
         "Unknown error code",
         false,
         999},
        {"a failed close leaves the old device open",
         script(script(opened(MediaMode::Stopped), "close", {300}), "open", {275}),
         open,
         {"close 1", "open a.mp3"},
         "The file is gone.",
         true,
         275},
        {"play at the end rewinds", opened(MediaMode::Stopped, 5000), play, kRewindAndPlay, nullptr, true, 0},
        {"play inside plays on", opened(MediaMode::Paused, 1200), play, kPlayOn, nullptr, true, 0},
        {"play without auto-rewind",
         [](Rig& r) {
             // This is the same at-the-end state as the rewinding row, so the bare "play 1" with
             // no status queries comes only from AutoRewind being off.
             opened(MediaMode::Stopped, 5000)(r);
             r.player.AutoRewind = false;
         },
         play,
         {"play 1"},
         nullptr,
         true,
         0},
        {"a failed play is recorded", script(opened(MediaMode::Stopped), "play", {290}), play, kPlayOn, nullptr, true,
         290},
        {"pause while playing", opened(MediaMode::Playing), pause, {"status 1 mode", "pause 1"}, nullptr, true, 0},
        {"pause while paused resumes",
         opened(MediaMode::Paused),
         pause,
         {"status 1 mode", "status 1 mode", "resume 1"},
         nullptr,
         true,
         0},
        {"a refused resume plays",
         script(opened(MediaMode::Paused), "resume", {274}),
         pause,
         {"status 1 mode", "status 1 mode", "resume 1", "status 1 position", "status 1 length", "play 1"},
         nullptr,
         true,
         0},
        {"pause while stopped does nothing",
         opened(MediaMode::Stopped),
         pause,
         {"status 1 mode", "status 1 mode"},
         nullptr,
         true,
         0},
        {"a failed stop is recorded",
         script(opened(MediaMode::Playing), "stop", {263}),
         stop,
         {"stop 1"},
         nullptr,
         true,
         263},
        {"close", opened(MediaMode::Playing), close, {"close 1"}, nullptr, false, 0},
        {"a failed close keeps the device",
         script(opened(MediaMode::Playing), "close", {263}),
         close,
         {"close 1"},
         nullptr,
         true,
         263},
        {"a failed rewind is dropped",
         script(opened(MediaMode::Playing), "seek", {263}),
         rewind,
         {"seek 1 start"},
         nullptr,
         true,
         0},
    };
    // A fresh Rig for each row, so scripted replies, device numbers and the open state never carry
    // over between rows.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        // Only code 275 has a text, so 999 exercises the fallback message.
        rig.fake.texts[275] = "The file is gone.";
        row.given(rig);
        // The starting state's own commands, such as "open a.mp3", are dropped so that `sent`
        // covers the action alone.
        rig.fake.log.clear();
        std::string raised;
        // Only EMCIDeviceError is caught; any other exception fails the test.
        try {
            row.act(rig.player);
        } catch (const EMCIDeviceError& e) {
            raised = e.what();
        }
        EXPECT_EQ(rig.fake.log, row.sent);
        EXPECT_EQ(raised, row.raises ? row.raises : "");
        // isOpen and a nonzero deviceId must agree with each other and with the row.
        EXPECT_EQ(rig.player.isOpen(), row.openAfter);
        EXPECT_EQ(rig.player.deviceId() != 0, row.openAfter);
        EXPECT_EQ(rig.player.lastResult(), row.lastResult);
    }
}

TEST(MediaPlayerTest, OpenTakesTheNewDeviceAndPlaysItFromTheStart)
{
    Rig rig;
    // Device 1 plays at 4000; the fake then reports position 0 for the next open, so Play on the
    // new device 2 sends no seek and uses nothing of device 1.
    opened(MediaMode::Playing, 4000)(rig);
    rig.fake.opened.position = 0;
    open(rig.player);
    EXPECT_EQ(rig.player.deviceId(), 2);
    rig.fake.log.clear();
    rig.player.Play();
    EXPECT_EQ(rig.fake.log, (Log{"status 2 position", "status 2 length", "play 2"}));
}

TEST(MediaPlayerTest, NoticesSetTheCompletionResultAndCallOnNotify)
{
    // The mapping the table requires: outcome 1 is successful, 2 and 0 are superseded, 4 is
    // aborted, and 3 and 8 are failures.
    const struct {
        std::uint32_t outcome;
        TMPNotifyValues expected;
    } notices[] = {
        {4, TMPNotifyValues::nvAborted}, {1, TMPNotifyValues::nvSuccessful}, {8, TMPNotifyValues::nvFailure},
        {3, TMPNotifyValues::nvFailure}, {2, TMPNotifyValues::nvSuperseded}, {0, TMPNotifyValues::nvSuperseded},
    };
    Rig rig;
    opened(MediaMode::Stopped)(rig);
    rig.player.Play();
    std::vector<TMPNotifyValues> seen;
    rig.player.OnNotify = [&](TMediaPlayer& sender) { seen.push_back(sender.completion()); };
    std::vector<TMPNotifyValues> expected;
    for (const auto& n : notices) {
        // The fake only posts the notice; OnNotify and completion() change only when
        // sendPostedEvents delivers it, which the size check before delivery confirms.
        rig.fake.sendNotice(n.outcome);
        EXPECT_EQ(seen.size(), expected.size()) << "the notice is queued, not run at once";
        QCoreApplication::sendPostedEvents();
        expected.push_back(n.expected);
        EXPECT_EQ(rig.player.completion(), n.expected) << "outcome " << n.outcome;
    }
    EXPECT_EQ(seen, expected);
}

TEST(MediaPlayerTest, DestroyingClosesAnOpenDeviceAndDropsLateNotices)
{
    Rig rig;
    {
        TMediaPlayer player;
        player.FileName = QStringLiteral("a.mp3");
        player.Open();
        player.Play();
        player.OnNotify = [](TMediaPlayer&) { ADD_FAILURE() << "a notice reached a destroyed player"; };
        // This notice is still pending when the player goes out of scope, and the destructor's
        // close must be the only command logged.
        rig.fake.sendNotice(1);
        rig.fake.log.clear();
    }
    // The pending notice is delivered after the player is gone, so any call into it would trip the
    // ADD_FAILURE handler.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.fake.log, Log{"close 1"});

    rig.fake.log.clear();
    {
        // A player that never opened has no device, so its destructor sends nothing.
        TMediaPlayer never;
    }
    EXPECT_TRUE(rig.fake.log.empty());
}

} // namespace
} // namespace sound
