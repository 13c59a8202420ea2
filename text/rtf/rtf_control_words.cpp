// The control word table and its look-up.
#include "text/rtf/rtf_control_words.h"

#include "text/document.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace text {

namespace {

using A = RtfAction;
// An entry's value field is a plain uint32_t, so picture kinds and alignments are stored as their
// enums' numbers.
constexpr uint32_t kPng = static_cast<uint32_t>(Picture::Kind::Png);
constexpr uint32_t kJpeg = static_cast<uint32_t>(Picture::Kind::Jpeg);
constexpr uint32_t kLeft = static_cast<uint32_t>(Alignment::Left);
constexpr uint32_t kCenter = static_cast<uint32_t>(Alignment::Center);
constexpr uint32_t kRight = static_cast<uint32_t>(Alignment::Right);
constexpr uint32_t kJustify = static_cast<uint32_t>(Alignment::Justify);

// Destinations the model cannot hold are skipped with everything in them:
// headers, footers, footnotes, comments, field instructions, document
// information, style and list definitions, form fields' settings and
// entries (a field shows its result only), and the fallback copies that
// writers add for readers without shapes or nested tables. The reader keeps
// each such group whole, to be written back.
constexpr RtfControlWord kWords[] = {
    {"aftncn", A::Skip},
    {"aftnsep", A::Skip},
    {"aftnsepc", A::Skip},
    {"annotation", A::Skip},
    {"ansi", A::CodePageAnsi},
    {"ansicpg", A::AnsiCodePage},
    {"atnauthor", A::Skip},
    {"atndate", A::Skip},
    {"atnicn", A::Skip},
    {"atnid", A::Skip},
    {"atnparent", A::Skip},
    {"atnref", A::Skip},
    {"atntime", A::Skip},
    {"atrfend", A::Skip},
    {"atrfstart", A::Skip},
    {"b", A::Bold},
    {"bin", A::Binary},
    {"bkmkend", A::Skip},
    {"bkmkstart", A::Skip},
    {"blue", A::Blue},
    {"bullet", A::Character, 0x2022},
    {"cell", A::Cell},
    {"cf", A::Color},
    {"colortbl", A::ColorTable},
    {"column", A::SectionBreak},
    {"comment", A::Skip},
    {"cpg", A::FontCodePage},
    {"datafield", A::Skip},
    {"deftab", A::PageSetting},
    {"do", A::Skip},
    {"emdash", A::Character, 0x2014},
    {"emspace", A::Character, 0x2003},
    {"endash", A::Character, 0x2013},
    {"enspace", A::Character, 0x2002},
    {"f", A::Font},
    {"facingp", A::PageSetting},
    {"fcharset", A::FontCharset},
    {"ffdeftext", A::Skip},
    {"ffentrymcr", A::Skip},
    {"ffexitmcr", A::Skip},
    {"ffformat", A::Skip},
    {"ffhelptext", A::Skip},
    {"ffl", A::Skip},
    {"ffname", A::Skip},
    {"ffstattext", A::Skip},
    {"fi", A::FirstIndent},
    {"field", A::Field},
    {"fldinst", A::Skip},
    {"fldrslt", A::FieldResult},
    {"fonttbl", A::FontTable},
    {"footer", A::Skip},
    {"footerf", A::Skip},
    {"footerl", A::Skip},
    {"footerr", A::Skip},
    {"footery", A::PageSetting},
    {"footnote", A::Skip},
    {"formfield", A::Skip},
    {"fs", A::FontSize},
    {"ftncn", A::Skip},
    {"ftnsep", A::Skip},
    {"ftnsepc", A::Skip},
    {"generator", A::Skip},
    {"green", A::Green},
    {"gutter", A::PageSetting},
    {"header", A::Skip},
    {"headerf", A::Skip},
    {"headerl", A::Skip},
    {"headerr", A::Skip},
    {"headery", A::PageSetting},
    {"i", A::Italic},
    {"info", A::Skip},
    {"jpegblip", A::PictureKind, kJpeg},
    {"landscape", A::PageSetting},
    {"ldblquote", A::Character, 0x201C},
    {"li", A::LeftIndent},
    {"lin", A::LeftIndent},
    {"line", A::LineBreak},
    {"listoverridetable", A::Skip},
    {"listtable", A::Skip},
    {"listtext", A::ReadGroup},
    {"lquote", A::Character, 0x2018},
    {"ltrmark", A::Character, 0x200E},
    {"mac", A::CodePageMac},
    {"margb", A::PageSetting},
    {"margl", A::PageSetting},
    {"margr", A::PageSetting},
    {"margt", A::PageSetting},
    {"mmathPr", A::Skip},
    {"nestcell", A::Cell},
    {"nestrow", A::Row},
    {"nonesttables", A::Skip},
    {"nonshppict", A::Skip},
    {"objalias", A::Skip},
    {"objclass", A::Skip},
    {"objdata", A::Skip},
    {"objname", A::Skip},
    {"objsect", A::Skip},
    {"objtime", A::Skip},
    {"page", A::SectionBreak},
    {"paperh", A::PageSetting},
    {"paperw", A::PageSetting},
    {"par", A::Paragraph},
    {"pard", A::ParagraphDefault},
    {"pc", A::CodePagePc},
    {"pca", A::CodePagePca},
    {"pich", A::PictureHeight},
    {"pichgoal", A::PictureHeightGoal},
    {"picscalex", A::PictureScaleX},
    {"picscaley", A::PictureScaleY},
    {"pict", A::Picture},
    {"picw", A::PictureWidth},
    {"picwgoal", A::PictureWidthGoal},
    {"plain", A::Plain},
    {"pn", A::Skip},
    {"pngblip", A::PictureKind, kPng},
    {"pntext", A::ReadGroup},
    {"private", A::Skip},
    {"qc", A::Align, kCenter},
    {"qd", A::Align, kJustify},
    {"qj", A::Align, kJustify},
    {"ql", A::Align, kLeft},
    {"qmspace", A::Character, 0x2005},
    {"qr", A::Align, kRight},
    {"rdblquote", A::Character, 0x201D},
    {"red", A::Red},
    {"ri", A::RightIndent},
    {"rin", A::RightIndent},
    {"row", A::Row},
    {"rquote", A::Character, 0x2019},
    {"rtlmark", A::Character, 0x200F},
    {"rxe", A::Skip},
    {"sa", A::SpaceAfter},
    {"sb", A::SpaceBefore},
    {"sect", A::SectionBreak},
    {"shppict", A::ReadGroup},
    {"sl", A::LineSpacing},
    {"slmult", A::LineMultiple},
    {"strike", A::Strike},
    {"striked", A::Strike},
    {"stylesheet", A::Skip},
    {"tab", A::Character, 0x0009},
    {"tc", A::Skip},
    {"template", A::Skip},
    {"titlepg", A::PageSetting},
    {"txe", A::Skip},
    {"u", A::Unicode},
    {"uc", A::UnicodeSkip},
    {"ud", A::ReadGroup},
    {"ul", A::Underline},
    {"uld", A::Underline},
    {"uldash", A::Underline},
    {"uldashd", A::Underline},
    {"uldashdd", A::Underline},
    {"uldb", A::Underline},
    {"ulhair", A::Underline},
    {"ulhwave", A::Underline},
    {"ulldash", A::Underline},
    {"ulnone", A::UnderlineNone},
    {"ulth", A::Underline},
    {"ulthd", A::Underline},
    {"ulthdash", A::Underline},
    {"ulthdashd", A::Underline},
    {"ulthdashdd", A::Underline},
    {"ulthldash", A::Underline},
    {"ululdbwave", A::Underline},
    {"ulw", A::Underline},
    {"ulwave", A::Underline},
    {"upr", A::Upr},
    {"xe", A::Skip},
    {"zwj", A::Character, 0x200D},
    {"zwnj", A::Character, 0x200C},
};

// The check uses strict less-than between neighbours, so it also rejects a duplicate name.
// string_view compares bytewise, so "b" sorts before "bin". The check runs in a static_assert, so
// an unsorted edit fails the build.
constexpr bool isSorted()
{
    for (size_t i = 1; i < std::size(kWords); ++i) {
        if (!(kWords[i - 1].name < kWords[i].name))
            return false;
    }
    return true;
}
static_assert(isSorted(), "keep the control word table sorted, so a reader finds a word at a glance");

// Words are looked up once per token, so through a hash table built at
// compile time: open addressing, a slot per word at most a few steps away.
constexpr size_t kSlots = 1024;

// The hash is seeded with the length and then takes each byte as a base-131 digit, masked to the
// table: "b" gives 1*131+98 = 229. The mask selects a slot only while kSlots is a power of two.
constexpr size_t hashName(std::string_view name)
{
    size_t h = name.size();
    for (const char c : name)
        h = h * 131 + static_cast<unsigned char>(c);
    return h & (kSlots - 1);
}

// The table is filled in kWords order with linear probing: a word whose slot is taken goes to the
// next free one, wrapping past the end. Slots hold int16_t indexes into kWords, with -1 for empty.
// This loop and the lookup both stop only at a free slot, so kWords must stay well below kSlots.
constexpr std::array<int16_t, kSlots> kTable = [] {
    std::array<int16_t, kSlots> table{};
    table.fill(-1);
    for (size_t i = 0; i < std::size(kWords); ++i) {
        size_t slot = hashName(kWords[i].name);
        // Words with the same hash take consecutive free slots in the order kWords lists them, so
        // the earlier entry is reached with fewer probes.
        while (table[slot] >= 0)
            slot = (slot + 1) & (kSlots - 1);
        // The narrowing cast keeps the index only while kWords has fewer than 32768 entries.
        table[slot] = static_cast<int16_t>(i);
    }
    return table;
}();

} // namespace

// The lookup walks the same probe sequence the build used. Reaching an empty slot proves the name
// absent, since any entry hashed here sits before the first gap. Matching is exact and
// case-sensitive, and the pointer returned points into the static table.
const RtfControlWord* findControlWord(std::string_view name)
{
    // Overlong names are turned away before hashing, so a long run of letters costs no probes.
    if (name.size() > 32)
        return nullptr; // longer than any word the format defines
    for (size_t slot = hashName(name);; slot = (slot + 1) & (kSlots - 1)) {
        const int16_t index = kTable[slot];
        if (index < 0)
            return nullptr;
        const RtfControlWord& word = kWords[static_cast<size_t>(index)];
        // An entry from another chain that only sits in the path fails this comparison, and the
        // walk moves on to the next slot.
        if (word.name.size() == name.size() && std::equal(name.begin(), name.end(), word.name.begin()))
            return &word;
    }
}

} // namespace text
