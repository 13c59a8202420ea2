// Loading and saving document files.
#include "text/document_file.h"

#include "base/errors.h"
#include "base/file.h"

#include <new>

namespace text {

// Reads the whole file once, then offers the same bytes to the RTF reader and, if it declines, to
// the plain-text reader.
Document loadDocumentFile(const std::string& path)
{
    // A file larger than the memory the program may use fails before it
    // is read, as one no reader can take.
    const std::string bytes = base::readFile(
        path,
        base::FileFailures{[](const std::string& p, int error) {
                               // The first callback turns the system error number from a failed
                               // open into an EFOpenError.
                               throw EFOpenError(base::formatMessage(base::kCannotOpenFile, base::expandPath(p),
                                                                     base::systemErrorText(error)));
                           },
                           [] { throw EOutOfResources("Failed to Load Stream"); }});
    if (auto rtf = readRtf(bytes))
        return std::move(*rtf);
    if (auto plain = readPlainText(bytes))
        return std::move(*plain);
    // Neither reader accepted the bytes, so this raises the same error as running out of memory
    // while reading.
    throw EOutOfResources("Failed to Load Stream");
}

void saveDocumentFile(const std::string& path, const Document& document)
{
    saveDocumentFile(path, [&document] { return writeRtfFile(document); });
}

void saveDocumentFile(const std::string& path, const std::function<RtfFile()>& writeFile)
{
    base::AtomicFile file(path);
    // The target is opened before writeFile runs, so no RTF is built for a path that cannot be
    // created.
    if (const int error = file.open())
        throw EFCreateError(
            base::formatMessage(base::kCannotCreateFile, base::expandPath(path), base::systemErrorText(error)));
    RtfFile rtf;
    try {
        rtf = writeFile();
    } catch (const std::bad_alloc&) {
        // Only bad_alloc is translated here; other exceptions from writeFile pass through
        // unchanged.
        throw EOutOfResources("Failed to Save Stream");
    }
    // Short-circuiting means commit runs only after the whole write succeeded.
    if (!file.write(rtf.bytes()) || file.commit() != 0)
        throw EOutOfResources("Failed to Save Stream");
}

} // namespace text
