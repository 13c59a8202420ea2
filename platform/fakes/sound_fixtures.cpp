/*
 * Makes test sound files with GStreamer pipelines or by hand, decodes files back to float samples,
 * and provides a recording sink. Each generated file is written by running a pipeline to its end
 * through runToEnd; the gapless mp3 is then patched in place with an encoder tag behind its
 * frame-count header. decodeSamples goes the other way through a temporary raw file. A
 * RecordingSink shares one mutex-guarded Record with every sink its factory makes: each sink's
 * probe appends spans from the streaming thread while the test reads them.
 */
#include "platform/fakes/sound_fixtures.h"

#include <gst/gst.h>

#include <QFile>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string>

namespace platform {

namespace {

// All generated and decoded audio is at this rate; the pipelines below spell out the same 44100
// and 441-sample (10 ms) buffers.
constexpr int kRate = 44100;

// Least significant byte first: putLe(out, 0x1234, 2) appends 0x34 then 0x12.
void putLe(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

bool writeToneWav(const QString& path, int ms)
{
    // Multiplying before dividing keeps short lengths exact: 3000 ms gives 44100 * 3000 / 1000 =
    // 132300 samples and 264600 data bytes.
    const std::uint32_t samples = static_cast<std::uint32_t>(kRate) * static_cast<std::uint32_t>(ms) / 1000;
    const std::uint32_t dataBytes = samples * 2;
    QByteArray wav("RIFF");
    // The RIFF size counts everything after this field: the 36 header bytes still to come plus the
    // data.
    putLe(wav, 36 + dataBytes, 4);
    wav.append("WAVEfmt ");
    putLe(wav, 16, 4);
    putLe(wav, 1, 2); // PCM
    putLe(wav, 1, 2); // mono
    putLe(wav, kRate, 4);
    putLe(wav, kRate * 2, 4);
    putLe(wav, 2, 2);
    putLe(wav, 16, 2);
    wav.append("data");
    putLe(wav, dataBytes, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        // Amplitude 12000 stays inside the 16-bit range; casting to int16 and then uint16 keeps
        // the two's-complement bit pattern for putLe.
        const double v = std::sin(2 * std::numbers::pi * 440.0 * i / kRate) * 12000.0;
        putLe(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

namespace {

// Runs `description` (ending in a filesink) to its end.
bool runToEnd(const std::string& description)
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return false;
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    if (!pipeline)
        return false;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Blocks until end of stream or an error, for at most 600 seconds; an error or a timeout
    // (which leaves `last` null) counts as failure.
    GstMessage* last = gst_bus_timed_pop_filtered(bus, 600 * GST_SECOND,
                                                  static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = last && GST_MESSAGE_TYPE(last) == GST_MESSAGE_EOS;
    if (last)
        gst_message_unref(last);
    gst_object_unref(bus);
    // The pipeline is set to NULL before its last reference is dropped, as GStreamer requires
    // before an element is freed.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return done;
}

// A file name inside a pipeline description; escaping keeps spaces.
std::string quoted(const QString& path)
{
    // The path is in the platform's file-name encoding, escaped and wrapped in double quotes so
    // that spaces and quotes stay part of one property value.
    gchar* escaped = g_strescape(QFile::encodeName(path).constData(), nullptr);
    const std::string out = std::string("\"") + escaped + "\"";
    g_free(escaped);
    return out;
}

} // namespace

bool writeToneMp3(const QString& path, int ms)
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return false;
    // The encoder is looked up first, so a machine without it gets false before any pipeline is
    // built.
    GstElementFactory* encoder = gst_element_factory_find("lamemp3enc");
    if (!encoder)
        return false;
    gst_object_unref(encoder);
    // A header with the frame count, as real encoders write, gives the
    // length at once; without it a parser estimates it only while playing.
    GstElementFactory* header = gst_element_factory_find("xingmux");
    // xingmux is optional: without it the file still encodes, only without a frame-count header.
    const char* withHeader = header ? " ! xingmux" : "";
    if (header)
        gst_object_unref(header);
    // Buffers of 10 ms.
    return runToEnd("audiotestsrc wave=sine num-buffers=" + std::to_string(ms / 10)
                    + " samplesperbuffer=441 ! audio/x-raw,rate=44100,channels=1 ! "
                      "lamemp3enc target=bitrate cbr=true bitrate=64"
                    + withHeader + " ! filesink location=" + quoted(path));
}

namespace {

std::uint32_t readBe(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

// The CRC of the encoder's tag: CRC-16 with the reflected 0x8005 polynomial.
std::uint16_t tagCrc(const QByteArray& bytes, qsizetype length)
{
    std::uint16_t crc = 0;
    for (qsizetype i = 0; i < length; ++i) {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// Writes the encoder's tag (delay and padding of the stream, in samples)
// behind the frame-count header of the first frame, as the reference
// encoder does. The encoder here starts its output 576 samples late.
bool addGaplessInfo(const QString& path, std::uint32_t samples)
{
    // The file is read and rewritten whole; the patch never changes its size, so writing from
    // offset 0 overwrites it exactly.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype header = bytes.indexOf("Xing");
    // The header must lie in the first 64 bytes and its flags word must read exactly 7, since the
    // fixed offsets below assume that layout.
    if (header < 0 || header > 64 || readBe(bytes, header + 4) != 7)
        return false;
    const std::uint32_t frames = readBe(bytes, header + 8);
    // The tag starts past the header's id, flags, frame count, byte count and 100-byte table, at
    // header + 116.
    const qsizetype tag = header + 4 + 4 + 4 + 4 + 100;
    constexpr std::uint32_t kDelay = 576;
    // Padding is what the frames hold beyond the delay and the real samples: were the header to
    // count 47 frames for 52920 samples, 47 * 1152 - 576 - 52920 = 648.
    const std::int64_t padding = std::int64_t(frames) * 1152 - kDelay - samples;
    // Padding must fit in 12 bits, and the 36-byte tag (34 bytes plus its CRC) must end within the
    // first 200 bytes.
    if (padding < 0 || padding > 0xFFF || tag + 36 > 200)
        return false;
    QByteArray info("LAME3.100");
    info.append(char(0x03)); // revision 0, average bitrate
    info.append(char(0));    // low-pass
    info.append(8, char(0)); // replay gain
    info.append(char(0));    // flags
    info.append(char(64));   // bitrate
    // Delay and padding share three bytes, 12 bits each: 576 puts 36 in the first byte and 0 in
    // the top nibble of the second, while padding 648 (0x288) fills the rest with 0x02 and 0x88.
    info.append(char(kDelay >> 4));
    info.append(char(((kDelay & 0xF) << 4) | (padding >> 8)));
    info.append(char(padding & 0xFF));
    info.append(4, char(0)); // misc, mp3 gain, preset
    for (int i = 3; i >= 0; --i)
        info.append(char((bytes.size() >> (8 * i)) & 0xFF));
    info.append(2, char(0)); // music CRC, unchecked
    // The tag overwrites 34 bytes in place; its last two zero bytes are followed by the tag's own
    // CRC.
    bytes.replace(tag, info.size(), info);
    // The CRC covers the file from its first byte to the end of the tag written so far.
    const std::uint16_t crc = tagCrc(bytes, tag + info.size());
    // Inserting two bytes and removing the next two replaces them with the CRC, high byte first,
    // without changing the size.
    bytes.insert(tag + info.size(), QByteArray(1, char(crc >> 8)) + char(crc & 0xFF));
    bytes.remove(tag + info.size() + 2, 2);
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

} // namespace

bool writeNoise(const QString& path, NoiseFormat format, int ms)
{
    // Whole 10 ms buffers only, so the length is truncated to a multiple of 10: 1200 ms gives 120
    // buffers, or 52920 samples.
    const int buffers = ms / 10;
    const std::string source = "audiotestsrc wave=white-noise volume=0.5 num-buffers=" + std::to_string(buffers)
        + " samplesperbuffer=441 ! audio/x-raw,rate=44100,channels=1 ! ";
    std::string encoder;
    switch (format) {
    case NoiseFormat::Mp3:
    // Both mp3 kinds encode alike; they differ only in the tag that addGaplessInfo adds
    // afterwards.
    case NoiseFormat::Mp3Gapless: encoder = "lamemp3enc target=bitrate cbr=true bitrate=64 ! xingmux"; break;
    case NoiseFormat::Ogg: encoder = "audioconvert ! vorbisenc ! oggmux"; break;
    case NoiseFormat::Flac: encoder = "flacenc"; break;
    case NoiseFormat::Wav: encoder = "wavenc"; break;
    }
    if (!runToEnd(source + encoder + " ! filesink location=" + quoted(path)))
        return false;
    // The padding needs the exact sample count the source produced, buffers * 441.
    return format != NoiseFormat::Mp3Gapless || addGaplessInfo(path, static_cast<std::uint32_t>(buffers) * 441);
}

std::vector<float> decodeSamples(const QString& path)
{
    // The raw file is written beside the input and is removed again whether or not decoding
    // worked.
    const QString raw = path + QStringLiteral(".raw");
    std::vector<float> out;
    if (runToEnd("filesrc location=" + quoted(path)
                 + " ! decodebin ! audioconvert ! audioresample ! audio/x-raw,format=F32LE,rate=44100,channels=1 ! "
                   "filesink location="
                 + quoted(raw))) {
        QFile file(raw);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // Only whole floats are kept: the division drops a trailing partial sample.
            out.resize(static_cast<std::size_t>(bytes.size()) / sizeof(float));
            std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(float));
        }
    }
    QFile::remove(raw);
    return out;
}

struct RecordingSink::Record {
    // A lock is needed because probes append from streaming threads while the test reads or clears
    // the spans.
    mutable std::mutex mutex;
    std::vector<Span> spans;
};

namespace {

GstPadProbeReturn recordBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    // `data` is a heap-held shared_ptr, one per sink, so the Record lives until the RecordingSink
    // and every probe have let go of it.
    auto* record = static_cast<std::shared_ptr<RecordingSink::Record>*>(data)->get();
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    // Buffers with no timestamp or duration, or arriving before any segment, cannot be placed in
    // running time and pass through unrecorded.
    if (!event || !GST_BUFFER_PTS_IS_VALID(buffer) || !GST_BUFFER_DURATION_IS_VALID(buffer)) {
        if (event)
            gst_event_unref(event);
        return GST_PAD_PROBE_OK;
    }
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    // Running time rather than the raw timestamp, so that a flush or seek that restarts the
    // segment shows up as a jump between spans.
    const auto start = static_cast<std::int64_t>(gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts));
    const auto end = start + static_cast<std::int64_t>(GST_BUFFER_DURATION(buffer));
    gst_event_unref(event);
    const std::lock_guard lock(record->mutex);
    record->spans.push_back({start, end});
    return GST_PAD_PROBE_OK;
}

void dropRecord(gpointer data) { delete static_cast<std::shared_ptr<RecordingSink::Record>*>(data); }

} // namespace

RecordingSink::RecordingSink() : record_(std::make_shared<Record>()) { gst_init_check(nullptr, nullptr, nullptr); }

AudioSinkFactory RecordingSink::factory() const
{
    return [record = record_]() -> GstElement* {
        // The queue is bounded only by 200 ms of time (0 lifts the buffer and byte limits); TRUE
        // exposes the queue's sink pad as the bin's own.
        GstElement* bin = gst_parse_bin_from_description(
            "queue max-size-buffers=0 max-size-bytes=0 max-size-time=200000000 ! fakesink name=out sync=true", TRUE,
            nullptr);
        if (!bin)
            return nullptr;
        // Both lookups return a reference, which is released once the probe is attached.
        GstElement* out = gst_bin_get_by_name(GST_BIN(bin), "out");
        GstPad* pad = gst_element_get_static_pad(out, "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &recordBuffer, new std::shared_ptr<Record>(record),
                          &dropRecord);
        gst_object_unref(pad);
        gst_object_unref(out);
        return bin;
    };
}

std::vector<RecordingSink::Span> RecordingSink::spans() const
{
    const std::lock_guard lock(record_->mutex);
    return record_->spans;
}

void RecordingSink::clear()
{
    const std::lock_guard lock(record_->mutex);
    record_->spans.clear();
}

// Each start is compared with the previous end, in either direction: spans of 0–10 ms, 10–20 ms
// and 25–35 ms give 5 ms, and fewer than two spans give 0.
std::int64_t RecordingSink::largestJumpNs() const
{
    const std::vector<Span> all = spans();
    std::int64_t largest = 0;
    for (size_t i = 1; i < all.size(); ++i)
        largest = std::max(largest, std::abs(all[i].startNs - all[i - 1].endNs));
    return largest;
}

} // namespace platform
