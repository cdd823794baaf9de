#pragma once

#include "foundation/Criteria.h"
#include "foundation/Schema.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace tavrell {

class DBase;

/// One column of a cursor, as `RecSet::fields` lists it.
struct FieldInfo {
    QString name;
    ColumnType type = ColumnType::Text;
    bool typeKnown = false; ///< false for computed columns whose type the schema does not give
    int size = 0;
};

/// The row cursor through which the system reads and writes rows: an
/// updatable cursor over a SELECT (or a bare table name) on one base table,
/// the first table after FROM.
///
/// Reading: `Cols` gives a column's value with a Null mapped by the column's
/// declared type ("" for text, 0 for numbers, false for Booleans; dates and
/// binaries stay Null). Writing: `Edit` or `AddNew`, assignments with
/// `setCols`, then `Update`; audit columns are stamped where the table has
/// them. A row added through the cursor stays at its end, so the classic
/// "AddNew, Update, MoveLast, read id" idiom works; `newKey()` gives the same id.
///
/// The cursor selects rows once: it reads them through a forward-only
/// statement into a compact cache of its own (each value typed once, columns
/// by position) and releases the statement before it returns, so no open
/// statement (and on SQLite no read snapshot) is kept between the caller's
/// actions. `ReQuery` runs the query again and shows what other connections
/// wrote meanwhile. Positions are zero-based.
class RecSet {
public:
    ~RecSet();
    RecSet(const RecSet&) = delete;
    RecSet& operator=(const RecSet&) = delete;

    void CloseRS();

    // Navigation.
    bool eof() const;
    bool BOF() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    /// To the first row, then `lRows` rows forward.
    void Move(int lRows, const QVariant& lBookMark = {});
    /// To the row at zero-based `position` (eof past the end); without deleted
    /// rows it goes there directly, so rows found through a key index cost
    /// no walk.
    void MoveToRow(int position);
    /// Zero-based position of the current row; -1 before the first or after the last.
    int AbsolutePosition() const;
    /// The rows reached so far: complete after MoveLast, 0 for an empty cursor.
    int RecordCount() const;

    // Searching, with criteria such as "id = 12" (see Criteria). Throws DbError
    // for criteria it cannot read.
    bool FindFirst(const QString& criteria);
    bool FindNext(const QString& criteria);
    /// Appends " AND conditionfield2 = value2" when conditionfield2 is given;
    /// the first pair is accepted and, as callers expect, not used.
    bool FindRecord(const QString& criteria, const QString& conditionfield1 = {}, const QVariant& value1 = {},
                    const QString& conditionfield2 = {}, const QVariant& value2 = {});
    bool NoMatch() const { return m_noMatch; }

    // Changing rows.
    void Edit();
    void AddNew();
    /// Writes the pending Edit or AddNew. Throws DbError and keeps the edit
    /// pending when the engine refuses the write.
    void Update();
    /// Update for a write of many rows one after the other inside a
    /// transaction: the statement is queued (`DBase::executeQueued`) rather
    /// than waited for, and a refusal (a row gone, a duplicate) is thrown by
    /// a later call or the commit, which then does not happen. A new row's
    /// key is known once the engine has run its insert: reading it (the key
    /// column, `newKey`) waits for the queue. A row with documents to store
    /// is written at once, as Update does.
    void updateQueued();
    void CancelUpdate();
    void Delete();
    void ReQuery();
    /// The key of the row the last AddNew/Update wrote.
    qint64 newKey() const;
    bool editPending() const { return m_mode != Mode::None; }

    /// What the cursor holds beyond the rows it read: its position, the rows
    /// written through it and a pending edit or new row. An operation that
    /// may be rolled back and run again (`runRetryingBusy`) takes it before
    /// and puts it back after a rolled-back attempt, so that the cursor shows
    /// what the database holds and its begun row is pending again. Not for a
    /// cursor the operation re-queries.
    class State;
    State state() const;
    void restoreState(const State& state);

    // Columns.
    /// The value with a Null mapped by the column's type; throws for an unknown column or no current row.
    QVariant Cols(const QString& name) const;
    void setCols(const QString& name, const QVariant& value);
    /// Writes a text column as text: an empty text is stored as empty text,
    /// never as Null (a default-made QString would bind as Null). Columns
    /// whose empty value is Null pass QVariant() to `setCols` instead.
    void setText(const QString& name, const QString& text)
    {
        setCols(name, text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text));
    }
    /// The value as stored; Null on any error.
    QVariant ColsNoErr(const QString& name) const;
    /// The value as stored, Null kept; throws on error.
    QVariant ColsWithNull(const QString& name) const;
    QList<FieldInfo> fields() const { return m_fields; }
    /// The declared width of a text column; 0 for memo, binary and non-text columns.
    int FieldSize(const QString& sField) const;
    /// Tells the cursor the type of a computed column ("SUM(amount) AS total").
    void setColumnType(const QString& name, ColumnType type);

    /// Writes a long binary column of the current row to a file in pieces of
    /// 32768 bytes. Returns false for a Null or empty value, and for any
    /// failure to read or write, in which case no partial file is left and a
    /// file that was at the path stays as it was; `reason` (when given) then
    /// receives the system's reason for a write that failed.
    bool BlobToFile(const QString& fld, const QString& FName, qint64 FieldSize = -1, qint64 Threshold = 1048576,
                    QString* reason = nullptr);
    /// Stages a file for a long binary column of the row being edited or
    /// added; `Update` writes it, in pieces when it is larger than Threshold.
    /// Returns false when the file cannot be read, staging nothing.
    bool FileToBlob(const QString& FName, const QString& fld, qint64 Threshold = 1048576);

    /// The base table the cursor writes to; empty when it cannot write.
    QString baseTable() const { return m_table ? m_table->name : QString(); }

    static constexpr int BlobPiece = 32768;

    /// The bytes the cursor's row cache holds (for the benchmarks' memory figures).
    qint64 cacheBytes() const;

private:
    friend class DBase;
    RecSet(DBase& db, const QString& sql, const QVariantList& params);
    /// A cursor over `table` holding no rows, its columns the schema's: nothing is read.
    RecSet(DBase& db, const TableDef& table);

    enum class Mode { None, Edit, AddNew };
    static constexpr int Before = -1;

    class RowCache;

    void open();
    void clearRows();
    void resolveColumns(const QStringList& names);
    int columnIndex(const QString& name) const;
    const FieldInfo* fieldInfo(const QString& name) const;
    ColumnType columnType(const QString& name, bool* known) const;
    /// A value written through this cursor into a physical row, in its stored form; null when none.
    const QVariant* writtenValue(int row, const QString& name) const;
    /// The value of a physical row as callers see it (Null kept), or throws.
    QVariant rowValue(int row, const QString& name) const;
    /// The pending, written or read value of the current row; written values in stored form.
    QVariant currentStored(const QString& name) const;
    QVariant typedValue(const QVariant& stored, const QString& name) const;
    bool rowExists(int row) const;
    int physicalEnd() const;       // read rows + appended
    int nextLive(int from) const;  // first live physical row >= from, or -2 at the end
    // The first live row from `first` on (none when it is After) that meets
    // `criteria` becomes the current row; m_noMatch says whether none did.
    bool findFrom(int first, const QString& criteria);
    int prevLive(int from) const;  // last live physical row <= from, or Before
    void noteReached(int row) const;
    void requireCurrent() const;
    void requireUpdatable() const;
    QVariant keyOfCurrent() const;
    void writeFiles(qint64 key);
    bool streamBlobToFile(const QString& fld, const QString& FName, qint64 expected, QString* reason);

    DBase& m_db;
    QString m_sql;
    QVariantList m_params;
    std::unique_ptr<RowCache> m_cache;
    QList<FieldInfo> m_fields;
    QHash<QString, ColumnType> m_typeHints;
    const TableDef* m_table = nullptr;
    QList<const TableDef*> m_tables;   // every schema table the statement names, in order

    int m_fetched = 0;                 // rows the query read
    int m_cur = Before;                // physical row; Before, or -2 for after the end
    mutable int m_reached = 0;         // live rows reached so far
    mutable int m_maxReached = -1;
    mutable std::vector<QHash<QString, QVariant>> m_appended;
    QHash<int, QHash<QString, QVariant>> m_overlay;  // written values of query rows
    std::vector<bool> m_deleted;
    int m_deletedCount = 0;

    Mode m_mode = Mode::None;
    QHash<QString, QVariant> m_pending;              // lower-case name -> stored form
    QHash<QString, QString> m_pendingFiles;          // lower-case name -> file path
    bool m_noMatch = false;
    mutable qint64 m_newKey = 0;
    bool m_closed = false;
    void write(bool queued);
    /// The keys of new rows whose queued inserts have run, by their place
    /// among the rows added; the cursor takes them in when it next reads one.
    struct QueuedKeys {
        std::vector<std::pair<size_t, qint64>> settled;
        int waiting = 0;
    };
    std::shared_ptr<QueuedKeys> m_queuedKeys = std::make_shared<QueuedKeys>();
    size_t m_newKeyRow = 0;  ///< the added row m_newKey belongs to
    void settleQueuedKeys() const;
};

class RecSet::State {
private:
    friend class RecSet;
    const void* cache = nullptr;
    int cur = RecSet::Before;
    int reached = 0;
    int maxReached = -1;
    std::vector<QHash<QString, QVariant>> appended;
    QHash<int, QHash<QString, QVariant>> overlay;
    std::vector<bool> deleted;
    int deletedCount = 0;
    RecSet::Mode mode = RecSet::Mode::None;
    QHash<QString, QVariant> pending;
    QHash<QString, QString> pendingFiles;
    bool noMatch = false;
    qint64 newKey = 0;
};

} // namespace tavrell
