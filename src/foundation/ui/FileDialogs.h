#pragma once

#include <QString>

class QWidget;

namespace tavrell {

/// The user's documents folder: option 4 of section Options2, else the
/// folder "Documents" in the program folder.
QString GetDocumentsFolder();

/// Turns a filter of description|pattern pairs ("All Files (*.*)|*.*") into
/// the form the file dialog shows.
QString dialogFilter(const QString& pairs);

/// Where a file dialog starts when its caller names no folder of its own: the
/// folder of the file last chosen in a file dialog of this program (while it
/// exists), else the user's documents folder (the setting of option 4 in
/// Options2 when it exists, else the desktop's), else the home folder; never
/// the program's own folder.
QString FileDialogStartFolder();
/// A proposed path made fit to open a dialog on: an absolute one stays; a
/// bare or relative name is put into `FileDialogStartFolder()`; an empty one
/// gives that folder.
QString FileDialogStartPath(const QString& proposed);
/// Notes the folder of a path the user chose (ignores the empty text), so
/// that the next dialog starts there.
void RememberFileDialogFolder(const QString& chosenPath);

/// The file-open dialog. A start text naming an existing folder is the folder
/// to start in; one whose last part has a "." is taken as a file name and
/// preset (a bare name in `FileDialogStartFolder()`); any other non-blank
/// text as the folder to start in. Returns the chosen path; after a cancel
/// the preset file name, or the empty text.
QString BrowseForFile(const QString& start, const QString& filter, bool mustExist, QWidget* parent = nullptr);
/// The file-save dialog, asking before an existing file is overwritten; the
/// empty text on cancel. The filter (description|pattern pairs, the first one
/// selected) is "All Files" unless the caller gives its own. A name typed
/// without an extension gets `extension` ("db", without its point) when the
/// caller gives one, and is taken as typed otherwise.
QString AskSaveFileName(const QString& suggested, QWidget* parent = nullptr, const QString& filter = QString(),
                        const QString& extension = QString());
/// The folder browser, starting in `FileDialogStartFolder()`; the empty text on cancel.
QString PickFolder(QWidget* owner, const QString& title);

} // namespace tavrell
