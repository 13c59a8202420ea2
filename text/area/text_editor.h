// The editing surface inside the text area: a QTextEdit with no scroll bars,
// word wrap at its width, Tab moving the focus, the window's shortcuts never
// taken for editing, no context menu of its own, and the selection hidden
// while it lacks the focus. It answers the usual rich-text keys: character
// styles, alignment, line spacing, undo and redo, the clipboard. Copying and
// pasting within it, or dragging, carries the text's formats whole, with
// what they keep unseen.
#pragma once

#include "text/area/qt_document.h"

#include <QTextEdit>

namespace text {

class TextEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit TextEditor(QWidget* parent = nullptr);

    // The text area's font, against which pasted formats are weighed.
    void setDefaultFont(const DefaultFont& font, int dotsPerInch);

protected:
    bool event(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool isWindowShortcut(const QKeyEvent* key) const;
    static bool isEditKey(const QKeyEvent* key);
    bool runEditKey(const QKeyEvent* key);
    void toggleCharStyle(int style);
    void mergeParagraphFormat(const QTextBlockFormat& format);
    // A paste from another program: rich text through the model, plain
    // text in the text area's font.
    void pasteFromOutside(const QMimeData* source);
    void pasteRichText(const QString& html);

    DefaultFont font_;
    int dotsPerInch_ = 96;

    // The selection while the editor lacks the focus: kept here and taken
    // off the cursor so that nothing shows it.
    int hiddenAnchor_ = -1;
    int hiddenPosition_ = -1;
};

} // namespace text
