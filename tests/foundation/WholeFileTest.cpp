#include "foundation/WholeFile.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace tavrell;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A QSaveFile whose last bytes wait in its own buffer writes them only when
// committed and does not look at that write: on a full disk a short or empty
// file was put in place under success. Written through writeWhole and
// commitWhole, the earlier file stays as it was and the system says why.
TEST(WholeFileTest, AFileTheDiskCannotHoldLeavesTheEarlierFileAndSaysTheSystemsReason)
{
    struct Case {
        const char* name;
        rlim_t room;   // what the disk takes of this process's files
        qsizetype size;
        bool whole;
    };
    const Case cases[] = {
        {"room enough", 1 << 20, 100000, true},
        {"a short file, all of it still in the buffer", 1000, 5000, false},
        {"a short file and no room at all", 0, 10, false},
        {"a long file, cut short midway", 64 * 1024, 300000, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("letter.txt"));
        {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("the letter as it was");
        }
        const QByteArray bytes(c.size, 'x');
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.name;
        bool written = false;
        QString reason;
        {
            test::FileSizeLimit disk(c.room);
            // In pieces, as the writers write: the first ones wait in the buffer.
            written = true;
            for (qsizetype at = 0; at < bytes.size() && written; at += 1000)
                written = writeWhole(file, bytes.constData() + at, std::min<qsizetype>(1000, bytes.size() - at));
            if (!written)
                reason = file.errorString();
            else
                written = commitWhole(file, &reason);
        }
        EXPECT_EQ(written, c.whole) << c.name;
        EXPECT_EQ(contentOf(path), c.whole ? bytes : QByteArray("the letter as it was")) << c.name;
        if (!c.whole) {
            EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(EFBIG))) << c.name;
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("letter.txt")})
            << c.name;
    }
}
