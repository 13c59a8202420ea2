// The document model shared by the RTF reader and writer, the plain-text
// decoding and the text area: paragraphs of text, each cut into runs of one
// character format. Plain data with no toolkit types, so it can be fuzzed,
// benchmarked and used by the command-line tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace text {

// A face and its character set, as a font table entry holds them.
struct Font {
    std::u16string face;
    uint8_t charset = 1; // 1: the default character set
    bool operator==(const Font&) const = default;
};

// Fields left at their "unset" value take the text area's default character
// format (the font the settings choose): plain text carries no format.
struct CharFormat {
    static constexpr int32_t kDefaultFont = -1;

    int32_t font = kDefaultFont; // index into Document::fonts
    int32_t sizeHalfPoints = 0;  // 0: the default size
    uint32_t color = 0;          // 0x00BBGGRR, red in the low byte
    bool hasColor = false;       // false: automatic (the window-text colour)
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const CharFormat&) const = default;
};

enum class Alignment : uint8_t { Left, Center, Right, Justify };

// Lengths in twips (1/20 point), as the file format counts them.
struct ParagraphFormat {
    Alignment alignment = Alignment::Left;
    int32_t leftIndent = 0;
    int32_t rightIndent = 0;
    int32_t firstLineIndent = 0;
    int32_t spaceBefore = 0;
    int32_t spaceAfter = 0;
    // 0: single spacing. Positive: at least this much; negative: exactly
    // its magnitude. With lineSpacingMultiple, a multiple of single spacing
    // in 240ths (360 is one and a half lines).
    int32_t lineSpacing = 0;
    bool lineSpacingMultiple = false;
    bool operator==(const ParagraphFormat&) const = default;
};

// An inline picture: kept as the file's own group so that saving writes it
// back unchanged; PNG and JPEG ones are also decoded for display.
struct Picture {
    enum class Kind : uint8_t { Png, Jpeg, Other };
    std::string source; // the whole {\pict ...} group as it stood in the file
    Kind kind = Kind::Other;
    std::string data;  // the picture's bytes (hex or \bin decoded)
    int32_t width = 0; // \picw, \pich: the picture's own size
    int32_t height = 0;
    int32_t widthGoal = 0; // \picwgoal, \pichgoal: shown size in twips (0: unset)
    int32_t heightGoal = 0;
    int32_t scaleX = 100; // \picscalex, \picscaley: percent
    int32_t scaleY = 100;
    bool operator==(const Picture&) const = default;
};

// A number inside a kept group that names an entry of the font or colour
// table: the entry itself is kept, so that a save writes the number the
// entry has in the tables it writes.
struct KeptReference {
    uint32_t at = 0;     // where the number goes in KeptGroup::source
    uint32_t length = 0; // digits of it there (0: the source leaves it out)
    bool isColor = false;
    Font font;              // the font named (!isColor)
    int32_t fontIndex = -1; // while a file is read: its index in Document::fonts
    uint32_t color = 0;     // the colour named (isColor), 0x00BBGGRR
    bool automatic = false; // colour 0: the automatic colour
    bool operator==(const KeptReference&) const = default;
};

// What a file holds that the model cannot show, kept as the file's own
// bytes so that a save writes it back: a group (a footnote, a comment, a
// header, the stylesheet...), or the opening of a field up to its visible
// result ("{\field{\*\fldinst ...}{\fldrslt ") and its closing ("}}").
struct KeptGroup {
    enum class Kind : uint8_t { Whole, FieldStart, FieldEnd };
    Kind kind = Kind::Whole;
    std::string source;
    std::vector<KeptReference> references; // in order of `at`
    bool operator==(const KeptGroup&) const = default;
};

// A kept group's place in its paragraph: before the unit at `offset` (at
// the end when offset is the text's length). It takes no room in the text.
struct Anchor {
    uint32_t offset = 0;
    uint32_t kept = 0; // index into Document::kept
    bool operator==(const Anchor&) const = default;
};

// A run covers `length` UTF-16 units of its paragraph's text. A picture run
// covers exactly one unit, U+FFFC, and names its picture.
struct Run {
    static constexpr int32_t kNoPicture = -1;

    uint32_t length = 0;
    CharFormat format;
    int32_t picture = kNoPicture; // index into Document::pictures
    bool operator==(const Run&) const = default;
};

// The text holds no paragraph break; a line break inside a paragraph is
// U+2028 and a tab U+0009. Runs cover the text exactly, in order.
struct Paragraph {
    std::u16string text;
    std::vector<Run> runs;
    ParagraphFormat format;
    std::vector<Anchor> anchors; // in order of offset
    bool operator==(const Paragraph&) const = default;
};

// Never empty: an empty document is one empty paragraph.
struct Document {
    std::vector<Paragraph> paragraphs{Paragraph{}};
    std::vector<Font> fonts;
    std::vector<Picture> pictures;
    // Groups inside the text, which anchors name, and the document's own
    // (stylesheet, list tables, information, page settings, headers and
    // footers), written after the font and colour tables.
    std::vector<KeptGroup> kept;
    std::vector<KeptGroup> preamble;
    // The code page the file declared (\ansicpg), in which kept groups'
    // bytes are written; a save declares it again.
    uint32_t codePage = 1252;
    bool operator==(const Document&) const = default;
};

} // namespace text
