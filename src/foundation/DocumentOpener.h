#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace tavrell {

/// Hands a URL to the desktop; tests install one that records instead.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    /// False when no program takes the URL.
    virtual bool openUrl(const QUrl& url) = 0;
    /// Whether a program of the desktop is registered for the file's type.
    /// True when that cannot be told: opening it then says what went wrong.
    virtual bool hasProgramFor(const QString& path) { return !path.isEmpty(); }
};

/// Whether the desktop names a program for links of `scheme` ("mailto",
/// "https"); true when that cannot be told. The desktop's opener refuses a
/// link nobody takes.
bool programTakesScheme(const QString& scheme);

/// Installs `opener` (not owned); nullptr returns to the desktop's.
void setUrlOpener(UrlOpener* opener);
UrlOpener& urlOpener();

/// Opens a document with the program the desktop associates with it. Only a
/// local file, or an http, https or mailto link, is ever opened; a path is
/// always taken as a file name, never as a command or an option. Failures
/// are reported with a message ("No file specified.", "File not found",
/// "No association exists for this file extension").
void OpenDocument(const QString& path);

/// The URL `path` would be opened as; invalid when it is not to be opened.
QUrl documentUrl(const QString& path);

/// The office's document folders: the user's documents folder ("Options2"
/// value 4, else "Documents" in the program folder), the office's own (the
/// same value of the shared row) and the folders the program keeps its own
/// files in, added by `addDocumentFolder`. A path stored by a colleague
/// (an attachment, a related document, a file field) may name any file of
/// this computer; inside these folders it names an office document.
QStringList documentFolders();
void addDocumentFolder(const QString& folder);
void removeDocumentFolder(const QString& folder);
/// Whether the file at `path` lies, after links are followed, inside one of
/// the document folders.
bool insideDocumentFolders(const QString& path);

/// What the program is about to do with a stored file.
enum class StoredFileUse { Open, Attach };
/// For a file named by a stored path: inside the document folders it goes
/// ahead; outside them the user is shown its full path and asked (No the
/// default). Anything not a local file (a web link) goes ahead.
bool confirmStoredFile(const QString& path, StoredFileUse use);
/// `OpenDocument` of a stored path, after `confirmStoredFile`.
void OpenStoredDocument(const QString& path);

} // namespace tavrell
