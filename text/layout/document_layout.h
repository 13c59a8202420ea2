// The text area's document layout: each paragraph laid out with QTextLayout
// exactly as Qt's own layout would place it, but only the paragraphs an edit
// touches are laid out again, the rest when first shown or in idle time, and
// every paragraph's height sits in a tree so that nothing walks the book.
//
// A layout belongs to one QTextDocument. QTextEdit::setDocument gives the
// new document Qt's layout, so call installDocumentLayout again after it;
// QTextDocument::clear(), setPlainText() and setHtml() keep the layout.
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QSizeF>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextOption>
#include <QTextObject>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "text/layout/height_tree.h"

class QElapsedTimer;
class QTextEdit;

namespace text {

class ParagraphAnalysis;

class DocumentLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
    // QTextEdit reads and writes the caret width through this property.
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)

public:
    explicit DocumentLayout(QTextDocument* document);
    ~DocumentLayout() override;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    int cursorWidth() const { return cursorWidth_; }
    void setCursorWidth(int width) { cursorWidth_ = width; }

    // The edit showing the document: when paragraphs above its view are
    // measured and change height, its scroll bar moves by as much, so the
    // text stays still; after a reset its caret's lines are dropped first.
    void setView(QTextEdit* edit);
    // True when every paragraph has been laid out (none is estimated).
    bool isComplete() const;
    // Lays out every paragraph not laid out yet, now.
    void finishLayout();
    // How many glyphs a paragraph's engine holds before the shaping done so
    // far is let go (at most half the room ParagraphAnalysis::kMaxGlyphs);
    // lower in tests.
    void setShapedGlyphLimit(int glyphs) { shapedGlyphLimit_ = glyphs; }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What every paragraph's layout depends on besides its own text and
    // formats; a full reset that changes none of it changes nothing.
    struct Settings {
        QSizeF pageSize;
        QFont font;
        QTextOption option;
        QTextFrameFormat rootFormat;
        qreal indentWidth = 0;
        int dpi = 0;
        int blockCount = 0;
        int characterCount = 0;
        int revision = 0;
        bool sameGeometry(const Settings& other) const;
        bool sameShaping(const Settings& other) const;
    };
    // The root frame in 26.6 fixed point.
    struct Frame {
        int32_t left = 0;   // x of every paragraph's layout
        int32_t top = 0;    // y of the first paragraph
        int32_t bottom = 0; // below the last paragraph
        int32_t contentWidth = 0;
        int32_t outerWidth = 0;
    };
    struct Estimator {
        double charWidth = 8;   // average advance, learnt from laid-out lines
        double lineHeight = 20; // average line height, likewise
        double widthSum = 0;
        double charSum = 0;
        double heightSum = 0;
        double lineSum = 0;
    };

    struct Indents {
        int32_t left = 0;
        int32_t right = 0;
    };

public:
    // An edit inside one long paragraph whose lines are still those of the
    // text before it: its lines before the edit and after the point where
    // the breaks agree again are kept, the rest laid out anew.
    struct LineReuse {
        int block = -1;
        int position = 0; // in the paragraph, where the edit starts
        int removed = 0;
        int added = 0;
        int64_t oldHeight = 0;
    };

    // A paragraph taller than a layout's lines can be placed in: each line's
    // y from the paragraph's top, in 64 bits. The layout holds them less
    // `base`, so the lines within kLineReach of base are exact and the rest
    // wait at the edges of that range, in order, until a query moves base.
    struct TallLines : QTextBlockUserData {
        std::vector<int64_t> y;
        int64_t base = 0;
    };

private:
    Settings currentSettings() const;
    void applySettings(const Settings& settings);
    void rebuild();
    void relayoutAll();
    bool changeBlocks(int from, int charsRemoved, int charsAdded, bool sameGeometry);
    void clearNearViewAndCaret();
    bool sweepStaleLines(const QElapsedTimer& clock, qint64 budgetNs);
    void resetEstimator();

    BlockExtent estimate(const QTextBlock& block) const;
    BlockExtent measure(const QTextBlock& block) const;
    Indents indentsOf(const QTextBlock& block, const QTextBlockFormat& format, bool leftToRight) const;
    void marginsOf(const QTextBlock& block, BlockExtent& extent) const;
    void learn(const QTextLayout* layout, int from) const;
    void ensureMeasured(const QTextBlock& block, int index) const;
    void updateGap(int index) const;
    void measureAbove(int index) const;
    bool inStep() const;
    int indexOf(const QTextBlock& block) const;
    qreal blockTop(int index) const;
    // `near`, a document y, names the lines of a tall paragraph that must be exact.
    QTextLayout* placed(const QTextBlock& block, int index, std::optional<qreal> near = {}) const;
    void reach(const QTextBlock& block, TallLines* tall, int64_t at) const;
    void keepShaping(const QTextBlock& block) const;
    void limitShaping(const QTextBlock& block) const;
    void keepDrawnShaping(const QTextBlock& block, const QRectF& clip) const;
    bool prepareEngine(const QTextBlock& block, int upTo = 0) const;
    void beginLayout(const QTextBlock& block, int upTo) const;
    int analysedFor(int64_t bottom) const;
    void completeAnalyses();
    void settleNearCaret() const;
    void moveShaped(int from, int charsRemoved, int charsAdded, bool sameBlocks);
    void placeLines(const QTextBlock& block, std::vector<int64_t>&& tops, int64_t height, bool rewrite) const;
    static void writeLineTops(QTextLayout* layout, const std::vector<int64_t>& tops, int64_t base);
    void rememberBounds(const QTextLayout* layout) const;
    QRectF linesRect(const QTextLayout* layout) const;

    void drawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block, const QRectF& clip) const;
    void drawListMarker(QPainter* painter, const PaintContext& context, const QTextBlock& block,
                        const QTextCharFormat* selection) const;
    int hitBlock(const QTextBlock& block, const QPointF& point, Qt::HitTestAccuracy accuracy, bool* exact) const;
    qreal scale() const;

    void reportSize() const;
    void measureIdle(qint64 budgetNs);
    qreal viewTop() const;

    mutable HeightTree tree_;
    Settings settings_;
    Frame frame_;
    mutable Estimator estimator_;
    mutable QHash<int, std::pair<int32_t, int32_t>> marginCache_; // format index: top, bottom
    mutable LineReuse reuse_;
    // After an edit laid out with the old lines: the part of the paragraph
    // (from its top, 26.6) whose lines may have changed, to its end unless
    // the lines after them stayed in place.
    mutable std::optional<std::pair<int64_t, int64_t>> relaidLines_;
    mutable QHash<const QTextLayout*, QRectF> bounds_; // of paragraphs of many lines, until they change
    // A long paragraph keeping its shaping and analysis, known by where it
    // starts, since a block handle outlives its block.
    struct KeptParagraph {
        explicit KeptParagraph(int at);
        KeptParagraph(KeptParagraph&&) noexcept;
        KeptParagraph& operator=(KeptParagraph&&) noexcept;
        ~KeptParagraph();
        int position;
        std::unique_ptr<ParagraphAnalysis> analysis; // made when first laid out
        int standIn = -1;                            // where a line stands in for those not laid out since an edit
    };
    int64_t reflowBottom(const QTextBlock& block) const;
    void startIdle() const;
    bool continueReflow(qreal until = -1);
    bool continueAnalysis();
    std::optional<qreal> standInTop(const KeptParagraph& kept) const;
    void settleReflow(qreal y) const;
    void settleReflow(const QTextBlock& block, int position) const;
    void remeasure(const QTextBlock& block, int index) const;
    KeptParagraph* keptAt(int position) const;
    mutable std::deque<KeptParagraph> kept_; // oldest first
    mutable int64_t reflowFloor_ = 0;        // how far idle time lays out behind a stand-in line
    mutable bool continuing_ = false;        // laying out behind a stand-in line
    mutable bool keepInsideWords_ = true;    // an edit inside a long word keeps the lines before it
    int shapedGlyphLimit_ = 1 << 24;
    int cursorWidth_ = 1;
    QPointer<QTextEdit> view_;
    int sweepNext_ = -1; // where clearing lines left from before a reset goes on
    mutable QBasicTimer idleTimer_;
    mutable QBasicTimer reportTimer_;
    mutable QSizeF reportedSize_;
    mutable int32_t widestLine_ = 0; // for pages without a width (no wrapping)
    mutable int64_t shiftAbove_ = 0; // height change above the view not yet scrolled away
    mutable bool drawing_ = false;
    // Idle measuring waits for the view's first paint, which it would delay.
    bool viewPainted_ = false;
};

// Gives the edit's document our layout, keeping the edit's caret width, and
// ties it to the edit's vertical scroll bar. Returns the layout, which the
// document owns. Calling it again on the same document changes nothing.
DocumentLayout* installDocumentLayout(QTextEdit* edit);

} // namespace text
