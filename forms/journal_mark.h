// The recovery journal's own mark: which document the journal belongs to and
// when it was written, kept inside the journal as one ignorable RTF group
// before the last brace, so any RTF reader loads the text and skips it. Read
// back from untrusted bytes, so plain C++ that the fuzzer reaches.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace journal {

struct JournalMark {
    std::string documentPath; // UTF-8, a full path
    int64_t written = 0;      // seconds since the epoch
};

// Control words of our own, behind \* so that every reader skips the group.
inline constexpr std::string_view kMarkStart = "{\\*\\quelmarjournal\\quelmarwritten";

// The path goes as hexadecimal: no RTF escaping to get right, and any byte a
// file name may hold survives.
inline std::string journalMark(std::string_view documentPath, int64_t written)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string mark(kMarkStart);
    mark += std::to_string(written);
    mark += ' ';
    for (const char c : documentPath) {
        const auto byte = static_cast<unsigned char>(c);
        mark += kHex[byte >> 4];
        mark += kHex[byte & 15];
    }
    mark += '}';
    return mark;
}

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The last mark in `bytes`; nothing when there is none or it is malformed.
inline std::optional<JournalMark> readJournalMark(std::string_view bytes)
{
    const size_t at = bytes.rfind(kMarkStart);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = bytes.substr(at + kMarkStart.size());
    JournalMark mark;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), mark.written);
    if (error != std::errc() || end == rest.data() + rest.size() || *end != ' ')
        return std::nullopt;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()) + 1);
    const size_t close = rest.find('}');
    if (close == std::string_view::npos || close % 2 != 0)
        return std::nullopt;
    for (size_t i = 0; i < close; i += 2) {
        const int high = hexValue(rest[i]);
        const int low = hexValue(rest[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        mark.documentPath += static_cast<char>(high * 16 + low);
    }
    return mark;
}

} // namespace journal
