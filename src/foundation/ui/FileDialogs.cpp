#include "foundation/ui/FileDialogs.h"

#include "foundation/AppMsgBox.h"
#include "foundation/IniFile.h"
#include "foundation/Options.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavrell {

QString GetDocumentsFolder()
{
    const QString fallback = QDir(programFolder()).filePath(QStringLiteral("Documents"));
    if (!sessionOptions().isLoaded())
        return fallback;
    return GetOption(4, QStringLiteral("Options2"), fallback).toString();
}

namespace {

QString& lastFolder()
{
    static QString folder;
    return folder;
}

bool isFolder(const QString& path)
{
    return !path.trimmed().isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString FileDialogStartFolder()
{
    if (isFolder(lastFolder()))
        return lastFolder();
    if (sessionOptions().isLoaded()) {
        const QString chosen = GetOption(4, QStringLiteral("Options2"), QString()).toString();
        if (isFolder(chosen))
            return QFileInfo(chosen).absoluteFilePath();
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents))
        return documents;
    return QDir::homePath();
}

QString FileDialogStartPath(const QString& proposed)
{
    const QString text = proposed.trimmed();
    if (text.isEmpty())
        return FileDialogStartFolder();
    if (QFileInfo(text).isAbsolute())
        return text;
    return QDir(FileDialogStartFolder()).filePath(text);
}

void RememberFileDialogFolder(const QString& chosenPath)
{
    if (chosenPath.trimmed().isEmpty())
        return;
    const QFileInfo info(chosenPath);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (isFolder(folder))
        lastFolder() = folder;
}

QString dialogFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i].trimmed() + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return filters.join(QStringLiteral(";;"));
}

QString BrowseForFile(const QString& start, const QString& filter, bool mustExist, QWidget* parent)
{
    QString folder = FileDialogStartFolder();
    QString preset;
    // A folder that exists is one, whatever points its path holds
    // (/home/j.smith); otherwise a point in the last part names a file.
    if (isFolder(start))
        folder = start;
    else if (QFileInfo(start).fileName().contains(u'.')) {
        preset = start;
        // A bare or relative name lies in the start folder, not in the
        // folder the program happened to be started from.
        const QFileInfo file(FileDialogStartPath(start));
        if (isFolder(file.absolutePath()))
            folder = file.absolutePath();
    } else if (!start.trimmed().isEmpty())
        folder = start;
    if (!isFolder(folder))
        folder = FileDialogStartFolder();

    QFileDialog dialog(parent, QString(), folder, dialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!preset.isEmpty())
        dialog.selectFile(QFileInfo(preset).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return preset;
    RememberFileDialogFolder(dialog.selectedFiles().first());
    return dialog.selectedFiles().first();
}

QString AskSaveFileName(const QString& suggested, QWidget* parent, const QString& filter, const QString& extension)
{
    // A suggestion without a folder that exists is put into the start folder.
    const QFileInfo file(FileDialogStartPath(suggested));
    const QString folder = suggested.trimmed().isEmpty() ? FileDialogStartFolder()
                           : isFolder(file.absolutePath()) ? file.absolutePath()
                                                           : FileDialogStartFolder();
    QFileDialog dialog(parent, QString(), folder,
                       dialogFilter(filter.isEmpty() ? QStringLiteral("All Files (*.*)|*") : filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added by the dialog itself, so that it asks about the file it will
    // really name before that file is overwritten.
    dialog.setDefaultSuffix(extension);
    // The dialog reads a name in double quotes as a list of names, so a
    // proposal such as 'Q4 "Review".txt' would be saved as "Review": the
    // quotes are proposed as single ones.
    if (!suggested.trimmed().isEmpty())
        dialog.selectFile(file.fileName().replace(u'"', u'\''));
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    HourglassOff();
    if (!chosen)
        return QString();
    RememberFileDialogFolder(dialog.selectedFiles().first());
    return dialog.selectedFiles().first();
}

QString PickFolder(QWidget* owner, const QString& title)
{
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, title, FileDialogStartFolder(), QFileDialog::ShowDirsOnly);
    RememberFileDialogFolder(chosen);
    return chosen;
}

} // namespace tavrell
