#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <vector>

namespace tavrell::test {

/// A name of an office database file a save dialog could hand back, and
/// what of the office it names.
struct OfficeFileSpelling {
    const char* name;
    QString path;
    const char* part; ///< the words a refusal uses for it
};

/// The office file `office` as typed, by another spelling, through a link
/// made in `scratch`, and its write-ahead log: each is the office.
inline std::vector<OfficeFileSpelling> officeFileSpellings(const QString& office, const QDir& scratch)
{
    const QFileInfo file(office);
    const QString link = scratch.filePath(QStringLiteral("office-link.db"));
    QFile::link(office, link);
    return {
        {"the office itself", office, "the office database itself"},
        {"another spelling", file.absolutePath() + QStringLiteral("/./../") + file.dir().dirName() + u'/' + file.fileName(),
         "the office database itself"},
        {"a link to it", link, "the office database itself"},
        {"its write-ahead log", office + QStringLiteral("-wal"), "a journal of the office database"},
    };
}

/// The first bytes of a file: an office's begin "SQLite format 3".
inline QByteArray fileHead(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
}

} // namespace tavrell::test
