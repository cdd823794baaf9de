/*
 * Reads the result of a statement into a typed, column-wise cache and serves it as an updatable
 * cursor. Opening resolves the column types, fills the cache and stands on the first live row.
 * Changes collect in m_pending between AddNew or Edit and Update, which writes one row and then
 * lays the new values over the cache: m_overlay for rows read, m_appended for rows added,
 * m_deleted for rows removed. Row numbers count the fetched rows first and the added ones after
 * them; a deleted row keeps its number and is stepped over.
 */
#include "foundation/RecSet.h"
#include "foundation/RecSetBlobs.h"
#include "foundation/StorableText.h"

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/PgRowText.h"
#include "foundation/SqliteRows.h"
#include "foundation/StoredDate.h"
#include "foundation/StoredRows.h"

#include <QDateTime>
#include <QHash>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlResult>

#include <bit>
#include <charconv>
#include <libpq-fe.h>

namespace tavrell {

namespace {

// Negative, as no row index is, so `m_cur >= 0` tells standing on a row from standing past the
// last one.
constexpr int After = -2;

[[noreturn]] void noCurrent()
{
    throw DbError(DbError::Kind::NoCurrentRow, QStringLiteral("No current record."));
}

QString lower(const QString& s) { return s.toLower(); }

// The dot belongs to a word so that a name with its schema in front is read as one piece;
// tablesOf() then keeps what follows the last dot.
bool isIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; }

// The schema tables a statement names after FROM, JOIN or a comma in a FROM
// list, in order of appearance; the first is the table the cursor writes to.
QList<const TableDef*> tablesOf(const QString& sql, const Schema& schema)
{
    // One pass over the words, without a real parse: expectTable is set by FROM, JOIN or a comma
    // in a FROM list, and the next word uses it up. In `SELECT a.x FROM job a, client c JOIN site
    // s ON ...` it is set before job, client and site, while the aliases a, c and s meet it
    // cleared. The result is those three, as far as the schema has them.
    QList<const TableDef*> out;
    const int n = sql.size();
    int i = 0;
    bool expectTable = false;
    bool inFromList = false;
    int depth = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A text literal is skipped whole, with a doubled quote read as part of it, so that a word
        // like from inside a text does not count as a keyword.
        if (c == u'\'') {
            ++i;
            while (i < n) {
                if (sql[i] == u'\'') {
                    if (i + 1 < n && sql[i + 1] == u'\'') { i += 2; continue; }
                    break;
                }
                ++i;
            }
            ++i;
            expectTable = false;
            continue;
        }
        // A bracket after FROM opens a subquery, not a table name. The FROM inside it sets the
        // expectation again for its own tables.
        if (c == u'(') { ++depth; ++i; expectTable = false; continue; }
        if (c == u')') { --depth; ++i; continue; }
        if (c == u',') { ++i; if (inFromList) expectTable = true; continue; }
        if (c == u'[' || c == u'"' || c.isLetter() || c == u'_') {
            QString word;
            if (c == u'[' || c == u'"') {
                const QChar close = c == u'[' ? u']' : u'"';
                // A quoted name that is never closed takes the rest of the statement, so the scan
                // still comes to its end.
                const int end = sql.indexOf(close, i + 1);
                word = sql.mid(i + 1, (end < 0 ? n : end) - i - 1);
                i = end < 0 ? n : end + 1;
            } else {
                int j = i;
                while (j < n && isIdentifierChar(sql[j])) ++j;
                word = sql.mid(i, j - i);
                i = j;
            }
            const QString w = word.toLower();
            if (expectTable) {
                // A name the schema does not have is passed over, and a table joined to itself is
                // listed once.
                if (const TableDef* t = schema.table(word.section(u'.', -1)); t && !out.contains(t))
                    out.append(t);
                expectTable = false;
                continue;
            }
            if (w == u"from" || w == u"join") { expectTable = true; inFromList = (w == u"from"); continue; }
            if (w == u"where" || w == u"group" || w == u"order" || w == u"having" || w == u"on"
                || w == u"union" || w == u"limit" || w == u"select")
                inFromList = false;
            continue;
        }
        ++i;
    }
    return out;
}

// The value Cols() hands out in place of Null, so that callers can calculate without testing
// first. Dates and binary data have no neutral value and stay an invalid QVariant.
QVariant nullFor(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo: return QString();
    case ColumnType::AutoId:
    case ColumnType::Long:
    case ColumnType::Integer:
    case ColumnType::Byte: return QVariant(qint32(0));
    case ColumnType::Double: return QVariant(0.0);
    case ColumnType::Currency: return QVariant::fromValue(Currency());
    case ColumnType::Price: return QVariant::fromValue(Price());
    case ColumnType::Boolean: return QVariant(false);
    case ColumnType::Date:
    case ColumnType::Binary: return QVariant();
    }
    return QVariant();
}

} // namespace

} // namespace tavrell


namespace tavrell {


/// The rows a cursor read, column by column: each value converted once from
/// its stored form into the compact form of its column's type (32-bit
/// integers and Booleans, 64-bit money and dates, doubles, texts as indexes
/// into the column's own pool), with a bit per value for Null. A column that
/// holds one value in every row so far (an unused column, a flag nobody set)
/// keeps that value once and grows only when another value comes. Columns
/// whose type the schema does not give keep the driver's value as it came.
class RecSet::RowCache {
public:
    // Money, Price and Date are stored in 64 bits just as Int64 is; they are kinds of their own
    // because value() has to give each back as a different type.
    enum class Kind { Int32, Int64, Money, Price, Date, Float, Text, Any };

    // One value in a kind-neutral form: integers, money, prices and dates as
    // they are, doubles by their bits, texts by their index in the pool.
    struct Cell {
        qint64 bits = 0;
        bool null = false;
        // Doubles are compared by their bits: 0.0 and -0.0 count as different and a NaN equals
        // itself, so a column folded into one value gives back exactly what each row held.
        bool operator==(const Cell&) const = default;
    };

    // While `uniform` holds, the value vectors and `null` are empty and `rows` alone counts.
    // Afterwards the one vector that fits the kind grows in step with `null`, so a row number
    // indexes both. A column of kind Any uses `any` and `null` from its first row on.
    struct Column {
        Kind kind = Kind::Any;
        ColumnType type = ColumnType::Text;
        bool uniform = true;        // every row so far holds `first`
        qsizetype rows = 0;
        Cell first;
        std::vector<qint32> i32;    // integers and Booleans; texts: index in `pool`
        std::vector<qint64> i64;    // money in ten-thousandths, prices in hundred-millionths; dates as msecs of local wall-clock since the Julian epoch
        std::vector<double> f64;
        std::vector<QVariant> any;
        std::vector<bool> null;
        std::vector<QString> pool{QStringLiteral("")};  // index 0: the empty text
        QHash<QString, qint32> seen;           // short texts met so far, shared rather than held once per row
        QHash<QByteArray, qint32> seenUtf8;    // the same, by their stored bytes
        qint64 repeats = 0;                    // texts found among those met before
        bool sharing = true;
    };

    static constexpr qsizetype MaxShared = 64;      // characters; longer texts take their own entry
    static constexpr qsizetype MaxDistinct = 4096;  // shared texts a column keeps track of

    // Codes, symbols, names and types repeat from row to row: one copy of
    // each serves them all. Long texts, and the distinct texts past a few
    // thousand, take their own entry; a column whose first few thousand
    // texts mostly differ (a name of its own per row) stops looking, which
    // would cost it a lookup or two per row for nothing.
    static qint32 intern(Column& c, QString text)
    {
        // Entry 0 of every pool is the empty text, so empty values take no entry of their own.
        if (text.isEmpty())
            return 0;
        const bool share = c.sharing && text.size() <= MaxShared;
        if (share) {
            if (auto it = c.seen.constFind(text); it != c.seen.constEnd()) {
                ++c.repeats;
                return *it;
            }
        }
        // The index is taken before the push, which puts the text at exactly that place. Cells
        // refer to their texts by it, so the pool may only grow at its end.
        const auto at = static_cast<qint32>(c.pool.size());
        if (share && c.seen.size() < MaxDistinct) {
            c.seen.insert(text, at);
            noteDistinct(c, c.seen.size());
        }
        c.pool.push_back(std::move(text));
        return at;
    }

    // Called after each insert into a lookup table, and acts only at the moment that table reaches
    // 4096 entries. With 5000 repeats by then the column goes on sharing; with 1000 it stops and
    // drops both tables. The pool is left alone, since the cells already stored point into it.
    static void noteDistinct(Column& c, qsizetype distinct)
    {
        if (distinct != MaxDistinct)
            return;
        // Full: keep looking only where texts came back more often than not.
        c.sharing = c.repeats >= distinct;
        if (!c.sharing) {
            c.seen.clear();
            c.seenUtf8.clear();
        }
    }

    explicit RowCache(const QList<FieldInfo>& fields)
    {
        m_columns.resize(static_cast<size_t>(fields.size()));
        for (int i = 0; i < fields.size(); ++i) {
            Column& c = m_columns[static_cast<size_t>(i)];
            c.type = fields[i].type;
            c.kind = fields[i].typeKnown ? kindOf(fields[i].type) : Kind::Any;
            // Columns of kind Any go past appendCell(), which does the folding, so they must start
            // out as not uniform for their rows to be read one by one.
            c.uniform = c.kind != Kind::Any;
        }
    }

    static Kind kindOf(ColumnType type)
    {
        switch (type) {
        case ColumnType::AutoId:
        case ColumnType::Long:
        case ColumnType::Integer:
        case ColumnType::Byte:
        case ColumnType::Boolean: return Kind::Int32;
        case ColumnType::Currency: return Kind::Money;
        case ColumnType::Price: return Kind::Price;
        case ColumnType::Date: return Kind::Date;
        case ColumnType::Double: return Kind::Float;
        case ColumnType::Text:
        case ColumnType::Memo: return Kind::Text;
        case ColumnType::Binary: return Kind::Any;
        }
        return Kind::Any;
    }

    /// Gives back what the columns' growth left unused once every row is in.
    void finish()
    {
        // The lookup tables serve only while rows come in. The pool and the indexes into it
        // remain, so value() still finds each text.
        for (Column& c : m_columns) {
            c.i32.shrink_to_fit();
            c.i64.shrink_to_fit();
            c.f64.shrink_to_fit();
            c.any.shrink_to_fit();
            c.null.shrink_to_fit();
            c.pool.shrink_to_fit();
            c.seen.clear();
            c.seen.squeeze();
            c.seenUtf8.clear();
            c.seenUtf8.squeeze();
        }
    }

    void append(int column, const QVariant& stored)
    {
        Column& c = m_columns[static_cast<size_t>(column)];
        // Without a known type there is nothing to convert to: the driver's value is kept whole,
        // with its Null flag beside it.
        if (c.kind == Kind::Any) {
            c.any.push_back(stored);
            c.null.push_back(stored.isNull());
            ++c.rows;
            return;
        }
        appendCell(c, convert(c, stored));
    }

    /// The same as append() for a value in the engine's own form: the
    /// common stored forms of each kind are converted here directly, any
    /// other goes the driver's way.
    void appendStored(int column, const StoredValue& stored)
    {
        Column& c = m_columns[static_cast<size_t>(column)];
        Cell cell;
        if (!convertStored(c, stored, &cell))
            return append(column, stored.toVariant());
        appendCell(c, cell);
    }

    /// A value in PostgreSQL's text form, appended when it is one of the
    /// common forms of its column's kind; false, with nothing appended,
    /// for any other, which the caller then appends as the driver reads it.
    bool appendPgText(int column, const char* text, int size, bool null)
    {
        Column& c = m_columns[static_cast<size_t>(column)];
        Cell cell;
        if (null) {
            // An untyped column holds driver values, so even its Null is left for the caller to
            // append in that form.
            if (c.kind == Kind::Any)
                return false;
            cell.null = true;
        } else if (!convertPgText(c, text, size, &cell)) {
            return false;
        }
        appendCell(c, cell);
        return true;
    }

    /// The value as callers see it: Null kept, otherwise typed as the column.
    QVariant value(int row, int column, const FieldInfo& field) const
    {
        const Column& c = m_columns[static_cast<size_t>(column)];
        const size_t r = static_cast<size_t>(row);
        if (c.kind == Kind::Any) {
            if (c.null[r])
                return QVariant();
            // A computed column typed after the cursor opened (setColumnType).
            if (field.typeKnown)
                return SqlDialect::fromStorage(c.any[r], field.type);
            return c.any[r];
        }
        // A folded column has no entries per row, so its one value answers for all of them;
        // indexing its vectors would read past their end.
        const Cell cell = c.uniform ? c.first : cellAt(c, r);
        if (cell.null)
            return QVariant();
        switch (c.kind) {
        case Kind::Int32: {
            const auto v = static_cast<qint32>(cell.bits);
            return c.type == ColumnType::Boolean ? QVariant(v != 0) : QVariant(v);
        }
        case Kind::Int64: return QVariant(cell.bits);
        case Kind::Money: return QVariant::fromValue(Currency::fromRaw(cell.bits));
        case Kind::Price: return QVariant::fromValue(Price::fromRaw(cell.bits));
        case Kind::Date:
            // The Julian day is the quotient and the time of day the remainder. Noon on 1 January
            // 1970 (Julian day 2440588) is kept as 210866846400000: divided by 86400000 that gives
            // 2440588, with 43200000 ms, or 12 hours, left over.
            return LocalDateTime(QDate::fromJulianDay(cell.bits / MSecsPerDay),
                                 QTime::fromMSecsSinceStartOfDay(int(cell.bits % MSecsPerDay)));
        case Kind::Float: return QVariant(std::bit_cast<double>(cell.bits));
        case Kind::Text: return QVariant(c.pool[static_cast<size_t>(cell.bits)]);
        case Kind::Any: break;
        }
        return QVariant();
    }

    // An estimate from what the vectors have reserved rather than what they use, with a bit for
    // each Null flag. Data that the values of an Any column hold elsewhere and the lookup tables
    // are not counted.
    qint64 bytes() const
    {
        qint64 total = 0;
        for (const Column& c : m_columns) {
            total += qint64(c.i32.capacity() * sizeof(qint32) + c.i64.capacity() * sizeof(qint64)
                            + c.f64.capacity() * sizeof(double) + c.pool.capacity() * sizeof(QString)
                            + c.any.capacity() * sizeof(QVariant) + c.null.capacity() / 8);
            for (const QString& s : c.pool)
                if (!s.isNull() && !s.isEmpty())
                    total += qint64(sizeof(QArrayData)) + qint64((s.capacity() + 1) * sizeof(QChar));
        }
        return total;
    }

private:
    static constexpr qint64 MSecsPerDay = 86400000;

    // Texts met as UTF-8 bytes: looked up without making a QString, which
    // only a text not seen before costs.
    static qint32 internUtf8(Column& c, const char* bytes, int size)
    {
        if (size == 0)
            return 0;
        const bool share = c.sharing && size <= MaxShared;  // a UTF-8 text of this many bytes has no more characters
        if (share) {
            if (auto it = c.seenUtf8.constFind(QByteArray::fromRawData(bytes, size)); it != c.seenUtf8.constEnd()) {
                ++c.repeats;
                return *it;
            }
        }
        const auto at = static_cast<qint32>(c.pool.size());
        c.pool.push_back(QString::fromUtf8(bytes, size));
        if (share && c.seenUtf8.size() < MaxDistinct) {
            // The key that stays in the table is a copy. The raw view used for the lookup points
            // into the caller's buffer and would dangle once that buffer is reused.
            c.seenUtf8.insert(QByteArray(bytes, size), at);
            noteDistinct(c, c.seenUtf8.size());
        }
        return at;
    }

    // The stored text forms of a date to the cell's milliseconds; false for anything else.
    static bool storedDateBits(const char* s, int size, qint64* bits)
    {
        StoredDateParts parts;
        if (!parseStoredDateText(s, size, &parts))
            return false;
        *bits = parts.date.toJulianDay() * MSecsPerDay + parts.time.msecsSinceStartOfDay();
        return true;
    }

    static void appendCell(Column& c, const Cell& cell)
    {
        if (c.uniform) {
            // The first row sets the value the column is folded into, so the comparison below
            // holds for it and every typed column starts out folded.
            if (c.rows == 0)
                c.first = cell;
            if (cell == c.first) {
                ++c.rows;
                return;
            }
            // The first value that differs: the rows so far get their own
            // entries, and the column grows row by row from here on.
            c.uniform = false;
            // For the values 0, 0, 0, 5 nothing is stored per row until the 5 comes; then 0 is
            // pushed three times to catch up, followed by the 5, and `rows` goes from 3 to 4.
            for (qsizetype r = 0; r < c.rows; ++r)
                push(c, c.first);
        }
        push(c, cell);
        ++c.rows;
    }

    static bool wholeNumber(const char* text, int size, qint64* value)
    {
        // The number must use up the whole text. "12.50" stops at the point and is refused rather
        // than read as 12, and so is an empty text; such a value then goes through append().
        const auto [end, error] = std::from_chars(text, text + size, *value);
        return error == std::errc() && end == text + size;
    }

    static bool convertPgText(Column& c, const char* text, int size, Cell* cell)
    {
        switch (c.kind) {
        case Kind::Int32:
            if (c.type == ColumnType::Boolean) {
                // The server writes a Boolean as t or f. Any other form, such as a 1 from an
                // integer column, is left to append().
                if (size != 1 || (text[0] != 't' && text[0] != 'f'))
                    return false;
                cell->bits = text[0] == 't' ? 1 : 0;
                return true;
            }
            if (qint64 v = 0; wholeNumber(text, size, &v)) {
                cell->bits = static_cast<qint32>(v);
                return true;
            }
            return false;
        case Kind::Int64:
        case Kind::Money:
        // The digits are taken as the raw count: 125000 in a Money column stands for 12.5. A text
        // with a decimal point is refused here, and convert() gets it as the driver reads it.
        case Kind::Price: return wholeNumber(text, size, &cell->bits);
        case Kind::Date: return storedDateBits(text, size, &cell->bits);
        case Kind::Float: {
            double v = 0;
            const auto [end, error] = std::from_chars(text, text + size, v);
            if (error != std::errc() || end != text + size)
                return false;
            cell->bits = std::bit_cast<qint64>(v);
            return true;
        }
        case Kind::Text: cell->bits = internUtf8(c, text, size); return true;
        case Kind::Any: return false;
        }
        return false;
    }

    // False where the stored form is not one this kind reads directly.
    static bool convertStored(Column& c, const StoredValue& stored, Cell* cell)
    {
        using Storage = StoredValue::Storage;
        if (stored.storage == Storage::Null) {
            if (c.kind == Kind::Any)
                return false;
            cell->null = true;
            return true;
        }
        switch (c.kind) {
        case Kind::Int32:
            if (stored.storage != Storage::Integer)
                return false;
            // Any integer other than 0 is true and is stored as 1, so that two different true
            // values still compare equal and the column stays folded.
            cell->bits = c.type == ColumnType::Boolean ? (stored.integer != 0 ? 1 : 0)
                                                       : static_cast<qint32>(stored.integer);
            return true;
        case Kind::Int64:
        case Kind::Money:
        case Kind::Price:
            if (stored.storage != Storage::Integer)
                return false;
            cell->bits = stored.integer;
            return true;
        case Kind::Date:
            // A date held in any form but text goes back to append(), where SqlDialect reads it.
            return stored.storage == Storage::Text && storedDateBits(stored.bytes, stored.size, &cell->bits);
        case Kind::Float:
            // A whole number may come back as an integer even in a column of doubles; it is
            // widened, so 3 becomes 3.0.
            if (stored.storage == Storage::Real)
                cell->bits = std::bit_cast<qint64>(stored.real);
            else if (stored.storage == Storage::Integer)
                cell->bits = std::bit_cast<qint64>(double(stored.integer));
            else
                return false;
            return true;
        case Kind::Text:
            if (stored.storage != Storage::Text)
                return false;
            cell->bits = internUtf8(c, stored.bytes, stored.size);
            return true;
        case Kind::Any: return false;
        }
        return false;
    }

    // A stored value that does not convert reads as Null, as it would
    // through SqlDialect::fromStorage.
    static Cell convert(Column& c, const QVariant& stored)
    {
        Cell cell;
        cell.null = stored.isNull();
        if (cell.null)
            return cell;
        switch (c.kind) {
        case Kind::Int32:
            if (c.type == ColumnType::Boolean)
                cell.bits = SqlDialect::fromStorage(stored, ColumnType::Boolean).toBool() ? 1 : 0;
            else
                cell.bits = static_cast<qint32>(stored.toLongLong());
            break;
        case Kind::Int64: cell.bits = stored.toLongLong(); break;
        case Kind::Money:
        case Kind::Price:
            if (stored.typeId() == QMetaType::QString) {
                // An engine that hands back the decimal text of an exact column.
                std::optional<qint64> raw;
                if (c.kind == Kind::Money) {
                    if (const auto m = Currency::parse(stored.toString()))
                        raw = m->raw();
                } else if (const auto p = Price::parse(stored.toString())) {
                    raw = p->raw();
                }
                // Text that does not parse becomes Null. Its bits are 0, as for every other Null,
                // so that Nulls compare equal and a column of nothing but Nulls stays folded.
                cell.null = !raw;
                cell.bits = raw.value_or(0);
            } else {
                cell.bits = stored.toLongLong();
            }
            break;
        case Kind::Date: {
            QDate date;
            QTime time;
            // A date that cannot be read becomes Null; the bits are then left at 0 for the same
            // reason as above.
            cell.null = !SqlDialect::dateFromStorage(stored, &date, &time);
            if (!cell.null)
                cell.bits = date.toJulianDay() * MSecsPerDay + time.msecsSinceStartOfDay();
            break;
        }
        case Kind::Float: cell.bits = std::bit_cast<qint64>(stored.toDouble()); break;
        case Kind::Text: cell.bits = intern(c, stored.toString()); break;
        case Kind::Any: break;
        }
        return cell;
    }

    static void push(Column& c, const Cell& cell)
    {
        switch (c.kind) {
        case Kind::Int32:
        case Kind::Text: c.i32.push_back(static_cast<qint32>(cell.bits)); break;
        case Kind::Int64:
        case Kind::Money:
        case Kind::Price:
        case Kind::Date: c.i64.push_back(cell.bits); break;
        case Kind::Float: c.f64.push_back(std::bit_cast<double>(cell.bits)); break;
        case Kind::Any: break;
        }
        // A Null pushes a value too, a zero that cellAt() returns with its flag, so the value
        // vector and the flags never get out of step.
        c.null.push_back(cell.null);
    }

    static Cell cellAt(const Column& c, size_t r)
    {
        Cell cell;
        cell.null = c.null[r];
        switch (c.kind) {
        case Kind::Int32:
        case Kind::Text: cell.bits = c.i32[r]; break;
        case Kind::Int64:
        case Kind::Money:
        case Kind::Price:
        case Kind::Date: cell.bits = c.i64[r]; break;
        case Kind::Float: cell.bits = std::bit_cast<qint64>(c.f64[r]); break;
        case Kind::Any: break;
        }
        return cell;
    }

    std::vector<Column> m_columns;
};

RecSet::RecSet(DBase& db, const QString& sql, const QVariantList& params) : m_db(db), m_params(params)
{
    const QString trimmed = sql.trimmed();
    // A text made of identifier characters alone is taken as a table name and read whole: `job`
    // becomes `SELECT * FROM job`. A single space is enough to make it a statement.
    bool bareName = !trimmed.isEmpty();
    for (QChar c : trimmed)
        if (!isIdentifierChar(c)) { bareName = false; break; }
    m_sql = bareName ? QStringLiteral("SELECT * FROM ") + trimmed : trimmed;
    // The tables must be known before open(), because resolveColumns() looks up the column types
    // in them while the rows are being read. The first one is the table that changes are written
    // to.
    m_tables = tablesOf(m_sql, db.schema());
    m_table = m_tables.isEmpty() ? nullptr : m_tables.first();
    open();
}

RecSet::RecSet(DBase& db, const TableDef& table) : m_db(db)
{
    // What ReQuery reads: no row, as the cursor starts.
    m_sql = QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table.name);
    // Only the address is kept, so the table definition has to outlive the cursor.
    m_tables = {&table};
    m_table = &table;
    clearRows();
    QStringList names;
    // The columns come from the schema instead of a query: an empty cursor, ready for AddNew(), is
    // set up without asking the database.
    for (const ColumnDef& c : table.columns)
        names << c.name;
    resolveColumns(names);
    m_cache = std::make_unique<RowCache>(m_fields);
    m_cache->finish();
    m_cur = Before;
}

RecSet::~RecSet()
{
    CloseRS();
}

void RecSet::CloseRS()
{
    // Closing twice does nothing, which lets the destructor close a cursor its owner has already
    // closed.
    if (m_closed)
        return;
    // With the cache gone, rowValue() reports no current record for the fetched rows, and
    // ReQuery() refuses to read again.
    m_cache.reset();
    m_closed = true;
}

qint64 RecSet::cacheBytes() const
{
    return m_cache ? m_cache->bytes() : 0;
}

void RecSet::clearRows()
{
    m_fetched = 0;
    m_cache.reset();
    m_appended.clear();
    // Queued inserts hold this object only weakly and refer to their rows by index. Replacing it
    // keeps a key that arrives late from being written into a row of the new reading.
    m_queuedKeys = std::make_shared<QueuedKeys>();
    m_overlay.clear();
    m_deleted.clear();
    m_deletedCount = 0;
    m_mode = Mode::None;
    m_pending.clear();
    m_pendingFiles.clear();
    m_reached = 0;
    // -1 means that no row has been reached yet, for which RecordCount() gives 0.
    m_maxReached = -1;
}

void RecSet::open()
{
    clearRows();
    // Every row is read here, through a forward-only statement the
    // connection keeps prepared, and the statement is reset before returning:
    // nothing of it stays open between the caller's actions.
    class CacheSink final : public StoredRowSink {
    public:
        explicit CacheSink(RecSet& rs) : m_rs(rs) {}
        // Has to come before the first row: the cache is laid out from the resolved fields, and
        // row() writes straight into it.
        void columns(const QStringList& names) override
        {
            m_rs.resolveColumns(names);
            m_rs.m_cache = std::make_unique<RowCache>(m_rs.m_fields);
        }
        void row(const StoredValue* values, int count) override
        {
            for (int i = 0; i < count; ++i)
                m_rs.m_cache->appendStored(i, values[i]);
            ++rows;
        }
        int rows = 0;
    private:
        RecSet& m_rs;
    } sink(*this);
    // The direct reading fills the cache through the sink. When it reports false, the same
    // statement is read through a Qt query instead.
    if (m_db.readStoredRows(m_sql, m_params, sink)) {
        m_cache->finish();
        m_fetched = sink.rows;
    } else {
        m_db.readAllRows(m_sql, m_params, [this](QSqlQuery& q) {
            const QSqlRecord record = q.record();
            QStringList names;
            for (int i = 0; i < record.count(); ++i)
                names << record.fieldName(i);
            resolveColumns(names);
            m_cache = std::make_unique<RowCache>(m_fields);
            const int columns = static_cast<int>(m_fields.size());
            int rows = 0;
            while (q.next()) {
                // PostgreSQL's rows are read in the server's text form where
                // the driver hands over its result; what that form does not
                // settle, and every other engine, goes through the driver.
                if (const PGresult* result = pgResultOf(q)) {
                    // A complete result that has just one row is indexed correctly too, because
                    // q.at() would be 0 there as well.
                    const int row = PQntuples(result) == 1 ? 0 : q.at();
                    // appendPgText() appends nothing when it returns false, so each column gets
                    // exactly one value per row and the columns keep equal length.
                    for (int i = 0; i < columns; ++i)
                        if (!m_cache->appendPgText(i, PQgetvalue(result, row, i), PQgetlength(result, row, i),
                                                   PQgetisnull(result, row, i) != 0))
                            m_cache->append(i, q.value(i));
                } else {
                    for (int i = 0; i < columns; ++i)
                        m_cache->append(i, q.value(i));
                }
                ++rows;
            }
            m_cache->finish();
            m_fetched = rows;
        });
    }

    // nextLive() gives After for an empty result. That is turned into Before, the position at
    // which both BOF() and eof() are true when there are no rows.
    m_cur = nextLive(0);
    if (m_cur == After)
        m_cur = Before;
    else
        noteReached(m_cur);
}

void RecSet::resolveColumns(const QStringList& names)
{
    m_fields.clear();
    for (const QString& name : names) {
        FieldInfo f;
        f.name = name;
        f.type = columnType(f.name, &f.typeKnown);
        if (f.typeKnown && f.type == ColumnType::Text) {
            // The tables are searched in the order columnType() uses. A text column found in none
            // of them keeps the field's default size.
            for (const TableDef* t : m_tables)
                if (const ColumnDef* c = t->column(f.name)) { f.size = c->size; break; }
        }
        m_fields.append(f);
    }
}

ColumnType RecSet::columnType(const QString& name, bool* known) const
{
    *known = true;
    // A hint given by the caller wins over the schema. This is how a computed column, which no
    // table has, gets a type.
    if (auto it = m_typeHints.constFind(lower(name)); it != m_typeHints.constEnd())
        return *it;
    for (const TableDef* t : m_tables)
        if (const ColumnDef* c = t->column(name))
            return c->type;
    *known = false;
    // Text is only a filler here; callers must look at `known` before they rely on the type.
    return ColumnType::Text;
}

void RecSet::setColumnType(const QString& name, ColumnType type)
{
    // The hint is kept apart from m_fields because each reading builds that list anew; the column
    // is then typed from the start at the next ReQuery().
    m_typeHints.insert(lower(name), type);
    // The cache keeps such a column as the driver gave it; reads type it from here on.
    for (FieldInfo& f : m_fields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
            f.type = type;
            f.typeKnown = true;
        }
    }
}

int RecSet::columnIndex(const QString& name) const
{
    // An exact match is tried first, so that two columns whose names differ only in case can each
    // be reached. Only then does the first match without regard to case count.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name)
            return i;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldInfo* RecSet::fieldInfo(const QString& name) const
{
    const int i = columnIndex(name);
    return i >= 0 ? &m_fields[i] : nullptr;
}

int RecSet::FieldSize(const QString& sField) const
{
    if (const FieldInfo* f = fieldInfo(sField))
        return f->size;
    // A column the statement did not select still has a size in the table written to. Types other
    // than Text report 0.
    if (m_table)
        if (const ColumnDef* c = m_table->column(sField))
            return c->type == ColumnType::Text ? c->size : 0;
    throw DbError(DbError::Kind::MissingObject, QStringLiteral("The column '%1' is not in this cursor.").arg(sField));
}

// ---- rows ---------------------------------------------------------------

bool RecSet::rowExists(int row) const
{
    // Deleted rows count as existing: deletion is only a flag, and the numbers of the rows after
    // them do not change.
    return row >= 0 && row < m_fetched + static_cast<int>(m_appended.size());
}

int RecSet::physicalEnd() const
{
    return m_fetched + static_cast<int>(m_appended.size());
}

int RecSet::nextLive(int from) const
{
    // m_deleted may be shorter than the list of rows, because it grows only when a row is added or
    // deleted. A row beyond its end has not been deleted.
    for (int r = std::max(from, 0); rowExists(r); ++r)
        if (!(r < static_cast<int>(m_deleted.size()) && m_deleted[r]))
            return r;
    return After;
}

int RecSet::prevLive(int from) const
{
    // On an empty cursor MoveLast() starts this at -1; the loop does not run and the answer is
    // Before.
    for (int r = from; r >= 0; --r)
        if (!(r < static_cast<int>(m_deleted.size()) && m_deleted[r]))
            return r;
    return Before;
}

void RecSet::noteReached(int row) const
{
    if (row > m_maxReached)
        m_maxReached = row;
}

int RecSet::RecordCount() const
{
    // Counts the live rows up to the furthest one reached, not all that were read, so a caller who
    // wants the total has to call MoveLast() first. With index 4 reached and rows 1 and 3 deleted,
    // the count is 4 + 1 - 2 = 3.
    if (m_maxReached < 0)
        return 0;
    int deletedBelow = 0;
    for (int r = 0; r <= m_maxReached && r < static_cast<int>(m_deleted.size()); ++r)
        deletedBelow += m_deleted[r] ? 1 : 0;
    return m_maxReached + 1 - deletedBelow;
}

bool RecSet::eof() const
{
    if (m_cur == After)
        return true;
    // Standing before the first row counts as the end only when there is no live row, so a loop
    // running until eof() does not start on an empty cursor.
    if (m_cur == Before)
        return nextLive(0) == After;
    return false;
}

bool RecSet::BOF() const
{
    if (m_cur == Before)
        return true;
    // The mirror of eof(): past the end counts as the beginning too when no live row is left.
    if (m_cur == After)
        return nextLive(0) == After;
    return false;
}

void RecSet::MoveFirst()
{
    // A move gives up an unfinished AddNew or Edit without an error. What is left in m_pending has
    // no effect, since it is read only while a mode is set and the next Edit or AddNew clears it.
    m_mode = Mode::None;
    const int r = nextLive(0);
    if (r == After) { m_cur = Before; return; }
    m_cur = r;
    noteReached(r);
}

void RecSet::MoveLast()
{
    m_mode = Mode::None;
    const int r = prevLive(physicalEnd() - 1);
    if (r == Before) { m_cur = Before; return; }
    m_cur = r;
    noteReached(r);
}

void RecSet::MoveNext()
{
    // Stepping off the last row is allowed and leaves the cursor at After; only a further step
    // from there throws.
    if (m_cur == After)
        noCurrent();
    m_mode = Mode::None;
    // From a row just deleted this finds the next live one, because the deleted row kept its
    // number.
    m_cur = nextLive(m_cur == Before ? 0 : m_cur + 1);
    if (m_cur >= 0)
        noteReached(m_cur);
}

void RecSet::MovePrevious()
{
    if (m_cur == Before)
        noCurrent();
    m_mode = Mode::None;
    // From After the search starts at the last physical row; from the first live row it ends at
    // Before, and only another step back throws.
    m_cur = prevLive(m_cur == After ? physicalEnd() - 1 : m_cur - 1);
    if (m_cur >= 0)
        noteReached(m_cur);
}

void RecSet::Move(int lRows, const QVariant&)
{
    // The count runs from the first live row, not from where the cursor stands: Move(0) is the
    // first row and Move(3) the fourth. With too few rows the cursor ends at After, or at Before
    // when there are none.
    MoveFirst();
    for (int i = 0; i < lRows && m_cur >= 0; ++i) {
        m_cur = nextLive(m_cur + 1);
        if (m_cur >= 0)
            noteReached(m_cur);
    }
}

void RecSet::MoveToRow(int position)
{
    m_mode = Mode::None;
    // While nothing is deleted, the position is the row number and can be set directly. Once rows
    // are deleted the live ones have to be counted off from the start, which takes time in
    // proportion to the position.
    if (m_deletedCount > 0 || position < 0) {
        Move(std::max(position, 0));
        return;
    }
    m_cur = rowExists(position) ? position : After;
    if (m_cur >= 0)
        noteReached(m_cur);
}

int RecSet::AbsolutePosition() const
{
    if (m_cur < 0)
        return -1;
    // The position counts live rows only, matching what MoveToRow() takes: row number 5 with rows
    // 1 and 2 deleted is position 3.
    int deletedBelow = 0;
    for (int r = 0; r < m_cur && r < static_cast<int>(m_deleted.size()); ++r)
        deletedBelow += m_deleted[r] ? 1 : 0;
    return m_cur - deletedBelow;
}

void RecSet::requireCurrent() const
{
    if (m_cur < 0)
        noCurrent();
    // Delete() leaves the cursor on the row it removed. Reading or editing it throws until the
    // cursor is moved.
    if (m_cur < static_cast<int>(m_deleted.size()) && m_deleted[m_cur])
        throw DbError(DbError::Kind::NoCurrentRow, QStringLiteral("Record is deleted."));
}

void RecSet::requireUpdatable() const
{
    if (!m_table)
        throw DbError(DbError::Kind::NotUpdatable,
                      QStringLiteral("This cursor cannot be updated: it reads no table of the database."), m_sql);
}

// ---- values ---------------------------------------------------------------

const QVariant* RecSet::writtenValue(int row, const QString& name) const
{
    // Most rows were never written through the cursor: no key to make for them.
    if (row < m_fetched && !m_overlay.contains(row))
        return nullptr;
    const QString key = lower(name);
    if (row >= m_fetched) {
        // The key of an added row may still be on its way from a queued insert. It is brought in
        // before the lookup, or the key column would show the 0 that write() put there.
        if (m_queuedKeys->waiting > 0 || !m_queuedKeys->settled.empty())
            settleQueuedKeys();
        const auto& values = m_appended.at(static_cast<size_t>(row - m_fetched));
        // The pointer handed out leads into the row's own hash and holds only until the cursor's
        // rows are next changed.
        if (auto it = values.constFind(key); it != values.constEnd())
            return &*it;
        return nullptr;
    }
    if (auto o = m_overlay.constFind(row); o != m_overlay.constEnd())
        if (auto it = o->constFind(key); it != o->constEnd())
            return &*it;
    return nullptr;
}

QVariant RecSet::rowValue(int row, const QString& name) const
{
    // Values written through the cursor come before the cached ones, which are never changed after
    // reading.
    if (const QVariant* written = writtenValue(row, name))
        return typedValue(*written, name);
    const int idx = columnIndex(name);
    if (row >= m_fetched) {
        // An added row knows only what was written to it. Its other columns read as Null, even
        // where the database filled in a default.
        if (idx >= 0 || (m_table && m_table->hasColumn(name)))
            return QVariant();
    } else if (idx >= 0) {
        if (!m_cache)
            noCurrent();
        return m_cache->value(row, idx, m_fields[idx]);
    }
    throw DbError(DbError::Kind::MissingObject, QStringLiteral("The column '%1' is not in this cursor.").arg(name), m_sql);
}

QVariant RecSet::currentStored(const QString& name) const
{
    if (m_mode != Mode::None) {
        // A value set since Edit() or AddNew() comes first. After that an edit falls back on the
        // current row, while a new row has none to fall back on and reads Null.
        if (auto it = m_pending.constFind(lower(name)); it != m_pending.constEnd())
            return *it;
        if (m_mode == Mode::AddNew) {
            if (columnIndex(name) >= 0 || (m_table && m_table->hasColumn(name)))
                return QVariant();
            throw DbError(DbError::Kind::MissingObject,
                          QStringLiteral("The column '%1' is not in this cursor.").arg(name), m_sql);
        }
    }
    requireCurrent();
    if (const QVariant* written = writtenValue(m_cur, name))
        return *written;
    return rowValue(m_cur, name);
}

QVariant RecSet::typedValue(const QVariant& stored, const QString& name) const
{
    // The bytes of a file that was written are not kept in memory, only this marker. Each read
    // fetches them again from the table by the key of the current row.
    if (stored.userType() == qMetaTypeId<BlobInDatabase>()) {
        const QVariant key = keyOfCurrent();
        return m_db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                               .arg(SqlDialect::identifier(name), m_table->name, m_table->key),
                           {key});
    }
    bool known = false;
    const ColumnType type = columnType(name, &known);
    if (!known)
        return stored.isNull() ? QVariant() : stored;
    return SqlDialect::fromStorage(stored, type);
}

QVariant RecSet::ColsWithNull(const QString& name) const
{
    if (m_mode != Mode::None) {
        if (auto it = m_pending.constFind(lower(name)); it != m_pending.constEnd())
            return typedValue(*it, name);
        if (m_mode == Mode::AddNew)
            return typedValue(currentStored(name), name);
    }
    requireCurrent();
    return rowValue(m_cur, name);
}

QVariant RecSet::Cols(const QString& name) const
{
    // A Null number comes out as 0 and a Null Boolean as false. A caller who has to tell these
    // from stored values needs ColsWithNull().
    const QVariant v = ColsWithNull(name);
    if (!v.isNull())
        return v;
    bool known = false;
    const ColumnType type = columnType(name, &known);
    return known ? nullFor(type) : QVariant();
}

QVariant RecSet::ColsNoErr(const QString& name) const
{
    // Every DbError is swallowed, not just that of an unknown column: with no current row the
    // answer is an invalid QVariant too.
    try {
        return ColsWithNull(name);
    } catch (const DbError&) {
        return QVariant();
    }
}

void RecSet::setCols(const QString& name, const QVariant& value)
{
    if (m_mode == Mode::None)
        throw DbError(DbError::Kind::Other, QStringLiteral("Update or CancelUpdate without AddNew or Edit."), m_sql);
    requireUpdatable();
    const ColumnDef* col = m_table->column(name);
    if (!col)
        throw DbError(DbError::Kind::NotUpdatable,
                      QStringLiteral("The column '%1' cannot be written: it is not a column of table %2.")
                          .arg(name, m_table->name), m_sql);
    // An automatic key may be chosen for a new row but not changed in an existing one, because
    // write() finds the row to update by it.
    if (col->type == ColumnType::AutoId && m_mode == Mode::Edit)
        throw DbError(DbError::Kind::NotUpdatable, QStringLiteral("The key '%1' cannot be changed.").arg(name), m_sql);
    StorableText::checkValue(value, col->name);
    const QVariant stored = m_db.dialect().toStorage(value, col->type);
    // An empty text given to a column that is not a text column means clearing it and stores Null.
    // Any other value that toStorage() turns into Null did not fit the type and throws instead of
    // being lost.
    const bool given = value.isValid() && !value.isNull()
                       && !(value.typeId() == QMetaType::QString && value.toString().isEmpty()
                            && col->type != ColumnType::Text && col->type != ColumnType::Memo);
    if (given && stored.isNull())
        throw DbError(DbError::Kind::TypeMismatch,
                      QStringLiteral("Data type conversion error: '%1' cannot be stored in column %2.")
                          .arg(value.toString(), name), m_sql);
    // Only Text columns with a declared size are limited; a size of 0 sets no limit. The length is
    // that of the stored form, so a text of 11 characters is refused by a column of 10.
    if (col->type == ColumnType::Text && col->size > 0 && stored.toString().size() > col->size)
        throw DbError(DbError::Kind::TypeMismatch,
                      QStringLiteral("The field %1 is too small to accept the amount of data you attempted to add "
                                     "(%2 characters; it holds %3).")
                          .arg(name).arg(stored.toString().size()).arg(col->size), m_sql);
    m_pending.insert(lower(col->name), stored);
    // The last assignment wins. A file set earlier for this column is dropped, since write() would
    // otherwise name the column twice in one statement.
    m_pendingFiles.remove(lower(col->name));
}

QVariant RecSet::keyOfCurrent() const
{
    requireUpdatable();
    requireCurrent();
    QVariant key;
    try {
        // rowValue() throws when the statement did not select the key; that is reported as a
        // cursor that cannot be updated. For a row added by a queued insert, this read waits until
        // its key has come.
        key = rowValue(m_cur, m_table->key);
    } catch (const DbError&) {
        throw DbError(DbError::Kind::NotUpdatable,
                      QStringLiteral("This cursor cannot be updated: it does not read the key %1 of table %2.")
                          .arg(m_table->key, m_table->name), m_sql);
    }
    if (key.isNull())
        throw DbError(DbError::Kind::NotUpdatable, QStringLiteral("The current row has no key."), m_sql);
    return key;
}

// ---- changes ---------------------------------------------------------------

void RecSet::Edit()
{
    requireUpdatable();
    requireCurrent();
    // Called for its checks alone, so that a cursor without a usable key fails here and not after
    // the caller has set its values.
    keyOfCurrent();
    m_mode = Mode::Edit;
    m_pending.clear();
    m_pendingFiles.clear();
    const QVariant now = m_db.dialect().toStorage(QDateTime::currentDateTime(), ColumnType::Date);
    // The audit columns go in as ordinary pending values, so an Update() with no setCols() before
    // it still writes them where the table has them.
    if (m_table->hasColumn(AuditColumns::LastEdit))
        m_pending.insert(AuditColumns::LastEdit, now);
    if (m_db.currentUserId() != 0 && m_table->hasColumn(AuditColumns::LastModBy))
        m_pending.insert(AuditColumns::LastModBy, qlonglong(m_db.currentUserId()));
}

void RecSet::AddNew()
{
    // No current row is needed, and the cursor does not move, neither here nor on Update(): the
    // new row joins at the end, and newKey() tells its key.
    requireUpdatable();
    m_mode = Mode::AddNew;
    m_pending.clear();
    m_pendingFiles.clear();
    const QVariant now = m_db.dialect().toStorage(QDateTime::currentDateTime(), ColumnType::Date);
    for (const QString& c : {AuditColumns::LastEdit, AuditColumns::AddedOn})
        if (m_table->hasColumn(c))
            m_pending.insert(c, now);
    if (m_db.currentUserId() != 0)
        for (const QString& c : {AuditColumns::AddedBy, AuditColumns::LastModBy})
            if (m_table->hasColumn(c))
                m_pending.insert(c, qlonglong(m_db.currentUserId()));
}

void RecSet::CancelUpdate()
{
    m_mode = Mode::None;
    m_pending.clear();
    m_pendingFiles.clear();
}

void RecSet::Update()
{
    write(false);
}

void RecSet::updateQueued()
{
    write(true);
}

qint64 RecSet::newKey() const
{
    // A queued insert may not have been answered yet, so asking for its key can mean waiting for
    // the server.
    settleQueuedKeys();
    return m_newKey;
}

void RecSet::settleQueuedKeys() const
{
    if (m_queuedKeys->waiting > 0) {
        // Waiting lets the callbacks of the queued inserts run, each of which adds its row and key
        // to `settled`.
        m_db.awaitSent();
        // Whatever has not come now never will (its insert failed, and the
        // caller was told so).
        m_queuedKeys->waiting = 0;
    }
    if (m_queuedKeys->settled.empty())
        return;
    const QString keyColumn = lower(m_table->key);
    for (const auto& [row, key] : m_queuedKeys->settled) {
        // restoreState() may have put back a shorter list of added rows since the insert was sent;
        // a key for a row no longer there is ignored.
        if (row < m_appended.size())
            m_appended[row].insert(keyColumn, key);
        // Several inserts may settle together. Only the key of the row added last is the one
        // newKey() reports.
        if (row == m_newKeyRow)
            m_newKey = key;
    }
    m_queuedKeys->settled.clear();
}

void RecSet::write(bool queued)
{
    if (m_mode == Mode::None)
        throw DbError(DbError::Kind::Other, QStringLiteral("Update or CancelUpdate without AddNew or Edit."), m_sql);
    requireUpdatable();
    const bool sqlite = m_db.engine() == Engine::SQLite;
    QStringList cols;
    QStringList holders;
    QVariantList values;
    // The three lists run in parallel: the value at each place is bound to the placeholder at the
    // same place, so they must always be extended together.
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        cols << SqlDialect::identifier(it.key());
        holders << QStringLiteral("?");
        values << it.value();
    }
    QHash<QString, qint64> fileSizes;
    // A file column is first written without its contents: SQLite reserves the space as zeros,
    // other engines get an empty value. writeFiles() fills it in once the row and its key exist.
    for (auto it = m_pendingFiles.constBegin(); it != m_pendingFiles.constEnd(); ++it) {
        const qint64 size = QFileInfo(it.value()).size();
        fileSizes.insert(it.key(), size);
        cols << SqlDialect::identifier(it.key());
        if (sqlite) {
            holders << QStringLiteral("zeroblob(?)");
            values << size;
        } else {
            holders << QStringLiteral("?");
            values << QVariant(QByteArray(""));
        }
    }

    // A document passes through the connection's page cache once, first as
    // the zeroed space the row reserves, then as its pieces; left at its full
    // size, the cache would fill with pages nobody reads again and the program
    // would grow by all of it. Its size is put back however the write ends.
    std::optional<CacheSizeDuringBlob> smallCache;
    if (sqlite && !m_pendingFiles.isEmpty())
        smallCache.emplace(sqliteConnection(m_db.connection()));
    // With files, the row and their contents form one transaction, so neither lands without the
    // other. An open tx also keeps the statements below off the queued path. Declared after
    // smallCache, it ends before the cache size is put back.
    std::optional<DBase::Transaction> tx;
    if (!m_pendingFiles.isEmpty())
        tx.emplace(m_db);

    qint64 key = 0;
    if (m_mode == Mode::Edit) {
        const QVariant k = keyOfCurrent();
        key = k.toLongLong();
        if (!cols.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < cols.size(); ++i)
                sets << cols[i] + QStringLiteral(" = ") + holders[i];
            QVariantList bound = values;
            // The key goes last, for the placeholder in the WHERE clause that follows all those of
            // the SET list.
            bound << k;
            const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                       .arg(m_table->name, sets.join(QStringLiteral(", ")), m_table->key);
            if (queued && !tx) {
                // Copied because the result may arrive when this cursor no longer exists; the
                // callback must not refer to its members.
                const QString cursorSql = m_sql;
                m_db.executeQueued(update, bound, [cursorSql](int touched, const QVariant&) {
                    if (touched == 0)
                        throw DbError(DbError::Kind::Other, QStringLiteral("The record was deleted by another user."),
                                      cursorSql);
                });
            } else if (m_db.Execute(update, bound) == 0)
                throw DbError(DbError::Kind::Other, QStringLiteral("The record was deleted by another user."), m_sql);
        }
    } else {
        // An INSERT cannot have an empty column list, so a row with nothing set is written in the
        // form made for that.
        const QString sql = cols.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table->name)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(m_table->name, cols.join(QStringLiteral(", ")), holders.join(QStringLiteral(", ")));
        const bool keyGiven = m_pending.contains(lower(m_table->key));
        if (queued && !tx && !(m_table->autoKey() && keyGiven)) {
            // The key comes back with the insert's result, into the row this
            // insert adds (the next place among the rows added).
            const size_t row = m_appended.size();
            if (keyGiven)
                key = m_pending.value(lower(m_table->key)).toLongLong();
            else {
                // Counted before the statement goes out, so that the callback's decrement finds it
                // whenever the answer comes.
                ++m_queuedKeys->waiting;
                m_db.executeQueuedReturning(sql + SqlDialect::returningKey(m_table->key), values,
                                   [keys = std::weak_ptr<QueuedKeys>(m_queuedKeys), row](const QVariant& returned) {
                                       // The cursor may have been read again or destroyed in the
                                       // meantime. The object is then gone and the key is dropped.
                                       if (const auto k = keys.lock()) {
                                           k->settled.emplace_back(row, returned.toLongLong());
                                           --k->waiting;
                                       }
                                   });
            }
        } else {
            key = m_db.insertReturningKey(sql, values, m_table->key);
            // A key the caller chose goes round the table's key generator, which has to be brought
            // up to it, or a later insert could draw the same number.
            if (m_table->autoKey() && keyGiven)
                m_db.syncKeyGenerator(m_table->name);
        }
    }

    if (!m_pendingFiles.isEmpty()) {
        // Needs the key of the row just written, which is why a new row with files is inserted
        // directly and not queued.
        writeFiles(key);
        tx->commit();
    }

    // The write landed: the cursor now shows it.
    QHash<QString, QVariant> written = m_pending;
    // Only a marker is remembered for a file; typedValue() fetches the bytes when they are asked
    // for.
    for (auto it = m_pendingFiles.constBegin(); it != m_pendingFiles.constEnd(); ++it)
        written.insert(it.key(), QVariant::fromValue(BlobInDatabase{}));
    if (m_mode == Mode::Edit) {
        // An added row takes the new values into its own hash. For a fetched row they go into the
        // overlay, on top of what earlier updates left there, and the cache stays as it was read.
        if (m_cur >= m_fetched) {
            auto& row = m_appended[static_cast<size_t>(m_cur - m_fetched)];
            for (auto it = written.constBegin(); it != written.constEnd(); ++it)
                row.insert(it.key(), it.value());
        } else {
            auto& row = m_overlay[m_cur];
            for (auto it = written.constBegin(); it != written.constEnd(); ++it)
                row.insert(it.key(), it.value());
        }
    } else {
        // For a queued insert the key is still 0 here; settleQueuedKeys() replaces it once the
        // real one has come.
        written.insert(lower(m_table->key), key);
        // Taken before the push, so it is the index of the new row and the same one the queued
        // insert's callback carries.
        m_newKeyRow = m_appended.size();
        m_appended.push_back(written);
        m_deleted.resize(static_cast<size_t>(physicalEnd()), false);
        m_newKey = key;
    }
    // Reached only when nothing has thrown. After a failure the mode and the pending values are
    // still there, so the caller can correct them and call Update() again, or give up with
    // CancelUpdate().
    m_mode = Mode::None;
    m_pending.clear();
    m_pendingFiles.clear();
}


void RecSet::Delete()
{
    requireCurrent();
    const QVariant key = keyOfCurrent();
    m_mode = Mode::None;
    // The number of rows touched is not looked at: a row already gone from the table is marked as
    // deleted here all the same.
    m_db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table->name, m_table->key), {key});
    // The row stays in the cache and only its flag changes, so the numbers used by the overlay,
    // the added rows and the cursor remain valid.
    m_deleted.resize(std::max(m_deleted.size(), static_cast<size_t>(physicalEnd())), false);
    if (!m_deleted[static_cast<size_t>(m_cur)])
        ++m_deletedCount;
    m_deleted[static_cast<size_t>(m_cur)] = true;
}

RecSet::State RecSet::state() const
{
    // Keys still on their way are brought in first, so that the copy of the added rows holds real
    // keys and not the 0 that stands in until then.
    settleQueuedKeys();
    State s;
    // The address only identifies the reading the snapshot belongs to; restoreState() compares it
    // and does not read through it.
    s.cache = m_cache.get();
    s.cur = m_cur;
    s.reached = m_reached;
    s.maxReached = m_maxReached;
    s.appended = m_appended;
    s.overlay = m_overlay;
    s.deleted = m_deleted;
    s.deletedCount = m_deletedCount;
    s.mode = m_mode;
    s.pending = m_pending;
    s.pendingFiles = m_pendingFiles;
    s.noMatch = m_noMatch;
    s.newKey = m_newKey;
    return s;
}

void RecSet::restoreState(const State& s)
{
    // Written values are kept by the positions of the rows read; a cursor
    // read again since has other rows under them.
    if (s.cache != m_cache.get())
        throw DbError(DbError::Kind::Other, QStringLiteral("The cursor was read again; its earlier state is gone."), m_sql);
    // Only the cursor's memory goes back to the snapshot. Nothing is undone in the database, which
    // the caller has to bring back to the same point itself.
    m_cur = s.cur;
    m_reached = s.reached;
    m_maxReached = s.maxReached;
    m_appended = s.appended;
    m_overlay = s.overlay;
    m_deleted = s.deleted;
    m_deletedCount = s.deletedCount;
    m_mode = s.mode;
    m_pending = s.pending;
    m_pendingFiles = s.pendingFiles;
    m_noMatch = s.noMatch;
    m_newKey = s.newKey;
}

void RecSet::ReQuery()
{
    if (m_closed)
        throw DbError(DbError::Kind::Other, QStringLiteral("The cursor is closed."), m_sql);
    // Runs the same statement with the same parameters. Overlay, added rows and deletion flags are
    // dropped, so what the cursor shows afterwards comes from the database alone, and the column
    // type hints stay in force.
    open();
}

// ---- searching ---------------------------------------------------------------

bool RecSet::FindRecord(const QString& criteria, const QString&, const QVariant&, const QString& conditionfield2,
                        const QVariant& value2)
{
    // The second condition is joined on as text: the field Seq with the value 3 adds ` AND Seq =
    // 3`. The unnamed parameters take no part in the search.
    QString text = criteria;
    if (!conditionfield2.isEmpty())
        text += QStringLiteral(" AND ") + conditionfield2 + QStringLiteral(" = ") + value2.toString();
    return FindFirst(text);
}

bool RecSet::findFrom(int first, const QString& criteria)
{
    // The criteria are parsed once and tested in memory against rowValue(), so the search sees
    // values written through the cursor without asking for the rows again. The cursor moves only
    // on a match, which also gives up an unfinished edit; on a miss, position and mode stay and
    // m_noMatch is set.
    const Criteria c = Criteria::parse(criteria);
    if (first != After) {
        for (int r = nextLive(first); r != After; r = nextLive(r + 1)) {
            if (c.matches([&](const QString& name) { return rowValue(r, name); })) {
                m_mode = Mode::None;
                m_cur = r;
                noteReached(r);
                m_noMatch = false;
                return true;
            }
        }
    }
    m_noMatch = true;
    return false;
}

bool RecSet::FindFirst(const QString& criteria)
{
    return findFrom(0, criteria);
}

bool RecSet::FindNext(const QString& criteria)
{
    // Goes on behind the current row, so repeated calls walk through all matches. From Before the
    // search starts at row 0; from After there is nothing left to search and it reports no match.
    return findFrom(m_cur == After ? After : m_cur == Before ? 0 : m_cur + 1, criteria);
}

} // namespace tavrell
