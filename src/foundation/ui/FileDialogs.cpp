#include "foundation/ui/FileDialogs.h"

#include "foundation/AppMsgBox.h"
#include "foundation/IniFile.h"
#include "foundation/Options.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tavrell {

QString GetDocumentsFolder()
{
    const QString fallback = QDir(programFolder()).filePath(QStringLiteral("Documents"));
    if (!sessionOptions().isLoaded())
        return fallback;
    return GetOption(4, QStringLiteral("Options2"), fallback).toString();
}

QString dialogFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return filters.join(QStringLiteral(";;"));
}

QString BrowseForFile(const QString& start, const QString& filter, bool mustExist, QWidget* parent)
{
    QString folder = GetDocumentsFolder();
    QString preset;
    // A folder that exists is one, whatever points its path holds
    // (/home/j.smith); otherwise a point in the last part names a file.
    if (!start.trimmed().isEmpty() && QFileInfo(start).isDir())
        folder = start;
    else if (QFileInfo(start).fileName().contains(u'.'))
        preset = start;
    else if (!start.trimmed().isEmpty())
        folder = start;
    if (!QFileInfo(folder).isDir())
        folder = programFolder();

    QFileDialog dialog(parent, QString(), folder, dialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!preset.isEmpty())
        dialog.selectFile(preset);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return preset;
    return dialog.selectedFiles().first();
}

QString AskSaveFileName(const QString& suggested, QWidget* parent)
{
    QFileDialog dialog(parent, QString(), QString(), dialogFilter(QStringLiteral("All Files (*.*)|*")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!suggested.isEmpty())
        dialog.selectFile(suggested);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    HourglassOff();
    return chosen ? dialog.selectedFiles().first() : QString();
}

QString PickFolder(QWidget* owner, const QString& title)
{
    return QFileDialog::getExistingDirectory(owner, title, QDir::homePath(), QFileDialog::ShowDirsOnly);
}

} // namespace tavrell
