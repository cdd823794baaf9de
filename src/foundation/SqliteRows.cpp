#include "foundation/SqliteRows.h"

#include "foundation/StoredRows.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QStringEncoder>

#include <sqlite3.h>

#include <vector>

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

QSqlError errorOf(sqlite3* db, int code, const char* what)
{
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError,
                     QString::number(code & 0xff));
}

} // namespace

std::optional<QSqlError> insertRowsIntoTable(sqlite3* db, const SqlDialect& dialect, const QString& table,
                                             const QStringList& columns, const QList<ColumnType>& types,
                                             const BulkRowsView& rows, qint64 firstKey)
{
    const QByteArray sql = (QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table, columns.join(QStringLiteral(", ")))
                            + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')')
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QSqlError error = errorOf(db, rc, "Unable to execute statement");
        sqlite3_finalize(stmt);
        return error;
    }
    const int keyed = firstKey > 0 ? 1 : 0;
    const qsizetype width = types.size();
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
    // Per column: a buffer of the text bound, kept from row to row so that
    // binding needs no copy of its own; and the last date given with how it
    // was bound (the rows of a load often share one, such as the moment they
    // were added): as Null, or as the text still in the column's buffer.
    enum class DateBound : quint8 { None, Null, Text };
    // The buffer only grows: its text is the first `textSize` bytes.
    std::vector<QByteArray> text(static_cast<size_t>(width));
    std::vector<qsizetype> textSize(static_cast<size_t>(width), 0);
    std::vector<QVariant> lastDate(static_cast<size_t>(width));
    std::vector<DateBound> dateBound(static_cast<size_t>(width), DateBound::None);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    std::optional<QSqlError> failed;
    for (qsizetype r = 0; r < rows.size() && !failed; ++r) {
        const QVariant* const row = rows.row(r);
        const qsizetype count = rows.width(r);
        if (keyed)
            sqlite3_bind_int64(stmt, 1, firstKey + r);
        for (qsizetype c = 0; c < count && !failed; ++c) {
            const QVariant& given = row[c];
            const int at = int(c) + 1 + keyed;
            const auto bindText = [&](const QString& value) {
                dateBound[size_t(c)] = DateBound::None;
                if (value.isNull())
                    return sqlite3_bind_null(stmt, at);
                QByteArray& bytes = text[size_t(c)];
                if (const qsizetype room = utf8.requiredSpace(value.size()); bytes.size() < room)
                    bytes.resize(room);
                char* const end = utf8.appendToBuffer(bytes.data(), value);
                const qsizetype size = textSize[size_t(c)] = end - bytes.constData();
                return sqlite3_bind_text64(stmt, at, bytes.constData(), sqlite3_uint64(size), SQLITE_STATIC,
                                           SQLITE_UTF8);
            };
            const int typeId = given.typeId();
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
                       && dateBound[size_t(c)] != DateBound::None && sameWallClock(given, lastDate[size_t(c)])) {
                const QByteArray& bytes = text[size_t(c)];
                rc = dateBound[size_t(c)] == DateBound::Null
                         ? sqlite3_bind_null(stmt, at)
                         : sqlite3_bind_text64(stmt, at, bytes.constData(), sqlite3_uint64(textSize[size_t(c)]), SQLITE_STATIC,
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
                dateBound[size_t(c)] = DateBound::None;
                if (isDate) {
                    lastDate[size_t(c)] = given;
                    dateBound[size_t(c)] = bound;
                }
            }
            if (rc != SQLITE_OK)
                failed = errorOf(db, rc, "Unable to bind parameters");
        }
        if (!failed && (rc = sqlite3_step(stmt)) != SQLITE_DONE)
            failed = errorOf(db, rc, "Unable to fetch row");
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return failed;
}

} // namespace tavrell
