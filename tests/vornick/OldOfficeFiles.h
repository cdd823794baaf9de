#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace tavrell::test {

/// One of the real old office files of the tests.
struct OldOfficeFile {
    const char* file;   ///< in tests/vornick/data, gzipped
    const char* sha256; ///< of the unpacked .mdb
};

inline const OldOfficeFile kUsersMdb{"node-adodb.mdb", "6a81cfef5bc61186578222f00bcff65fb0cb5b14dc142f58db5e9d8f5731ddcc"};
inline const OldOfficeFile kStatesMdb{"database-js-adodb-test.mdb",
                                      "fdca842514477dc02e51fe381ee2880b1d4abbfeed12816c50c6deb6d6e9e2dc"};
inline const OldOfficeFile kFruitMdb{"fruit.mdb", "e62eac8a7d29062328484aa0477ab897f3e9fb3abbd4de26d2e7748a8e0bce79"};

/// The file unpacked into `folder`, its checksum checked; empty when it
/// cannot be read.
inline QString unpackOldOfficeFile(const OldOfficeFile& fixture, const QDir& folder)
{
    const QString gz = QStringLiteral(TAVRELL_OLD_OFFICE_DATA "/%1.gz").arg(QLatin1String(fixture.file));
    QByteArray bytes;
    gzFile in = gzopen(QFile::encodeName(gz).constData(), "rb");
    if (!in) {
        ADD_FAILURE() << "cannot open " << gz.toStdString();
        return {};
    }
    char buffer[65536];
    int got = 0;
    while ((got = gzread(in, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    gzclose(in);
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(), std::string(fixture.sha256))
        << fixture.file;
    const QString path = folder.filePath(QLatin1String(fixture.file));
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

} // namespace tavrell::test
