// 26.6 fixed point, the unit Qt's text engine measures lines in: a layout
// that rounds and adds in these units places lines where Qt's own does.
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstdint>

namespace text::fixed {

// Truncates toward zero, as Qt 6's QFixed::fromReal does.
inline int32_t fromReal(qreal value) { return static_cast<int32_t>(value * 64); }
inline qreal toReal(int64_t value) { return static_cast<qreal>(value) / 64; }
// For document coordinates, which pass 32 bits of 26.6 after 33.5 million pixels.
inline int64_t fromReal64(qreal value) { return static_cast<int64_t>(value * 64); }

// A QTextLayout keeps its lines' y in 32-bit 26.6, and measures its height
// from the first line to the last: lines further than this from the
// layout's position cannot be placed exactly (the room left is for one
// line's height).
constexpr int64_t kLineReach = (int64_t{1} << 30) - (int64_t{1} << 20);
// A line's y as a layout can hold it: lines out of reach wait at its edges.
inline int32_t lineY(int64_t y) { return static_cast<int32_t>(std::clamp(y, -kLineReach, kLineReach)); }

} // namespace text::fixed
