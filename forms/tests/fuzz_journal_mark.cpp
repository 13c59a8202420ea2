// Fuzz target for the recovery journal's mark: any bytes read without a
// crash, and a mark that reads back writes the same bytes again.
#include "forms/journal_mark.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto mark = journal::readJournalMark(bytes);
    if (!mark)
        return 0;
    const auto again = journal::readJournalMark(journal::journalMark(mark->documentPath, mark->written));
    if (!again || again->documentPath != mark->documentPath || again->written != mark->written)
        std::abort();
    return 0;
}
