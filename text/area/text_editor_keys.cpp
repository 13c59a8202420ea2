// The editor's own keys and its paste: what a writer expects of a rich-text
// control. Every change goes through one cursor edit block, so it is one
// undo step and marks the text as changed.
#include "text/area/text_editor.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <array>

namespace text {

namespace {

enum class EditKey {
    Bold,
    Italic,
    Underline,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    SingleSpacing,
    DoubleSpacing,
    OneAndHalfSpacing,
    Undo,
    Redo,
    SelectAll,
    Cut,
    Copy,
    Paste,
};

struct KeyBinding {
    QKeyCombination keys;
    EditKey action;
};

// Spelled out rather than taken from the platform's key bindings, which
// differ between desktops (some have no Ctrl+Y, some no Shift+Delete).
constexpr std::array kBindings{
    KeyBinding{Qt::CTRL | Qt::Key_B, EditKey::Bold},
    KeyBinding{Qt::CTRL | Qt::Key_I, EditKey::Italic},
    KeyBinding{Qt::CTRL | Qt::Key_U, EditKey::Underline},
    KeyBinding{Qt::CTRL | Qt::Key_L, EditKey::AlignLeft},
    KeyBinding{Qt::CTRL | Qt::Key_E, EditKey::AlignCenter},
    KeyBinding{Qt::CTRL | Qt::Key_R, EditKey::AlignRight},
    KeyBinding{Qt::CTRL | Qt::Key_J, EditKey::AlignJustify},
    KeyBinding{Qt::CTRL | Qt::Key_1, EditKey::SingleSpacing},
    KeyBinding{Qt::CTRL | Qt::Key_2, EditKey::DoubleSpacing},
    KeyBinding{Qt::CTRL | Qt::Key_5, EditKey::OneAndHalfSpacing},
    KeyBinding{Qt::CTRL | Qt::Key_Z, EditKey::Undo},
    KeyBinding{Qt::CTRL | Qt::Key_Y, EditKey::Redo},
    KeyBinding{Qt::CTRL | Qt::SHIFT | Qt::Key_Z, EditKey::Redo},
    KeyBinding{Qt::CTRL | Qt::Key_A, EditKey::SelectAll},
    KeyBinding{Qt::CTRL | Qt::Key_X, EditKey::Cut},
    KeyBinding{Qt::SHIFT | Qt::Key_Delete, EditKey::Cut},
    KeyBinding{Qt::CTRL | Qt::Key_C, EditKey::Copy},
    KeyBinding{Qt::CTRL | Qt::Key_Insert, EditKey::Copy},
    KeyBinding{Qt::CTRL | Qt::Key_V, EditKey::Paste},
    KeyBinding{Qt::SHIFT | Qt::Key_Insert, EditKey::Paste},
};

const KeyBinding* findBinding(const QKeyEvent* key)
{
    // The keypad's flag would make Ctrl+1 on the number pad a different key.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const QKeyCombination pressed(modifiers, Qt::Key(key->key()));
    for (const KeyBinding& binding : kBindings)
        if (binding.keys == pressed)
            return &binding;
    return nullptr;
}

enum CharStyle { kBold, kItalic, kUnderline };

bool hasStyle(const QTextCharFormat& f, int style)
{
    switch (style) {
    case kBold: return f.fontWeight() >= QFont::DemiBold;
    case kItalic: return f.fontItalic();
    default: return f.fontUnderline();
    }
}

QTextCharFormat styleFormat(int style, bool on)
{
    QTextCharFormat f;
    switch (style) {
    case kBold: f.setFontWeight(on ? QFont::Bold : QFont::Normal); break;
    case kItalic: f.setFontItalic(on); break;
    default: f.setFontUnderline(on); break;
    }
    return f;
}

// Whether every character of the selection has the style: only then does
// the key take it away, as in any word processor.
bool selectionHasStyle(const QTextCursor& cursor, int style)
{
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    for (QTextBlock block = cursor.document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = fragment.position();
            if (from + fragment.length() <= start || from >= end)
                continue;
            if (!hasStyle(fragment.charFormat(), style))
                return false;
        }
    }
    return true;
}

QTextBlockFormat aligned(Qt::Alignment a)
{
    QTextBlockFormat f;
    f.setAlignment(a);
    return f;
}

// Percent of single spacing; 100 is single spacing itself, which the model
// stores as no spacing at all.
QTextBlockFormat spacing(int percent)
{
    QTextBlockFormat f;
    if (percent == 100)
        f.setLineHeight(0, QTextBlockFormat::SingleHeight);
    else
        f.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    return f;
}

} // namespace

void TextEditor::setDefaultFont(const DefaultFont& font, int dotsPerInch)
{
    font_ = font;
    dotsPerInch_ = dotsPerInch;
}

bool TextEditor::isEditKey(const QKeyEvent* key) { return findBinding(key) != nullptr; }

bool TextEditor::runEditKey(const QKeyEvent* key)
{
    const KeyBinding* binding = findBinding(key);
    if (!binding)
        return false;
    switch (binding->action) {
    case EditKey::Bold: toggleCharStyle(kBold); break;
    case EditKey::Italic: toggleCharStyle(kItalic); break;
    case EditKey::Underline: toggleCharStyle(kUnderline); break;
    case EditKey::AlignLeft: mergeParagraphFormat(aligned(Qt::AlignLeft)); break;
    case EditKey::AlignCenter: mergeParagraphFormat(aligned(Qt::AlignHCenter)); break;
    case EditKey::AlignRight: mergeParagraphFormat(aligned(Qt::AlignRight)); break;
    case EditKey::AlignJustify: mergeParagraphFormat(aligned(Qt::AlignJustify)); break;
    case EditKey::SingleSpacing: mergeParagraphFormat(spacing(100)); break;
    case EditKey::DoubleSpacing: mergeParagraphFormat(spacing(200)); break;
    case EditKey::OneAndHalfSpacing: mergeParagraphFormat(spacing(150)); break;
    case EditKey::Undo: undo(); break;
    case EditKey::Redo: redo(); break;
    case EditKey::SelectAll: selectAll(); break;
    case EditKey::Cut: cut(); break;
    case EditKey::Copy: copy(); break;
    case EditKey::Paste: paste(); break;
    }
    ensureCursorVisible();
    return true;
}

void TextEditor::toggleCharStyle(int style)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        // Nothing to change yet: the style is for the text typed next.
        mergeCurrentCharFormat(styleFormat(style, !hasStyle(cursor.charFormat(), style)));
        return;
    }
    cursor.beginEditBlock();
    cursor.mergeCharFormat(styleFormat(style, !selectionHasStyle(cursor, style)));
    cursor.endEditBlock();
}

void TextEditor::mergeParagraphFormat(const QTextBlockFormat& format)
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.mergeBlockFormat(format);
    cursor.endEditBlock();
}

void TextEditor::pasteFromOutside(const QMimeData* source)
{
    if (isReadOnly() || !source)
        return;
    if (source->hasHtml()) {
        pasteRichText(source->html());
    } else if (source->hasText()) {
        // Plain text carries no format of its own: it takes the font.
        QTextCursor cursor = textCursor();
        cursor.insertText(source->text(), QTextCharFormat());
        setTextCursor(cursor);
    }
    ensureCursorVisible();
}

void TextEditor::pasteRichText(const QString& html)
{
    // Through the model and back: what the model can hold and save survives
    // (faces, sizes, colours, styles, paragraph formats); tables, lists,
    // highlights, links and foreign pictures do not come in only to be lost
    // at the next save.
    QTextDocument pasted;
    pasted.setUndoRedoEnabled(false);
    QTextCursor(&pasted).insertFragment(QTextDocumentFragment::fromHtml(html));
    const Document model = readQtDocument(pasted, {}, font_, dotsPerInch_);
    QTextDocument clean;
    fillQtDocument(clean, model, font_, dotsPerInch_);
    QTextCursor cursor = textCursor();
    cursor.insertFragment(QTextDocumentFragment(&clean));
    setTextCursor(cursor);
}

} // namespace text
