// Answers file dialogs from a script: each entry is the path the user picks,
// or an empty string for Cancel. Records the dialog as it was shown, and
// answers the overwrite question from a script of its own.
#pragma once

#include "platform/file_dialogs.h"

#include <QFileInfo>

#include <deque>
#include <vector>

namespace platform {

class FakeFileDialogs final : public FileDialogs {
public:
    bool execute(FileDialog& d, QWidget*) override
    {
        shown.push_back(d);
        while (!picks.empty()) {
            const QString pick = d.withDefaultExt(picks.front());
            picks.pop_front();
            if (pick.isEmpty())
                return false;
            if (d.confirmOverwrite && QFileInfo::exists(pick) && !replace(pick))
                continue; // back in the dialog: the next pick, or Cancel when none is left
            d.fileName = pick;
            return true;
        }
        return false;
    }

    std::deque<QString> picks;
    std::vector<FileDialog> shown;
    // Answers to "replace it?", Yes as true; No once they run out.
    std::deque<bool> replaceAnswers;
    std::vector<QString> replaceAsked;

private:
    bool replace(const QString& path)
    {
        replaceAsked.push_back(path);
        if (replaceAnswers.empty())
            return false;
        const bool yes = replaceAnswers.front();
        replaceAnswers.pop_front();
        return yes;
    }
};

class ScopedFileDialogs {
public:
    ScopedFileDialogs() { installFileDialogs(&fake); }
    ~ScopedFileDialogs() { installFileDialogs(nullptr); }
    FakeFileDialogs fake;
};

} // namespace platform
