// A colour as the settings file, the colour dialog and the document model
// keep it: 0x00BBGGRR, or a system colour, whose top byte is all ones and
// whose low byte names one of the desktop's own colours.
#pragma once

#include <cstdint>

namespace base {

struct BgrColor {
    uint32_t value = 0;

    static constexpr uint32_t kSystemFlag = 0xFF000000u;

    static constexpr BgrColor fromRgb(int red, int green, int blue)
    {
        return {uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16};
    }

    constexpr bool isSystem() const { return (value & kSystemFlag) == kSystemFlag; }
    constexpr uint32_t systemIndex() const { return value & 0xFFu; }
    // The red, green and blue bytes; a system colour has none of its own.
    constexpr uint32_t rgbPart() const { return value & 0x00FFFFFFu; }
    constexpr int red() const { return int(value & 0xFF); }
    constexpr int green() const { return int((value >> 8) & 0xFF); }
    constexpr int blue() const { return int((value >> 16) & 0xFF); }
};

} // namespace base
