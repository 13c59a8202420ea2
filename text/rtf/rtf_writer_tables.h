// The writer's font and colour tables: the source's faces, the faces only
// kept groups name, and the colours met while writing. The tables go into
// the header, which is written last, so they may grow until then.
#pragma once

#include "text/document.h"
#include "text/rtf/rtf_output.h"
#include "text/rtf/rtf_text_encoder.h"

#include <cstdint>
#include <vector>

namespace text {

class RtfWriterTables {
public:
    explicit RtfWriterTables(const std::vector<Font>& fonts) : fonts_(fonts) {}

    // How many faces the source names; CharFormat::font indexes them.
    size_t sourceFontCount() const { return fonts_.size(); }
    // The number \f gives `font`, added after the source's own if it is new.
    int64_t fontNumber(const Font& font);
    // The number \cf gives `color`, added if it is new; 0 is "automatic".
    // Here, not out of line: a run's format change asks it, in the writer's
    // innermost loop.
    size_t colorIndex(uint32_t color)
    {
        color &= 0xFFFFFF;
        // From the end: a run's colour is most often the one last added.
        for (size_t i = colors_.size(); i-- > 0;) {
            if (colors_[i] == color)
                return i + 1;
        }
        colors_.push_back(color);
        return colors_.size();
    }

    void write(RtfOutput& out, const RtfTextEncoder& encoder) const;

private:
    void fontTable(RtfOutput& out, const RtfTextEncoder& encoder) const;
    void colorTable(RtfOutput& out) const;

    // Faces that only kept groups name, numbered from kExtraFonts on, since
    // the source's own list may still grow.
    static constexpr int64_t kExtraFonts = 10000;
    const std::vector<Font>& fonts_;
    std::vector<Font> extraFonts_;
    std::vector<uint32_t> colors_; // table index - 1
};

} // namespace text
