// The writer's formats. RTF can switch a character property off, but only
// \plain brings back "unset", so a change that unsets one starts from it.
#include "text/rtf/rtf_format_writer.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace text {

// The format is written only on a change, except on the first call, which always writes. Because
// \pard resets every paragraph property, only non-zero lengths and non-left alignment follow it,
// and the closing space ends the last word before the text.
void RtfFormatWriter::paragraph(RtfOutput& out, const ParagraphFormat& format)
{
    if (!first_ && format == paragraph_)
        return;
    first_ = false;
    paragraph_ = format;
    out += "\\pard";
    switch (format.alignment) {
    case Alignment::Left: break;
    case Alignment::Center: out += "\\qc"; break;
    case Alignment::Right: out += "\\qr"; break;
    case Alignment::Justify: out += "\\qj"; break;
    }
    const std::pair<std::string_view, int32_t> lengths[] = {
        {"li", format.leftIndent},  {"ri", format.rightIndent}, {"fi", format.firstLineIndent},
        {"sb", format.spaceBefore}, {"sa", format.spaceAfter},
    };
    for (const auto& [name, value] : lengths) {
        if (value != 0)
            out.word(name, value);
    }
    // Spacing goes out as a pair whenever either part is set, so a multiple with no spacing writes
    // \sl0\slmult1.
    if (format.lineSpacing != 0 || format.lineSpacingMultiple) {
        out.word("sl", format.lineSpacing);
        out.word("slmult", format.lineSpacingMultiple ? 1 : 0);
    }
    out += ' ';
}

// A font the table does not hold is the default one; no colour is colour 0.
CharFormat RtfFormatWriter::normalized(CharFormat format) const
{
    // Mapping these to one value lets formats that differ only there compare equal, so they write
    // nothing.
    if (format.font >= 0 && static_cast<size_t>(format.font) >= tables_.sourceFontCount())
        format.font = CharFormat::kDefaultFont;
    if (!format.hasColor)
        format.color = 0;
    return format;
}

void RtfFormatWriter::chars(RtfOutput& out, const CharFormat& requested)
{
    // While a named format is current, chars_ is stale, so it is caught up from namedFormats_
    // before the difference is taken.
    if (named_ != RtfStreamWriter::kUnnamedFormat)
        chars_ = namedFormats_[named_];
    named_ = RtfStreamWriter::kUnnamedFormat;
    const CharFormat format = normalized(requested);
    if (format == chars_)
        return;
    const CharFormat& was = chars_;
    // Any property going from set to unset forces \plain and a difference from the default format:
    // going from bold and italic to italic alone writes \plain\i.
    const bool plain = (was.font >= 0 && format.font < 0) || (was.sizeHalfPoints > 0 && format.sizeHalfPoints <= 0)
        || (was.bold && !format.bold) || (was.italic && !format.italic) || (was.underline && !format.underline)
        || (was.strikeOut && !format.strikeOut);
    const CharFormat base = plain ? CharFormat{} : was;
    if (plain)
        out += "\\plain";
    if (format.font != base.font)
        out.word("f", format.font);
    if (format.sizeHalfPoints != base.sizeHalfPoints && format.sizeHalfPoints > 0)
        out.word("fs", format.sizeHalfPoints);
    if (format.hasColor != base.hasColor || format.color != base.color)
        out.word("cf", format.hasColor ? static_cast<int64_t>(tables_.colorIndex(format.color)) : 0);
    if (format.bold && !base.bold)
        out += "\\b";
    if (format.italic && !base.italic)
        out += "\\i";
    if (format.underline && !base.underline)
        out += "\\ul";
    if (format.strikeOut && !base.strikeOut)
        out += "\\strike";
    out += ' ';
    chars_ = format;
}

void RtfFormatWriter::namedChars(RtfOutput& out, const CharFormat& format, uint32_t id)
{
    // Ids of kMaxNamed and above go through chars() uncached. The 256 by 256 table is allocated on
    // the first named id.
    if (id == named_)
        return;
    if (id >= kMaxNamed) {
        chars(out, format);
        return;
    }
    if (transitions_.empty()) {
        transitions_.resize(kMaxNamed * kMaxNamed);
        namedFormats_.resize(kMaxNamed);
    }
    uint32_t* known = named_ == RtfStreamWriter::kUnnamedFormat ? nullptr : &transitions_[named_ * kMaxNamed + id];
    // A transition met before is replayed by copying the whole Transition and committing only its
    // size bytes. A new one is written by chars() and recorded if it fits in 31 bytes. A
    // transition from an unnamed format has no slot, so it is never recorded.
    if (known && *known != 0) {
        const Transition& t = transitionBytes_[*known - 1];
        char* target = out.claim(sizeof t);
        std::memcpy(target, &t, sizeof t);
        out.commit(target + t.size);
    } else {
        const size_t before = out.view().size();
        chars(out, format);
        const std::string_view written = out.view().substr(before);
        if (known && written.size() <= sizeof(Transition::bytes)) {
            Transition& t = transitionBytes_.emplace_back();
            std::memcpy(t.bytes, written.data(), written.size());
            t.size = static_cast<uint8_t>(written.size());
            *known = static_cast<uint32_t>(transitionBytes_.size());
        }
        namedFormats_[id] = chars_;
    }
    named_ = id;
}

void RtfFormatWriter::restore(RtfOutput& out, const State& outside)
{
    // The current paragraph and whether one was written are taken before the state is reset. If
    // the restored paragraph differs from the current one, the current one is written again.
    const ParagraphFormat current = paragraph_;
    const bool began = !first_;
    chars_ = outside.chars;
    named_ = outside.named;
    paragraph_ = outside.paragraph;
    first_ = outside.first;
    if (began && !(current == paragraph_))
        paragraph(out, current);
}

} // namespace text
