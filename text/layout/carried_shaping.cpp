// An item's shaping depends on its own text, analysis and format only: the
// engine hands the shaper the item alone, with no context around it. So
// an item the edit left whole, found again at the same place in the new
// text, has the shaping it had.
#include "text/layout/carried_shaping.h"

#include <QTextBlock>
#include <QtGui/private/qtextdocument_p.h>
#include <algorithm>
#include <cstring>

namespace text {

namespace {

// Items kept: a screen shows two or three, each some 90 KB.
constexpr size_t kKeptItems = 8;
// The engine makes no item longer: a longer one stands for text not
// analysed yet.
constexpr int kMaxItemLength = 4096;

int formatAt(const QTextBlock& block, int position)
{
    const QTextDocumentPrivate* p = QTextDocumentPrivate::get(block);
    const auto it = p->find(block.position() + position);
    return it.atEnd() ? -1 : it.value()->format;
}

// Items lie end to end, so an item runs to the next item's start and the last one runs to the end
// of the string; with items at 0 and 12 in a 20-character string, the lengths are 12 and 8.
int itemLength(const QTextEngine::LayoutData& data, qsizetype i)
{
    const QScriptItemArray& items = data.items;
    const int end = i + 1 < items.size() ? items[i + 1].position : static_cast<int>(data.string.size());
    return end - items[i].position;
}

// Only these four fields decide whether two analyses match; any other field is ignored.
bool sameAnalysis(const QScriptAnalysis& a, const QScriptAnalysis& b)
{
    return a.script == b.script && a.flags == b.flags && a.bidiLevel == b.bidiLevel && a.bidiFlags == b.bidiFlags;
}

// Copies `count` glyphs between the engine's arrays and one flat buffer,
// array after array. Justification is worked out per line when drawn: a
// fresh engine holds none, and none is carried.
void copyGlyphs(const QGlyphLayout& from, char* to, int count)
{
    // The buffer holds offsets, glyph ids, advances, justifications and attributes, in that order,
    // so it needs count times QGlyphLayout::SpaceNeeded bytes, which is how take sizes it.
    const auto n = static_cast<size_t>(count);
    std::memcpy(to, from.offsets, n * sizeof(QFixedPoint));
    to += n * sizeof(QFixedPoint);
    std::memcpy(to, from.glyphs, n * sizeof(glyph_t));
    to += n * sizeof(glyph_t);
    std::memcpy(to, from.advances, n * sizeof(QFixed));
    to += n * sizeof(QFixed);
    std::memset(to, 0, n * sizeof(QGlyphJustification));
    to += n * sizeof(QGlyphJustification);
    std::memcpy(to, from.attributes, n * sizeof(QGlyphAttributes));
}

void copyGlyphs(const char* from, QGlyphLayout& to, int count)
{
    const auto n = static_cast<size_t>(count);
    std::memcpy(static_cast<void*>(to.offsets), from, n * sizeof(QFixedPoint));
    from += n * sizeof(QFixedPoint);
    std::memcpy(to.glyphs, from, n * sizeof(glyph_t));
    from += n * sizeof(glyph_t);
    std::memcpy(static_cast<void*>(to.advances), from, n * sizeof(QFixed));
    // The stored justifications are skipped, so the target's own justification entries are left as
    // they are.
    from += n * sizeof(QFixed) + n * sizeof(QGlyphJustification);
    std::memcpy(static_cast<void*>(to.attributes), from, n * sizeof(QGlyphAttributes));
}

} // namespace

// This is a linear search, since the list is trimmed to kKeptItems after each take. It returns a
// pointer into items_, which any later push or erase invalidates.
const CarriedShaping::Item* CarriedShaping::find(int position, int length, const QScriptAnalysis& analysis,
                                                 int format) const
{
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& item) {
        return item.position == position && item.length == length && sameAnalysis(item.analysis, analysis)
            && item.format == format;
    });
    return it == items_.end() ? nullptr : &*it;
}

void CarriedShaping::take(const QTextBlock& block, int from, int to, int analysedEnd)
{
    const QTextEngine::LayoutData* data = block.layout()->engine()->layoutData;
    // Without layout data or a cluster array there is nothing to copy.
    if (!data || !data->logClustersPtr)
        return;
    // Every item met in this call gets the same stamp, whether it is new or already kept.
    ++clock_;
    const QScriptItemArray& items = data->items;
    for (qsizetype i = 0; i < items.size() && items[i].position < to; ++i) {
        const QScriptItem& si = items[i];
        const int length = itemLength(*data, i);
        // The checks skip several kinds of item: one that ends at or before `from` (with from 100,
        // an item at 90 of length 10 is skipped), one that ends past the analysed text, one that
        // is too long, one that is unshaped, and one whose flags are not None.
        if (si.position + length <= from || si.position + length > analysedEnd || length > kMaxItemLength
            || si.num_glyphs == 0 || si.analysis.flags != QScriptAnalysis::None)
            continue;
        const int format = formatAt(block, si.position);
        // An item that is already kept only gets a fresh stamp, so it survives the trimming below.
        // The cast is allowed because items_ itself is not const.
        if (const Item* known = find(si.position, length, si.analysis, format)) {
            const_cast<Item*>(known)->used = clock_;
            continue;
        }
        Item item;
        item.position = si.position;
        item.length = length;
        item.analysis = si.analysis;
        item.format = format;
        item.descent = si.descent;
        item.ascent = si.ascent;
        item.leading = si.leading;
        item.width = si.width;
        item.glyphCount = si.num_glyphs;
        item.glyphs.resize(static_cast<size_t>(si.num_glyphs) * QGlyphLayout::SpaceNeeded);
        copyGlyphs(data->glyphLayout.mid(si.glyph_data_offset, si.num_glyphs), item.glyphs.data(), si.num_glyphs);
        const unsigned short* clusters = data->logClustersPtr + si.position;
        item.clusters.assign(clusters, clusters + length);
        item.used = clock_;
        items_.push_back(std::move(item));
    }
    // The least recently stamped items are dropped first; among equal stamps, min_element picks
    // the one pushed earliest.
    while (items_.size() > kKeptItems)
        items_.erase(std::min_element(items_.begin(), items_.end(),
                                      [](const Item& a, const Item& b) { return a.used < b.used; }));
}

void CarriedShaping::follow(int at, int removed, int added)
{
    // The erase drops every item that overlaps [at, at + max(removed, 1)). With an insertion at
    // 10, the items at 5 and 10 of length 10 go, while the item at 0 of length 10 stays.
    std::erase_if(items_, [&](const Item& item) {
        return item.position + item.length > at && item.position < at + std::max(removed, 1);
    });
    // Items after the removed text shift by the size change: at 10, with 3 removed and 5 added, an
    // item at 20 moves to 22.
    for (Item& item : items_)
        if (item.position >= at + removed)
            item.position += added - removed;
}

void CarriedShaping::restore(const QTextBlock& block, QTextEngine::LayoutData& data, int analysedEnd) const
{
    if (items_.empty() || !data.logClustersPtr)
        return;
    QScriptItemArray& items = data.items;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QScriptItem& si = items[i];
        const int length = itemLength(data, i);
        // An item is a candidate only if the fresh engine has not shaped it, it lies wholly in the
        // analysed text, and some kept item has the same place. This cheap test comes before
        // formatAt's lookup.
        const bool candidate = si.num_glyphs == 0 && si.position + length <= analysedEnd
            && std::any_of(items_.begin(), items_.end(),
                           [&](const Item& item) { return item.position == si.position && item.length == length; });
        const Item* item = candidate ? find(si.position, length, si.analysis, formatAt(block, si.position)) : nullptr;
        // An item is skipped if the glyph array has no room past `used` for its glyphs.
        if (!item || data.used + item->glyphCount > data.glyphLayout.numGlyphs)
            continue;
        // The glyphs are appended at `used`, the item's glyph_data_offset points there, and `used`
        // then moves past them.
        QGlyphLayout glyphs = data.glyphLayout.mid(data.used, item->glyphCount);
        copyGlyphs(item->glyphs.data(), glyphs, item->glyphCount);
        std::copy(item->clusters.begin(), item->clusters.end(), data.logClustersPtr + si.position);
        si.num_glyphs = static_cast<unsigned short>(item->glyphCount);
        si.glyph_data_offset = data.used;
        si.descent = item->descent;
        si.ascent = item->ascent;
        si.leading = item->leading;
        si.width = item->width;
        data.used += item->glyphCount;
    }
}

} // namespace text
