#include "foundation/SqliteRows.h"

#include "foundation/DbError.h"
#include "foundation/StoredRows.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavrell {

sqlite3* sqliteConnection(const QSqlDatabase& connection)
{
    if (!connection.isOpen() || !connection.driver())
        return nullptr;
    const QVariant handle = connection.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

namespace {

// What the Qt driver binds as NULL: a null variant, and a null text, bytes
// or date in one (a row built of default texts leaves its columns Null).
bool isNullValue(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().isNull();
    case QMetaType::QByteArray: return v.toByteArray().isNull();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    default: return false;
    }
}

// Whether two dates stand for the same wall-clock date and time, all that
// their stored form keeps.
bool sameWallClock(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    // An invalid date-time may still be a day's midnight that the local zone
    // skips, stored as that day: compared by its day and time too.
    const QDateTime x = a.toDateTime();
    const QDateTime y = b.toDateTime();
    return x.isValid() == y.isValid() && x.date() == y.date() && x.time() == y.time();
}

// The text's UTF-8 form at `out` (room for three bytes a character); the
// end of what was written, or nullptr for a text that cannot be stored (a
// NUL, an unpaired surrogate: see StorableText). Nearly every text of a load
// is ASCII without a NUL, copied eight characters at a time a byte each
// without a call; from the first other character on the rest is checked and
// the encoder takes it.
char* appendUtf8(QStringEncoder& utf8, char* out, const QString& text)
{
    const char16_t* const units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i beyondAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i other = _mm_or_si128(_mm_cmpeq_epi16(c, zero),
                                           _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(c, beyondAscii), zero),
                                                         _mm_set1_epi16(-1)));
        if (_mm_movemask_epi8(other))
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(c, c));
    }
#endif
    for (; i < n && units[i] < 0x80 && units[i] != 0; ++i)
        out[i] = char(units[i]);
    if (i == n)
        return out + n;
    // Everything before `i` is ASCII: no character is cut in two.
    const QStringView rest = QStringView(text).mid(i);
    if (!SqlDialect::plainText(rest) && !SqlDialect::unstorableText(text, {}).isEmpty())
        return nullptr;
    return utf8.appendToBuffer(out + i, rest);
}

QSqlError errorOf(sqlite3* db, int code, const char* what)
{
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError,
                     QString::number(code & 0xff));
}

} // namespace

std::optional<QSqlError> insertRowsIntoTable(sqlite3* db, const SqlDialect& dialect, const QString& table,
                                             const QStringList& columns, const QList<ColumnType>& types,
                                             const BulkRowsView& rows, qint64 firstKey, SqliteStatements* kept)
{
    const int keyed = firstKey > 0 ? 1 : 0;
    const qsizetype width = types.size();
    const int perRow = int(columns.size());
    // A few rows per statement: each run of a statement on a table whose
    // key counts on (AUTOINCREMENT) reads and writes the table's last key,
    // and has its own start and end; sixteen rows share them.
    const qsizetype rowsPerStatement = std::clamp<qsizetype>(32766 / std::max(1, perRow), 1, 16);
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
    const QString oneRow = u'(' + QStringList(perRow, QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
    // The statement of `count` rows: one for the full runs, one for the rest.
    struct Prepared {
        qsizetype count = 0;
        sqlite3_stmt* stmt = nullptr;
    };
    Prepared prepared[2];
    std::optional<QSqlError> failed;
    // A statement of the connection's kept ones (a load of many batches
    // prepares its few statements once) has its values cleared instead:
    // they point into this call's buffers.
    const auto release = [&](sqlite3_stmt* stmt) {
        if (!kept)
            sqlite3_finalize(stmt);
        else if (stmt)
            sqlite3_clear_bindings(stmt);
    };
    const auto statementOf = [&](qsizetype count) -> sqlite3_stmt* {
        Prepared& p = prepared[count == rowsPerStatement ? 0 : 1];
        if (p.stmt && p.count == count)
            return p.stmt;
        release(p.stmt);
        p = Prepared{count, nullptr};
        if (kept) {
            try {
                p.stmt = kept->kept(head + QStringList(count, oneRow).join(QStringLiteral(", ")));
            } catch (const DbError&) {
                failed = errorOf(db, sqlite3_errcode(db), "Unable to execute statement");
            }
            return p.stmt;
        }
        const QByteArray sql = (head + QStringList(count, oneRow).join(QStringLiteral(", "))).toUtf8();
        if (const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &p.stmt, nullptr); rc != SQLITE_OK) {
            failed = errorOf(db, rc, "Unable to execute statement");
            sqlite3_finalize(p.stmt);
            p.stmt = nullptr;
        }
        return p.stmt;
    };
    // What each column's usual values are, worked out once for all rows.
    enum class Usual : quint8 { Text, Whole, Date, Other };
    std::vector<Usual> usual(static_cast<size_t>(width), Usual::Other);
    for (qsizetype c = 0; c < width; ++c) {
        switch (types[c]) {
        case ColumnType::Text:
        case ColumnType::Memo: usual[size_t(c)] = Usual::Text; break;
        case ColumnType::Long:
        case ColumnType::Integer:
        case ColumnType::Byte:
        case ColumnType::AutoId: usual[size_t(c)] = Usual::Whole; break;
        case ColumnType::Date: usual[size_t(c)] = Usual::Date; break;
        default: break;
        }
    }
    // Per value of a statement (a row's place in it and the column): a
    // buffer of the text bound, kept from statement to statement so that
    // binding needs no copy of its own; and the last date given with how it
    // was bound (the rows of a load often share one, such as the moment they
    // were added): as Null, or as the text still in the buffer.
    enum class DateBound : quint8 { None, Null, Text };
    const size_t places = size_t(rowsPerStatement * width);
    // The buffer only grows: its text is the first `textSize` bytes.
    std::vector<QByteArray> text(places);
    std::vector<qsizetype> textSize(places, 0);
    std::vector<QVariant> lastDate(places);
    std::vector<DateBound> dateBound(places, DateBound::None);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // Binds row `r` as the `k`th row of `stmt`.
    const auto bindRow = [&](sqlite3_stmt* stmt, qsizetype r, qsizetype k) {
        const QVariant* const row = rows.row(r);
        const qsizetype count = rows.width(r);
        const int first = int(k) * perRow + 1;
        int rc = SQLITE_OK;
        if (keyed)
            rc = sqlite3_bind_int64(stmt, first, firstKey + r);
        for (qsizetype c = 0; c < count && rc == SQLITE_OK; ++c) {
            const QVariant& given = row[c];
            const int at = first + keyed + int(c);
            const size_t slot = size_t(k * width + c);
            const auto bindText = [&](const QString& value) {
                dateBound[slot] = DateBound::None;
                if (value.isNull())
                    return sqlite3_bind_null(stmt, at);
                QByteArray& bytes = text[slot];
                if (const qsizetype room = 3 * value.size(); bytes.size() < room)
                    bytes.resize(room);
                char* const end = appendUtf8(utf8, bytes.data(), value);
                if (!end)
                    return SQLITE_MISUSE;   // the caller refuses the load for the text
                const qsizetype size = textSize[slot] = end - bytes.constData();
                return sqlite3_bind_text64(stmt, at, bytes.constData(), sqlite3_uint64(size), SQLITE_STATIC, SQLITE_UTF8);
            };
            const int typeId = given.typeId();
            // A text bound otherwise than as one is checked as it stands.
            if (typeId == QMetaType::QString && usual[size_t(c)] != Usual::Text
                && !SqlDialect::plainText(*static_cast<const QString*>(given.constData()))
                && !SqlDialect::unstorableText(*static_cast<const QString*>(given.constData()), {}).isEmpty()) {
                rc = SQLITE_MISUSE;
                break;
            }
            // A value never given is Null whatever its column; the usual
            // values, a text into a text column and a number into a
            // whole-number one, are already in their stored form.
            if (typeId == QMetaType::UnknownType) {
                rc = sqlite3_bind_null(stmt, at);
            } else if (typeId == QMetaType::QString && usual[size_t(c)] == Usual::Text) {
                rc = bindText(*static_cast<const QString*>(given.constData()));
            } else if (typeId == QMetaType::Int && usual[size_t(c)] == Usual::Whole) {
                rc = sqlite3_bind_int64(stmt, at, *static_cast<const int*>(given.constData()));
            } else if (usual[size_t(c)] == Usual::Date
                       && (typeId == QMetaType::QDateTime || typeId == QMetaType::QDate)
                       && dateBound[slot] != DateBound::None && sameWallClock(given, lastDate[slot])) {
                const QByteArray& bytes = text[slot];
                rc = dateBound[slot] == DateBound::Null
                         ? sqlite3_bind_null(stmt, at)
                         : sqlite3_bind_text64(stmt, at, bytes.constData(), sqlite3_uint64(textSize[slot]), SQLITE_STATIC,
                                               SQLITE_UTF8);
            } else {
                const bool isDate =
                    usual[size_t(c)] == Usual::Date && (typeId == QMetaType::QDateTime || typeId == QMetaType::QDate);
                const QVariant stored = dialect.toStorage(given, types[c]);
                DateBound bound = DateBound::None;
                if (isNullValue(stored)) {
                    rc = sqlite3_bind_null(stmt, at);
                    bound = DateBound::Null;
                } else if (stored.typeId() == QMetaType::QString) {
                    rc = bindText(*static_cast<const QString*>(stored.constData()));
                    bound = DateBound::Text;
                } else {
                    rc = bindStoredValue(stmt, at, stored);
                }
                dateBound[slot] = DateBound::None;
                if (isDate) {
                    lastDate[slot] = given;
                    dateBound[slot] = bound;
                }
            }
        }
        if (rc != SQLITE_OK)
            failed = errorOf(db, rc, "Unable to bind parameters");
    };
    // The texts of a batch's rows lie each in its own block, written while
    // the batch was built and long out of the cache by the time it is
    // bound: binding waited on memory for nearly every one. A row's texts
    // are asked for a few rows ahead, to be at hand when the row is bound.
    constexpr qsizetype textsAhead = 4;
    const auto fetchTexts = [&](qsizetype r) {
        if (r >= rows.size())
            return;
        const QVariant* const row = rows.row(r);
        for (qsizetype c = 0, count = rows.width(r); c < count; ++c)
            if (row[c].typeId() == QMetaType::QString)
                __builtin_prefetch(static_cast<const QString*>(row[c].constData())->constData());
    };
    for (qsizetype r = 0; r < textsAhead; ++r)
        fetchTexts(r);
    for (qsizetype first = 0; first < rows.size() && !failed;) {
        const qsizetype count = std::min(rowsPerStatement, rows.size() - first);
        sqlite3_stmt* const stmt = statementOf(count);
        for (qsizetype k = 0; k < count && !failed; ++k) {
            fetchTexts(first + k + textsAhead);
            bindRow(stmt, first + k, k);
        }
        if (int rc = SQLITE_OK; !failed && (rc = sqlite3_step(stmt)) != SQLITE_DONE)
            failed = errorOf(db, rc, "Unable to fetch row");
        if (stmt)
            sqlite3_reset(stmt);
        first += count;
    }
    for (const Prepared& p : prepared)
        release(p.stmt);
    return failed;
}

} // namespace tavrell
