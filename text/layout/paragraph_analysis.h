// What Qt's text engine works out about a paragraph before it can lay out
// a line of it: the text, its items (runs of one script, format and kind)
// and where a line may break. Qt drops all of it at every edit and works it
// out again over the whole paragraph, tens of milliseconds for a million
// characters. Kept here for one long paragraph, an edit redoes only the
// text around it, and the paragraph's engine is handed the result.
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QtCore/private/qunicodetools_p.h>
#include <climits>
#include <memory>
#include <vector>

#include "text/layout/carried_shaping.h"

class QTextBlock;
struct QScriptItem;

namespace text {

class ParagraphAnalysis {
public:
    // The most glyphs an engine is given room for: the engine places its
    // glyph arrays at 32-bit offsets, which about 100 million glyphs pass.
    static constexpr int kMaxGlyphs = 1 << 25;

    // Null when the paragraph needs what is not kept here: right-to-left
    // text or embeddings, whose levels depend on the whole paragraph. The
    // text is analysed only as far as lines starting before `upTo` read:
    // a paragraph's first screen needs only its first few thousand
    // characters; `extend` analyses further.
    static std::unique_ptr<ParagraphAnalysis> analyse(const QTextBlock& block, int upTo = INT_MAX);

    int length() const { return static_cast<int>(text_.size()); }
    bool complete() const { return reach_ == length(); }
    // Whether a line starting at `from` reads analysed text only: a break
    // opportunity lies well past it (a line holds far fewer characters).
    bool covers(int from) const;
    // Whether a line ending at `end` read analysed text only: the word
    // after it, which the line measured before breaking, was analysed, or
    // the line was broken anywhere inside a long word, reading no further.
    bool coversLineEndingAt(int end, bool insideWord) const;
    // Analyses on until `covers(from)`.
    void extend(int from);
    // Analyses a stretch further, a slice of idle time's work.
    void analyseNext();
    // Whether the engine was last handed this analysis before it was complete.
    bool handedPartial() const { return handedPartial_; }

    // Follows an edit inside the paragraph: from `at` on, `removed`
    // characters of the old text became `added` of the block's. False when
    // the paragraph now needs what is not kept here.
    bool update(const QTextBlock& block, int at, int removed, int added);

    // Gives the block's engine this analysis when it holds none yet. False
    // when it cannot (text or options the analysis does not cover); the
    // engine then works it out itself, as it always did.
    bool install(const QTextBlock& block) const;

    // Keeps the shaping of the engine's items holding text in [from, to),
    // for the engine that follows the next edit.
    void keepShaping(const QTextBlock& block, int from, int to) { shaping_.take(block, from, to, reach_); }
    // Forgets what was kept: the fonts changed.
    void dropShaping() { shaping_.clear(); }

private:
    struct ScriptRun {
        int start;
        QChar::Script script;
    };

    void findScripts(int from, int to, int editEnd, int delta, const std::vector<ScriptRun>& old, int oldFirstLetter);
    QChar::Script scriptAt(int at) const;
    void computeAttributes(int from, int to, std::vector<QCharAttributes>& out) const;
    void analyseUpTo(int to);
    void extendAttributes(int to, int windowEnd);
    void updateAttributes(int at, int removed, int added);
    bool agrees(const std::vector<QCharAttributes>& fresh, int windowStart, int from, int to) const;
    void updateSpecials(int at, int removed, int added);
    bool matches(const QTextBlock& block) const;
    bool makeItems(const QTextBlock& block, QList<QScriptItem>& items) const;
    bool restIsOneRun() const;

    QString text_;
    // Scripts, attributes and specials hold for the text before reach_;
    // scripts were found up to scanned_.
    int reach_ = 0;
    int scanned_ = 0;
    int lastBreak_ = -1; // the last break opportunity lines may read up to
    mutable bool handedPartial_ = false;
    // From here on the text is of one format, and plain ASCII without tabs.
    int formatFrom_ = 0;
    int plainFrom_ = 0;
    std::vector<QCharAttributes> attributes_; // one past the text, as the engine keeps them
    std::vector<ScriptRun> scripts_;
    int firstLetter_ = 0;       // the first character of a script other than Common
    std::vector<int> specials_; // tabs, objects and line separators, which items set apart
    int bidiCharacters_ = 0;    // characters that make the paragraph need the bidi algorithm
    CarriedShaping shaping_;
};

} // namespace text
