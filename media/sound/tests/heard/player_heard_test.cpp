// The player as the writer hears it: played on the program's own output
// (autoaudiosink) into a private sound server, and judged on the samples
// its null sink played: the level against the volume curve.
#include "media/sound/media_player.h"
#include "media/sound/player_volume.h"
#include "platform/fakes/sound_fixtures.h"
#include "platform/fakes/sound_server.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace sound {
namespace {

using platform::MonitorRecorder;
using platform::Recording;

platform::PrivateSoundServer* server = nullptr;

constexpr std::size_t kRate = platform::PrivateSoundServer::kRate;
constexpr float kSilence = 1e-3f;

class PlayerHeardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        platform::installMediaService(service_.get());
    }

    void TearDown() override
    {
        player_.Close();
        platform::installMediaService(nullptr);
    }

    // Opens `file`, gives the new device `volume` before it plays, as the
    // settings window does, and records it played to its end.
    Recording playAt(const QString& file, int volume)
    {
        bool ended = false;
        player_.OnNotify = [&](TMediaPlayer& sender) { ended = sender.completion() == TMPNotifyValues::nvSuccessful; };
        player_.FileName = file;
        player_.Open();
        SetPlayerVolume(player_, volume);
        MonitorRecorder recorder(*server);
        EXPECT_TRUE(recorder.awaitSamples());
        player_.Play();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 20000));
        QTest::qWait(300); // the sink's buffer drains
        player_.OnNotify = nullptr;
        return recorder.finish();
    }

    QTemporaryDir dir_;
    // Made first, so the decoders it prefers also decode the reference.
    std::unique_ptr<platform::MediaService> service_ = platform::makeGstMediaService();
    TMediaPlayer player_;
};

// 0 is silent; 300 and 1000 follow the cubic curve of the volume within
// 1 dB of the decoded file's level.
TEST_F(PlayerHeardTest, TheLevelFollowsTheVolumeCurve)
{
    const QString tone = dir_.filePath(QStringLiteral("tone.wav"));
    // Long enough that a server slow to start a stream still plays a good
    // stretch of it before the device stops.
    ASSERT_TRUE(platform::writeToneWav(tone, 3000));
    const std::vector<float> decoded = platform::decodeSamples(tone);
    ASSERT_FALSE(decoded.empty());
    const double reference = platform::rmsOf(decoded, 0, decoded.size());
    for (const int volume : {1000, 300, 0}) {
        SCOPED_TRACE(volume);
        const Recording heard = playAt(tone, volume);
        const std::size_t onset = platform::firstSound(heard.samples, 0, kSilence / 100);
        if (volume == 0) {
            EXPECT_EQ(onset, heard.samples.size()) << "sound at volume 0";
            continue;
        }
        ASSERT_LT(onset, heard.samples.size()) << "nothing was heard";
        const double level = platform::rmsOf(heard.samples, onset + kRate / 10, onset + kRate * 6 / 10);
        const double expected = reference * std::pow(volume / 1000.0, 3);
        EXPECT_NEAR(platform::decibels(level / expected), 0.0, 1.0);
    }
}

} // namespace
} // namespace sound

// Without a sound server this machine cannot hear anything: the whole
// program is skipped (exit 77), not passed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const std::unique_ptr<platform::PrivateSoundServer> started = platform::PrivateSoundServer::start();
    if (!started) {
        std::fprintf(stderr, "no private sound server can be started here (pulseaudio missing?)\n");
        return 77;
    }
    sound::server = started.get();
    return RUN_ALL_TESTS();
}
