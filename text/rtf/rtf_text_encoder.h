// The writer's text: plain ASCII as itself, RTF's own characters escaped,
// everything else as \uN with a byte of the declared code page as its
// fallback for readers that do not know \u.
#pragma once

#include "text/code_page.h"
#include "text/rtf/rtf_output.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace text {

class RtfTextEncoder {
public:
    // The code page the header declares (0: Windows-1252). One the system
    // cannot decode is declared as Windows-1252, so the fallbacks match it.
    void setCodePage(uint32_t codePage);
    uint32_t codePage() const { return codePage_; }

    void text(RtfOutput& out, std::u16string_view text) const;
    // A face name in the font table, where a ';' would end it early.
    void faceName(RtfOutput& out, std::u16string_view face) const;

private:
    uint8_t fallback(char16_t c) const;

    uint32_t codePage_ = kWindowsLatin1;
    // For a code page other than 1252: each character's byte (0: none).
    std::vector<uint8_t> encode_;
};

} // namespace text
