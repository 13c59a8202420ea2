// Sound files made on the spot for tests and benchmarks, and an audio sink
// that keeps real time while recording what it is given.
#pragma once

#include "platform/gst_media_service.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A 440 Hz sine, 16-bit mono at 44.1 kHz, `ms` long. False when the file
// cannot be written.
bool writeToneWav(const QString& path, int ms);

// The same tone as a constant-bitrate mp3, encoded by GStreamer. False when
// no mp3 encoder is installed or the encoding fails.
bool writeToneMp3(const QString& path, int ms);

enum class NoiseFormat { Mp3, Mp3Gapless, Ogg, Flac, Wav };

// White noise at 44.1 kHz mono, `ms` long, encoded by GStreamer: no
// stretch of it looks like another, so a shift by any number of samples
// shows. The mp3
// carries a frame-count header; Mp3Gapless adds the encoder's delay and
// padding to it, which the encoder here does not write itself. False when
// an encoder is missing or the encoding fails.
bool writeNoise(const QString& path, NoiseFormat format, int ms);

// The samples a file decodes to, as float mono at 44.1 kHz; empty when it
// does not decode. Decodes with the decoders the media service ranks first
// once it has been made.
std::vector<float> decodeSamples(const QString& path);

// Each sink it makes is a fake sink that syncs to the clock behind a 200 ms
// queue, the buffer a sound card gives. Every buffer that reaches a sink is
// recorded as the span of running time it covers, so a test can see a gap
// (or a restart from a flush) between one buffer and the next.
class RecordingSink {
public:
    struct Span {
        std::int64_t startNs;
        std::int64_t endNs;
    };

    RecordingSink();
    AudioSinkFactory factory() const;
    std::vector<Span> spans() const;
    void clear();
    // The largest distance, either way, between a buffer's start and the
    // previous buffer's end over the spans recorded so far.
    std::int64_t largestJumpNs() const;

    struct Record;

private:
    std::shared_ptr<Record> record_;
};

} // namespace platform
