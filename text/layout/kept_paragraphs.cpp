// Long paragraphs keep what Qt's engine would otherwise work out again over
// the whole paragraph: their shaping between queries, and their analysis
// across edits. Only the latest few, since each holds bytes a character.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtGui/private/qtextengine_p.h>
#include <QEvent>
#include <QKeyEvent>
#include <algorithm>
#include <climits>
#include <optional>

#include "text/layout/document_layout.h"
#include "text/layout/fixed.h"
#include "text/layout/paragraph_analysis.h"

namespace text {

namespace {

// Paragraphs from this length on keep their shaping and analysis.
constexpr int kKeepFrom = 65536;
// How many such paragraphs keep them: shaping holds tens of bytes a character.
constexpr size_t kKept = 2;
// Lines below the view laid out with an edit, for the caret to move into.
constexpr int kReflowMargin = 4;
// Lines laid out at a time in idle time behind a stand-in line: at least
// this many, and more in a paragraph of many lines, since each span also
// copies every line kept before it; at most the other, a slice of idle
// time short enough for a key to wait on.
constexpr int kReflowSpan = 200;
constexpr int kLongestReflowSpan = 2000;
// The most text a paint keeps the shaping of: a few screens.
constexpr int kKeptText = 16384;

} // namespace

DocumentLayout::KeptParagraph::KeptParagraph(int at) : position(at) {}
DocumentLayout::KeptParagraph::KeptParagraph(KeptParagraph&&) noexcept = default;
DocumentLayout::KeptParagraph& DocumentLayout::KeptParagraph::operator=(KeptParagraph&&) noexcept = default;
DocumentLayout::KeptParagraph::~KeptParagraph() = default;

DocumentLayout::KeptParagraph* DocumentLayout::keptAt(int position) const
{
    const auto it
        = std::find_if(kept_.begin(), kept_.end(), [&](const KeptParagraph& k) { return k.position == position; });
    return it == kept_.end() ? nullptr : &*it;
}

// A QTextLayout drops its paragraph's shaping after laying out and after
// every paint, and shapes the whole paragraph again at the next paint or
// caret move: seconds for a paragraph of many megabytes. The latest long
// paragraphs keep theirs.
// They are known by position, since a block handle outlives its block.
void DocumentLayout::keepShaping(const QTextBlock& block) const
{
    QTextLayout* layout = block.layout();
    if (block.length() < kKeepFrom) {
        layout->setCacheEnabled(false);
        return;
    }
    const int position = block.position();
    const bool known = keptAt(position) != nullptr;
    if (layout->cacheEnabled() && known)
        return;
    layout->setCacheEnabled(true);
    if (!known)
        kept_.emplace_back(position);
    while (kept_.size() > kKept) {
        const int oldest = kept_.front().position;
        kept_.pop_front();
        const QTextBlock other = document()->findBlock(oldest);
        if (other.isValid() && other.position() == oldest && other != block && other.layout()->cacheEnabled()) {
            other.layout()->setCacheEnabled(false);
            other.layout()->engine()->freeMemory();
        }
    }
}

// A paragraph of tens of millions of characters, laid out or painted
// through, would shape more glyphs than its engine can hold. Between lines
// nothing refers to them: all are let go, and the engine shapes again what
// the next lines need, into zeroed room as it expects.
void DocumentLayout::limitShaping(const QTextBlock& block) const
{
    QTextEngine::LayoutData* data = block.layout()->engine()->layoutData;
    if (!data || data->used < shapedGlyphLimit_)
        return;
    for (QScriptItem& item : data->items)
        item.num_glyphs = 0;
    data->glyphLayout.clear(0, data->used);
    data->used = 0;
}

// After a paint: the shaping of the lines drawn is kept for after the next
// edit, which would drop it. `clip` is in the layout's own terms.
void DocumentLayout::keepDrawnShaping(const QTextBlock& block, const QRectF& clip) const
{
    KeptParagraph* kept = keptAt(block.position());
    if (!kept || !kept->analysis)
        return;
    const QScriptLineArray& lines = block.layout()->engine()->lines;
    const auto first = std::partition_point(lines.begin(), lines.end(), [&](const QScriptLine& line) {
        return (line.y + line.height()).toReal() < clip.top();
    });
    const auto last = std::partition_point(first, lines.end(),
                                           [&](const QScriptLine& line) { return line.y.toReal() <= clip.bottom(); });
    if (first == last)
        return;
    const int from = first->from;
    const QScriptLine& end = *(last - 1);
    // A paint of the whole document is no screen: a screen's worth at most.
    kept->analysis->keepShaping(block, from, std::min(end.from + end.length + end.trailingSpaces, from + kKeptText));
}

// Hands a kept paragraph's analysis to its engine when an edit or a new
// layout left it empty, analysed at least for lines starting before
// `upTo`. True when the engine holds one, whoever made it.
bool DocumentLayout::prepareEngine(const QTextBlock& block, int upTo) const
{
    const QTextEngine* engine = block.layout()->engine();
    if (engine->layoutData)
        return true;
    KeptParagraph* kept = keptAt(block.position());
    if (!kept)
        return false;
    if (!kept->analysis)
        kept->analysis = ParagraphAnalysis::analyse(block, upTo);
    else
        kept->analysis->extend(upTo);
    if (kept->analysis && !kept->analysis->install(block))
        kept->analysis.reset();
    return engine->layoutData != nullptr;
}

// QTextLayout::beginLayout drops the engine's analysis and works it out
// again over the whole paragraph: a kept paragraph starts from its own.
void DocumentLayout::beginLayout(const QTextBlock& block, int upTo) const
{
    QTextLayout* layout = block.layout();
    QTextEngine* engine = layout->engine();
    if (const KeptParagraph* kept = keptAt(block.position())) {
        // Going on behind a stand-in line, nothing has changed since the
        // lines before it: the shaping done for them holds.
        const bool holds = continuing_ && engine->layoutData && kept->analysis && !kept->analysis->handedPartial()
            && engine->layoutData->layoutState == QTextEngine::LayoutEmpty;
        // As beginLayout does: shaping for other fonts goes. After an edit
        // the engine has done so itself; again would copy every line.
        if (!holds && engine->layoutData)
            engine->invalidate();
        if (prepareEngine(block, upTo)) {
            engine->clearLineData();
            engine->layoutData->layoutState = QTextEngine::InLayout;
            return;
        }
    }
    layout->beginLayout();
}

// Follows an edit: paragraphs after it move, one it falls inside keeps its
// analysis up to date, and those it removes or splits are forgotten (their
// next layout takes them again).
void DocumentLayout::moveShaped(int from, int charsRemoved, int charsAdded, bool sameBlocks)
{
    std::deque<KeptParagraph> kept;
    for (KeptParagraph& k : kept_) {
        ParagraphAnalysis* analysis = k.analysis.get();
        const bool inside
            = analysis && sameBlocks && from >= k.position && from + charsRemoved <= k.position + analysis->length();
        if (inside) {
            const QTextBlock block = document()->findBlock(k.position);
            if (block.position() != k.position || !analysis->update(block, from - k.position, charsRemoved, charsAdded))
                k.analysis.reset();
            kept.push_back(std::move(k));
        } else if (k.position < from) {
            if (analysis && from <= k.position + analysis->length())
                k.analysis.reset();
            kept.push_back(std::move(k));
        } else if (k.position > from + charsRemoved) {
            k.position += charsAdded - charsRemoved;
            kept.push_back(std::move(k));
        }
    }
    kept_ = std::move(kept);
}

// How much of a paragraph to analyse for its lines down to `bottom` (from
// its top, 26.6), generously: lines past what is analysed wait, as those
// past `bottom` do.
int DocumentLayout::analysedFor(int64_t bottom) const
{
    if (bottom == INT64_MAX)
        return INT_MAX;
    const double lines = fixed::toReal(bottom) / qMax<qreal>(1, estimator_.lineHeight) + 2;
    const double perLine = fixed::toReal(frame_.contentWidth) / qMax<qreal>(0.5, estimator_.charWidth);
    return static_cast<int>(qMin<double>(INT_MAX, 2 * lines * qMax(1.0, perLine)));
}

// Input is about to move the caret or change the text: the engine's cursor
// moves read the whole paragraph's analysis, so what waits is analysed
// now, and a key may take the caret to the line after its own, or up to
// the last line of the paragraph before, which must not be stand-ins.
bool DocumentLayout::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        completeAnalyses();
        settleNearCaret();
        // The caret's x is taken from the line it lands on, before it is shown.
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->matches(QKeySequence::MoveToEndOfDocument) || key->matches(QKeySequence::SelectEndOfDocument))
            settleReflow(document()->lastBlock(), INT_MAX);
        break;
    }
    case QEvent::InputMethod:
        completeAnalyses();
        settleNearCaret();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop: completeAnalyses(); break;
    default: break;
    }
    return QAbstractTextDocumentLayout::eventFilter(watched, event);
}

void DocumentLayout::settleNearCaret() const
{
    if (!view_ || !inStep())
        return;
    const QTextCursor caret = view_->textCursor();
    const QTextBlock block = caret.block();
    if (const KeptParagraph* kept = keptAt(block.position()); kept && kept->standIn >= 0) {
        const QTextLine line = block.layout()->lineForTextPosition(caret.positionInBlock());
        settleReflow(block, line.isValid() ? line.textStart() + line.textLength() : block.length());
    }
    const QTextBlock previous = block.previous();
    if (const KeptParagraph* kept = previous.isValid() ? keptAt(previous.position()) : nullptr;
        kept && kept->standIn >= 0)
        settleReflow(previous, previous.length());
}

void DocumentLayout::completeAnalyses()
{
    for (KeptParagraph& k : kept_) {
        if (!k.analysis || (k.analysis->complete() && !k.analysis->handedPartial()))
            continue;
        k.analysis->extend(INT_MAX);
        const QTextBlock block = document()->findBlock(k.position);
        QTextEngine* engine = block.layout()->engine();
        if (block.position() != k.position || !engine->layoutData
            || engine->layoutData->layoutState != QTextEngine::LayoutEmpty)
            continue;
        engine->invalidate();
        prepareEngine(block);
    }
}

// How far down a paragraph (from its top, 26.6) the lines past an edit
// are laid out at once: to a little below the view, where the writer
// looks; what is painted or hit further down is laid out then.
int64_t DocumentLayout::reflowBottom(const QTextBlock& block) const
{
    const int index = indexOf(block);
    if (!view_ || index < 0)
        return INT64_MAX;
    const qreal bottom = viewTop() + view_->viewport()->height() + kReflowMargin * estimator_.lineHeight;
    return qMax(reflowFloor_, fixed::fromReal64(bottom - blockTop(index)));
}

// Analyses a stretch more of a paragraph analysed only in part. False when
// none is.
bool DocumentLayout::continueAnalysis()
{
    for (KeptParagraph& k : kept_) {
        if (k.analysis && !k.analysis->complete()) {
            k.analysis->analyseNext();
            return true;
        }
    }
    return false;
}

// Lays out the lines behind a paragraph's stand-in line, down to `until`
// (a document y; infinite: all of them) and a screen's worth further,
// until they agree with those after it. False when none waits.
bool DocumentLayout::continueReflow(qreal until)
{
    for (KeptParagraph& k : kept_) {
        if (k.standIn < 0)
            continue;
        const QTextBlock block = document()->findBlock(k.position);
        const int index = block.position() == k.position ? indexOf(block) : -1;
        if (index < 0 || !tree_.at(index).measured || block.layout()->lineCount() == 0) {
            k.standIn = -1;
            continue;
        }
        reuse_ = LineReuse{index, k.standIn, 0, 0, tree_.at(index).height};
        const std::optional<qreal> top = standInTop(k);
        const qreal from = qMax(top.value_or(0), until) - blockTop(index);
        const int span = std::clamp(block.layout()->lineCount() / 16, kReflowSpan, kLongestReflowSpan);
        reflowFloor_ = qIsInf(until) ? INT64_MAX : fixed::fromReal64(from + span * estimator_.lineHeight);
        continuing_ = true;
        remeasure(block, index);
        continuing_ = false;
        reflowFloor_ = 0;
        Q_EMIT update(QRectF(0, blockTop(index), qreal(INT_MAX), qreal(INT_MAX)));
        return true;
    }
    return false;
}

// The y of a paragraph's stand-in line in the document, if it has one.
std::optional<qreal> DocumentLayout::standInTop(const KeptParagraph& kept) const
{
    const QTextBlock block = document()->findBlock(kept.position);
    const int index = block.position() == kept.position ? indexOf(block) : -1;
    const QTextLine line = block.layout()->lineForTextPosition(kept.standIn);
    if (index < 0 || !line.isValid())
        return std::nullopt;
    const auto* tall = static_cast<const TallLines*>(block.userData());
    const size_t number = static_cast<size_t>(line.lineNumber());
    const qreal top = tall && number < tall->y.size() ? fixed::toReal(tall->y[number]) : line.y();
    return blockTop(index) + top;
}

// Lays out what waits behind stand-in lines above `y` (a document y), so
// that nothing painted or hit there stands in for other lines.
void DocumentLayout::settleReflow(qreal y) const
{
    const auto above = [&] {
        return std::any_of(kept_.begin(), kept_.end(), [&](const KeptParagraph& k) {
            const std::optional<qreal> top = k.standIn >= 0 ? standInTop(k) : std::nullopt;
            return top && *top <= y;
        });
    };
    while (above() && const_cast<DocumentLayout*>(this)->continueReflow(y)) {
    }
}

// The same for a caret at `position` in the paragraph, wherever it is.
void DocumentLayout::settleReflow(const QTextBlock& block, int position) const
{
    // A screen's worth first, as the caret usually goes just past the
    // stand-in line; then all of it at once, not a screen at a time.
    const KeptParagraph* kept = keptAt(block.position());
    for (qreal until = -1; kept && kept->standIn >= 0 && kept->standIn <= position
         && const_cast<DocumentLayout*>(this)->continueReflow(until);
         until = qInf())
        kept = keptAt(block.position());
}

} // namespace text
