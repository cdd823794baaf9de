#include "foundation/RecSet.h"
#include "foundation/RecSetBlobs.h"

#include "foundation/DBase.h"
#include "foundation/PgCopy.h"
#include "foundation/SqliteRows.h"
#include "foundation/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

// The cursor's transfer of long binary values: a document written into its
// column in pieces, and a value read out into a file in pieces, on either
// engine, so that neither is ever held whole in memory.

namespace tavrell {

CacheSizeDuringBlob::CacheSizeDuringBlob(sqlite3* handle) : m_handle(handle)
{
    if (!m_handle)
        return;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_handle, "PRAGMA cache_size", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        m_size = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (m_size)
        sqlite3_exec(m_handle, "PRAGMA cache_size = -2048", nullptr, nullptr, nullptr);
}

CacheSizeDuringBlob::~CacheSizeDuringBlob()
{
    if (m_handle && m_size) {
        const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(m_size);
        sqlite3_exec(m_handle, restore.constData(), nullptr, nullptr, nullptr);
    }
}

void RecSet::writeFiles(qint64 key)
{
    for (auto it = m_pendingFiles.constBegin(); it != m_pendingFiles.constEnd(); ++it) {
        QFile file(it.value());
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("The file '%1' could not be read: %2").arg(it.value(), file.errorString()));
        const qint64 size = file.size();
        if (m_db.engine() == Engine::SQLite) {
            sqlite3* handle = sqliteConnection(m_db.connection());
            sqlite3_blob* blob = nullptr;
            const QByteArray table = m_table->name.toUtf8();
            const QByteArray column = it.key().toUtf8();
            if (!handle || sqlite3_blob_open(handle, "main", table.constData(), column.constData(), key, 1, &blob) != SQLITE_OK)
                throw DbError(DbError::Kind::Other, QStringLiteral("The document could not be stored: %1")
                                                        .arg(handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString()));
            qint64 offset = 0;
            while (offset < size) {
                const QByteArray piece = file.read(BlobPiece);
                if (piece.isEmpty() || sqlite3_blob_write(blob, piece.constData(), int(piece.size()), int(offset)) != SQLITE_OK) {
                    sqlite3_blob_close(blob);
                    throw DbError(DbError::Kind::Other,
                                  QStringLiteral("The file '%1' could not be stored whole.").arg(it.value()));
                }
                offset += piece.size();
            }
            sqlite3_blob_close(blob);
        } else {
            // Appending to the value would rewrite all of it for each piece.
            // The pieces wait in a temporary table of this connection (no
            // log written for it) and the value is joined from them once,
            // on the server; the table goes with this write's transaction.
            constexpr qint64 ServerPiece = 1024 * 1024;
            m_db.Execute(QStringLiteral("CREATE TEMPORARY TABLE tv_blob_pieces (seq integer, piece bytea) ON COMMIT DROP"));
            QSqlDatabase connection = m_db.connection();
            const bool copied =
                copyFileIntoPieces(connection, QStringLiteral("tv_blob_pieces"), file, it.value(), size, ServerPiece);
            qint64 offset = copied ? size : 0;
            for (int seq = 0; offset < size; ++seq) {
                const QByteArray piece = file.read(ServerPiece);
                if (piece.isEmpty())
                    throw DbError(DbError::Kind::Other,
                                  QStringLiteral("The file '%1' could not be read whole.").arg(it.value()));
                m_db.Execute(QStringLiteral("INSERT INTO tv_blob_pieces (seq, piece) VALUES (?, ?)"), {seq, piece});
                offset += piece.size();
            }
            m_db.Execute(QStringLiteral("UPDATE %1 SET %2 = (SELECT string_agg(piece, ''::bytea ORDER BY seq) FROM "
                                        "tv_blob_pieces) WHERE %3 = ?")
                             .arg(m_table->name, SqlDialect::identifier(it.key()), m_table->key),
                         {key});
            m_db.Execute(QStringLiteral("DROP TABLE tv_blob_pieces"));
        }
    }
}

// ---- long binary columns ---------------------------------------------------------------

bool RecSet::FileToBlob(const QString& FName, const QString& fld, qint64 Threshold)
{
    if (m_mode == Mode::None)
        throw DbError(DbError::Kind::Other, QStringLiteral("Update or CancelUpdate without AddNew or Edit."), m_sql);
    requireUpdatable();
    const ColumnDef* col = m_table->column(fld);
    if (!col || col->type != ColumnType::Binary)
        throw DbError(DbError::Kind::MissingObject,
                      QStringLiteral("'%1' is not a long binary column of table %2.").arg(fld, m_table->name), m_sql);
    QFile file(FName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString key = col->name.toLower();
    if (file.size() > Threshold) {
        m_pending.remove(key);
        m_pendingFiles.insert(key, FName);
        return true;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return false;
    m_pending.insert(key, bytes);
    m_pendingFiles.remove(key);
    return true;
}

bool RecSet::BlobToFile(const QString& fld, const QString& FName, qint64 FieldSize, qint64 Threshold, QString* reason)
{
    Q_UNUSED(Threshold);
    // A file already at the path is replaced only once the new one is whole:
    // a write that fails (a full disk, no rights) leaves it as it was.
    QSaveFile out(FName);
    if (!out.open(QIODevice::WriteOnly)) {
        if (reason)
            *reason = out.errorString();
        return false;
    }

    qint64 written = 0;
    bool ok = true;
    try {
        QVariant stored;
        bool inCursor = true;
        try {
            stored = currentStored(fld);
        } catch (const DbError& e) {
            if (e.kind() != DbError::Kind::MissingObject)
                throw;
            inCursor = false; // not selected: read it from the table in pieces
        }
        if (!inCursor || stored.userType() == qMetaTypeId<BlobInDatabase>()) {
            out.cancelWriting();
            return streamBlobToFile(fld, FName, FieldSize, reason);
        }
        const QByteArray bytes = stored.toByteArray();
        for (qint64 offset = 0; offset < bytes.size() && ok; offset += BlobPiece) {
            const qint64 len = std::min<qint64>(BlobPiece, bytes.size() - offset);
            ok = writeWhole(out, bytes.constData() + offset, len);
            written += ok ? len : 0;
        }
        if (!ok && reason)
            *reason = out.errorString();
    } catch (const DbError& e) {
        ok = false;
        if (reason)
            *reason = e.text();
    }
    // A size the caller expects and the value does not have means a damaged
    // value: better no file than a truncated picture or document.
    if (ok && FieldSize >= 0 && written != FieldSize)
        ok = false;
    if (!ok) {
        out.cancelWriting();
        return false;
    }
    if (!commitWhole(out, reason))
        return false;
    return written > 0;
}

bool RecSet::streamBlobToFile(const QString& fld, const QString& FName, qint64 expected, QString* reason)
{
    const QVariant key = keyOfCurrent();
    const ColumnDef* col = m_table->column(fld);
    if (!col || col->type != ColumnType::Binary)
        return false;
    QSaveFile out(FName);
    if (!out.open(QIODevice::WriteOnly)) {
        if (reason)
            *reason = out.errorString();
        return false;
    }
    const auto unwritten = [&] {
        if (reason)
            *reason = out.errorString();
        out.cancelWriting();
        return false;
    };
    qint64 total = 0;
    if (m_db.engine() == Engine::SQLite) {
        sqlite3* handle = sqliteConnection(m_db.connection());
        sqlite3_blob* blob = nullptr;
        const QByteArray table = m_table->name.toUtf8();
        const QByteArray column = col->name.toUtf8();
        if (!handle || sqlite3_blob_open(handle, "main", table.constData(), column.constData(), key.toLongLong(), 0, &blob) != SQLITE_OK) {
            out.cancelWriting();
            return false;
        }
        const int size = sqlite3_blob_bytes(blob);
        QByteArray piece(BlobPiece, Qt::Uninitialized);
        for (int offset = 0; offset < size; offset += BlobPiece) {
            const int len = std::min(BlobPiece, size - offset);
            if (sqlite3_blob_read(blob, piece.data(), len, offset) != SQLITE_OK) {
                sqlite3_blob_close(blob);
                out.cancelWriting();
                return false;
            }
            if (!writeWhole(out, piece.constData(), len)) {
                sqlite3_blob_close(blob);
                return unwritten();
            }
            total += len;
        }
        sqlite3_blob_close(blob);
    } else {
        // A piece of a value stored as it is comes straight from its place;
        // a piece of a compressed value would unpack all of it before the
        // piece each time, so a compressed value is copied once into a
        // large object, read in place, and dropped with the rollback at the end.
        const QString name = SqlDialect::identifier(col->name);
        constexpr qint64 ServerPiece = 1024 * 1024;
        DBase::Transaction scratch(m_db);
        auto sizes = m_db.OpenRecordset(QStringLiteral("SELECT octet_length(%1) AS size, pg_column_size(%1) AS stored "
                                                       "FROM %2 WHERE %3 = ?")
                                            .arg(name, m_table->name, m_table->key),
                                        {key});
        const qint64 size = sizes->eof() ? 0 : sizes->Cols(QStringLiteral("size")).toLongLong();
        const bool compressed = !sizes->eof() && sizes->Cols(QStringLiteral("stored")).toLongLong() < size;
        QVariant object;
        if (compressed)
            object = m_db.scalar(QStringLiteral("SELECT lo_from_bytea(0, %1) FROM %2 WHERE %3 = ?")
                                     .arg(name, m_table->name, m_table->key),
                                 {key});
        for (qint64 offset = 0; offset < size; offset += ServerPiece) {
            const QByteArray piece =
                compressed ? m_db.scalar(QStringLiteral("SELECT lo_get(CAST(? AS oid), CAST(? AS bigint), ?)"),
                                         {object.toLongLong(), offset, int(ServerPiece)})
                                 .toByteArray()
                           : m_db.scalar(QStringLiteral("SELECT substring(%1 from ? for ?) FROM %2 WHERE %3 = ?")
                                             .arg(name, m_table->name, m_table->key),
                                         {offset + 1, int(ServerPiece), key})
                                 .toByteArray();
            // Written on in the file's pieces.
            for (qint64 at = 0; at < piece.size(); at += BlobPiece) {
                const qint64 len = std::min<qint64>(BlobPiece, piece.size() - at);
                if (!writeWhole(out, piece.constData() + at, len))
                    return unwritten();
            }
            if (piece.isEmpty()) {
                out.cancelWriting();
                return false;
            }
            total += piece.size();
        }
    }
    // A value that changed since its size was read is not put in place.
    if (expected >= 0 && total != expected) {
        out.cancelWriting();
        return false;
    }
    if (!commitWhole(out, reason))
        return false;
    return total > 0;
}

} // namespace tavrell
