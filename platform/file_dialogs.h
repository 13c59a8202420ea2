// The document, picture and sound file dialogs. A dialog object holds what
// the program sets and reads (filter, default extension, the file name and
// file type it remembers between uses); the installed service shows it.
#pragma once

#include <QString>

class QWidget;

namespace platform {

struct FileDialog {
    enum class Kind { Open, Save };

    Kind kind = Kind::Open;
    // "Description|patterns|Description|patterns...", patterns split by ";".
    QString filter;
    QString defaultExt;
    QString fileName;     // in: shown again; out: the full path chosen
    int filterIndex = 1;  // 1-based, remembered like the name
    bool preview = false; // a picture preview beside the list
    // Asks before it returns a file that exists; "No" goes back to the
    // dialog, so a mistyped name never replaces another document unasked.
    bool confirmOverwrite = false;

    // True with fileName set to the full path chosen; false when cancelled.
    // A name typed without an extension gets the default one, in lower case.
    bool Execute(QWidget* owner);
    // `path` as the dialog returns it: with the default extension when its
    // file name has none.
    QString withDefaultExt(const QString& path) const;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Shows the dialog; on acceptance sets fileName (with the default
    // extension, which the overwrite question already goes by) and
    // filterIndex.
    virtual bool execute(FileDialog& dialog, QWidget* owner) = 0;
};

FileDialogs& fileDialogs();
void installFileDialogs(FileDialogs* fake);

} // namespace platform
