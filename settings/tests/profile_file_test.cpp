/*
 * Tests ProfileFile's parse, find, set and bytes in memory. A rewrite changes only what it sets
 * and keeps every other byte. Look-ups ignore case and trim spaces. The detected encoding and
 * byte-order mark survive a write.
 */
#include "settings/profile_file.h"

#include <gtest/gtest.h>

namespace {

using settings::ProfileFile;

TEST(ProfileFile, RewriteKeepsPlacesLineBreaksAndUnknownContent)
{
    // A hand-written file with CRLF breaks, lower-case names, spaces around '=', unknown sections
    // and no break after the last line.
    ProfileFile file = ProfileFile::parse("; written by hand\r\n"
                                          "[text]\r\n"
                                          "  areawidth = 640  \r\n"
                                          "Custom=keep me\r\n"
                                          "\r\n"
                                          "; the sound\r\n"
                                          "[Extra]\r\n"
                                          "Unknown=1\r\n"
                                          "[Sound]\r\n"
                                          "SoundVolume=5");
    // "Text" finds "[text]" whatever the case. The new value keeps the line's leading spaces and "
    // = " but loses the old trailing spaces.
    file.set("Text", "AreaWidth", "700");
    file.set("Text", "FontName", "Tahoma");
    file.set("Sound", "SoundEnabled", "1");
    file.set("Background", "BackgroundColor", "13429469");
    // FontName goes after the section's last key line, before the blank line and comment. The
    // unterminated last line gains a CRLF before SoundEnabled, and the missing Background section
    // is appended at the end, all with the file's own CRLF.
    EXPECT_EQ(file.bytes(),
              "; written by hand\r\n"
              "[text]\r\n"
              "  areawidth = 700\r\n"
              "Custom=keep me\r\n"
              "FontName=Tahoma\r\n"
              "\r\n"
              "; the sound\r\n"
              "[Extra]\r\n"
              "Unknown=1\r\n"
              "[Sound]\r\n"
              "SoundVolume=5\r\n"
              "SoundEnabled=1\r\n"
              "[Background]\r\n"
              "BackgroundColor=13429469\r\n");
}

TEST(ProfileFile, LookUps)
{
    // The first of two matching keys wins. Quotes around a whole value are removed, and an
    // unmatched quote stays. Lines starting with ';' or '#' are comments, and "[ TEXT ]" goes back
    // into Text. An unclosed header starts no section, a lone CR ends a line, "[]" names the empty
    // section, and keys before any header belong to none.
    const ProfileFile file = ProfileFile::parse("Orphan=0\n"
                                                "[Text]\n"
                                                "AreaWidth=1\n"
                                                "areawidth=2\n"
                                                " FontName =  Tahoma Bold \t\n"
                                                "Quoted=\"  padded \"\n"
                                                "Half=\"open\n"
                                                "Empty=\n"
                                                ";Commented=1\n"
                                                "#Hashed=1\n"
                                                "Equals=a=b\n"
                                                "[Sound]\n"
                                                "Volume=3\n"
                                                "[ TEXT ]\n"
                                                "Later=4\n"
                                                "[Unclosed\n"
                                                "Stray=5\r"
                                                "[]\n"
                                                "Nameless=6\n");
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string_view> value;
    } cases[] = {
        {"Text", "AreaWidth", "1"},
        {"tEXT", "AREAWIDTH", "1"},
        {"Text", "FontName", "Tahoma Bold"},
        {"Text", "Quoted", "  padded "},
        {"Text", "Half", "\"open"},
        {"Text", "Empty", ""},
        {"Text", "Commented", std::nullopt},
        {"Text", ";Commented", std::nullopt},
        {"Text", "Hashed", std::nullopt},
        {"Text", "Equals", "a=b"},
        {"Text", "Volume", std::nullopt},
        {"Sound", "Volume", "3"},
        {"Text", "Later", "4"},
        {"Sound", "Later", std::nullopt},
        {"Text", "Stray", "5"},
        {"", "Nameless", "6"},
        {"", "Orphan", std::nullopt},
        {"Missing", "AreaWidth", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(file.find(c.section, c.key), c.value);
    }
}

// UTF-16 bytes of an ASCII or Latin-1 text, with its byte-order mark or
// without it.
std::string utf16Bytes(std::u16string_view text, bool bigEndian, bool withBom = true)
{
    std::string bytes = !withBom ? "" : bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text) {
        // Each UTF-16 unit is split into its high and low byte and written in the chosen order.
        const auto high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(ProfileFile, ByteOrderMarksAreReadAndKept)
{
    // find returns the value as UTF-8 whatever the file's encoding, and set takes UTF-8 and writes
    // it back in that encoding, with the file's mark or its lack of one.
    const struct {
        std::string before, after;
    } cases[] = {
        {"\xEF\xBB\xBF[Text]\r\nFontName=Gr\xC3\xB6\xC3\x9F"
         "e\r\n",
         "\xEF\xBB\xBF[Text]\r\nFontName=\xC3\x86r\xC3\xB8\r\n"},
        {utf16Bytes(u"[Text]\r\nFontName=Gr\u00F6\u00DFe\r\n", false),
         utf16Bytes(u"[Text]\r\nFontName=\u00C6r\u00F8\r\n", false)},
        {utf16Bytes(u"[Text]\r\nFontName=Gr\u00F6\u00DFe\r\n", true),
         utf16Bytes(u"[Text]\r\nFontName=\u00C6r\u00F8\r\n", true)},
        // Without a mark, UTF-16 is told by its NUL bytes and stays UTF-16.
        {utf16Bytes(u"[Text]\r\nFontName=Gr\u00F6\u00DFe\r\n", false, false),
         utf16Bytes(u"[Text]\r\nFontName=\u00C6r\u00F8\r\n", false, false)},
        {utf16Bytes(u"[Text]\r\nFontName=Gr\u00F6\u00DFe\r\n", true, false),
         utf16Bytes(u"[Text]\r\nFontName=\u00C6r\u00F8\r\n", true, false)},
    };
    for (const auto& c : cases) {
        ProfileFile file = ProfileFile::parse(c.before);
        EXPECT_EQ(file.find("Text", "FontName"),
                  "Gr\xC3\xB6\xC3\x9F"
                  "e");
        file.set("Text", "FontName", "\xC3\x86r\xC3\xB8");
        EXPECT_EQ(file.bytes(), c.after);
    }
}

// Only two characters on the first line tell UTF-16 without a mark: a
// short file whose line break would make up the pair stays UTF-8, before
// and after a key is added.
TEST(ProfileFile, EncodingSurvivesAddingAKey)
{
    const std::string cases[] = {std::string("\0\x02\0", 3), std::string("a\0", 2), std::string("\0a\0\r", 4)};
    for (const std::string& bytes : cases) {
        ProfileFile file = ProfileFile::parse(bytes);
        EXPECT_EQ(file.encoding(), settings::ProfileEncoding::Utf8);
        file.set("Text", "AreaWidth", "700");
        // The added line must not form a pair that passes for UTF-16 when the written bytes are
        // parsed again.
        EXPECT_EQ(ProfileFile::parse(file.bytes()).encoding(), settings::ProfileEncoding::Utf8);
    }
}

} // namespace
