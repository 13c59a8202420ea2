// The writer's character and paragraph formats, written as differences
// from the format in force, so a run of unchanged formatting costs nothing
// but its text.
#pragma once

#include "text/document.h"
#include "text/rtf/rtf_output.h"
#include "text/rtf/rtf_writer.h"
#include "text/rtf/rtf_writer_tables.h"

#include <cstdint>
#include <vector>

namespace text {

class RtfFormatWriter {
public:
    explicit RtfFormatWriter(RtfWriterTables& tables) : tables_(tables) {}

    // Each writes to `out`, passed rather than kept so that the compiler
    // need not load it again after every byte written.
    void paragraph(RtfOutput& out, const ParagraphFormat& format);
    void chars(RtfOutput& out, const CharFormat& requested);
    // The same for a format the caller names (RtfStreamWriter's formatId).
    void namedChars(RtfOutput& out, const CharFormat& format, uint32_t id);

    // The formats in force, which a kept field brings back at its end.
    struct State {
        CharFormat chars;
        uint32_t named;
        ParagraphFormat paragraph;
        bool first;
    };
    State state() const { return State{chars_, named_, paragraph_, first_}; }
    // Back to `outside`; a paragraph begun since keeps its own format, said again.
    void restore(RtfOutput& out, const State& outside);

private:
    CharFormat normalized(CharFormat format) const;

    RtfWriterTables& tables_;
    CharFormat chars_;
    ParagraphFormat paragraph_;
    bool first_ = true;
    // While a named format is current, named_ is its name and chars_ is
    // brought up to date only when an unnamed one follows. The control words
    // from one named format to another are kept as met: a table by (from,
    // to) of their place in transitionBytes_, plus one (0: not met). Each
    // fills a slot of its own, copied whole: one wide copy, not a loop.
    static constexpr uint32_t kMaxNamed = 256;
    struct Transition {
        char bytes[31];
        uint8_t size;
    };
    uint32_t named_ = RtfStreamWriter::kUnnamedFormat;
    std::vector<CharFormat> namedFormats_;
    std::vector<uint32_t> transitions_;
    std::vector<Transition> transitionBytes_;
};

} // namespace text
