// The writer's font and colour tables. Faces and colours are looked up by
// value: a file holds a few dozen at most.
#include "text/rtf/rtf_writer_tables.h"

namespace text {

// Source faces are searched first and keep their own index; a face found only among the extras
// gets kExtraFonts plus its place there. With three source faces, a new face gets 10000 and the
// next new one 10001, whatever the source list later grows to.
int64_t RtfWriterTables::fontNumber(const Font& font)
{
    for (size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i] == font)
            return static_cast<int64_t>(i);
    }
    for (size_t i = 0; i < extraFonts_.size(); ++i) {
        if (extraFonts_[i] == font)
            return kExtraFonts + static_cast<int64_t>(i);
    }
    // Appending makes a later lookup of the same face return the same number.
    extraFonts_.push_back(font);
    return kExtraFonts + static_cast<int64_t>(extraFonts_.size() - 1);
}

void RtfWriterTables::write(RtfOutput& out, const RtfTextEncoder& encoder) const
{
    fontTable(out, encoder);
    colorTable(out);
}

void RtfWriterTables::fontTable(RtfOutput& out, const RtfTextEncoder& encoder) const
{
    out += "{\\fonttbl";
    // Source faces come first, then the extras, each numbered exactly as fontNumber gave it.
    for (size_t i = 0; i < fonts_.size() + extraFonts_.size(); ++i) {
        const bool extra = i >= fonts_.size();
        const Font& font = extra ? extraFonts_[i - fonts_.size()] : fonts_[i];
        out += "{";
        out.word("f", extra ? kExtraFonts + static_cast<int64_t>(i - fonts_.size()) : static_cast<int64_t>(i));
        out += "\\fnil";
        out.word("fcharset", font.charset);
        out += ' ';
        encoder.faceName(out, font.face);
        out += ";}";
    }
    out += "}";
}

void RtfWriterTables::colorTable(RtfOutput& out) const
{
    // With no colour met, the whole table is left out.
    if (colors_.empty())
        return;
    // The bare ';' is entry 0, "automatic", so entry i + 1 holds colors_[i], as colorIndex counts.
    out += "{\\colortbl;";
    for (const uint32_t color : colors_) {
        // Red is the low byte: 0x0000FF writes red 255, green 0, blue 0.
        out.word("red", color & 0xFF);
        out.word("green", (color >> 8) & 0xFF);
        out.word("blue", (color >> 16) & 0xFF);
        out += ';';
    }
    out += "}";
}

} // namespace text
