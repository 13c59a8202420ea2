// The RTF writer. Formats are written as differences from the previous run,
// with \plain when a property must return to its unset value, so a run of
// unchanged formatting costs nothing but its text. The body is written first
// and the header (font and colour tables) put before it at the end, so that
// a source can be written in one pass.
#include "text/rtf/rtf_writer.h"

#include "text/code_page.h"
#include "text/rtf/rtf_output.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

namespace {

// Characters written as themselves.
constexpr std::array<bool, 128> kPlainAscii = [] {
    std::array<bool, 128> table{};
    for (int c = 0x20; c < 0x80; ++c)
        table[static_cast<size_t>(c)] = c != '\\' && c != '{' && c != '}';
    return table;
}();

bool isPlainAscii(char16_t c) { return c < 0x80 && kPlainAscii[c]; }

// Copies the plain ASCII units from the start of `units` to `target` as
// bytes and says how many there were; eight at a time, since a novel is
// mostly such text between short runs of formatting. It may write past
// those, but never past `count` bytes.
size_t copyPlainAscii(const char16_t* units, size_t count, char* target)
{
    size_t i = 0;
#if defined(__SSE2__)
    const auto eight = [units, target](size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target + at), _mm_packus_epi16(v, v));
        // Signed compares: units from 0x8000 up are negative and fail the first.
        const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x1F)),
                                              _mm_cmplt_epi16(v, _mm_set1_epi16(0x80)));
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\\')),
                                                          _mm_cmpeq_epi16(v, _mm_set1_epi16('{'))),
                                             _mm_cmpeq_epi16(v, _mm_set1_epi16('}')));
        const auto other = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, inRange))) ^ 0xFFFFu;
        return other ? at + static_cast<size_t>(__builtin_ctz(other)) / 2 : at + 8;
    };
    if (count >= 8) {
        for (; i + 8 <= count; i += 8) {
            if (const size_t end = eight(i); end != i + 8)
                return end;
        }
        // The last few units, read as the last eight: those before i are
        // known plain and written again unchanged.
        return i == count ? count : eight(count - 8);
    }
#endif
    for (; i < count && isPlainAscii(units[i]); ++i)
        target[i] = static_cast<char>(units[i]);
    return i;
}

// The byte of Windows-1252, the code page the header declares, that stands
// for `c` in the fallback of \uN; 0 where the code page has no such
// character (and for control characters, which make no useful fallback).
uint8_t windows1252Byte(char16_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return static_cast<uint8_t>(c);
    if (c >= 0xA0 && c <= 0xFF)
        return static_cast<uint8_t>(c);
    // 0x80..0x9F: the code page's own characters there, 0 for its holes.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
        0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
    };
    if (c < 0x0152)
        return 0;
    for (uint8_t i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return static_cast<uint8_t>(0x80 + i);
    }
    return 0;
}

} // namespace

class RtfStreamWriter::Body {
public:
    // Room before the body for the header, written last: enough for a
    // hundred faces and colours.
    static constexpr size_t kHeaderRoom = 8192;

    Body(const std::vector<Font>& fonts, size_t sizeHint) : fonts_(fonts), out_(kHeaderRoom) { out_.reserve(sizeHint); }

    void setPreamble(const std::vector<KeptGroup>* groups, uint32_t codePage);
    void kept(const KeptGroup& group);

    void paragraphFormat(const ParagraphFormat& format);
    CharFormat normalized(CharFormat format) const;
    void charFormat(const CharFormat& requested);
    void namedCharFormat(const CharFormat& format, uint32_t id);
    void text(std::u16string_view text);
    void picture(const Picture& picture);
    void endParagraph() { out_ += "\\par\n"; }
    RtfFile finish();

private:
    void fontTable(RtfOutput& out) const;
    void colorTable(RtfOutput& out) const;
    void faceName(RtfOutput& out, std::u16string_view face) const;
    void hexData(std::string_view data);
    size_t colorIndex(uint32_t color);
    uint8_t fallback(char16_t c) const;
    int64_t fontNumber(const Font& font);
    void keptSource(RtfOutput& out, const KeptGroup& group);

    // Faces that only kept groups name, numbered from kExtraFonts on, since
    // the source's own list may still grow.
    static constexpr int64_t kExtraFonts = 10000;
    std::vector<Font> extraFonts_;
    const std::vector<KeptGroup>* preamble_ = nullptr;
    uint32_t codePage_ = kWindowsLatin1;
    // For a code page other than 1252: each character's byte (0: none).
    std::vector<uint8_t> encode_;
    // Fields opened by a kept group and not yet closed: the format in force
    // outside, which their closing brings back.
    struct OpenField {
        CharFormat chars;
        uint32_t named;
        ParagraphFormat paragraph;
        bool first;
    };
    std::vector<OpenField> fields_;

    const std::vector<Font>& fonts_;
    RtfOutput out_;
    std::vector<uint32_t> colors_; // table index - 1
    CharFormat chars_;
    // While a named format is current, named_ is its name and chars_ is
    // brought up to date only when an unnamed one follows. The control words
    // from one named format to another are kept as met: a table by (from,
    // to) of their place in transitionBytes_, plus one (0: not met). Each
    // fills a slot of its own, copied whole: one wide copy, not a loop.
    static constexpr uint32_t kMaxNamed = 256;
    struct Transition {
        char bytes[31];
        uint8_t size;
    };
    uint32_t named_ = kUnnamedFormat;
    std::vector<CharFormat> namedFormats_;
    std::vector<uint32_t> transitions_;
    std::vector<Transition> transitionBytes_;
    ParagraphFormat paragraph_;
    bool first_ = true;
};

RtfFile RtfStreamWriter::Body::finish()
{
    for (; !fields_.empty(); fields_.pop_back())
        out_ += "}}";
    // The preamble first: its references may add faces and colours.
    RtfOutput preamble;
    if (preamble_) {
        for (const KeptGroup& group : *preamble_)
            keptSource(preamble, group);
    }
    RtfOutput header;
    header += "{\\rtf1\\ansi";
    header.word("ansicpg", codePage_);
    header += "\\deff0\\uc1";
    fontTable(header);
    colorTable(header);
    header += preamble.view();
    header += '\n';
    out_ += '}';
    if (out_.prepend(header.view()))
        return std::move(out_).release();
    // More faces than the room kept for them: one copy of the body.
    RtfOutput whole;
    whole += header.view();
    whole += out_.view();
    return std::move(whole).release();
}

void RtfStreamWriter::Body::fontTable(RtfOutput& out) const
{
    out += "{\\fonttbl";
    for (size_t i = 0; i < fonts_.size() + extraFonts_.size(); ++i) {
        const bool extra = i >= fonts_.size();
        const Font& font = extra ? extraFonts_[i - fonts_.size()] : fonts_[i];
        out += "{";
        out.word("f", extra ? kExtraFonts + static_cast<int64_t>(i - fonts_.size()) : static_cast<int64_t>(i));
        out += "\\fnil";
        out.word("fcharset", font.charset);
        out += ' ';
        faceName(out, font.face);
        out += ";}";
    }
    out += "}";
}

void RtfStreamWriter::Body::colorTable(RtfOutput& out) const
{
    if (colors_.empty())
        return;
    out += "{\\colortbl;";
    for (const uint32_t color : colors_) {
        out.word("red", color & 0xFF);
        out.word("green", (color >> 8) & 0xFF);
        out.word("blue", (color >> 16) & 0xFF);
        out += ';';
    }
    out += "}";
}

size_t RtfStreamWriter::Body::colorIndex(uint32_t color)
{
    color &= 0xFFFFFF;
    for (size_t i = colors_.size(); i-- > 0;) {
        if (colors_[i] == color)
            return i + 1;
    }
    colors_.push_back(color);
    return colors_.size();
}

void RtfStreamWriter::Body::paragraphFormat(const ParagraphFormat& format)
{
    if (!first_ && format == paragraph_)
        return;
    first_ = false;
    paragraph_ = format;
    out_ += "\\pard";
    switch (format.alignment) {
    case Alignment::Left: break;
    case Alignment::Center: out_ += "\\qc"; break;
    case Alignment::Right: out_ += "\\qr"; break;
    case Alignment::Justify: out_ += "\\qj"; break;
    }
    const std::pair<std::string_view, int32_t> lengths[] = {
        {"li", format.leftIndent}, {"ri", format.rightIndent}, {"fi", format.firstLineIndent},
        {"sb", format.spaceBefore}, {"sa", format.spaceAfter},
    };
    for (const auto& [name, value] : lengths) {
        if (value != 0)
            out_.word(name, value);
    }
    if (format.lineSpacing != 0 || format.lineSpacingMultiple) {
        out_.word("sl", format.lineSpacing);
        out_.word("slmult", format.lineSpacingMultiple ? 1 : 0);
    }
    out_ += ' ';
}

// A font the table does not hold is the default one; no colour is colour 0.
CharFormat RtfStreamWriter::Body::normalized(CharFormat format) const
{
    if (format.font >= 0 && static_cast<size_t>(format.font) >= fonts_.size())
        format.font = CharFormat::kDefaultFont;
    if (!format.hasColor)
        format.color = 0;
    return format;
}

void RtfStreamWriter::Body::charFormat(const CharFormat& requested)
{
    if (named_ != kUnnamedFormat)
        chars_ = namedFormats_[named_];
    named_ = kUnnamedFormat;
    const CharFormat format = normalized(requested);
    if (format == chars_)
        return;
    const CharFormat& was = chars_;
    // RTF can switch a property off, but only \plain brings back "unset".
    const bool plain = (was.font >= 0 && format.font < 0) || (was.sizeHalfPoints > 0 && format.sizeHalfPoints <= 0) ||
                       (was.bold && !format.bold) || (was.italic && !format.italic) ||
                       (was.underline && !format.underline) || (was.strikeOut && !format.strikeOut);
    const CharFormat base = plain ? CharFormat{} : was;
    if (plain)
        out_ += "\\plain";
    if (format.font != base.font)
        out_.word("f", format.font);
    if (format.sizeHalfPoints != base.sizeHalfPoints && format.sizeHalfPoints > 0)
        out_.word("fs", format.sizeHalfPoints);
    if (format.hasColor != base.hasColor || format.color != base.color)
        out_.word("cf", format.hasColor ? static_cast<int64_t>(colorIndex(format.color)) : 0);
    if (format.bold && !base.bold)
        out_ += "\\b";
    if (format.italic && !base.italic)
        out_ += "\\i";
    if (format.underline && !base.underline)
        out_ += "\\ul";
    if (format.strikeOut && !base.strikeOut)
        out_ += "\\strike";
    out_ += ' ';
    chars_ = format;
}

void RtfStreamWriter::Body::namedCharFormat(const CharFormat& format, uint32_t id)
{
    if (id == named_)
        return;
    if (id >= kMaxNamed) {
        charFormat(format);
        return;
    }
    if (transitions_.empty()) {
        transitions_.resize(kMaxNamed * kMaxNamed);
        namedFormats_.resize(kMaxNamed);
    }
    uint32_t* known = named_ == kUnnamedFormat ? nullptr : &transitions_[named_ * kMaxNamed + id];
    if (known && *known != 0) {
        const Transition& t = transitionBytes_[*known - 1];
        char* target = out_.claim(sizeof t);
        std::memcpy(target, &t, sizeof t);
        out_.commit(target + t.size);
    } else {
        const size_t before = out_.view().size();
        charFormat(format);
        const std::string_view written = out_.view().substr(before);
        if (known && written.size() <= sizeof(Transition::bytes)) {
            Transition& t = transitionBytes_.emplace_back();
            std::memcpy(t.bytes, written.data(), written.size());
            t.size = static_cast<uint8_t>(written.size());
            *known = static_cast<uint32_t>(transitionBytes_.size());
        }
        namedFormats_[id] = chars_;
    }
    named_ = id;
}

void RtfStreamWriter::Body::text(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        char* target = out_.claim(text.size() - i);
        const size_t plain = copyPlainAscii(text.data() + i, text.size() - i, target);
        out_.commit(target + plain);
        i += plain;
        if (i == text.size())
            break;
        const char16_t c = text[i++];
        switch (c) {
        case u'\\': out_ += "\\\\"; break;
        case u'{': out_ += "\\{"; break;
        case u'}': out_ += "\\}"; break;
        case u'\t': out_ += "\\tab "; break;
        case u'\u2028': out_ += "\\line "; break;
        default:
            out_.unicode(c, fallback(c));
            break;
        }
    }
}

// A ';' would end the name early, a \tab would be lost: everything but
// letters, digits and plain punctuation goes as \uN with its fallback.
void RtfStreamWriter::Body::faceName(RtfOutput& out, std::u16string_view face) const
{
    for (const char16_t c : face) {
        if (isPlainAscii(c) && c != u';') {
            out += static_cast<char>(c);
        } else {
            out.unicode(c, c == u';' ? 0 : fallback(c));
        }
    }
}

uint8_t RtfStreamWriter::Body::fallback(char16_t c) const
{
    if (encode_.empty())
        return windows1252Byte(c);
    return c >= 0x20 ? encode_[c] : 0;
}

void RtfStreamWriter::Body::setPreamble(const std::vector<KeptGroup>* groups, uint32_t codePage)
{
    preamble_ = groups;
    codePage_ = codePage == 0 ? kWindowsLatin1 : codePage;
    encode_.clear();
    if (codePage_ == kWindowsLatin1)
        return;
    // Fallback bytes from the code page's own table; a double-byte one
    // gives its single bytes only.
    CodePageDecoder decoder(codePage_);
    codePage_ = decoder.codePage();
    if (codePage_ == kWindowsLatin1)
        return;
    encode_.assign(0x10000, 0);
    for (int b = 0x7F; b >= 0x20; --b) {
        const char32_t c = decoder.decodeByte(static_cast<uint8_t>(b));
        // A byte the code page leaves undefined decodes as its own value: no fallback.
        if (c < 0x10000 && !decoder.isLeadByte(static_cast<uint8_t>(b)))
            encode_[c] = static_cast<uint8_t>(b);
    }
    for (int b = 0xFF; b >= 0x80; --b) {
        const char32_t c = decoder.decodeByte(static_cast<uint8_t>(b));
        if (c < 0x10000 && c != static_cast<char32_t>(b) && !decoder.isLeadByte(static_cast<uint8_t>(b)))
            encode_[c] = static_cast<uint8_t>(b);
    }
}

int64_t RtfStreamWriter::Body::fontNumber(const Font& font)
{
    for (size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i] == font)
            return static_cast<int64_t>(i);
    }
    for (size_t i = 0; i < extraFonts_.size(); ++i) {
        if (extraFonts_[i] == font)
            return kExtraFonts + static_cast<int64_t>(i);
    }
    extraFonts_.push_back(font);
    return kExtraFonts + static_cast<int64_t>(extraFonts_.size() - 1);
}

// The kept bytes, with each number that names a font or colour renumbered
// to the tables this file has.
void RtfStreamWriter::Body::keptSource(RtfOutput& out, const KeptGroup& group)
{
    const std::string_view source = group.source;
    size_t at = 0;
    for (const KeptReference& ref : group.references) {
        if (ref.at < at || ref.at + ref.length > source.size())
            continue;
        out += source.substr(at, ref.at - at);
        const int64_t number = !ref.isColor ? fontNumber(ref.font)
                               : ref.automatic ? 0
                                               : static_cast<int64_t>(colorIndex(ref.color));
        char* digits = out.claim(24);
        out.commit(std::to_chars(digits, digits + 24, number).ptr);
        at = ref.at + ref.length;
    }
    out += source.substr(at);
}

void RtfStreamWriter::Body::kept(const KeptGroup& group)
{
    switch (group.kind) {
    case KeptGroup::Kind::Whole:
        keptSource(out_, group);
        return;
    case KeptGroup::Kind::FieldStart:
        keptSource(out_, group);
        fields_.push_back(OpenField{chars_, named_, paragraph_, first_});
        return;
    case KeptGroup::Kind::FieldEnd:
        // A closing whose opening is gone (deleted with its text) is dropped.
        if (fields_.empty())
            return;
        keptSource(out_, group);
        {
            // The group's end brings back what was in force at its start; a
            // paragraph begun inside keeps its own format, said again.
            const ParagraphFormat current = paragraph_;
            const bool began = !first_;
            chars_ = fields_.back().chars;
            named_ = fields_.back().named;
            paragraph_ = fields_.back().paragraph;
            first_ = fields_.back().first;
            fields_.pop_back();
            if (began && !(current == paragraph_))
                paragraphFormat(current);
        }
        return;
    }
}

void RtfStreamWriter::Body::picture(const Picture& picture)
{
    if (!picture.source.empty()) {
        out_ += picture.source;
        return;
    }
    if (picture.kind == Picture::Kind::Other || picture.data.empty())
        return;
    out_ += picture.kind == Picture::Kind::Png ? "{\\pict\\pngblip" : "{\\pict\\jpegblip";
    out_.word("picw", picture.width);
    out_.word("pich", picture.height);
    if (picture.widthGoal > 0)
        out_.word("picwgoal", picture.widthGoal);
    if (picture.heightGoal > 0)
        out_.word("pichgoal", picture.heightGoal);
    if (picture.scaleX != 100)
        out_.word("picscalex", picture.scaleX);
    if (picture.scaleY != 100)
        out_.word("picscaley", picture.scaleY);
    out_ += '\n';
    hexData(picture.data);
    out_ += '}';
}

void RtfStreamWriter::Body::hexData(std::string_view data)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        out_ += kDigits[b >> 4];
        out_ += kDigits[b & 15];
        if (i % 64 == 63)
            out_ += '\n';
    }
}

RtfStreamWriter::RtfStreamWriter(const std::vector<Font>& fonts, size_t sizeHint)
    : body_(std::make_unique<Body>(fonts, sizeHint)) {}

RtfStreamWriter::~RtfStreamWriter() = default;

void RtfStreamWriter::beginParagraph(const ParagraphFormat& format) { body_->paragraphFormat(format); }

void RtfStreamWriter::text(std::u16string_view text, const CharFormat& format, uint32_t formatId)
{
    if (text.empty())
        return;
    if (formatId == kUnnamedFormat)
        body_->charFormat(format);
    else
        body_->namedCharFormat(format, formatId);
    body_->text(text);
}

void RtfStreamWriter::picture(const Picture& picture, const CharFormat& format)
{
    body_->charFormat(format);
    body_->picture(picture);
}

void RtfStreamWriter::endParagraph() { body_->endParagraph(); }

void RtfStreamWriter::kept(const KeptGroup& group) { body_->kept(group); }

void RtfStreamWriter::preamble(const std::vector<KeptGroup>& groups, uint32_t codePage)
{
    body_->setPreamble(&groups, codePage);
}

RtfFile RtfStreamWriter::finish() { return body_->finish(); }

RtfFile writeRtfFile(const Document& document)
{
    size_t estimate = 256;
    for (const Paragraph& p : document.paragraphs)
        estimate += p.text.size() + p.runs.size() * 8 + 8;
    for (const KeptGroup& kept : document.kept)
        estimate += kept.source.size();
    RtfStreamWriter writer(document.fonts, estimate + estimate / 4);
    writer.preamble(document.preamble, document.codePage);
    for (const Paragraph& p : document.paragraphs) {
        writer.beginParagraph(p.format);
        const std::u16string_view all = p.text;
        // Anchors up to `at`, then the text up to the next anchor, and so on.
        size_t nextAnchor = 0;
        const auto anchorsUpTo = [&](size_t at) {
            for (; nextAnchor < p.anchors.size() && p.anchors[nextAnchor].offset <= at; ++nextAnchor) {
                if (p.anchors[nextAnchor].kept < document.kept.size())
                    writer.kept(document.kept[p.anchors[nextAnchor].kept]);
            }
        };
        const auto textWithAnchors = [&](size_t from, size_t to, const CharFormat& format) {
            while (from < to) {
                anchorsUpTo(from);
                size_t stop = to;
                if (nextAnchor < p.anchors.size())
                    stop = std::min<size_t>(stop, p.anchors[nextAnchor].offset);
                writer.text(all.substr(from, stop - from), format);
                from = stop;
            }
        };
        size_t offset = 0;
        for (const Run& run : p.runs) {
            const size_t length = std::min<size_t>(run.length, all.size() - offset);
            if (length == 0)
                continue;
            if (run.picture >= 0 && static_cast<size_t>(run.picture) < document.pictures.size()) {
                anchorsUpTo(offset);
                writer.picture(document.pictures[static_cast<size_t>(run.picture)], run.format);
            } else {
                textWithAnchors(offset, offset + length, run.format);
            }
            offset += length;
        }
        // Text the runs do not cover keeps the last run's format; a
        // paragraph without runs is in the default one, as the text area shows it.
        if (offset < all.size())
            textWithAnchors(offset, all.size(), p.runs.empty() ? CharFormat{} : p.runs.back().format);
        anchorsUpTo(SIZE_MAX);
        writer.endParagraph();
    }
    return writer.finish();
}

std::string writeRtf(const Document& document)
{
    return std::string(writeRtfFile(document).bytes());
}

} // namespace text
