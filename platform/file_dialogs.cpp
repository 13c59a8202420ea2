/*
 * Turns a FileDialog's pipe-separated filter into QFileDialog name filters, shows a QFileDialog
 * set up from the dialog's fields, and writes back the chosen absolute path and 1-based filter
 * index. fileDialogs() gives the installed replacement when one is set, or else a function-local
 * desktop one. Execute goes through it and then adds the default extension.
 */
#include "platform/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace platform {

namespace {

// "Text files (*.txt)|*.txt" -> "Text files (*.txt) (*.txt)"; "*.*" means
// every file, which on this platform is "*". Details are hidden, so the
// writer reads the descriptions as given.
QStringList nameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs, so a trailing description without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p.trimmed() == QLatin1String("*.*"))
                p = QStringLiteral("*");
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

class DesktopFileDialogs final : public FileDialogs {
public:
    bool execute(FileDialog& d, QWidget* owner) override
    {
        QFileDialog dialog(owner);
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !d.confirmOverwrite);
        // Added before the overwrite question, so it asks about the file
        // that would really be written.
        dialog.setDefaultSuffix(d.defaultExt.toLower());
        dialog.setAcceptMode(d.kind == FileDialog::Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        const QStringList filters = nameFilters(d.filter);
        dialog.setNameFilters(filters);
        // An index outside 1 to the number of filters leaves Qt's own choice.
        if (d.filterIndex >= 1 && d.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[d.filterIndex - 1]);
        if (!d.fileName.isEmpty())
            dialog.selectFile(d.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        d.fileName = QDir::cleanPath(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
        // An unmatched filter gives indexOf -1, which is stored as 0.
        d.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return true;
    }
};

// Not owned here; installing null brings back the desktop dialogs.
FileDialogs* installed = nullptr;

} // namespace

bool FileDialog::Execute(QWidget* owner)
{
    if (!fileDialogs().execute(*this, owner))
        return false;
    fileName = withDefaultExt(fileName);
    return true;
}

QString FileDialog::withDefaultExt(const QString& path) const
{
    // Without a slash, lastIndexOf gives -1 and the whole path is the name.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // "dir.v2/notes" with "TXT" becomes "dir.v2/notes.txt": a dot in the folder does not count.
    if (defaultExt.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + defaultExt.toLower();
}

FileDialogs& fileDialogs()
{
    static DesktopFileDialogs desktop;
    return installed ? *installed : desktop;
}

void installFileDialogs(FileDialogs* fake) { installed = fake; }

} // namespace platform
