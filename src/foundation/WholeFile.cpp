#include "foundation/WholeFile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tavrell {

bool writeWhole(QFileDevice& file, const char* data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const qint64 written = file.write(data + done, size - done);
        if (written <= 0) {
            // The buffer the write had to empty first was cut short: the
            // rest of it, tried again, is refused with the system's reason.
            file.flush();
            return false;
        }
        done += written;
    }
    return true;
}

bool writeWhole(QFileDevice& file, const QByteArray& bytes)
{
    return writeWhole(file, bytes.constData(), bytes.size());
}

bool flushWhole(QFileDevice& file)
{
    // A flush cut short keeps the rest in the buffer and says "Unknown
    // error": the second one is refused with the system's reason.
    return file.error() == QFileDevice::NoError && (file.flush() || file.flush());
}

bool commitWhole(QSaveFile& file, QString* reason)
{
    bool whole = flushWhole(file);
    QString why = whole ? QString() : file.errorString();
    // A share or a disk that takes the bytes and fails them later says so
    // only here; a file system that cannot sync says EINVAL, which is no fault.
    if (whole && file.handle() >= 0 && ::fsync(file.handle()) != 0 && errno != EINVAL) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        whole = false;
    }
    if (!whole) {
        file.cancelWriting();
        file.commit(); // drops the temporary file, refused as cancelled
        if (reason)
            *reason = why;
        return false;
    }
    if (file.commit())
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}

} // namespace tavrell
