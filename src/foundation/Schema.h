#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrell {

/// The storage type of a column, independent of the engine underneath.
enum class ColumnType {
    AutoId,   ///< 32-bit autonumber key; never reused after a delete
    Long,     ///< 32-bit integer
    Integer,  ///< 32-bit integer too: counts a narrower engine kept in 16 bits get room here
    Byte,
    Boolean,
    Double,
    Currency, ///< exact money, stored as ten-thousandths in a 64-bit integer
    Price,    ///< exact price per unit, stored as hundred-millionths in a 64-bit integer
    Date,     ///< date and time to the second
    Text,     ///< text with a declared width, compared without regard to case
    Memo,     ///< long text, compared without regard to case
    Binary,   ///< long binary: pictures and documents
};

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0;              ///< character width of Text columns; 0 otherwise
    bool notNull = false;
    QString defaultSql;        ///< portable SQL default expression, empty for none
};

/// The trades that still hold a quantity on hand (the lots open now), as the
/// partial index of `trans` selects them: a query that wants the index states
/// the condition in these very words.
inline constexpr char OpenLotCondition[] = "(qonhand > 0.00001 OR qonhand < -0.00001)";
/// The rows that close a lot (they name it); the condition of the partial
/// index a read of closes by their lot must repeat to use it. It is the only
/// index of `buyid`: every read, change or deletion of rows by the lot they
/// name states it (a lot's id is never 0, so it changes no result).
inline constexpr char CloseCondition[] = "buyid <> 0";
/// The capital returns (trade type 17), as the partial index of `trans`
/// selects them, in the words a query that wants the index states.
inline constexpr char CapitalReturnCondition[] = "typeoftrans = 17";
/// The cash-fund rows linked to the trade whose cash they carry
/// (`trans.cashofid`), as the partial index of `trans` selects them.
inline constexpr char FundRowCondition[] = "cashofid <> 0";

struct IndexDef {
    QString name;
    QStringList columns;
    bool unique = false;
    /// Serves the prefix searches users type on the first column (see
    /// SqlDialect::searchClause). PostgreSQL gets an index on the column's
    /// lower case that carries any further columns along for index-only
    /// reads; SQLite's LIKE already uses the table's NOCASE indexes.
    bool search = false;
    /// A partial index: only the rows this condition (SQL both engines
    /// understand, with no bound values) selects. A query uses it only when
    /// its WHERE clause holds the same condition.
    QString where;
    /// Columns the index carries beside its keys, so that a read of them
    /// needs no visit to the rows: PostgreSQL's INCLUDE, on SQLite further
    /// key columns.
    QStringList carried;
    /// A unique index kept for its promise alone (no read needs it): an
    /// office whose rows already break it goes without it, rather than
    /// getting a plain one, and gets it at the first open after the rows
    /// were mended (see upgradeOfficeSchema).
    bool onlyWhenUnique = false;
    /// Made on SQLite only: there an index ends in the row's key, so one of
    /// few columns hands out its rows by those columns and then by key (an
    /// account's trades by day and key), an order another index that begins
    /// with the same columns does not keep. On PostgreSQL such an index
    /// serves nothing that index does not and costs every write of its table.
    bool keyOrder = false;
};

struct TableDef {
    QString name;
    QString key = QStringLiteral("id");
    QList<ColumnDef> columns;  ///< the key first
    QList<IndexDef> indexes;

    const ColumnDef* column(const QString& name) const;
    bool hasColumn(const QString& name) const { return column(name) != nullptr; }
    /// True when the key is assigned by the database rather than by the writer.
    bool autoKey() const;
};

/// One index of the office's index set: a table's primary key, or a secondary
/// index on columns by which rows are selected (account, product, date,
/// code-list tag, contact, account kind and number, report group, report).
/// Names are the set's own and unique per table only (`idx` and `prodidx`
/// stand on several tables); in the database each secondary index is made
/// under a name of its table, or served by an index of the table that
/// begins with the same columns in the same order.
struct SetIndex {
    QString name;
    QString table;
    QStringList columns;
    bool primary = false; ///< unique, primary, required; else neither of them
};

/// The office database's tables, defined once as data. A new database is
/// created from it; the data layer reads column types from it so that a Null
/// or a stored value reads back with the type its column declares.
class Schema {
public:
    /// The schema of an office database of the current version.
    static const Schema& office();
    /// The schema version written into a new database and accepted at logon.
    static QString version() { return QStringLiteral("6.5"); }
    /// The text columns udf1 .. udfN of every user-field value table.
    static constexpr int UserFieldSlots = 20;

    const QList<TableDef>& tables() const { return m_tables; }
    /// Case-insensitive lookup; nullptr for a name that is no table.
    const TableDef* table(const QString& name) const;
    /// The index set every office has, in the order of creation: 33 primary
    /// keys and 18 secondary indexes, all of them in `office()`.
    static const QList<SetIndex>& indexSet();
    /// The index of `table` that serves a secondary entry of the set: the
    /// first one made on both engines that begins with its columns in its
    /// order (no partial or search index); nullptr when the table has none.
    static const IndexDef* servingIndex(const TableDef& table, const SetIndex& entry);

    explicit Schema(QList<TableDef> tables) : m_tables(std::move(tables)) {}

private:
    QList<TableDef> m_tables;
};

/// The audit columns stamped by every edit and insert through a cursor.
namespace AuditColumns {
inline const QString AddedOn = QStringLiteral("addedon");
inline const QString AddedBy = QStringLiteral("addedby");
inline const QString LastEdit = QStringLiteral("lastedit");
inline const QString LastModBy = QStringLiteral("lastmodby");
} // namespace AuditColumns

} // namespace tavrell
