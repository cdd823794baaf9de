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

/// The file-open dialog. A start text naming an existing folder is the folder
/// to start in; one whose last part has a "." is taken as a file name and
/// preset; any other non-blank text as the folder to start in. Returns the
/// chosen path; after a cancel the preset file name, or the empty text.
QString BrowseForFile(const QString& start, const QString& filter, bool mustExist, QWidget* parent = nullptr);
/// The file-save dialog, asking before an existing file is overwritten; the
/// empty text on cancel.
QString AskSaveFileName(const QString& suggested, QWidget* parent = nullptr);
/// The folder browser; the empty text on cancel.
QString PickFolder(QWidget* owner, const QString& title);

} // namespace tavrell
