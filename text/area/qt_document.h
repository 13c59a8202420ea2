// Conversion between the document model and QTextDocument, both ways,
// keeping character formatting (face, size, colour, character set, bold,
// italic, underline, strike-out), paragraph formatting and inline pictures.
#pragma once

#include "text/document.h"
#include "text/rtf/rtf_output.h"

#include <QFont>
#include <QTextDocument>

#include <string>
#include <vector>

namespace text {

// The text area's font: what unset formats in the model stand for.
struct DefaultFont {
    QString face;
    double points = 14;
    uint32_t color = 0;
    bool automaticColor = true;
    uint8_t charset = 204;
};

// What the pixels of all of one document's pictures may take together.
inline constexpr qint64 kPicturePixelBudget = qint64{512} << 20;

// What the last load held that the text area cannot show, for the save:
// the document's own groups, those that anchors in the text name, and the
// file's code page.
struct KeptFromLoad {
    std::vector<KeptGroup> preamble;
    std::vector<KeptGroup> kept;
    uint32_t codePage = 1252;
};

// Replaces the whole content of `target`. Anchors become a property of the
// character after them (or of the paragraph they end), so they take no
// room, go with that character when it is deleted, and show nothing.
// Formats equal to the default font are left unset, so such text keeps
// following the font setting. Undo is off
// while building, so the load is not an undo step and the stack is empty.
// Pictures past `pictureBytes` of pixels show as the placeholder; they keep
// their bytes, so a save writes them back unchanged.
void fillQtDocument(QTextDocument& target, const Document& source, const DefaultFont& font, int dotsPerInch,
                    qint64 pictureBytes = kPicturePixelBudget);

// The model of `source`, every format resolved against the default font so
// that the saved file looks the same in any other program. `pictures` are
// the pictures of the last load; image characters refer to them by index.
// With `kept`, anchors are read back (each once, where it first stands).
Document readQtDocument(const QTextDocument& source, const std::vector<Picture>& pictures, const DefaultFont& font,
                        int dotsPerInch, const KeptFromLoad* kept = nullptr);

// The RTF file of `source`, written as it is read: the bytes
// writeRtf(readQtDocument(...)) gives, without building the model.
RtfFile writeQtDocumentRtf(const QTextDocument& source, const std::vector<Picture>& pictures, const DefaultFont& font,
                           int dotsPerInch, const KeptFromLoad* kept = nullptr);

} // namespace text
