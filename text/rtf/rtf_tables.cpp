// The RTF reader's font table (\fonttbl: numbers, faces, character sets and
// code pages) and colour table (\colortbl), and the words that refer to them.
#include "text/rtf/rtf_reader_state.h"

#include "base/utf.h"

#include <algorithm>

namespace text {

// \f first closes any open entry, so an entry missing its ';' is still kept.
void RtfReader::fontTableWord(RtfAction action, const RtfToken& token)
{
    switch (action) {
    case RtfAction::Font:
        finishFontEntry();
        fontEntry_ = FontEntry{};
        fontEntry_.number = token.parameter;
        fontEntry_.open = true;
        break;
    case RtfAction::FontCharset:
        // The charset is clamped into one byte, e.g. \fcharset300 gives 255.
        fontEntry_.font.charset = static_cast<uint8_t>(std::clamp(token.parameter, 0, 255));
        break;
    case RtfAction::FontCodePage:
        // A code page outside 1..65535 is ignored and the charset decides.
        if (token.parameter > 0 && token.parameter < 65536)
            fontEntry_.codePage = static_cast<uint32_t>(token.parameter);
        break;
    case RtfAction::Unicode: {
        const int32_t value = token.parameter < 0 ? token.parameter + 65536 : token.parameter;
        fontTableCharacter(value >= 0 && value < 0x10000 ? static_cast<char32_t>(value) : 0xFFFD);
        skipLeft_ = state_.unicodeSkip - tokens_.skipText(state_.unicodeSkip);
        break;
    }
    default: break;
    }
}

// ';' ends the entry. Every other byte, spaces included, goes to the face, and finishFontEntry
// trims the spaces.
void RtfReader::fontTableText(std::string_view bytes)
{
    for (const char c : bytes) {
        if (c == ';')
            finishFontEntry();
        else
            fontTableByte(static_cast<uint8_t>(c));
    }
}

// Face names are written in the entry's own character set.
void RtfReader::fontTableByte(uint8_t byte)
{
    if (byte < 0x80 && fontLeadByte_ < 0) {
        fontTableCharacter(byte);
        return;
    }
    // The entry's \cpg wins over the code page its charset maps to; when neither gives one, the
    // document's ANSI code page decodes.
    uint32_t codePage = fontEntry_.codePage ? fontEntry_.codePage : codePageForCharset(fontEntry_.font.charset);
    CodePageDecoder& d = decoder(codePage ? codePage : ansiCodePage_);
    // A pending lead byte pairs with this byte whatever its value; a pair that fails is not
    // retried here.
    if (fontLeadByte_ >= 0) {
        fontTableCharacter(d.decodePair(static_cast<uint8_t>(fontLeadByte_), byte));
        fontLeadByte_ = -1;
    } else if (d.isLeadByte(byte)) {
        fontLeadByte_ = byte;
    } else {
        fontTableCharacter(d.decodeByte(byte));
    }
}

// Characters before any \f, or once the face holds kMaxFaceLength UTF-16 units, are dropped; a
// surrogate pair can take the face one unit past the limit.
void RtfReader::fontTableCharacter(char32_t c)
{
    std::u16string& face = fontEntry_.font.face;
    if (!fontEntry_.open || face.size() >= kMaxFaceLength)
        return;
    base::appendUtf16(face, c);
}

// Closes the open entry. Its face is trimmed, then a number seen before has its model font and
// code page overwritten in place, and a new number is appended as a new model font.
void RtfReader::finishFontEntry()
{
    fontLeadByte_ = -1;
    if (!fontEntry_.open)
        return;
    fontEntry_.open = false;
    std::u16string& face = fontEntry_.font.face;
    while (!face.empty() && face.back() == u' ')
        face.pop_back();
    // min keeps the count in range when find_first_not_of finds no non-space and returns npos.
    face.erase(0, std::min(face.find_first_not_of(u' '), face.size()));
    const uint32_t codePage = fontEntry_.codePage ? fontEntry_.codePage : codePageForCharset(fontEntry_.font.charset);
    for (const FontNumber& known : fontNumbers_) {
        if (known.number == fontEntry_.number) {
            // A number defined twice: the later entry wins.
            document_.fonts[static_cast<size_t>(known.index)] = fontEntry_.font;
            fontCodePages_[static_cast<size_t>(known.index)] = codePage;
            return;
        }
    }
    // New numbers past the limit are dropped, so selectFont treats them as unknown.
    if (document_.fonts.size() >= kMaxTableEntries)
        return;
    fontNumbers_.push_back({fontEntry_.number, static_cast<int32_t>(document_.fonts.size())});
    document_.fonts.push_back(fontEntry_.font);
    fontCodePages_.push_back(codePage);
}

// An unknown number falls back to the default font and code page 0, which bodyCodePage reads as
// the document's.
void RtfReader::selectFont(int32_t number)
{
    for (const FontNumber& known : fontNumbers_) {
        if (known.number == number) {
            state_.chars.font = known.index;
            state_.codePage = fontCodePages_[static_cast<size_t>(known.index)];
            return;
        }
    }
    state_.chars.font = CharFormat::kDefaultFont;
    state_.codePage = 0;
}

void RtfReader::colorTableWord(RtfAction action, const RtfToken& token)
{
    // Clamped into 0..255, e.g. \red300 gives 255; other words leave the pending colour as it is.
    const auto component = static_cast<uint32_t>(std::clamp(token.parameter, 0, 255));
    switch (action) {
    case RtfAction::Red: red_ = component; break;
    case RtfAction::Green: green_ = component; break;
    case RtfAction::Blue: blue_ = component; break;
    default: return;
    }
    colorSet_ = true;
}

// Each ';' ends an entry; one without components is the automatic colour.
void RtfReader::colorTableText(std::string_view bytes)
{
    for (const char c : bytes) {
        if (c != ';')
            continue;
        // Past the limit entries are dropped, but the components are still reset so they do not
        // carry into the next entry.
        if (colors_.size() < kMaxTableEntries) {
            if (colorSet_)
                colors_.emplace_back(red_ | (green_ << 8) | (blue_ << 16));
            else
                colors_.emplace_back(std::nullopt);
        }
        red_ = green_ = blue_ = 0;
        colorSet_ = false;
    }
}

// An index out of range, or one naming the automatic colour, leaves the text with no colour of its
// own.
void RtfReader::selectColor(int32_t index)
{
    CharFormat& chars = state_.chars;
    if (index >= 0 && static_cast<size_t>(index) < colors_.size() && colors_[static_cast<size_t>(index)]) {
        chars.hasColor = true;
        chars.color = *colors_[static_cast<size_t>(index)];
    } else {
        chars.hasColor = false;
        chars.color = 0;
    }
}

} // namespace text
