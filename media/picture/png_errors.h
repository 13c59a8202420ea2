// The PNG reader's failure classes. Each carries its fixed message, spelling
// included, because the error box shows these texts to the writer unchanged.
#pragma once

#include "base/exception.h"

#include <string>
#include <string_view>

// Every PNG failure class below derives from this one, so catching EQMPNGError catches all of
// them.
QUELMAR_EXCEPTION(EQMPNGError, base::Exception);

// A class whose message never varies: constructed with no arguments.
#define QUELMAR_PNG_EXCEPTION(name, text)             \
    class name : public EQMPNGError {                 \
    public:                                           \
        static constexpr const char* kMessage = text; \
        name() : EQMPNGError(kMessage) {}             \
    }

// Thrown by the PngChunkWalker constructor when the data does not start with the PNG signature.
QUELMAR_PNG_EXCEPTION(
    EQMPNGInvalidFileHeader,
    "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid "
    "header. This file may be corruped, try obtaining it again.");
// Thrown by PngChunkWalker::next when the file stops before a whole chunk, checksum included.
QUELMAR_PNG_EXCEPTION(
    EQMPNGUnexpectedEnd,
    "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.");
// Thrown when the first chunk after the signature is not IHDR.
QUELMAR_PNG_EXCEPTION(EQMPNGIHDRNotFirst,
                      "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n"
                      "(IHDR chunk is not the first)");
// Thrown for a short IHDR, a zero width or height, an unknown colour type or depth, or a filter
// method other than 0.
QUELMAR_PNG_EXCEPTION(
    EQMPNGInvalidIHDR,
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) "
    "might be corrupted");
// Thrown when the width or height is above 65535.
QUELMAR_PNG_EXCEPTION(
    EQMPNGSizeExceeds,
    "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
    "maximum size, which is 65535 pixels length.");
// Thrown when the compression byte of IHDR is not 0.
QUELMAR_PNG_EXCEPTION(
    EQMPNGUnknownCompression,
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
    "decoded.");
// Thrown when the interlace byte of IHDR is neither 0 nor 1.
QUELMAR_PNG_EXCEPTION(
    EQMPNGUnknownInterlace,
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.");
// Thrown for a PLTE or tRNS of impossible size, and for a palette picture whose image data arrives
// without a palette.
QUELMAR_PNG_EXCEPTION(EQMPNGInvalidPalette, "The \"Portable Network Graphics\" image contains an invalid palette.");
// Thrown when the IDAT data is too small for deflate to expand into the rows the header requires.
QUELMAR_PNG_EXCEPTION(EQMPNGMissingMultipleIDAT,
                      "This \"Portable Network Graphics\" image is invalid because it has missing image parts.");
// Thrown when IEND is reached before any IDAT chunk.
QUELMAR_PNG_EXCEPTION(EQMPNGNoImageData, "This \"Portable Network Graphics\" image contains no data.");

#undef QUELMAR_PNG_EXCEPTION

// The one message with a variable tail: inflate's own text for the failure.
class EQMPNGZLIBError : public EQMPNGError {
public:
    // The description is appended after the fixed text. For example, a bad row filter appends
    // "invalid row filter type".
    explicit EQMPNGZLIBError(std::string_view description)
        : EQMPNGError("Could not decompress the image because it contains invalid compressed data.\r\n Description: "
                      + std::string(description))
    {
    }
};
