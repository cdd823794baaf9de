#pragma once

// What the cursor's writes and reads share with its transfer of long binary
// values and documents (RecSetBlobs.cpp); not for use outside the cursor.

#include <QMetaType>

typedef struct sqlite3 sqlite3;

namespace tavrell {

/// Marks a long binary value that was written straight to the database in
/// pieces; it is read back from there when asked for, never kept here.
struct BlobInDatabase {};

/// Keeps an SQLite connection's page cache small while a document is written
/// through it, then gives back the size it had.
class CacheSizeDuringBlob {
public:
    explicit CacheSizeDuringBlob(sqlite3* handle);
    ~CacheSizeDuringBlob();
    CacheSizeDuringBlob(const CacheSizeDuringBlob&) = delete;
    CacheSizeDuringBlob& operator=(const CacheSizeDuringBlob&) = delete;

private:
    sqlite3* m_handle = nullptr;
    qint64 m_size = 0;
};

} // namespace tavrell

Q_DECLARE_METATYPE(tavrell::BlobInDatabase)
