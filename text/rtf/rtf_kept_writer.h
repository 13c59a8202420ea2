// The writer's kept groups: the file's own bytes written back where they
// stood, with the fonts and colours they name renumbered to this file's
// tables, and the fields they open closed again.
#pragma once

#include "text/document.h"
#include "text/rtf/rtf_format_writer.h"
#include "text/rtf/rtf_output.h"
#include "text/rtf/rtf_writer_tables.h"

#include <vector>

namespace text {

class RtfKeptWriter {
public:
    RtfKeptWriter(RtfWriterTables& tables, RtfFormatWriter& format) : tables_(tables), format_(format) {}

    // The document's own groups; they must stay as they are until preamble().
    void setPreamble(const std::vector<KeptGroup>* groups) { preamble_ = groups; }
    // A group at this place in the text.
    void kept(RtfOutput& out, const KeptGroup& group);
    // The braces of the fields still open, at the end of the body.
    void closeFields(RtfOutput& out);
    // The document's own groups, into `out`. Their references may add faces
    // and colours, so this comes before the tables are written.
    void preamble(RtfOutput& out);

private:
    void source(RtfOutput& out, const KeptGroup& group);

    RtfWriterTables& tables_;
    RtfFormatWriter& format_;
    const std::vector<KeptGroup>* preamble_ = nullptr;
    // Fields opened by a kept group and not yet closed: the formats in force
    // outside, which their closing brings back.
    std::vector<RtfFormatWriter::State> fields_;
};

} // namespace text
