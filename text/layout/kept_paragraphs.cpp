// Long paragraphs keep what Qt's engine would otherwise work out again over
// the whole paragraph: their shaping between queries, and their analysis
// across edits. Only the latest few, since each holds bytes a character.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtGui/private/qtextengine_p.h>
#include <algorithm>

#include "text/layout/document_layout.h"
#include "text/layout/paragraph_analysis.h"

namespace text {

namespace {

// Paragraphs from this length on keep their shaping and analysis.
constexpr int kKeepFrom = 65536;
// How many such paragraphs keep them: shaping holds tens of bytes a character.
constexpr size_t kKept = 2;
// Lines laid out past an edit at least, before the rest waits for idle time.
constexpr int kReflowLines = 64;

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
    if (layout->cacheEnabled() && keptAt(position))
        return;
    layout->setCacheEnabled(true);
    if (!keptAt(position))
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

// Hands a kept paragraph's analysis to its engine when an edit or a new
// layout left it empty; the first time, the analysis is made from the
// whole text. True when the engine holds one, whoever made it.
bool DocumentLayout::prepareEngine(const QTextBlock& block) const
{
    const QTextEngine* engine = block.layout()->engine();
    if (engine->layoutData)
        return true;
    KeptParagraph* kept = keptAt(block.position());
    if (!kept)
        return false;
    if (!kept->analysis)
        kept->analysis = ParagraphAnalysis::analyse(block);
    if (kept->analysis && !kept->analysis->install(block))
        kept->analysis.reset();
    return engine->layoutData != nullptr;
}

// QTextLayout::beginLayout drops the engine's analysis and works it out
// again over the whole paragraph: a kept paragraph starts from its own.
void DocumentLayout::beginLayout(const QTextBlock& block) const
{
    QTextLayout* layout = block.layout();
    QTextEngine* engine = layout->engine();
    if (keptAt(block.position())) {
        engine->invalidate(); // as beginLayout does: shaping for other fonts goes
        if (prepareEngine(block)) {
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

// Lines laid out past an edit before the rest wait for idle time: three
// screens' worth, so the view never shows a stand-in line.
int DocumentLayout::reflowLines() const
{
    const int screen = view_ ? static_cast<int>(view_->viewport()->height() / qMax(1.0, estimator_.lineHeight)) : 0;
    return qMax(kReflowLines, 3 * screen);
}

// Lays out the lines behind a paragraph's stand-in line, a screen's worth
// at a time, until they agree with those after it. False when none waits.
bool DocumentLayout::continueReflow()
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
        remeasure(block, index);
        Q_EMIT update(QRectF(0, blockTop(index), qreal(INT_MAX), qreal(INT_MAX)));
        return true;
    }
    return false;
}

} // namespace text
