// The RTF writer's text encoding. The plain ASCII between escapes is copied
// eight units at a time, since a novel is mostly such text.
#include "text/rtf/rtf_text_encoder.h"

#include <array>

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
        const __m128i inRange
            = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x1F)), _mm_cmplt_epi16(v, _mm_set1_epi16(0x80)));
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\\')), _mm_cmpeq_epi16(v, _mm_set1_epi16('{'))),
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
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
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

void RtfTextEncoder::setCodePage(uint32_t codePage)
{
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

void RtfTextEncoder::text(RtfOutput& out, std::u16string_view text) const
{
    size_t i = 0;
    while (i < text.size()) {
        char* target = out.claim(text.size() - i);
        const size_t plain = copyPlainAscii(text.data() + i, text.size() - i, target);
        out.commit(target + plain);
        i += plain;
        if (i == text.size())
            break;
        const char16_t c = text[i++];
        switch (c) {
        case u'\\': out += "\\\\"; break;
        case u'{': out += "\\{"; break;
        case u'}': out += "\\}"; break;
        case u'\t': out += "\\tab "; break;
        case u'\u2028': out += "\\line "; break;
        default: out.unicode(c, fallback(c)); break;
        }
    }
}

// A \tab would be lost too: everything but letters, digits and plain
// punctuation goes as \uN with its fallback.
void RtfTextEncoder::faceName(RtfOutput& out, std::u16string_view face) const
{
    for (const char16_t c : face) {
        if (isPlainAscii(c) && c != u';') {
            out += static_cast<char>(c);
        } else {
            out.unicode(c, c == u';' ? 0 : fallback(c));
        }
    }
}

uint8_t RtfTextEncoder::fallback(char16_t c) const
{
    if (encode_.empty())
        return windows1252Byte(c);
    return c >= 0x20 ? encode_[c] : 0;
}

} // namespace text
