#pragma once

#include <QString>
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

} // namespace tavrell
