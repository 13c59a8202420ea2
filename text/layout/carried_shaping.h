// Qt's engine drops all of a paragraph's shaping at every edit, though the
// edit leaves most of its items as they were, and shaping one item of
// 4,096 characters costs more than the rest of a keystroke. The items last
// painted are copied here; an edit drops those it touched and moves the
// rest, and the paragraph's next engine gets their shaping back.
#pragma once

#include <QtGui/private/qtextengine_p.h>
#include <cstdint>
#include <vector>

class QTextBlock;

namespace text {

class CarriedShaping {
public:
    // Copies the shaping of the engine's items that hold text in [from, to)
    // and end by `analysedEnd`, unless it is here already.
    void take(const QTextBlock& block, int from, int to, int analysedEnd);
    // Follows an edit: from `at` on, `removed` characters became `added`.
    void follow(int at, int removed, int added);
    // Gives the fresh layout data the shaping of each item it has again:
    // the same text, analysis and format. The data's glyphs must be zeroed
    // past `used`, as the engine keeps them.
    void restore(const QTextBlock& block, QTextEngine::LayoutData& data, int analysedEnd) const;
    void clear() { items_.clear(); }

private:
    struct Item {
        int position = 0;
        int length = 0;
        QScriptAnalysis analysis = {};
        int format = -1;
        QFixed descent;
        QFixed ascent;
        QFixed leading;
        QFixed width;
        int glyphCount = 0;
        std::vector<char> glyphs; // the engine's glyph arrays, one after another
        std::vector<unsigned short> clusters;
        uint64_t used = 0; // when last taken, for dropping the oldest
    };
    const Item* find(int position, int length, const QScriptAnalysis& analysis, int format) const;

    std::vector<Item> items_;
    uint64_t clock_ = 0;
};

} // namespace text
