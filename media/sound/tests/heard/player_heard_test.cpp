// The player as the writer hears it: played on the program's own output
// (autoaudiosink) into a private sound server, and judged on the samples
// its null sink played: the level against the volume curve, the loop point
// against the decoded file, and how soon a pause is silent.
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

    // Opens `file` at `volume` and records it played `rounds` times over,
    // each round started from the completion of the one before, as the
    // writing window repeats its sound.
    Recording playRounds(const QString& file, int volume, int rounds)
    {
        int heard = 0;
        player_.OnNotify = [&](TMediaPlayer& sender) {
            if (sender.completion() == TMPNotifyValues::nvSuccessful && ++heard < rounds)
                sender.Play();
        };
        player_.FileName = file;
        player_.Open();
        SetPlayerVolume(player_, volume);
        MonitorRecorder recorder(*server);
        EXPECT_TRUE(recorder.awaitSamples());
        player_.Play();
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard >= rounds; }, 20000));
        QTest::qWait(300); // the sink's buffer drains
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
        const Recording heard = playRounds(tone, volume, 1);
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

// Where `probe` (the start of a round) fits the recording best within
// `slack` samples of `expected`: the smallest squared difference wins.
std::size_t bestFit(const std::vector<float>& heard, const std::vector<float>& probe, std::size_t expected,
                    std::size_t slack)
{
    std::size_t best = expected;
    double bestError = INFINITY;
    const std::size_t from = expected > slack ? expected - slack : 0;
    for (std::size_t at = from; at <= expected + slack && at + probe.size() <= heard.size(); ++at) {
        double error = 0;
        for (std::size_t i = 0; i < probe.size() && error < bestError; ++i)
            error += (heard[at + i] - probe[i]) * (heard[at + i] - probe[i]);
        if (error < bestError) {
            bestError = error;
            best = at;
        }
    }
    return best;
}

// A repeated sound is the decoded file over and over: each round starts
// exactly a file's length after the one before (no gap, no sample lost or
// repeated), and the samples around each loop point are the file's own.
// White noise, so that a shift by any number of samples shows.
TEST_F(PlayerHeardTest, RepeatsJoinSampleExactly)
{
    using platform::NoiseFormat;
    const struct {
        const char* name;
        NoiseFormat format;
    } cases[] = {
        {"noise.mp3", NoiseFormat::Mp3},   {"gapless.mp3", NoiseFormat::Mp3Gapless}, {"noise.ogg", NoiseFormat::Ogg},
        {"noise.flac", NoiseFormat::Flac}, {"noise.wav", NoiseFormat::Wav},
    };
    constexpr int kRounds = 3;
    constexpr std::size_t kProbe = 2048;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir_.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(platform::writeNoise(file, c.format, 1200));
        const std::vector<float> decoded = platform::decodeSamples(file);
        ASSERT_GT(decoded.size(), kProbe * 2);
        const std::vector<float> head(decoded.begin(), decoded.begin() + kProbe);

        const Recording heard = playRounds(file, 1000, kRounds);
        const std::size_t onset = platform::firstSound(heard.samples, 0, kSilence);
        ASSERT_LT(onset, heard.samples.size()) << "nothing was heard";
        // The decoded file may open with near-silence the onset skips.
        const std::size_t start = bestFit(heard.samples, head, onset, kRate / 10);
        ASSERT_GE(heard.samples.size(), start + decoded.size() * (kRounds - 1) + kProbe) << "the rounds were cut short";
        // A round is the whole decoded file; a decoder may give one sample
        // past the end its container states, which the sink clips.
        const std::size_t length = bestFit(heard.samples, head, start + decoded.size(), kRate / 20) - start;
        EXPECT_TRUE(length == decoded.size() || length + 1 == decoded.size())
            << "a round of " << length << " samples for a file of " << decoded.size();
        for (int round = 1; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            const std::size_t expected = start + length * round;
            const long shift
                = static_cast<long>(bestFit(heard.samples, head, expected, kRate / 20)) - static_cast<long>(expected);
            EXPECT_EQ(shift, 0) << "samples added (or lost, if negative) at the loop point";
            // The loop point itself: the file's tail, then its head.
            double error = 0, signal = 0;
            for (std::size_t i = expected - kProbe; i < expected + kProbe; ++i) {
                const float want = decoded[(i - start) % length];
                error += (heard.samples[i] - want) * (heard.samples[i] - want);
                signal += want * want;
            }
            EXPECT_LT(error / signal, 0.01) << "the loop point differs from the decoded file";
        }
    }
}

// The writer switches the sound off: what is heard after the pause, beyond
// the position the player had reached, is under 100 ms. Measured on the
// recording: its sound against the position, not against a clock.
TEST_F(PlayerHeardTest, PauseIsSilentWithin100Milliseconds)
{
    const QString tone = dir_.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(platform::writeToneWav(tone, 3000));
    player_.FileName = tone;
    player_.Open();
    SetPlayerVolume(player_, 1000);
    MonitorRecorder recorder(*server);
    ASSERT_TRUE(recorder.awaitSamples());
    player_.Play();
    // A new stream on the server can take a few seconds to start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player_.position() >= 1000; }, 10000));
    player_.Pause();
    const long reachedMs = player_.position();
    // Time for the recording to catch up with the sink.
    QTest::qWait(3000);
    const Recording heard = recorder.finish();
    const std::size_t onset = platform::firstSound(heard.samples, 0, kSilence);
    ASSERT_LT(onset, heard.samples.size()) << "nothing was heard";
    const long heardMs
        = static_cast<long>((platform::endOfSound(heard.samples, onset, kSilence) - onset) * 1000 / kRate);
    EXPECT_GT(heardMs, reachedMs - 100) << "the position ran ahead of the sound";
    EXPECT_LT(heardMs, reachedMs + 100) << "the sound went on after the pause";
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
