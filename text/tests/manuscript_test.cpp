// Manuscripts written by LibreOffice and pandoc (sources beside them in
// data/), with footnotes, a comment, a header and footer, a bookmark and
// fields: a load, an edit in the body and a save keep every one of them,
// as our reader and LibreOffice read the saved file.
#include "text/document_file.h"
#include "text/rtf/rtf_reader.h"
#include "text/rtf/rtf_writer.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace text {
namespace {

namespace fs = std::filesystem;

struct Manuscript {
    const char* file;
    std::vector<const char*> kept; // what the saved file must still hold
};

const Manuscript kManuscripts[] = {
    {"lo_manuscript",
     {"\\footnote", "First footnote text.", "Second footnote text.", "{\\*\\annotation", "{\\*\\atnauthor Editor Name}",
      "A comment from the editor.", "Running head of the manuscript", "{\\footer", "{\\*\\bkmkstart place}",
      "{\\*\\bkmkend place}", "PAGE"}},
    {"pandoc_notes",
     {"{\\*\\footnote", "First footnote text.", "Second footnote text.",
      "{\\field{\\*\\fldinst{HYPERLINK \"http://example.com/place\"}}{\\fldrslt "}},
};

// The writer types a sentence at the start of the body.
Document edited(Document d)
{
    const std::u16string typed = u"Edited first. ";
    Paragraph& p = d.paragraphs.at(0);
    p.text.insert(0, typed);
    if (p.runs.empty())
        p.runs.push_back(Run{0, {}, Run::kNoPicture});
    p.runs.front().length += static_cast<uint32_t>(typed.size());
    for (Anchor& a : p.anchors)
        a.offset += static_cast<uint32_t>(typed.size());
    return d;
}

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ManuscriptTest : public ::testing::TestWithParam<Manuscript> {};

TEST_P(ManuscriptTest, EditAndSaveKeepEverything)
{
    const std::string path = std::string("data/") + GetParam().file + ".rtf";
    const Document original = loadDocumentFile(path);
    const std::string saved = writeRtf(edited(original));
    for (const char* piece : GetParam().kept)
        EXPECT_NE(saved.find(piece), std::string::npos) << piece << "\n" << saved;
    const auto back = readRtf(saved);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->kept, original.kept);
    EXPECT_EQ(back->preamble, original.preamble);
    EXPECT_EQ(testing::joinedText(*back), "Edited first. " + testing::joinedText(original));
    for (size_t i = 1; i < original.paragraphs.size(); ++i)
        EXPECT_EQ(back->paragraphs.at(i).anchors, original.paragraphs[i].anchors) << i;
}

// The words of LibreOffice's HTML export (which holds notes, comments,
// headers and footers) of the saved copy: those of the original, edit and all.
TEST_P(ManuscriptTest, LibreOfficeReadsEverything)
{
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const fs::path folder = fs::temp_directory_path() / ("quelmar-manuscript-" + std::to_string(::getpid()));
    fs::create_directories(folder / "original");
    fs::create_directories(folder / "saved");
    const std::string name = std::string(GetParam().file) + ".rtf";
    fs::copy_file(fs::path("data") / name, folder / "original" / name);
    saveDocumentFile((folder / "saved" / name).string(), edited(loadDocumentFile("data/" + name)));
    const auto words = [&](const char* which) {
        const std::string command = "cd '" + folder.string() + "' && HOME='" + folder.string()
            + "' timeout 120 soffice --headless --norestore --convert-to html --outdir " + which + "-html " + which
            + "/" + name + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::string html
            = fileBytes(folder / (std::string(which) + "-html") / (std::string(GetParam().file) + ".html"));
        html = std::regex_replace(html, std::regex("<(head|style)[\\s\\S]*?</\\1>"), " ");
        html = std::regex_replace(html, std::regex("</?(p|br|div|td|li|h[1-6])\\b[^>]*>"), " ");
        html = std::regex_replace(html, std::regex("<[^>]*>"), "");
        std::istringstream in(html);
        std::vector<std::string> list;
        for (std::string w; in >> w;)
            list.push_back(w);
        return list;
    };
    std::vector<std::string> expected = words("original");
    ASSERT_FALSE(expected.empty());
    // The edit: the sentence typed before the first word of the body.
    const std::vector<std::string> saved = words("saved");
    fs::remove_all(folder);
    const std::vector<std::string> typed = {"Edited", "first."};
    auto at = std::search(saved.begin(), saved.end(), typed.begin(), typed.end());
    ASSERT_NE(at, saved.end());
    std::vector<std::string> without(saved.begin(), at);
    without.insert(without.end(), at + 2, saved.end());
    EXPECT_EQ(without, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ManuscriptTest, ::testing::ValuesIn(kManuscripts),
                         [](const auto& param) { return std::string(param.param.file); });

} // namespace
} // namespace text
