// A generated novel for the document storage benchmarks: 80,000 paragraphs,
// about 5 MB of RTF, a formatting change every few words, some Cyrillic.
// Deterministic, so every run and every benchmark measures the same bytes.
#pragma once

#include "base/utf.h"
#include "text/document.h"
#include "text/rtf/rtf_writer.h"

#include <cstdint>
#include <string>

namespace bench {

// Every call starts the generator from the same seed, so it yields the same paragraphs, texts and
// runs; makeNovelRtf and makeNovelWithFootnotes both start from this document.
inline text::Document makeNovelDocument()
{
    static const char* const kWords[] = {
        "the",
        "night",
        "was",
        "long",
        "and",
        "quiet",
        "she",
        "wrote",
        "letters",
        "to",
        "nobody",
        "in",
        "particular",
        "while",
        "rain",
        "kept",
        "falling",
        "over",
        "harbour",
        "town",
        "of",
        "grey",
        "stone",
        "\xD0\xB4\xD0\xBE\xD0\xB6\xD0\xB4\xD1\x8C",
        "\xD0\xBD\xD0\xBE\xD1\x87\xD1\x8C",
        "\xD0\xB3\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4",
    };
    // There are 26 entries, so with kCyrillic at 3 the plain draw covers indices 0 to 22 and the
    // Cyrillic draw covers 23 to 25.
    constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
    constexpr size_t kCyrillic = 3; // the last three words
    uint32_t seed = 12345;
    // Each call steps a 32-bit linear congruential state, using unsigned wrap-around, and returns
    // bits 16 to 31 modulo n. The seed is captured by reference, so the draws run on through the
    // whole document.
    auto random = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    text::Document document;
    document.fonts = {text::Font{u"Calibri", 204}, text::Font{u"Georgia", 0}};
    // Clearing first leaves exactly the 80,000 paragraphs added below.
    document.paragraphs.clear();
    document.paragraphs.reserve(80000);
    for (int p = 0; p < 80000; ++p) {
        text::Paragraph& paragraph = document.paragraphs.emplace_back();
        // Every twentieth paragraph (0, 20, 40 and so on) is centred with no first-line indent,
        // and every other paragraph gets an indent of 360.
        if (p % 20 == 0)
            paragraph.format.alignment = text::Alignment::Center;
        paragraph.format.firstLineIndent = p % 20 == 0 ? 0 : 360;
        text::CharFormat format;
        // Each paragraph has 4 to 9 words, because random(6) gives 0 to 5.
        const uint32_t words = 4 + random(6);
        for (uint32_t w = 0; w < words; ++w) {
            // The format carries over between words and is redrawn at words 0, 4 and 8, so runs of
            // one format can span several words.
            if (w % 4 == 0) {
                format.bold = random(3) == 0;
                format.italic = random(4) == 0;
                format.font = static_cast<int32_t>(random(2));
                format.hasColor = random(8) == 0;
                format.color = format.hasColor ? 0x2020A0 : 0;
            }
            // About one word in twenty is Cyrillic.
            const size_t index = random(20) == 0 ? kWordCount - 1 - random(kCyrillic) : random(kWordCount - kCyrillic);
            std::u16string word = base::utf8ToUtf16(kWords[index]);
            // A paragraph of four words reads "w w w w.": spaces between the words and a full stop
            // at the end.
            if (w + 1 < words)
                word += u' ';
            else
                word += u'.';
            paragraph.text += word;
            auto& runs = paragraph.runs;
            // A word in the same format as the previous one lengthens that run. Lengths count
            // UTF-16 units, as word.size() does, so the run lengths always add up to the text's
            // length.
            if (!runs.empty() && runs.back().format == format)
                runs.back().length += static_cast<uint32_t>(word.size());
            else
                runs.push_back(text::Run{static_cast<uint32_t>(word.size()), format, text::Run::kNoPicture});
        }
    }
    return document;
}

inline std::string makeNovelRtf() { return text::writeRtf(makeNovelDocument()); }

// The same novel with 2,000 footnotes spread through it, each kept as a
// word processor writes one, at a word boundary inside its paragraph.
inline text::Document makeNovelWithFootnotes()
{
    text::Document d = makeNovelDocument();
    constexpr size_t kNotes = 2000;
    // The step is 80,000 / 2,000 = 40, so the notes go in paragraphs 0, 40, …, 79,960. Each of
    // these is a multiple of 20, so each is a centred paragraph.
    const size_t step = d.paragraphs.size() / kNotes;
    for (size_t n = 0; n < kNotes; ++n) {
        text::Paragraph& p = d.paragraphs[n * step];
        // The search starts at the middle: for a text of 30 units, at index 15. If no space
        // follows, the anchor goes at the end of the text.
        const size_t space = p.text.find(u' ', p.text.size() / 2);
        text::KeptGroup note;
        note.source = "{\\footnote \\pard\\plain {\\super\\chftn} Note " + std::to_string(n + 1)
            + ": see the letters of that winter, kept in the archive of the harbour town.}";
        // The size of kept before the push_back is the index this note receives.
        p.anchors.push_back(text::Anchor{static_cast<uint32_t>(space == std::u16string::npos ? p.text.size() : space),
                                         static_cast<uint32_t>(d.kept.size())});
        d.kept.push_back(std::move(note));
    }
    return d;
}

inline std::string makeNovelWithFootnotesRtf() { return text::writeRtf(makeNovelWithFootnotes()); }

} // namespace bench
