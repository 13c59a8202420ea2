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
#include <memory>
#include <vector>

class QTextBlock;
struct QScriptItem;

namespace text {

class ParagraphAnalysis {
public:
    // Null when the paragraph needs what is not kept here: right-to-left
    // text or embeddings, whose levels depend on the whole paragraph.
    static std::unique_ptr<ParagraphAnalysis> analyse(const QTextBlock& block);

    int length() const { return static_cast<int>(text_.size()); }

    // Follows an edit inside the paragraph: from `at` on, `removed`
    // characters of the old text became `added` of the block's. False when
    // the paragraph now needs what is not kept here.
    bool update(const QTextBlock& block, int at, int removed, int added);

    // Gives the block's engine this analysis when it holds none yet. False
    // when it cannot (text or options the analysis does not cover); the
    // engine then works it out itself, as it always did.
    bool install(const QTextBlock& block) const;

private:
    struct ScriptRun {
        int start;
        QChar::Script script;
    };

    void findScripts(int from, int editEnd, int delta, const std::vector<ScriptRun>& old, int oldFirstLetter);
    QChar::Script scriptAt(int at) const;
    void computeAttributes(int from, int to, std::vector<QCharAttributes>& out) const;
    void updateAttributes(int at, int removed, int added);
    bool agrees(const std::vector<QCharAttributes>& fresh, int windowStart, int from, int to) const;
    void updateSpecials(int at, int removed, int added);
    bool matches(const QTextBlock& block) const;
    bool makeItems(const QTextBlock& block, QList<QScriptItem>& items) const;

    QString text_;
    std::vector<QCharAttributes> attributes_; // one past the text, as the engine keeps them
    std::vector<ScriptRun> scripts_;
    int firstLetter_ = 0;       // the first character of a script other than Common
    std::vector<int> specials_; // tabs, objects and line separators, which items set apart
    int bidiCharacters_ = 0;    // characters that make the paragraph need the bidi algorithm
};

} // namespace text
