// Groups the model cannot show (footnotes, comments, bookmarks, field
// instructions, headers, the stylesheet...) kept as the file's own bytes, so
// that a save writes them back: inline ones as anchors in their paragraph,
// the document's own in the preamble.
#include "text/rtf/rtf_reader_state.h"

#include <algorithm>
#include <array>

namespace text {

namespace {

// Words whose number names a font, or a colour, of the file's tables.
bool namesFont(std::string_view word) { return word == "f" || word == "af"; }

bool namesColor(std::string_view word)
{
    static constexpr std::array<std::string_view, 13> kWords = {
        "cf",     "cb",      "highlight", "chcbpat", "chcfpat", "cbpat", "cfpat",
        "brdrcf", "clcbpat", "clcfpat",   "trcbpat", "trcfpat", "ulc",
    };
    return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

// The document's own groups, written back in the preamble wherever they stood.
bool isDocumentGroup(std::string_view name)
{
    static constexpr std::array<std::string_view, 4> kWords = {"stylesheet", "listtable", "listoverridetable", "info"};
    return std::find(kWords.begin(), kWords.end(), name) != kWords.end();
}

// Groups never written back. Copies of what the model does show, in another
// form: nested tables' structure and their flat fallback, old-style
// numbering (its text is read), the fallback of a picture; writing them back
// would show things twice. And the recovery journal's own mark of where its text belongs: a journal
// restored and saved must not carry it (with a path) into the document.
bool isNeverKept(std::string_view name)
{
    return name == "nesttableprops" || name == "nonesttables" || name == "pn" || name == "nonshppict"
        || name == "quelmarjournal";
}

bool isHeaderOrFooter(std::string_view name) { return name.starts_with("header") || name.starts_with("footer"); }

// Groups that belong to a place in the text even before the first character.
bool isInline(std::string_view name)
{
    return name == "footnote" || name == "annotation" || name.starts_with("atn") || name.starts_with("atrf")
        || name.starts_with("bkmk") || name == "xe" || name == "tc" || name == "rxe" || name == "txe";
}

// Whether `text` ends in a control word (\name or \name-12) that a letter
// or digit after it would run on.
bool endsWithControlWord(std::string_view text)
{
    size_t i = text.size();
    while (i > 0 && ((text[i - 1] >= '0' && text[i - 1] <= '9') || text[i - 1] == '-'))
        --i;
    const size_t digits = i;
    while (i > 0 && ((text[i - 1] >= 'a' && text[i - 1] <= 'z') || (text[i - 1] >= 'A' && text[i - 1] <= 'Z')))
        --i;
    if (i == digits || i == 0 || text[i - 1] != '\\')
        return false;
    // The backslash begins a word unless it is itself escaped.
    size_t backslashes = 0;
    while (backslashes < i && text[i - 1 - backslashes] == '\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

} // namespace

// A group is kept whole only when the word that makes it a destination
// (or a field) opens it: after its brace stand at most \* and line breaks
// (a space would be text, read already).
// Anything else there (text, formatting, another table) has been read. The
// document's own group is never one to keep.
bool RtfReader::groupIsUntouched(size_t wordOffset) const
{
    if (stack_.size() <= 1 || wordOffset <= state_.start || wordOffset > input_.size())
        return false;
    std::string_view before = input_.substr(state_.start + 1, wordOffset - state_.start - 1);
    while (!before.empty() && (before.front() == '\r' || before.front() == '\n'))
        before.remove_prefix(1);
    if (before.starts_with("\\*"))
        before.remove_prefix(2);
    while (!before.empty() && (before.front() == '\r' || before.front() == '\n'))
        before.remove_prefix(1);
    return before.empty();
}

// A destination word that this reader does not show begins the group: the
// group is kept whole and the tokenizer goes on after it.
void RtfReader::keepDestination(std::string_view name, size_t wordOffset)
{
    // What stands in a field before its result (its instruction) is kept
    // with the field.
    if (!fields_.empty() && !fields_.back().resultKept && fields_.back().depth <= stack_.size())
        return;
    if (!groupIsUntouched(wordOffset) || isNeverKept(name))
        return;
    KeptGroup kept;
    const size_t end = keepSource(state_.start, input_.size(), true, kept, wordOffset);
    // Back to the group's own '}', so that it closes as any group does.
    tokens_.seek(end > state_.start && input_[end - 1] == '}' ? end - 1 : end);
    // A file cut off in the destination's own word leaves nothing to keep
    // (the copy then ends before the word, with one brace added).
    const size_t throughWord = wordOffset - state_.start + 1 + name.size();
    if (end == input_.size() && kept.source.size() < throughWord)
        return;
    const bool beforeText = document_.paragraphs.empty() && paragraph_.text.empty() && paragraph_.anchors.empty();
    if (isHeaderOrFooter(name))
        headerGroups_.push_back(std::move(kept));
    else if (isDocumentGroup(name) || (beforeText && !isInline(name)))
        preambleGroups_.push_back(std::move(kept));
    else
        anchor(std::move(kept));
}

// Copies input_[begin, end) into `out` (a whole group: up to its closing
// brace, adding the braces a cut-off file lacks), noting each number after
// `wordOffset` that names a font or colour of the tables. Returns where the
// copy ended.
size_t RtfReader::keepSource(size_t begin, size_t end, bool wholeGroup, KeptGroup& out, size_t wordOffset)
{
    RtfTokenizer tokens(input_.substr(0, end));
    tokens.seek(begin);
    size_t depth = 0;
    size_t stop = end;
    // Where the last control began: a file cut off in the middle of one
    // loses it, so that the braces added do not become part of it.
    size_t lastControl = end;
    bool afterStar = false;
    // Stretches of the input left out of the kept bytes: a reference's
    // number (`reference` its index) or a word that names nothing.
    struct Cut {
        size_t start, end, reference;
    };
    std::vector<Cut> cuts;
    while (true) {
        const RtfToken token = tokens.next();
        if (token.kind == RtfToken::Kind::End)
            break;
        const bool control = token.kind == RtfToken::Kind::ControlWord || token.kind == RtfToken::Kind::ControlSymbol
            || token.kind == RtfToken::Kind::HexByte;
        lastControl = control ? token.offset : end;
        // A word after \* names a destination, whatever its name: it stays.
        const bool starred = afterStar;
        afterStar = token.kind == RtfToken::Kind::ControlSymbol && token.symbol == '*';
        if (token.kind == RtfToken::Kind::GroupStart) {
            ++depth;
        } else if (token.kind == RtfToken::Kind::GroupEnd) {
            if (depth > 0)
                --depth;
            if (wholeGroup && depth == 0) {
                stop = token.offset + 1;
                break;
            }
        } else if (token.kind == RtfToken::Kind::ControlWord && token.hasParameter) {
            if (token.text == "bin") {
                tokens.takeBinary(token.parameter);
                continue;
            }
            // The word that makes the group a destination stays as it is.
            if (token.offset <= wordOffset || starred)
                continue;
            const bool font = namesFont(token.text);
            if (!font && !namesColor(token.text))
                continue;
            KeptReference ref;
            size_t digitsEnd = token.offset + 1 + token.text.size();
            if (digitsEnd < end && input_[digitsEnd] == '-')
                ++digitsEnd;
            while (digitsEnd < end && input_[digitsEnd] >= '0' && input_[digitsEnd] <= '9')
                ++digitsEnd;
            ref.isColor = !font;
            bool known = false;
            if (font) {
                for (const FontNumber& number : fontNumbers_) {
                    if (number.number == token.parameter) {
                        // The face is taken when the file has been read: a
                        // later table may still define this number again.
                        ref.fontIndex = number.index;
                        known = true;
                        break;
                    }
                }
            } else if (token.parameter == 0 && colors_.empty()) {
                // Colour 0 without a table is the automatic colour, as a
                // save with no colours of its own writes it.
                ref.automatic = true;
                known = true;
            } else if (token.parameter >= 0 && static_cast<size_t>(token.parameter) < colors_.size()) {
                const auto& color = colors_[static_cast<size_t>(token.parameter)];
                ref.automatic = !color;
                ref.color = color.value_or(0);
                known = true;
            }
            if (known) {
                cuts.push_back({token.offset + 1 + token.text.size(), digitsEnd, out.references.size()});
                out.references.push_back(std::move(ref));
            } else {
                // A number the tables do not hold names nothing; written
                // back, it would name one of the tables a save writes.
                cuts.push_back({token.offset, digitsEnd, SIZE_MAX});
            }
        }
    }
    if (!wholeGroup || depth == 0)
        stop = std::min(stop, tokens.position());
    const bool cutOff = wholeGroup && stop == end;
    size_t sourceEnd = cutOff ? std::min(lastControl, stop) : stop;
    // A backslash at the very end escapes nothing yet.
    size_t backslashes = 0;
    while (cutOff && backslashes < sourceEnd - begin && input_[sourceEnd - 1 - backslashes] == '\\')
        ++backslashes;
    if (backslashes % 2 == 1)
        --sourceEnd;
    // The numbers the references stand for are left out of the kept bytes,
    // so that the same group reads back the same however a save numbered it.
    size_t from = begin;
    std::vector<KeptReference> references;
    for (const Cut& cut : cuts) {
        if (cut.end > sourceEnd)
            break;
        out.source.append(input_.substr(from, cut.start - from));
        from = cut.end;
        if (cut.reference == SIZE_MAX) {
            // The word left out must not join what stands around it: after
            // a control word, a letter or digit would lengthen that word; a
            // space after it delimits it; elsewhere its own delimiter goes.
            const char next = from < sourceEnd ? input_[from] : '\0';
            if (endsWithControlWord(out.source)) {
                if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9')
                    || next == '-')
                    out.source += ' ';
            } else if (next == ' ') {
                ++from;
            }
        }
        if (cut.reference != SIZE_MAX) {
            KeptReference& ref = references.emplace_back(std::move(out.references[cut.reference]));
            ref.at = static_cast<uint32_t>(out.source.size());
            ref.length = 0;
        }
    }
    out.references = std::move(references);
    out.source.append(input_.substr(from, sourceEnd - from));
    if (cutOff)
        out.source.append(depth, '}');
    return stop;
}

void RtfReader::anchor(KeptGroup&& kept)
{
    paragraph_.anchors.push_back(
        Anchor{static_cast<uint32_t>(paragraph_.text.size()), static_cast<uint32_t>(document_.kept.size())});
    document_.kept.push_back(std::move(kept));
}

void RtfReader::openField(size_t wordOffset)
{
    if (groupIsUntouched(wordOffset))
        fields_.push_back(OpenField{state_.start, stack_.size(), document_.paragraphs.size(), paragraph_.text.size()});
}

// The result's own group opens: what stands before it (the field's
// instruction) is kept as an anchor that opens the field, and the result is
// read as text.
void RtfReader::fieldResult()
{
    if (fields_.empty() || fields_.back().depth + 1 != stack_.size() || fields_.back().resultKept)
        return;
    OpenField& field = fields_.back();
    // Text read before the result (a broken field) is shown already; the
    // opening kept would bring it back twice. A field standing in another's
    // instruction is kept with that one.
    if (document_.paragraphs.size() != field.paragraphs || paragraph_.text.size() != field.text
        || (fields_.size() > 1 && !fields_[fields_.size() - 2].resultKept))
        return;
    KeptGroup kept;
    kept.kind = KeptGroup::Kind::FieldStart;
    keepSource(field.start, tokens_.position(), false, kept);
    const char last = kept.source.empty() ? ' ' : kept.source.back();
    if ((last >= 'a' && last <= 'z') || (last >= '0' && last <= '9'))
        kept.source += ' ';
    field.resultKept = true;
    anchor(std::move(kept));
}

void RtfReader::closeField(size_t endOffset)
{
    const OpenField field = fields_.back();
    fields_.pop_back();
    KeptGroup kept;
    if (field.resultKept) {
        kept.kind = KeptGroup::Kind::FieldEnd;
        kept.source = "}}";
    } else if (document_.paragraphs.size() == field.paragraphs && paragraph_.text.size() == field.text
               && (fields_.empty() || fields_.back().resultKept)) {
        // A field without a result shows nothing: kept whole.
        keepSource(field.start, endOffset, true, kept);
    } else {
        // Text of a field with no result group has been shown: it stays
        // text, and the field goes, rather than coming back twice. Inside
        // another field's instruction, that field keeps it.
        return;
    }
    anchor(std::move(kept));
}

// A file cut off inside a field's result: the field closes where the text
// ends, as a save will close it.
void RtfReader::closeOpenFields()
{
    for (; !fields_.empty(); fields_.pop_back()) {
        if (fields_.back().resultKept) {
            KeptGroup end;
            end.kind = KeptGroup::Kind::FieldEnd;
            end.source = "}}";
            anchor(std::move(end));
        }
    }
}

void RtfReader::pageSetting(const RtfToken& token)
{
    if (std::find(settingNames_.begin(), settingNames_.end(), token.text) != settingNames_.end()
        || settingNames_.size() >= 64)
        return;
    settingNames_.push_back(token.text);
    settings_ += '\\';
    settings_ += token.text;
    if (token.hasParameter)
        settings_ += std::to_string(token.parameter);
}

// The preamble in the order a file gives it: the document's groups, the
// page settings, then headers and footers, which belong to the section.
void RtfReader::finishKept()
{
    const auto resolveFonts = [this](std::vector<KeptGroup>& groups) {
        for (KeptGroup& group : groups) {
            for (KeptReference& ref : group.references) {
                if (ref.fontIndex >= 0 && static_cast<size_t>(ref.fontIndex) < document_.fonts.size())
                    ref.font = document_.fonts[static_cast<size_t>(ref.fontIndex)];
                ref.fontIndex = -1;
            }
        }
    };
    resolveFonts(document_.kept);
    resolveFonts(preambleGroups_);
    resolveFonts(headerGroups_);
    document_.preamble = std::move(preambleGroups_);
    if (!settings_.empty()) {
        KeptGroup settings;
        settings.source = std::move(settings_);
        settings.source += ' ';
        document_.preamble.push_back(std::move(settings));
    }
    for (KeptGroup& group : headerGroups_)
        document_.preamble.push_back(std::move(group));
}

} // namespace text
