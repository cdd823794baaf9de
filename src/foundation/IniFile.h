#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrell {

/// A private-profile file: [section] lines followed by key=value lines.
/// Section and key names compare without regard to case and with blanks
/// trimmed; a section may be named after a folder's path, slashes and all.
/// Values are read back whole, whatever their length. A value with blanks at
/// either end is written in double quotes so that it reads back the same.
class IniFile {
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    /// The value of `key` in `section`; `defaultValue` when the file, the
    /// section or the key is missing or the value is empty.
    QString read(const QString& key, const QString& section, const QString& defaultValue = {}) const;
    /// Writes key = value into section, creating the file, the section or the
    /// key as needed and keeping every other line. Returns false when the file
    /// cannot be written or the value holds a line break (which the format
    /// cannot keep); the file is then unchanged.
    bool write(const QString& key, const QString& section, const QString& value);

private:
    /// The file's lines as its bytes, without their line feeds.
    QList<QByteArray> lines() const;
    QString m_path;
};

/// The installation's ini file, ostavo.ini in the user's configuration folder.
QString iniFilePath();
/// Points the session's ini file elsewhere (tests, a portable installation).
void setIniFilePath(const QString& path);

/// The folder the program runs from.
QString programFolder();
void setProgramFolder(const QString& folder);
/// The ini section of this installation: the program folder followed by "/",
/// so that two installations on one machine keep their values apart.
QString programSection();

/// The text up to its first NUL character.
QString StripNulls(const QString& text);

/// Reads `key` of `section` from `file`, or from the installation's ini file
/// when `file` is empty.
QString ReadIniValue(const QString& key, const QString& section, const QString& defaultValue = {},
                     const QString& file = {});
/// Writes `key` of `section` into the installation's ini file; false when it
/// could not be written (the value is then simply not remembered).
bool WriteIniValue(const QString& key, const QString& section, const QString& value);

} // namespace tavrell
