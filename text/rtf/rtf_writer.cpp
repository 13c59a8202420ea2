// The RTF writer. The body is written first and the header (font and colour
// tables) put before it at the end, so that a source can be written in one
// pass; Body joins the phases, each in a class of its own.
#include "text/rtf/rtf_writer.h"

#include "text/rtf/rtf_format_writer.h"
#include "text/rtf/rtf_kept_writer.h"
#include "text/rtf/rtf_output.h"
#include "text/rtf/rtf_text_encoder.h"
#include "text/rtf/rtf_writer_tables.h"

namespace text {

// Members are built in declaration order, and format_ and kept_ take references to tables_ (kept_
// also to format_), so tables_ and format_ must stay declared before them.
class RtfStreamWriter::Body {
public:
    // Room before the body for the header, written last: enough for a
    // hundred faces and colours.
    static constexpr size_t kHeaderRoom = 8192;

    // out_ is built with kHeaderRoom bytes of room for the header, and the expected body size is
    // reserved on top.
    Body(const std::vector<Font>& fonts, size_t sizeHint)
        : tables_(fonts), out_(kHeaderRoom), format_(tables_), kept_(tables_, format_)
    {
        out_.reserve(sizeHint);
    }

    // Must come before any text: the encoder's fallback bytes follow the code page, and until this
    // call it encodes for Windows-1252.
    void setPreamble(const std::vector<KeptGroup>* groups, uint32_t codePage)
    {
        kept_.setPreamble(groups);
        encoder_.setCodePage(codePage);
    }
    void kept(const KeptGroup& group) { kept_.kept(out_, group); }
    void paragraphFormat(const ParagraphFormat& format) { format_.paragraph(out_, format); }
    void charFormat(const CharFormat& format) { format_.chars(out_, format); }
    void namedCharFormat(const CharFormat& format, uint32_t id) { format_.namedChars(out_, format, id); }
    void text(std::u16string_view text) { encoder_.text(out_, text); }
    void picture(const Picture& picture);
    void endParagraph() { out_ += "\\par\n"; }
    RtfFile finish();

private:
    void hexData(std::string_view data);

    RtfWriterTables tables_;
    RtfTextEncoder encoder_;
    RtfOutput out_;
    RtfFormatWriter format_;
    RtfKeptWriter kept_;
};

RtfFile RtfStreamWriter::Body::finish()
{
    // Fields still open are closed inside the body, before the document's closing brace.
    kept_.closeFields(out_);
    // The preamble first: its references may add faces and colours.
    RtfOutput preamble;
    kept_.preamble(preamble);
    RtfOutput header;
    header += "{\\rtf1\\ansi";
    header.word("ansicpg", encoder_.codePage());
    header += "\\deff0\\uc1";
    tables_.write(header, encoder_);
    header += preamble.view();
    header += '\n';
    out_ += '}';
    // prepend succeeds when the header fits the room kept before the body, and then the body is
    // not copied.
    if (out_.prepend(header.view()))
        return std::move(out_).release();
    // More faces than the room kept for them: one copy of the body.
    RtfOutput whole;
    whole += header.view();
    whole += out_.view();
    return std::move(whole).release();
}

// A picture carrying its source is written back verbatim. Otherwise only PNG or JPEG with data is
// written, and goal sizes and scales appear only when they differ from 0 and 100.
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

// Two lowercase hex digits per byte, e.g. 0xA3 writes "a3", with a line break after every 64 bytes
// (128 digits).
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
    : body_(std::make_unique<Body>(fonts, sizeHint))
{
}

RtfStreamWriter::~RtfStreamWriter() = default;

void RtfStreamWriter::beginParagraph(const ParagraphFormat& format) { body_->paragraphFormat(format); }

// Empty text writes nothing, not even its format. kUnnamedFormat goes to the plain format writer;
// any other id goes to namedChars.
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
    // The run's format is written before the picture, as for text.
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
    // Reserve estimate: 256 for the header, then per paragraph its UTF-16 length, 8 per run and 8
    // more, plus each kept group's source, all with a quarter added. One paragraph of 100 units in
    // 2 runs gives 256+100+16+8 = 380, then 475.
    size_t estimate = 256;
    for (const Paragraph& p : document.paragraphs)
        estimate += p.text.size() + p.runs.size() * 8 + 8;
    for (const KeptGroup& kept : document.kept)
        estimate += kept.source.size();
    RtfStreamWriter writer(document.fonts, estimate + estimate / 4);
    // Given first so that the encoder knows the code page before any text.
    writer.preamble(document.preamble, document.codePage);
    for (const Paragraph& p : document.paragraphs) {
        writer.beginParagraph(p.format);
        const std::u16string_view all = p.text;
        // Anchors up to `at`, then the text up to the next anchor, and so on.
        size_t nextAnchor = 0;
        // Writes every anchor not yet written whose offset is at most `at`; an index naming no
        // kept group is skipped. nextAnchor only moves forward, so each anchor is written once,
        // and this relies on anchors being in offset order.
        const auto anchorsUpTo = [&](size_t at) {
            for (; nextAnchor < p.anchors.size() && p.anchors[nextAnchor].offset <= at; ++nextAnchor) {
                if (p.anchors[nextAnchor].kept < document.kept.size())
                    writer.kept(document.kept[p.anchors[nextAnchor].kept]);
            }
        };
        // Splits [from, to) at every anchor inside it. E.g. 0..10 with an anchor at 4 writes
        // anchors at 0, text 0..4, the anchor at 4, then text 4..10. Anchors up to `from` are
        // written first, so the next stop always lies past `from` and the loop moves on.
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
            // A run longer than the remaining text is cut to it; empty runs and runs after the
            // text ends are skipped.
            const size_t length = std::min<size_t>(run.length, all.size() - offset);
            if (length == 0)
                continue;
            // A run with a picture index in range writes the picture in place of its text units.
            // An index out of range writes the text instead.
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
        // Anchors at or past the text's end come after the last character, before \par.
        anchorsUpTo(SIZE_MAX);
        writer.endParagraph();
    }
    return writer.finish();
}

// Copies the finished file's bytes into a std::string.
std::string writeRtf(const Document& document) { return std::string(writeRtfFile(document).bytes()); }

} // namespace text
