// Laying out one paragraph's lines: the same options, widths, indents and
// line heights, rounded the same way, as Qt's own document layout uses, so
// both break every paragraph at the same places.
#include <QFontMetricsF>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtGui/private/qtextengine_p.h>
#include <algorithm>
#include <cmath>

#include "text/layout/document_layout.h"
#include "text/layout/fixed.h"
#include "text/layout/paragraph_analysis.h"

namespace text {

namespace {

struct LineHeights {
    int32_t advance = 0;    // how far the next line starts below this one
    int32_t bottom = 0;     // where this line's own box ends
    int32_t adjustment = 0; // how far the line is drawn above its slot
};

// Fixed and minimum line heights keep the text on the slot's lower part;
// the other kinds grow or shrink the slot below the line.
LineHeights lineHeights(const QTextBlockFormat& format, const QTextLine& line, qreal scaling)
{
    LineHeights h;
    const qreal raw = std::ceil(line.ascent() + line.descent() + line.leading());
    h.advance = fixed::fromReal(format.lineHeight(raw, scaling));
    h.bottom = fixed::fromReal(format.lineHeight(line.height(), scaling));
    const int type = format.lineHeightType();
    if (type == QTextBlockFormat::FixedHeight)
        h.adjustment = fixed::fromReal(line.ascent() + qMax<qreal>(line.leading(), 0)) - (h.advance * 4) / 5;
    else if (type == QTextBlockFormat::MinimumHeight)
        h.adjustment = fixed::fromReal(line.height()) - h.advance;
    return h;
}

QTextOption paragraphOption(const QTextDocument* doc, const QTextBlock& block, const QTextBlockFormat& format)
{
    const Qt::LayoutDirection direction = block.textDirection();
    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment align = doc->defaultTextOption().alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        align = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, align));
    if (format.nonBreakableLines() || doc->pageSize().width() < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    return option;
}

// A line starting this far before the next break opportunity is first laid
// out breaking anywhere.
constexpr int kLongWord = 256;
// How far before an edit the places a line may break anywhere can change:
// the edit may join a cluster with the characters before it.
constexpr int kGraphemeReach = 16;

// Where the next line may break after `from`, and how far the text from
// there on keeps one format and script (so one font and one height).
class WordEnds {
public:
    // A paragraph's layout holds no text of its own: the engine's layout
    // data has the paragraph's.
    explicit WordEnds(QTextLayout* layout)
        : engine_(layout->engine()), attributes_(engine_->attributes()),
          length_(static_cast<int>(engine_->layoutData->string.size()))
    {
    }
    // Whether a line may break in (from, to]: a paragraph may be one word
    // of millions of characters, so the search goes no further than needed.
    bool breaksWithin(int from, int to) const
    {
        for (int i = from + 1; i <= std::min(to, length_); ++i)
            if (i == length_ || (attributes_ && attributes_[i].lineBreak))
                return true;
        return false;
    }
    int length() const { return length_; }
    // Whether the word from `start` is all of one format and script, so
    // that its every line has the height Qt gives the whole word.
    bool uniformWord(int start)
    {
        const int uniform = uniformUntil(start);
        return uniform >= length_ || breaksWithin(start, uniform);
    }
    bool isSpace(int at) const { return attributes_ && at < length_ && attributes_[at].whiteSpace; }
    int uniformUntil(int from)
    {
        if (from >= uniformFrom_ && from < uniformEnd_)
            return uniformEnd_;
        const QScriptItemArray& items = engine_->layoutData->items;
        qsizetype i = engine_->findItem(from);
        if (i < 0 || i >= items.size())
            return from;
        const QScriptItem& first = items[i];
        const int format = engine_->formatIndex(&first);
        while (++i < items.size() && engine_->formatIndex(&items[i]) == format
               && items[i].analysis.script == first.analysis.script
               && items[i].analysis.flags == first.analysis.flags) {
        }
        uniformFrom_ = first.position;
        uniformEnd_ = i < items.size() ? items[i].position : length_;
        return uniformEnd_;
    }

private:
    QTextEngine* engine_;
    const QCharAttributes* attributes_;
    int length_;
    int uniformFrom_ = 0;
    int uniformEnd_ = 0;
};

// Inside a word longer than the line, laying out at word boundaries takes
// the rest of the word into every line, so a one-word paragraph would cost
// the square of its length. Breaking anywhere first gives the same line
// whenever that line ends inside the word: the word would not have fitted,
// and Qt would have broken it anywhere at the same width.
bool fitInsideLongWord(QTextLayout* layout, QTextLine& line, QTextOption& option, int32_t width, WordEnds& words)
{
    const int from = line.textStart();
    if (words.breaksWithin(from, from + kLongWord - 1))
        return false;
    // Qt gives a line the height of the whole word it measured, so the
    // rest of the word must be of one font for the line to match.
    if (!words.uniformWord(from))
        return false;
    const QTextOption::WrapMode mode = option.wrapMode();
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout->setTextOption(option);
    line.setLineWidth(fixed::toReal(width));
    // A line ending at spaces would have fitted the word: spaces may hang.
    const int end = line.textStart() + line.textLength();
    const bool inside = line.textLength() > 0 && !words.breaksWithin(from, end) && !words.isSpace(end);
    option.setWrapMode(mode);
    layout->setTextOption(option);
    return inside;
}

// Sets the line's width; a word wider than the line breaks anywhere, and
// the rest of the paragraph then wraps at words only, as in Qt's layout.
// True when the line was broken anywhere inside a long word.
bool fitLine(QTextLayout* layout, QTextLine& line, QTextOption& option, int32_t width, bool wordOrAnywhere,
             WordEnds& words)
{
    if (wordOrAnywhere && fitInsideLongWord(layout, line, option, width, words))
        return true;
    line.setLineWidth(fixed::toReal(width));
    if (fixed::fromReal(line.naturalTextWidth()) <= width)
        return false;
    line.setLineWidth(fixed::toReal(width));
    if (fixed::fromReal(line.naturalTextWidth()) <= width)
        return false;
    if (wordOrAnywhere) {
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout->setTextOption(option);
    }
    line.setLineWidth(qMax<qreal>(line.naturalTextWidth(), fixed::toReal(width)));
    if (wordOrAnywhere) {
        option.setWrapMode(QTextOption::WordWrap);
        layout->setTextOption(option);
    }
    return false;
}

// The lines an edited paragraph had before the edit, if they can be reused.
// Shared, not copied: beginLayout drops the engine's own reference.
QScriptLineArray reusableLines(const QTextBlock& block, const DocumentLayout::LineReuse& reuse)
{
    if (reuse.block < 0)
        return {};
    const QScriptLineArray& old = block.layout()->engine()->lines;
    // Lines laid out in the middle of an edit block belong to no text the
    // edit describes: they must cover the old text exactly.
    const int oldLength = block.length() - 1 - (reuse.added - reuse.removed);
    if (old.isEmpty() || old.last().from + old.last().length + old.last().trailingSpaces != oldLength)
        return {};
    return old;
}

// Appends the lines [first, last) in one copy.
void appendLines(QScriptLineArray& lines, QScriptLineArray::const_iterator first, QScriptLineArray::const_iterator last)
{
    const qsizetype at = lines.size();
    lines.resize(at + (last - first));
    std::copy(first, last, lines.begin() + at);
}

// The index of the first line starting after `at`.
qsizetype firstLineAfter(const QScriptLineArray& lines, int at)
{
    return std::upper_bound(lines.begin(), lines.end(), at, [](int p, const QScriptLine& l) { return p < l.from; })
        - lines.begin();
}

// Puts back the old lines that the edit cannot change and returns their
// count. A line's breaks and height depend on the text up to the end of
// the word after it (Qt measures that whole word before it finds that it
// does not fit), so a line is kept only when a break opportunity lies
// between its end and the edit. With no edit (lines going on behind a
// stand-in line) every line before `position` holds.
// Inside a long word of one font, lines are broken anywhere and depend on
// nothing after them but that the word goes on in that font: `insideWord`,
// when given, allows keeping those and tells whether any was.
int keepLinesBefore(QTextEngine* engine, const QScriptLineArray& old, int position, bool edited, WordEnds& words,
                    bool* insideWord)
{
    const QCharAttributes* attributes = engine->attributes();
    const auto breaksAt = [&](int at) { return attributes && attributes[at].lineBreak; };
    int lastBreak = edited ? position - 2 : position + 1; // an attribute depends on its neighbours
    // Within a long word the search stops a long word's length back: the
    // word may run to the paragraph's start, megabytes back. Its lines
    // there need no more than that the rest of it is of one font; the
    // first new line's height shows if they were measured otherwise.
    const int near = insideWord ? qMax(0, lastBreak - kLongWord - 1) : 0;
    while (edited && lastBreak > near && !breaksAt(lastBreak))
        --lastBreak;
    const bool inside = insideWord && edited && position - lastBreak > kLongWord && words.uniformWord(lastBreak);
    while (edited && !inside && lastBreak > 0 && !breaksAt(lastBreak))
        --lastBreak;
    if (insideWord)
        *insideWord = inside;
    if (inside)
        lastBreak = position - kGraphemeReach;
    const auto end = std::partition_point(old.begin(), old.end(), [&](const QScriptLine& line) {
        return line.from + line.length + line.trailingSpaces < lastBreak;
    });
    appendLines(engine->lines, old.begin(), end);
    return static_cast<int>(end - old.begin());
}

// Appends the old lines after `match`, moved to the new text; their y is
// set when the paragraph's lines are placed.
void appendMovedLines(QTextEngine* engine, const QScriptLineArray& old, qsizetype match, int delta)
{
    QScriptLineArray& lines = engine->lines;
    const qsizetype first = lines.size();
    appendLines(lines, old.begin() + match + 1, old.end());
    for (auto it = lines.begin() + first; it != lines.end(); ++it)
        it->from += delta;
}

// Stands in for the lines from `at` (new text) up to old line `next`, not
// laid out yet: one line in the slot of the old line before `next`, which
// idle time lays out properly.
void appendStandIn(QTextEngine* engine, const QScriptLineArray& old, qsizetype next, int at, int delta)
{
    QScriptLine standIn = old[next - 1];
    standIn.from = at;
    standIn.length = (old[next].from + delta - at) & 0x7ffffff; // the field is 28 bits wide
    standIn.trailingSpaces = 0;
    engine->lines.append(standIn);
    appendMovedLines(engine, old, next - 1, delta);
}

// Stands in for every line from `at` to the paragraph's end, in the slot
// below the last line laid out: a long paragraph first shows its top.
void appendTail(QTextEngine* engine, int at, int end)
{
    QScriptLine standIn = engine->lines.last();
    standIn.from = at;
    standIn.length = (end - at) & 0x7ffffff;
    standIn.trailingSpaces = 0;
    engine->lines.append(standIn);
}

// The engine shapes each item alone, and cuts a run of one format and
// script into items 4,096 characters long from the run's start: an edit
// moves the cuts after it through the text of its run, and the glyphs
// beside a cut may be placed otherwise (kerning stops at one). Returns the
// bottom of the lowest old line, down to `bottom`, holding such a cut, old
// or new, or `lowest` if none lies lower.
int64_t lowestMovedCut(QTextEngine* engine, WordEnds& words, const QScriptLineArray& old,
                       const std::vector<int64_t>& oldY, int editEnd, int delta, int64_t bottom, int64_t lowest)
{
    const QScriptItemArray& items = engine->layoutData->items;
    const int runEnd = words.uniformUntil(editEnd);
    for (qsizetype i = engine->findItem(editEnd) + 1; i > 0 && i < items.size() && items[i].position < runEnd; ++i) {
        for (const int at : {items[i].position - delta, items[i].position}) { // old text
            const auto index = static_cast<size_t>(firstLineAfter(old, at));
            if (index == 0 || oldY[index - 1] > bottom)
                return lowest;
            lowest = qMax(lowest, index < oldY.size() ? oldY[index] : oldY[index - 1]);
        }
    }
    return lowest;
}

// Each old line's y from the paragraph's top: a tall paragraph's lines
// hold theirs less its base, clamped.
std::vector<int64_t> oldTops(const QTextBlock& block, const QScriptLineArray& old)
{
    if (const auto* tall = static_cast<const DocumentLayout::TallLines*>(block.userData()))
        return tall->y;
    std::vector<int64_t> tops;
    tops.reserve(static_cast<size_t>(old.size()));
    for (const QScriptLine& line : old)
        tops.push_back(line.y.value());
    return tops;
}

} // namespace

// Indent and the separator mark go on the side the text starts from.
DocumentLayout::Indents DocumentLayout::indentsOf(const QTextBlock& block, const QTextBlockFormat& format,
                                                  bool leftToRight) const
{
    const QTextDocument* doc = document();
    qreal indent = format.indent();
    if (const QTextObject* object = doc->objectForFormat(format))
        indent += object->format().toListFormat().indent();
    const int32_t blockIndent = qFuzzyIsNull(indent) ? 0 : fixed::fromReal(indent * scale() * doc->indentWidth());
    int32_t mark = 0;
    if (doc->defaultTextOption().flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        mark = fixed::fromReal(QFontMetricsF(block.charFormat().font()).horizontalAdvance(QChar(0x21B5)));
    return {fixed::fromReal(format.leftMargin()) + (leftToRight ? blockIndent : mark),
            fixed::fromReal(format.rightMargin()) + (leftToRight ? mark : blockIndent)};
}

BlockExtent DocumentLayout::measure(const QTextBlock& block) const
{
    BlockExtent e;
    marginsOf(block, e);
    e.measured = true;
    const QTextDocument* doc = document();
    const QTextBlockFormat format = block.blockFormat();
    QTextOption option = paragraphOption(doc, block, format);
    QTextLayout* layout = block.layout();
    layout->setTextOption(option);
    keepShaping(block);
    const bool wordOrAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    const bool leftToRight = option.textDirection() == Qt::LeftToRight;

    const Indents indents = indentsOf(block, format, leftToRight);
    const int32_t textIndent = fixed::fromReal(format.textIndent());
    const qreal scaling = scale();

    const LineReuse reuse = reuse_.block >= 0 && reuse_.block == block.blockNumber() ? reuse_ : LineReuse{};
    reuse_ = LineReuse{};
    relaidLines_.reset();
    QTextEngine* engine = layout->engine();
    const QScriptLineArray old = reusableLines(block, reuse);
    const std::vector<int64_t> oldY = old.isEmpty() ? std::vector<int64_t>() : oldTops(block, old);
    const bool wasTall = block.userData() != nullptr;

    int64_t y = 0;
    int64_t bottom = 0;
    std::vector<int64_t> lineTops;
    bool firstLine = true;
    KeptParagraph* entry = keptAt(block.position());
    const int64_t reflowEnd = entry ? reflowBottom(block) : INT64_MAX;
    beginLayout(block, analysedFor(reflowEnd));
    const ParagraphAnalysis* analysis = entry ? entry->analysis.get() : nullptr;
    WordEnds words(layout);
    bool insideWord = false;
    const int kept = old.isEmpty()
        ? 0
        : keepLinesBefore(engine, old, reuse.position, !continuing_, words, keepInsideWords_ ? &insideWord : nullptr);
    if (kept > 0) {
        // Go on below the last kept line, in its slot's terms.
        lineTops.assign(oldY.begin(), oldY.begin() + kept);
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        const LineHeights h = lineHeights(format, last, scaling);
        const int64_t slot = lineTops.back() + h.adjustment;
        bottom = slot + h.bottom;
        y = slot + h.advance;
        firstLine = false;
        relaidLines_ = {y - 2 * h.advance, INT64_MAX}; // the lines kept were drawn already
    }
    const int delta = reuse.added - reuse.removed;
    const int editEnd = reuse.position + reuse.removed; // in the old text
    qsizetype match = 0;
    // A stand-in line left by an earlier edit: kept with the lines before
    // this edit, moved with those after it, or laid out anew between.
    KeptParagraph* keptEntry = old.isEmpty() ? nullptr : entry;
    const int oldStandIn = keptEntry ? keptEntry->standIn : -1;
    const int standInKept = oldStandIn >= 0 && kept > 0 && old[kept - 1].from >= oldStandIn ? oldStandIn : -1;
    if (entry)
        entry->standIn = -1;
    const int end = block.length() - 1;
    // Starts again from the lines as they were before this layout.
    const auto layOutAgain = [&] {
        engine->lines = old;
        if (entry)
            entry->standIn = oldStandIn;
        engine->invalidate();
        reuse_ = reuse;
        return measure(block);
    };
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        limitShaping(block);
        line.setLeadingIncluded(true);
        int32_t left = indents.left;
        int32_t right = frame_.contentWidth - indents.right;
        if (firstLine) {
            if (leftToRight)
                left += textIndent;
            else
                right -= textIndent;
            firstLine = false;
        }
        const bool insideLongWord = fitLine(layout, line, option, right - left, wordOrAnywhere, words);
        if (analysis && !analysis->coversLineEndingAt(line.textStart() + line.textLength(), insideLongWord)) {
            // A line longer than any expected read past the text analysed:
            // lay the paragraph out again from the whole analysis.
            entry->analysis->extend(INT_MAX);
            return layOutAgain();
        }
        if (insideWord && line.lineNumber() == kept) {
            // Lines kept inside a long word had the height of a word of
            // other fonts before the edit, unless they have this line's.
            const QTextLine last = layout->lineAt(kept - 1);
            if (last.ascent() != line.ascent() || last.descent() != line.descent()
                || last.leading() != line.leading()) {
                keepInsideWords_ = false;
                const BlockExtent again = layOutAgain();
                keepInsideWords_ = true;
                return again;
            }
        }
        const LineHeights h = lineHeights(format, line, scaling);
        const int64_t top = y - h.adjustment;
        lineTops.push_back(top);
        line.setPosition(QPointF(fixed::toReal(left), fixed::toReal(fixed::lineY(top))));
        bottom = y + h.bottom;
        y += h.advance;
        widestLine_ = qMax(widestLine_, fixed::fromReal(line.x() + line.naturalTextWidth()) + indents.right);
        if (old.isEmpty())
            continue;
        // Once a line starts where an old one did, past the edit, every
        // later line is the old one moved: a line depends only on the text
        // from its start on.
        const int oldStart = line.textStart() - delta;
        while (match < old.size() && old[match].from < oldStart)
            ++match;
        // The stand-in line is no line of the text: agreeing with it says nothing.
        if (oldStart > editEnd && match + 1 < old.size() && old[match].from == oldStart
            && old[match].from != oldStandIn) {
            const int64_t shift = lineTops.back() - oldY[static_cast<size_t>(match)];
            // Typing inside a run of one format and script keeps the run's
            // start, so the cuts after it move with its text; other edits
            // may cut the text after them anew, and repaint all below.
            const bool typedInRun = reuse.removed == 0 && reuse.position > 0
                && words.uniformUntil(reuse.position - 1) > reuse.position + reuse.added;
            if (shift == 0 && typedInRun) { // the lines moved stay where they were drawn
                const int64_t below = lowestMovedCut(engine, words, old, oldY, reuse.position + reuse.added, delta,
                                                     reflowEnd, lineTops.back() + h.advance);
                relaidLines_ = {relaidLines_ ? relaidLines_->first : 0, below + 2 * h.advance};
            }
            appendMovedLines(engine, old, match, delta);
            for (size_t i = static_cast<size_t>(match) + 1; i < oldY.size(); ++i)
                lineTops.push_back(oldY[i] + shift);
            layout->endLayout();
            e.height = reuse.oldHeight + shift;
            if (keptEntry)
                keptEntry->standIn = oldStandIn > old[match].from ? oldStandIn + delta : standInKept;
            placeLines(block, std::move(lineTops), e.height, true);
            return e;
        }
        // An edit can move every later break of the paragraph: past the
        // screen, the rest waits for idle time behind a stand-in line.
        const int next = line.textStart() + line.textLength();
        // One stand-in a paragraph: not while one before the edit waits.
        // One further on takes in the old lines between: the edit may have
        // moved their breaks too, and laying them out now would cost every
        // key the lines down to it.
        const bool waits = top > reflowEnd || (analysis && !analysis->covers(next));
        if (entry && standInKept < 0 && waits && line.textStart() > 0 && next < end) {
            const int from = qMax(next - delta, editEnd);
            const qsizetype standIn = firstLineAfter(old, from);
            // The old lines kept from here on.
            const qsizetype resume = oldStandIn > from ? firstLineAfter(old, oldStandIn) : standIn;
            if (resume == old.size()) { // no old line further on
                const auto rest = static_cast<int64_t>(
                    std::ceil((end - next) * estimator_.charWidth / fixed::toReal(right - left)));
                appendTail(engine, next, end);
                lineTops.push_back(y);
                layout->endLayout();
                e.height = y + qMax<int64_t>(1, rest) * h.advance;
                if (standIn < old.size() && standIn >= 1)
                    e.height = qMax(y + h.advance, reuse.oldHeight + y - oldY[static_cast<size_t>(standIn - 1)]);
                entry->standIn = next;
                placeLines(block, std::move(lineTops), e.height, true);
                learn(layout, kept);
                startIdle();
                return e;
            }
            if (oldStart > editEnd && standIn >= 1 && resume + 1 < old.size()) {
                const int64_t shift = y - oldY[static_cast<size_t>(standIn - 1)];
                appendStandIn(engine, old, resume, next, delta);
                lineTops.push_back(y);
                for (size_t i = static_cast<size_t>(resume); i < oldY.size(); ++i)
                    lineTops.push_back(oldY[i] + shift);
                layout->endLayout();
                e.height = reuse.oldHeight + shift;
                keptEntry->standIn = next;
                placeLines(block, std::move(lineTops), e.height, true);
                startIdle();
                return e;
            }
        }
    }
    if (keptEntry)
        keptEntry->standIn = standInKept;
    layout->endLayout();
    e.height = qMax(y, bottom);
    placeLines(block, std::move(lineTops), e.height, kept > 0 && wasTall);
    learn(layout, kept);
    return e;
}

void DocumentLayout::writeLineTops(QTextLayout* layout, const std::vector<int64_t>& tops, int64_t base)
{
    QScriptLineArray& lines = layout->engine()->lines;
    for (qsizetype i = 0; i < lines.size() && static_cast<size_t>(i) < tops.size(); ++i)
        lines[i].y = QFixed::fromFixed(fixed::lineY(tops[static_cast<size_t>(i)] - base));
}

// Gives the paragraph's lines their y: a tall paragraph keeps the true ones
// beside its layout. `rewrite`: some lines were kept from before the edit
// and hold y's of the old layout.
void DocumentLayout::placeLines(const QTextBlock& block, std::vector<int64_t>&& tops, int64_t height,
                                bool rewrite) const
{
    QTextLayout* layout = block.layout();
    if (rewrite || height > fixed::kLineReach)
        writeLineTops(layout, tops, 0);
    QTextBlock owner = block;
    if (height > fixed::kLineReach) {
        auto* tall = new TallLines;
        tall->y = std::move(tops);
        owner.setUserData(tall);
    } else if (owner.userData()) {
        owner.setUserData(nullptr);
    }
    rememberBounds(layout);
}

} // namespace text
