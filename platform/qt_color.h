// The one conversion between the stored colours and the toolkit's.
#pragma once

#include "base/color.h"

#include <QColor>

namespace platform {

// The red, green and blue bytes only: what a system colour stands for is
// the caller's to decide (the palette's text colour, as a rule).
inline QColor toQColor(base::BgrColor c) { return QColor(c.red(), c.green(), c.blue()); }

inline base::BgrColor fromQColor(const QColor& c) { return base::BgrColor::fromRgb(c.red(), c.green(), c.blue()); }

} // namespace platform
