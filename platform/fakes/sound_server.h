// A private sound server for tests that listen to what the program plays:
// a PulseAudio daemon with one null sink, in a runtime folder of its own (no
// user session, no other client), and a recorder of that sink's monitor.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class PrivateSoundServer {
public:
    static constexpr int kRate = 44100;

    // Starts the daemon and points this process's sound clients at it
    // (PULSE_SERVER); nothing when no daemon can be started here.
    static std::unique_ptr<PrivateSoundServer> start();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    const std::string& address() const { return address_; }
    // The monitor of the null sink, mono float at kRate.
    std::string monitor() const { return "quelmar_null.monitor"; }

private:
    PrivateSoundServer() = default;

    std::string folder_;
    std::string address_;
    pid_t daemon_ = -1;
    std::optional<std::string> previousServer_;
};

// What the sink played: mono float samples at PrivateSoundServer::kRate.
struct Recording {
    std::vector<float> samples;
};

class MonitorRecorder {
public:
    // Starts recording `server`'s monitor; false from running() when the
    // recorder cannot start.
    explicit MonitorRecorder(const PrivateSoundServer& server);
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    bool running() const { return child_ > 0; }
    // Waits until the first samples are in, so nothing played from now on
    // is missed; false when none come within two seconds.
    bool awaitSamples();
    // Stops and gives everything recorded.
    Recording finish();

    struct State;

private:
    pid_t child_ = -1;
    std::shared_ptr<State> state_;
};

// Level analysis of recorded or decoded samples.
double rmsOf(const std::vector<float>& samples, std::size_t from, std::size_t to);
// 20·log10 of a ratio of levels.
double decibels(double ratio);
// The index of the first sample louder than `threshold`, or the size.
std::size_t firstSound(const std::vector<float>& samples, std::size_t from, float threshold);
// The index after the last sample louder than `threshold`, or `from`.
std::size_t endOfSound(const std::vector<float>& samples, std::size_t from, float threshold);

} // namespace platform
