// The RTF reader's body text: bytes decoded in the current font's code page,
// characters gathered into runs of one format, paragraphs ended.
#include "text/rtf/rtf_reader_state.h"

#include "base/utf.h"

namespace text {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}

void RtfReader::handleText(std::string_view bytes, bool highBytes)
{
    switch (state_.destination) {
    case RtfDestination::Text: break;
    case RtfDestination::FontTable: fontTableText(bytes); return;
    case RtfDestination::ColorTable: colorTableText(bytes); return;
    case RtfDestination::Picture: pictureHex(bytes); return;
    default: return;
    }
    if (!highBytes && leadByte_ < 0) {
        appendAscii(bytes);
        return;
    }
    size_t i = 0;
    while (i < bytes.size()) {
        if (leadByte_ < 0 && static_cast<unsigned char>(bytes[i]) < 0x80) {
            size_t end = i + 1;
            while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80)
                ++end;
            appendAscii(bytes.substr(i, end - i));
            i = end;
        } else {
            handleByte(static_cast<uint8_t>(bytes[i++]));
        }
    }
}

// Decodes one byte in the current font's code page, or the document's when the font has none.
// Destinations other than the body and the font table ignore the byte.
void RtfReader::handleByte(uint8_t byte)
{
    if (state_.destination == RtfDestination::FontTable) {
        fontTableByte(byte);
        return;
    }
    if (state_.destination != RtfDestination::Text)
        return;
    CodePageDecoder& d = decoder(bodyCodePage());
    if (leadByte_ >= 0) {
        const char32_t c = d.decodePair(static_cast<uint8_t>(leadByte_), byte);
        leadByte_ = -1;
        appendCharacter(c);
        // A trail byte that does not fit begins a character of its own.
        if (c != kReplacement)
            return;
    }
    // A lead byte waits for its trail, which the next call decodes as a pair.
    if (d.isLeadByte(byte))
        leadByte_ = byte;
    else
        appendCharacter(d.decodeByte(byte));
}

// A lead byte still waiting when the paragraph ends becomes one U+FFFD in body text; in any other
// destination it is dropped.
void RtfReader::flushLeadByte()
{
    if (leadByte_ < 0)
        return;
    leadByte_ = -1;
    if (state_.destination == RtfDestination::Text)
        appendCharacter(kReplacement);
}

// Decoders are built once per code page and kept for the reader's life; each lives in its own
// unique_ptr, so lastDecoder_ stays valid when decoders_ grows. The fast path compares the
// decoder's own code page, which can differ from the one asked for, so the search by the asked-for
// number still finds such a decoder.
CodePageDecoder& RtfReader::decoder(uint32_t codePage)
{
    if (lastDecoder_ && lastDecoder_->codePage() == codePage)
        return *lastDecoder_;
    for (CachedDecoder& cached : decoders_) {
        if (cached.codePage == codePage) {
            lastDecoder_ = cached.decoder.get();
            return *lastDecoder_;
        }
    }
    decoders_.push_back({codePage, std::make_unique<CodePageDecoder>(codePage)});
    lastDecoder_ = decoders_.back().decoder.get();
    return *lastDecoder_;
}

// Text extends the last run unless there is none, this or the last run is a picture, or the
// character format changed, so a picture never shares a run. The reference holds only until the
// next push onto paragraph_.runs.
Run& RtfReader::currentRun(int32_t picture)
{
    std::vector<Run>& runs = paragraph_.runs;
    if (runs.empty() || picture != Run::kNoPicture || runs.back().picture != Run::kNoPicture
        || !(runs.back().format == state_.chars)) {
        runs.push_back(Run{0, state_.chars, picture});
    }
    return runs.back();
}

// Bytes below 0x80 map one to one onto UTF-16 units, so the text and the run length grow by the
// byte count.
void RtfReader::appendAscii(std::string_view bytes)
{
    Run& run = currentRun(Run::kNoPicture);
    std::u16string& text = paragraph_.text;
    const size_t old = text.size();
    text.resize(old + bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        text[old + i] = static_cast<char16_t>(bytes[i]);
    run.length += static_cast<uint32_t>(bytes.size());
}

// Lengths count UTF-16 units: a character above U+FFFF is a surrogate pair, e.g. U+1F600 adds 2.
void RtfReader::appendCharacter(char32_t c)
{
    Run& run = currentRun(Run::kNoPicture);
    run.length += c >= 0x10000 ? 2 : 1;
    base::appendUtf16(paragraph_.text, c);
}

// The paragraph is built in buffers that keep their capacity, and copied
// out at its exact size: one allocation for its text, one for its runs.
void RtfReader::endParagraph()
{
    // Flushing first puts a dangling lead byte's replacement into this paragraph, not the next.
    flushLeadByte();
    Paragraph& p = document_.paragraphs.emplace_back();
    p.text.assign(paragraph_.text);
    p.runs.assign(paragraph_.runs.begin(), paragraph_.runs.end());
    // The paragraph takes the format in effect when it ends, not when it began.
    p.format = state_.paragraph;
    if (!paragraph_.anchors.empty()) {
        // Moved rather than copied; clear() then puts the moved-from vector into a known empty
        // state.
        p.anchors = std::move(paragraph_.anchors);
        paragraph_.anchors.clear();
    }
    paragraph_.text.clear();
    paragraph_.runs.clear();
    endedParagraph_ = true;
}

} // namespace text
