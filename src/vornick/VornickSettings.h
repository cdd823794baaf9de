#pragma once

#include <QString>
#include <QVariant>

namespace tavrell::vornick {

/// The three settings the database management utility keeps in the
/// installation's ini file, in the section of its program folder: the office
/// database (the key the main program opens too), the backup archive and
/// the old disk-spanning choice, which is read and written back unchanged
/// (archives no longer span diskettes).
struct VornickSettings {
    QString database;
    QString zipFile;
    bool spanDisks = false;

    /// The settings as stored; an empty or missing key gives its default
    /// (empty paths, no spanning). A SpanDisks value that is not a number
    /// counts as 0.
    static VornickSettings read();
    /// Writes all three; returns the keys that could not be written (empty
    /// when all were).
    QStringList write() const;
};

/// Writes `key` = `value` (as text; a Boolean as 0 or 1) into `section` of
/// `file`, or of the installation's ini file when `file` is empty. The
/// section is taken without leading and trailing blanks. Returns false when
/// the file could not be written, so that the caller can say so.
bool WriteIniFileValue(const QString& key, const QString& section, const QVariant& value, const QString& file = {});

/// The folder part of `path`: its text up to and including the last "/".
/// A path without one gives the empty text; a path ending with one is
/// returned whole.
QString GetFolderPath(const QString& path);

} // namespace tavrell::vornick
