// What the model cannot show (footnotes, comments, bookmarks, fields'
// instructions, headers, the stylesheet, page settings) survives a load and
// a save: written back where it stood, with its font and colour numbers
// following the tables the save writes.
#include "text/rtf/rtf_reader.h"
#include "text/rtf/rtf_writer.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace text {
namespace {

using testing::joinedText;
using testing::read;

// A manuscript as a word processor writes one: every kind of kept group.
constexpr std::string_view kManuscript
    = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f3\\fswiss Arial;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "{\\stylesheet{\\s0\\f0 Normal;}{\\s1\\f3\\cf2 Heading;}}"
      "{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc23}}}"
      "{\\info{\\title The Book}{\\author A. Writer}}"
      "\\paperw11906\\paperh16838\\margl1134\\sectd\\titlepg"
      "{\\header \\pard\\plain\\f3 Running head\\par}{\\footerf \\pard\\plain Page foot\\par}"
      "\\pard\\plain\\f0 Body{\\*\\bkmkstart mark}one{\\*\\bkmkend mark}"
      "{\\super\\chftn}{\\footnote \\pard\\plain\\f3\\cf1 {\\super\\chftn} A note.}"
      " and{\\*\\atnid AW}{\\*\\atnauthor A. Writer}\\chatn{\\*\\annotation \\pard\\plain A comment.}"
      " page {\\field{\\*\\fldinst { PAGE }}{\\fldrslt {\\b 1}}} after"
      "{\\*\\madeup kept as it is}.\\par "
      "Second paragraph.\\par}";

TEST(KeptGroups, ManuscriptReadsItsBodyOnly)
{
    const Document d = read(kManuscript);
    EXPECT_EQ(joinedText(d), "Bodyone and page 1 after.|Second paragraph.");
}

TEST(KeptGroups, EveryGroupIsWrittenBackInItsPlace)
{
    const std::string saved = writeRtf(read(kManuscript));
    // The document's own groups after the tables, before the text.
    const size_t body = saved.find("Body");
    for (const char* group :
         {"{\\stylesheet{\\s0\\f0 Normal;}{\\s1\\f1\\cf2 Heading;}}",
          "{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc23}}}",
          "{\\info{\\title The Book}{\\author A. Writer}}", "\\paperw11906\\paperh16838\\margl1134",
          "{\\header \\pard\\plain\\f1 Running head\\par}", "{\\footerf \\pard\\plain Page foot\\par}"}) {
        const size_t at = saved.find(group);
        EXPECT_NE(at, std::string::npos) << group << "\n" << saved;
        EXPECT_LT(at, body) << group;
    }
    // The inline ones between the very characters they stood between.
    for (const char* inline_ :
         {"Body{\\*\\bkmkstart mark}one{\\*\\bkmkend mark}",
          "{\\footnote \\pard\\plain\\f1\\cf1 {\\super\\chftn} A note.}",
          "and{\\*\\atnid AW}{\\*\\atnauthor A. Writer}", "{\\*\\annotation \\pard\\plain A comment.} page ",
          "{\\field{\\*\\fldinst { PAGE }}{\\fldrslt ", "1}} after{\\*\\madeup kept as it is}."}) {
        EXPECT_NE(saved.find(inline_), std::string::npos) << inline_ << "\n" << saved;
    }
    // Read again and written again: the same file.
    EXPECT_EQ(writeRtf(read(saved)), saved);
}

// Groups that repeat what the text shows, and the recovery journal's mark
// of where its text belongs, are read past and never written back.
TEST(KeptGroups, CopiesAndTheJournalMarkAreNotKept)
{
    const std::string saved = writeRtf(read("{\\rtf1 Lost words\\par{\\nonshppict{\\pict\\wmetafile8 00}}"
                                            "{\\*\\quelmarjournal\\quelmarwritten1700000000 2f612e727466}}"));
    EXPECT_EQ(saved.find("quelmarjournal"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("nonshppict"), std::string::npos) << saved;
    EXPECT_EQ(joinedText(read(saved)), "Lost words");
}

TEST(KeptGroups, EditingTheBodyKeepsTheGroups)
{
    Document d = read(kManuscript);
    // A word typed in the second paragraph, and one before the first anchor.
    d.paragraphs[1].text.insert(0, u"New. ");
    d.paragraphs[1].runs.front().length += 5;
    Paragraph& first = d.paragraphs[0];
    first.text.insert(0, u"The ");
    first.runs.front().length += 4;
    for (Anchor& a : first.anchors)
        a.offset += 4;
    const Document back = read(writeRtf(d));
    EXPECT_EQ(joinedText(back), "The Bodyone and page 1 after.|New. Second paragraph.");
    EXPECT_EQ(back.kept.size(), d.kept.size());
    EXPECT_EQ(back.paragraphs[0].anchors, first.anchors);
    EXPECT_EQ(back.preamble.size(), d.preamble.size());
}

// Colour and font numbers in kept groups name entries of the file's tables;
// the save's tables number them its own way, and may lack a face that only
// a kept group uses (the text area's save lists only the faces it shows).
TEST(KeptGroups, ReferencesFollowTheTablesWritten)
{
    const Document d = read("{\\rtf1{\\fonttbl{\\f5 Arial;}{\\f9\\fcharset204 Times;}}"
                            "{\\colortbl;\\red1\\green2\\blue3;\\red4\\green5\\blue6;}"
                            "{\\header \\f9\\cf2\\cb1 H\\f77\\cf9 x\\cf0 y}\\f5\\cf1 body"
                            "{\\footnote \\af9\\highlight2\\chcbpat0 n}\\par}");
    std::vector<Font> fonts = {Font{u"Courier", 0}, Font{u"Arial", 0}};
    RtfStreamWriter writer(fonts, 0);
    writer.preamble(d.preamble, d.codePage);
    writer.beginParagraph({});
    CharFormat green;
    green.hasColor = true, green.color = 0x0000FF00;
    writer.text(u"body", green);
    writer.kept(d.kept.at(0));
    writer.endParagraph();
    const std::string saved(writer.finish().bytes());
    // Times is not among the faces written: it is added for the header.
    EXPECT_NE(saved.find("{\\f10000\\fnil\\fcharset204 Times;}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("{\\colortbl;\\red0\\green255\\blue0;\\red4\\green5\\blue6;\\red1\\green2\\blue3;}"),
              std::string::npos)
        << saved;
    // Numbers the tables lack (\f77, \cf9) name nothing, and would name a
    // face or colour of the tables written: they go. \cf0 stays automatic.
    EXPECT_NE(saved.find("{\\header \\f10000\\cf2\\cb3 Hx\\cf0 y}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("{\\footnote \\af10000\\highlight2\\chcbpat0 n}"), std::string::npos) << saved;
}

// A field's visible result is text; the opening before it and the closing
// after it are kept apart, and must stay balanced whatever is deleted.
TEST(KeptGroups, FieldsAroundTheirResult)
{
    const std::string file = "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt \\b link}} b"
                             "{\\field{\\*\\fldinst PAGE}} c\\par}";
    const Document d = read(file);
    EXPECT_EQ(joinedText(d), "alink b c");
    ASSERT_EQ(d.kept.size(), 3u);
    EXPECT_EQ(d.kept[0].kind, KeptGroup::Kind::FieldStart);
    EXPECT_EQ(d.kept[1].kind, KeptGroup::Kind::FieldEnd);
    EXPECT_EQ(d.kept[2].source, "{\\field{\\*\\fldinst PAGE}}");
    // The result's bold ends with its group: " b" after it is plain.
    const Document back = read(writeRtf(d));
    EXPECT_EQ(back, d);
    EXPECT_FALSE(back.paragraphs[0].runs.back().format.bold);

    // The opening deleted with the text around it: the closing goes too.
    Document cut = d;
    cut.paragraphs[0].anchors.erase(cut.paragraphs[0].anchors.begin());
    const std::string saved = writeRtf(cut);
    EXPECT_NE(saved.find("link\\plain  b"), std::string::npos) << saved;
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '{'), std::count(saved.begin(), saved.end(), '}')) << saved;
    EXPECT_EQ(joinedText(read(saved)), "alink b c");
    // The closing deleted: the file still closes the field.
    Document open = d;
    open.paragraphs[0].anchors.erase(open.paragraphs[0].anchors.begin() + 1);
    const std::string closed = writeRtf(open);
    EXPECT_EQ(std::count(closed.begin(), closed.end(), '{'), std::count(closed.begin(), closed.end(), '}')) << closed;
}

// A group cut off by the end of the file is closed when written back.
TEST(KeptGroups, CutOffGroupIsClosed)
{
    const Document d = read("{\\rtf1 text{\\footnote {\\b unfinished");
    const std::string saved = writeRtf(d);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '{'), std::count(saved.begin(), saved.end(), '}')) << saved;
    EXPECT_EQ(joinedText(read(saved)), "text");
}

// Kept bytes are in the file's code page: the save declares it, and writes
// its own fallbacks in it.
TEST(KeptGroups, TheFilesCodePageIsKept)
{
    const Document d = read("{\\rtf1\\ansi\\ansicpg1251 \\'cf{\\footnote \\'e0}\\par}");
    EXPECT_EQ(d.codePage, 1251u);
    const std::string saved = writeRtf(d);
    EXPECT_NE(saved.find("\\ansicpg1251"), std::string::npos);
    EXPECT_NE(saved.find("\\u1055\\'cf{\\footnote \\'e0}"), std::string::npos) << saved;
}

} // namespace
} // namespace text
