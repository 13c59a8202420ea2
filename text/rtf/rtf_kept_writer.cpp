// The writer's kept groups. A field is kept as two groups, its opening and
// its closing, with the field's text between them in the model.
#include "text/rtf/rtf_kept_writer.h"

#include <charconv>
#include <string_view>

namespace text {

void RtfKeptWriter::kept(RtfOutput& out, const KeptGroup& group)
{
    switch (group.kind) {
    case KeptGroup::Kind::Whole: source(out, group); return;
    case KeptGroup::Kind::FieldStart:
        source(out, group);
        fields_.push_back(format_.state());
        return;
    case KeptGroup::Kind::FieldEnd:
        // A closing whose opening is gone (deleted with its text) is dropped.
        if (fields_.empty())
            return;
        source(out, group);
        // The group's end brings back what was in force at its start.
        format_.restore(out, fields_.back());
        fields_.pop_back();
        return;
    }
}

void RtfKeptWriter::closeFields(RtfOutput& out)
{
    for (; !fields_.empty(); fields_.pop_back())
        out += "}}";
}

void RtfKeptWriter::preamble(RtfOutput& out)
{
    if (!preamble_)
        return;
    for (const KeptGroup& group : *preamble_)
        source(out, group);
}

// The kept bytes, with each number that names a font or colour renumbered
// to the tables this file has.
void RtfKeptWriter::source(RtfOutput& out, const KeptGroup& group)
{
    const std::string_view bytes = group.source;
    size_t at = 0;
    for (const KeptReference& ref : group.references) {
        if (ref.at < at || ref.at + ref.length > bytes.size())
            continue;
        out += bytes.substr(at, ref.at - at);
        const int64_t number = !ref.isColor ? tables_.fontNumber(ref.font)
            : ref.automatic                 ? 0
                                            : static_cast<int64_t>(tables_.colorIndex(ref.color));
        char* digits = out.claim(24);
        out.commit(std::to_chars(digits, digits + 24, number).ptr);
        at = ref.at + ref.length;
    }
    out += bytes.substr(at);
}

} // namespace text
