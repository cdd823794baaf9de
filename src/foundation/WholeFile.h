#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;
class QSaveFile;

namespace tavrell {

/// Writes every byte of `size` at `data`. A write the disk cuts short (full,
/// or the user's share of it used up) sets no error and reads "Unknown error";
/// the rest is written again, so that the system refuses it with its reason,
/// which `file.errorString()` then gives. False when not all was written.
bool writeWhole(QFileDevice& file, const char* data, qint64 size);
bool writeWhole(QFileDevice& file, const QByteArray& bytes);

/// Writes what waits in the file's own buffer. A flush cut short is tried
/// again, so that `file.errorString()` gives the system's reason; false when
/// not all of it was written, or an earlier write of the file failed.
bool flushWhole(QFileDevice& file);

/// Puts what was written through `file` in place, but only when all of it
/// reached the disk: `QSaveFile::commit()` writes what still waits in the
/// file's own buffer without looking at that write's result, and put a short
/// or empty file in place under success on a full disk. On failure the
/// temporary file is dropped, a file that was at the path stays as it was,
/// and `reason` (when given) receives the system's reason.
bool commitWhole(QSaveFile& file, QString* reason = nullptr);

} // namespace tavrell
