// Keeping a long paragraph's analysis in step with its edits, and handing
// it to the paragraph's engine in the form the engine makes it itself: the
// same items and the same break attributes, so every line comes out the same.
#include "text/layout/paragraph_analysis.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QtGui/private/qtextdocument_p.h>
#include <QtGui/private/qtextengine_p.h>
#include <QtGui/private/qtextformat_p.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace text {

namespace {

// The engine never makes an item longer than this.
constexpr int kMaxItemLength = 4096;
// Attributes around an edit are worked out again over a window this much
// wider than the edit on each side, doubled until the fresh ones agree
// with the kept ones on both sides of it.
constexpr int kFirstMargin = 64;
// How far from an edit the break attributes may change: a rule looks at
// a few characters on either side.
constexpr int kReach = 16;
// Agreement is trusted only over this many characters holding letters:
// after a letter, no rule remembers what came before it.
constexpr int kAgreeLength = 32;
constexpr int kAgreeLetters = 4;
// A line holds far fewer characters than this: the text a line starting
// at some place reads lies within this many characters of it, up to the
// end of the word that does not fit.
constexpr int kAhead = 4096;
// Attributes at the end of an analysed stretch are worked out with this
// much text after it, as if the text went on no further.
constexpr int kTail = 4096;
// The least an analysis goes on by.
constexpr int64_t kChunk = 16384;

const QUnicodeTools::CharAttributeOptions kAttributeOptions(QUnicodeTools::GraphemeBreaks | QUnicodeTools::LineBreaks
                                                            | QUnicodeTools::WhiteSpaces
                                                            | QUnicodeTools::HangulLineBreakTailoring);

bool isSpecial(char16_t c)
{
    return c == QChar::Tabulation || c == QChar::ObjectReplacementCharacter || c == QChar::LineSeparator;
}

// The engine runs the bidi algorithm only for text holding one of these.
bool needsBidi(QChar c)
{
    if (c.unicode() < 0x590)
        return false;
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAN:
    case QChar::DirAL:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI: return true;
    default: return false;
    }
}

int countBidi(QStringView text) { return static_cast<int>(std::count_if(text.begin(), text.end(), needsBidi)); }

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// The code point at `i`, stepping `i` over a surrogate pair's second half.
char32_t codePointAt(const QString& s, int& i)
{
    char32_t c = s[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(static_cast<char16_t>(c), s[i + 1].unicode());
        ++i;
    }
    return c;
}

// The block's text in [from, to) (document positions) from the document's
// own buffer, without building the whole paragraph's text.
template <typename Visit>
void visitText(const QTextBlock& block, int from, int to, Visit visit)
{
    const QTextDocumentPrivate* p = QTextDocumentPrivate::get(block);
    const QString buffer = p->buffer();
    for (auto it = p->find(from); !it.atEnd() && it.position() < to; ++it) {
        const QTextFragmentData* fragment = it.value();
        const int start = std::max(from, it.position());
        const int end = std::min(to, it.position() + static_cast<int>(fragment->size_array[0]));
        if (!visit(QStringView(buffer).mid(fragment->stringPosition + (start - it.position()), end - start)))
            return;
    }
}

// Room as the engine makes it when it works out the attributes itself,
// glyphs for the whole paragraph included: shaping must never move the
// attributes while a line being laid out reads them. A paragraph of tens
// of millions of characters gets room for fewer glyphs than characters:
// the engine's arrays cannot hold more, and its layout lets shaping go
// before it fills them (DocumentLayout::limitShaping). Taken zeroed from the
// system rather than cleared, so the pages shaping never touches cost nothing.
bool reserveMemory(QTextEngine::LayoutData& data)
{
    constexpr qsizetype kWord = sizeof(void*);
    const qsizetype n = data.string.size();
    const qsizetype glyphs = std::min<qsizetype>(((n * 3 / 2 + 15) >> 4) << 4, ParagraphAnalysis::kMaxGlyphs);
    const qsizetype attributeSpace = qsizetype(sizeof(QCharAttributes)) * n / kWord + 1;
    const qsizetype clusterSpace = qsizetype(sizeof(unsigned short)) * n / kWord + 1;
    const qsizetype glyphSpace = glyphs * QGlyphLayout::SpaceNeeded / kWord + 2;
    const qsizetype total = attributeSpace + clusterSpace + glyphSpace;
    if (total > INT_MAX || glyphs > INT_MAX)
        return false;
    auto* memory = static_cast<void**>(std::calloc(static_cast<size_t>(total), sizeof(void*)));
    if (!memory)
        return false;
    // The attributes are copied in at once: fault their pages in with one
    // call rather than one fault a page. Memory this large is mapped
    // fresh; elsewhere the call finds the pages there already.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<uintptr_t>(memory) + page - 1) & ~(page - 1);
    const auto last = (reinterpret_cast<uintptr_t>(memory + attributeSpace)) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    data.memory = memory;
    data.memory_on_stack = false;
    data.allocated = static_cast<int>(total);
    data.logClustersPtr = reinterpret_cast<unsigned short*>(memory + attributeSpace);
    data.glyphLayout
        = QGlyphLayout(reinterpret_cast<char*>(memory + attributeSpace + clusterSpace), static_cast<int>(glyphs));
    return true;
}

QString documentText(const QTextBlock& block, int from, int to)
{
    QString text;
    text.reserve(to - from);
    visitText(block, from, to, [&](QStringView piece) {
        text.append(piece);
        return true;
    });
    return text;
}

} // namespace

std::unique_ptr<ParagraphAnalysis> ParagraphAnalysis::analyse(const QTextBlock& block, int upTo)
{
    auto analysis = std::make_unique<ParagraphAnalysis>();
    analysis->text_ = documentText(block, block.position(), block.position() + block.length() - 1);
    analysis->bidiCharacters_ = countBidi(analysis->text_);
    if (analysis->bidiCharacters_ > 0)
        return nullptr;
    analysis->attributes_.assign(static_cast<size_t>(analysis->length()) + 1, QCharAttributes{});
    analysis->findScripts(0, 0, INT_MAX, 0, {}, 0);
    const QString& text = analysis->text_;
    int plain = analysis->length();
    while (plain > 0 && text[plain - 1].unicode() < 0x80 && text[plain - 1] != QChar::Tabulation)
        --plain;
    analysis->plainFrom_ = plain;
    const QTextDocumentPrivate* p = QTextDocumentPrivate::get(block);
    const int start = block.position();
    int format = -1;
    for (auto it = p->find(start); !it.atEnd() && it.position() < start + analysis->length(); ++it) {
        if (it.value()->format != format) {
            format = it.value()->format;
            analysis->formatFrom_ = std::max(0, it.position() - start);
        }
    }
    analysis->extend(upTo);
    return analysis;
}

// Whether the text not analysed yet goes on in the last run's format and
// script with nothing items set apart: a long word in it then reads as
// one to the lines before, though its end is not known yet.
bool ParagraphAnalysis::restIsOneRun() const
{
    return !complete() && reach_ > 0 && reach_ >= plainFrom_ && reach_ >= formatFrom_
        && scriptAt(reach_ - 1) == QChar::Script_Latin;
}

bool ParagraphAnalysis::covers(int from) const
{
    if (complete() || lastBreak_ >= int64_t{from} + kAhead)
        return true;
    // Inside a long word, lines are broken anywhere and read to their end.
    return restIsOneRun() && lastBreak_ < from && int64_t{reach_} - kReach >= int64_t{from} + kAhead;
}

bool ParagraphAnalysis::coversLineEndingAt(int end, bool insideWord) const
{
    return complete() || end < lastBreak_ || (insideWord && end < reach_ - kReach);
}

void ParagraphAnalysis::extend(int from)
{
    for (int64_t chunk = kChunk; !covers(from); chunk *= 2) {
        const int64_t target = std::max(int64_t{from} + kAhead + 2 * kReach, int64_t{reach_} + chunk);
        analyseUpTo(static_cast<int>(std::min<int64_t>(target, length())));
    }
}

void ParagraphAnalysis::analyseNext()
{
    analyseUpTo(static_cast<int>(std::min<int64_t>(length(), reach_ + 4 * kChunk)));
}

// Analyses the text from reach_ to `to`, with text enough after it that
// what lines read before it is as the whole paragraph's analysis has it.
void ParagraphAnalysis::analyseUpTo(int to)
{
    const int n = length();
    const auto whole = [&](int at) { return at > 0 && at < n && text_[at].isLowSurrogate() ? at + 1 : at; };
    to = whole(to);
    const int windowEnd = to == n ? n : whole(std::min(n, to + kTail));
    const auto scanTo = [&](int until) {
        std::vector<ScriptRun> old = std::move(scripts_);
        scripts_.clear();
        findScripts(scanned_, until, INT_MAX, 0, old, firstLetter_);
        scanned_ = until;
    };
    if (scanned_ < windowEnd)
        scanTo(windowEnd);
    // The first run takes the script of the first letter, wherever it is.
    if (firstLetter_ >= n && scanned_ < n)
        scanTo(n);
    extendAttributes(to, windowEnd);
    for (int i = reach_; i < to; ++i)
        if (isSpecial(text_[i].unicode()))
            specials_.push_back(i);
    reach_ = to;
    for (int i = reach_ - kReach - 1; i > lastBreak_; --i) {
        if (attributes_[static_cast<size_t>(i)].lineBreak) {
            lastBreak_ = i;
            break;
        }
    }
}

// The attributes up to `to`, worked out over a window to `windowEnd` that
// starts before reach_ far enough to agree with those already kept.
void ParagraphAnalysis::extendAttributes(int to, int windowEnd)
{
    const int n = length();
    const int trusted = reach_ - kReach; // lines read no further
    std::vector<QCharAttributes> fresh;
    for (int margin = kFirstMargin;; margin *= 2) {
        const int from = std::max(0, reach_ - 2 * margin);
        const int keepFrom = from > 0 ? from + margin : 0;
        computeAttributes(from, windowEnd, fresh);
        if (from > 0 && !agrees(fresh, from, keepFrom, trusted))
            continue;
        const int keepTo = to == n ? n + 1 : to;
        std::copy(fresh.begin() + (keepFrom - from), fresh.begin() + (keepTo - from), attributes_.begin() + keepFrom);
        return;
    }
}

bool ParagraphAnalysis::update(const QTextBlock& block, int at, int removed, int added)
{
    extend(INT_MAX); // edits are rare next to the lines laid out in idle time
    if (at < 0 || removed < 0 || at + removed > length() || block.length() - 1 != length() - removed + added)
        return false;
    const QString piece = documentText(block, block.position() + at, block.position() + at + added);
    bidiCharacters_ += countBidi(piece) - countBidi(QStringView(text_).mid(at, removed));
    if (bidiCharacters_ > 0)
        return false;
    text_.replace(at, removed, piece);
    shaping_.follow(at, removed, added);
    reach_ = scanned_ = length();
    const std::vector<ScriptRun> old = std::move(scripts_);
    scripts_.clear();
    const int oldFirstLetter = firstLetter_;
    // Before the first letter, an edit can change the first run's script.
    findScripts(at <= oldFirstLetter ? 0 : at, length(), at + added, added - removed, old, oldFirstLetter);
    updateAttributes(at, removed, added);
    updateSpecials(at, removed, added);
    return true;
}

// Script runs as the engine finds them: characters of no script of their
// own (spaces, punctuation, digits) and combining marks join the run before
// them, those before the first letter the first run. From `from` on, until
// the scan is past the edit's end and in the state the old scan was in at
// the same text, after which the old runs hold, moved by `delta`.
void ParagraphAnalysis::findScripts(int from, int to, int editEnd, int delta, const std::vector<ScriptRun>& old,
                                    int oldFirstLetter)
{
    for (const ScriptRun& run : old) {
        if (run.start >= from)
            break;
        scripts_.push_back(run);
    }
    int start = 0;
    QChar::Script script = QChar::Script_Common;
    if (from > 0 && !scripts_.empty()) {
        start = scripts_.back().start;
        script = scripts_.back().script;
        scripts_.pop_back();
    } else {
        firstLetter_ = length();
    }
    const auto oldScriptAfter = [&](int oldPosition) {
        if (oldPosition <= oldFirstLetter)
            return QChar::Script_Common;
        auto run = std::upper_bound(old.begin(), old.end(), oldPosition - 1,
                                    [](int position, const ScriptRun& r) { return position < r.start; });
        return std::prev(run)->script;
    };
    for (int i = from; i < to; ++i) {
        if (!old.empty() && i >= editEnd && !text_[i].isLowSurrogate() && script == oldScriptAfter(i - delta)) {
            if (script <= QChar::Script_Common) {
                // Still before the first letter, which names the first run.
                firstLetter_ = oldFirstLetter + delta;
                for (const ScriptRun& run : old)
                    scripts_.push_back({run.start == 0 ? 0 : run.start + delta, run.script});
                return;
            }
            scripts_.push_back({start, script});
            for (const ScriptRun& run : old)
                if (run.start >= i - delta)
                    scripts_.push_back({run.start + delta, run.script});
            return;
        }
        const int at = i;
        const char32_t c = codePointAt(text_, i);
        const auto next = static_cast<QChar::Script>(QChar::script(c));
        if (next == script || next <= QChar::Script_Common)
            continue;
        if (script <= QChar::Script_Common) {
            script = next;
            firstLetter_ = std::min(firstLetter_, at);
            continue;
        }
        if (isMark(c))
            continue;
        scripts_.push_back({start, script});
        start = at;
        script = next;
    }
    scripts_.push_back({start, script});
}

QChar::Script ParagraphAnalysis::scriptAt(int at) const
{
    auto run = std::upper_bound(scripts_.begin(), scripts_.end(), at,
                                [](int position, const ScriptRun& r) { return position < r.start; });
    return run == scripts_.begin() ? scripts_.front().script : std::prev(run)->script;
}

// The attributes of [from, to) as if the text were only that: `out` gets
// one more than the window's length, as the engine keeps them.
void ParagraphAnalysis::computeAttributes(int from, int to, std::vector<QCharAttributes>& out) const
{
    QUnicodeTools::ScriptItemArray items;
    items.append({0, scriptAt(from)});
    for (const ScriptRun& run : scripts_)
        if (run.start > from && run.start < to)
            items.append({run.start - from, run.script});
    out.assign(static_cast<size_t>(to - from) + 1, QCharAttributes{});
    QUnicodeTools::initCharAttributes(QStringView(text_).mid(from, to - from), items.data(), items.size(), out.data(),
                                      kAttributeOptions);
}

// Whether attributes worked out from `windowStart` agree with the kept
// ones over [from, to), and that stretch is long enough, and holds letters
// enough, for the agreement to carry on past it.
bool ParagraphAnalysis::agrees(const std::vector<QCharAttributes>& fresh, int windowStart, int from, int to) const
{
    if (to - from < kAgreeLength)
        return false;
    const auto letters
        = std::count_if(text_.begin() + from, text_.begin() + to, [](QChar c) { return c.isLetterOrNumber(); });
    return letters >= kAgreeLetters
        && std::memcmp(fresh.data() + (from - windowStart), attributes_.data() + from,
                       static_cast<size_t>(to - from) * sizeof(QCharAttributes))
        == 0;
}

// The text is already the new one; the attributes are moved to it, then
// worked out again over a window around the edit that grows until those
// on both sides of the edit agree with the kept ones.
void ParagraphAnalysis::updateAttributes(int at, int removed, int added)
{
    const auto position = attributes_.begin() + at;
    attributes_.erase(position, position + removed);
    attributes_.insert(attributes_.begin() + at, static_cast<size_t>(added), QCharAttributes{});
    const int n = length();
    std::vector<QCharAttributes> fresh;
    for (int margin = kFirstMargin;; margin *= 2) {
        const int from = std::max(0, at - 2 * margin);
        const int to = std::min(n, at + added + 2 * margin);
        if (from == 0 && to == n) {
            computeAttributes(0, n, attributes_);
            return;
        }
        computeAttributes(from, to, fresh);
        if ((from > 0 && !agrees(fresh, from, from + margin, at - kReach))
            || (to < n && !agrees(fresh, from, at + added + kReach, to - margin)))
            continue;
        const int keepFrom = from > 0 ? from + margin : 0;
        const int keepTo = to < n ? to - margin : n + 1;
        std::copy(fresh.begin() + (keepFrom - from), fresh.begin() + (keepTo - from), attributes_.begin() + keepFrom);
        return;
    }
}

void ParagraphAnalysis::updateSpecials(int at, int removed, int added)
{
    const auto first = std::lower_bound(specials_.begin(), specials_.end(), at);
    const auto last = std::lower_bound(first, specials_.end(), at + removed);
    for (auto it = last; it != specials_.end(); ++it)
        *it += added - removed;
    std::vector<int> found;
    for (int i = at; i < at + added; ++i)
        if (isSpecial(text_[i].unicode()))
            found.push_back(i);
    const auto place = specials_.erase(first, last);
    specials_.insert(place, found.begin(), found.end());
}

bool ParagraphAnalysis::matches(const QTextBlock& block) const
{
    if (block.length() - 1 != length())
        return false;
    int offset = 0;
    bool same = true;
    visitText(block, block.position(), block.position() + length(), [&](QStringView piece) {
        same = piece == QStringView(text_).mid(offset, piece.size());
        offset += static_cast<int>(piece.size());
        return same;
    });
    return same && offset == length();
}

// The engine's items: a new one wherever the format, the script or the
// kind of character changes, every tab and object alone, and none longer
// than the engine makes them.
bool ParagraphAnalysis::makeItems(const QTextBlock& block, QList<QScriptItem>& items) const
{
    const QTextDocumentPrivate* p = QTextDocumentPrivate::get(block);
    const QTextFormatCollection* formats = p->formatCollection();
    const int blockStart = block.position();
    const int end = reach_;
    size_t script = 0;
    size_t special = 0;
    auto it = p->find(blockStart);
    int runStart = 0;
    while (runStart < end) {
        if (it.atEnd())
            return false;
        // One format run: fragments of the same format, as the engine joins them.
        const int format = it.value()->format;
        int runEnd = runStart;
        while (!it.atEnd() && it.position() < blockStart + end && it.value()->format == format) {
            runEnd = it.position() + static_cast<int>(it.value()->size_array[0]) - blockStart;
            ++it;
        }
        runEnd = std::min(runEnd, end);
        const QTextCharFormat charFormat = formats->charFormat(format);
        const QFont::Capitalization caps = charFormat.hasProperty(QTextFormat::FontCapitalization)
            ? charFormat.fontCapitalization()
            : formats->defaultFont().capitalization();
        if (caps != QFont::MixedCase || runEnd <= runStart)
            return false;
        for (int at = runStart; at < runEnd;) {
            while (script + 1 < scripts_.size() && scripts_[script + 1].start <= at)
                ++script;
            while (special < specials_.size() && specials_[special] < at)
                ++special;
            QScriptAnalysis analysis = {};
            analysis.script = static_cast<uint8_t>(scripts_[script].script);
            int until = script + 1 < scripts_.size() ? std::min(runEnd, scripts_[script + 1].start) : runEnd;
            const char16_t c = text_[at].unicode();
            if (c == QChar::Tabulation || c == QChar::ObjectReplacementCharacter) {
                analysis.flags = c == QChar::Tabulation ? QScriptAnalysis::Tab : QScriptAnalysis::Object;
                until = at + 1;
            } else if (c == QChar::LineSeparator) {
                analysis.flags = QScriptAnalysis::LineOrParagraphSeparator;
                int last = at;
                while (last + 1 < until && text_[last + 1] == QChar::LineSeparator)
                    ++last;
                until = last + 1;
            } else if (special < specials_.size()) {
                until = std::min(until, specials_[special]);
            }
            for (int item = at; item < until; item += kMaxItemLength)
                items.append(QScriptItem(item, analysis));
            at = until;
        }
        runStart = runEnd;
    }
    // The text not analysed yet, which no line laid out reads.
    if (end < length()) {
        QScriptAnalysis rest = {};
        rest.script = QChar::Script_Common;
        items.append(QScriptItem(end, restIsOneRun() && !items.isEmpty() ? items.last().analysis : rest));
    }
    return true;
}

bool ParagraphAnalysis::install(const QTextBlock& block) const
{
    QTextEngine* engine = block.layout()->engine();
    if (engine->layoutData)
        return true;
    constexpr auto kShown = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators
        | QTextOption::ShowDocumentTerminator;
    if (engine->preeditAreaPosition() != -1 || !engine->formats().isEmpty()
        || engine->option.textDirection() == Qt::RightToLeft || (engine->option.flags() & kShown) || bidiCharacters_ > 0
        || length() == 0 || !matches(block))
        return false;
    auto data = std::make_unique<QTextEngine::LayoutData>();
    data->string = text_;
    if (!makeItems(block, data->items) || !reserveMemory(*data))
        return false;
    const size_t analysed = complete() ? attributes_.size() : static_cast<size_t>(reach_);
    std::memcpy(data->memory, attributes_.data(), analysed * sizeof(QCharAttributes));
    shaping_.restore(block, *data, reach_);
    data->haveCharAttributes = true;
    handedPartial_ = !complete();
    engine->layoutData = data.release();
    return true;
}

} // namespace text
