#include "foundation/PgCopy.h"

#include "foundation/DbError.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QTimeZone>
#include <QtEndian>
#include <QSqlError>

#include <charconv>
#include <cmath>
#include <vector>
#include <optional>
#include <libpq-fe.h>

namespace tavrell {

namespace {

// Sent in pieces of about this size: large enough that libpq's own buffering
// does the rest, small enough that a large load never doubles in memory and
// that the server starts on the first rows (their index entries are most of
// its work) while the later ones are still being converted.
constexpr qsizetype CopyChunk = 1 << 16;

DbError errorOf(PGconn* conn, const PGresult* result, const QString& sql)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    const QString text = QString::fromUtf8(message && *message ? message : PQerrorMessage(conn)).trimmed();
    return DbError::fromSql(
        QSqlError(QString(), text, QSqlError::StatementError, state ? QString::fromLatin1(state) : QString()), sql);
}

/// Reads every result the server still has, so the connection is ready for
/// the next statement; the first error among them, if any.
std::optional<DbError> drainResults(PGconn* conn, const QString& sql)
{
    std::optional<DbError> failure;
    while (PGresult* result = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if (!failure && status != PGRES_COMMAND_OK)
            failure = errorOf(conn, result, sql);
        PQclear(result);
    }
    return failure;
}

/// Starts a COPY into a table; throws DbError when the server refuses it.
void startCopy(PGconn* conn, const QString& sql)
{
    PGresult* start = PQexec(conn, sql.toUtf8().constData());
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        const DbError error = errorOf(conn, start, sql);
        PQclear(start);
        drainResults(conn, sql);
        throw error;
    }
    PQclear(start);
}

/// A double as the server reads it back to the last bit.
QByteArray doubleText(double d)
{
    if (std::isnan(d))
        return QByteArrayLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
    return QByteArray::number(d, 'g', 17);
}

// The runs between the characters COPY's text form escapes go in whole.
void appendEscaped(QByteArray& out, const QByteArray& utf8)
{
    const char* run = utf8.constData();
    const char* const end = run + utf8.size();
    for (const char* p = run; p != end; ++p) {
        const char* escaped = nullptr;
        switch (*p) {
        case '\\': escaped = "\\\\"; break;
        case '\t': escaped = "\\t"; break;
        case '\n': escaped = "\\n"; break;
        case '\r': escaped = "\\r"; break;
        default: continue;
        }
        out.append(run, p - run);
        out.append(escaped, 2);
        run = p + 1;
    }
    out.append(run, end - run);
}

// Most texts of a load are plain ASCII without a character COPY escapes:
// their bytes are their characters, written straight into the stream without
// an encoded copy of each first. False, with nothing written, for any other
// text, which takes the general path.
bool appendPlainAscii(QByteArray& out, const QString& text)
{
    const QChar* const begin = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = begin[i].unicode();
        if (c >= 0x80 || c == u'\\' || c == u'\t' || c == u'\n' || c == u'\r')
            return false;
    }
    const qsizetype at = out.size();
    out.resize(at + n);
    char* to = out.data() + at;
    for (qsizetype i = 0; i < n; ++i)
        to[i] = char(begin[i].unicode());
    return true;
}

bool isIntegerColumn(ColumnType type)
{
    return type == ColumnType::AutoId || type == ColumnType::Long || type == ColumnType::Integer
           || type == ColumnType::Byte;
}

// An integer's decimal digits, as its stored form reads, without a text of its own first.
void appendInteger(QByteArray& out, qlonglong n)
{
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, end.ptr - digits);
}

// Two moments that read the same on the wall clock of their own time: the
// same instant in the same kind of time and offset.
bool sameWallClock(const QDateTime& a, const QDateTime& b)
{
    // Two invalid moments compare equal, yet one may be no date and the other
    // a day's midnight that the local zone skips, stored as that day: their
    // day and time are compared too.
    return a.timeSpec() == b.timeSpec() && a == b && a.date() == b.date() && a.time() == b.time()
           && a.offsetFromUtc() == b.offsetFromUtc()
           && (a.timeSpec() != Qt::TimeZone || a.timeZone() == b.timeZone());
}

// A null text is Null, as a bound value is on both engines; a variant holding
// one does not count as null by itself.
bool isStoredNull(const QVariant& value)
{
    return !value.isValid() || value.isNull()
           || (value.typeId() == QMetaType::QString && value.constData() != nullptr
               && static_cast<const QString*>(value.constData())->isNull());
}

} // namespace

PGconn* pgConnection(const QSqlDatabase& connection)
{
    if (!connection.driver())
        return nullptr;
    const QVariant handle = connection.driver()->handle();
    // The driver registers the handle under the struct's own name.
    const char* type = handle.isValid() ? handle.typeName() : nullptr;
    if (!type || (qstrcmp(type, "pg_conn*") != 0 && qstrcmp(type, "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

void appendCopyValue(QByteArray& out, const QVariant& value)
{
    if (isStoredNull(value)) {
        out.append("\\N");
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out.append(value.toBool() ? 't' : 'f');
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out.append(QByteArray::number(value.toLongLong()));
        return;
    case QMetaType::Double:
        out.append(doubleText(value.toDouble()));
        return;
    case QMetaType::QByteArray:
        // bytea's hex form; its leading backslash is itself escaped in COPY text.
        out.append("\\\\x");
        out.append(value.toByteArray().toHex());
        return;
    default:
        appendEscaped(out, value.toString().toUtf8());
    }
}

QString arrayOfStored(const QVariantList& values)
{
    QString out;
    out.reserve(values.size() * 12 + 2);
    out.append(u'{');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.append(u',');
        const QVariant& value = values[i];
        if (isStoredNull(value)) {
            out.append(QLatin1String("NULL"));
            continue;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
            out.append(value.toBool() ? u't' : u'f');
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            out.append(QString::number(value.toLongLong()));
            break;
        case QMetaType::Double:
            out.append(QLatin1String(doubleText(value.toDouble())));
            break;
        default: {
            // Quoted, so that an empty text, a comma, a brace or the word
            // NULL stays the text it is.
            out.append(u'"');
            for (const QChar c : value.toString()) {
                if (c == u'"' || c == u'\\')
                    out.append(u'\\');
                out.append(c);
            }
            out.append(u'"');
        }
        }
    }
    out.append(u'}');
    return out;
}

bool copyRowsIntoTable(QSqlDatabase& connection, const SqlDialect& dialect, const QString& table,
                       const QStringList& columns, const QList<ColumnType>& types, const BulkRowsView& rows)
{
    PGconn* conn = pgConnection(connection);
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return false;
    const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", ")));
    startCopy(conn, sql);

    QByteArray buffer;
    buffer.reserve(CopyChunk + 4096);
    auto send = [&] {
        if (buffer.isEmpty())
            return true;
        const bool sent = PQputCopyData(conn, buffer.constData(), int(buffer.size())) == 1;
        buffer.resize(0);   // keeps its room for the next piece
        return sent;
    };
    struct LastMoment {
        QDateTime moment;
        QByteArray text;
        bool known = false;
    };
    std::vector<LastMoment> lastMoments(size_t(types.size()));
    bool sent = true;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QVariant* const row = rows.row(r);
        for (qsizetype c = 0; c < types.size(); ++c) {
            if (c > 0)
                buffer.append('\t');
            const QVariant& value = row[c];
            // A text for a text column is its own stored form: written as it
            // is, without a converted copy of it first.
            if ((types[c] == ColumnType::Text || types[c] == ColumnType::Memo) && value.typeId() == QMetaType::QString) {
                const QString& text = *static_cast<const QString*>(value.constData());
                if (text.isNull())
                    buffer.append("\\N");
                else if (!appendPlainAscii(buffer, text))
                    appendEscaped(buffer, text.toUtf8());
                continue;
            }
            if (isIntegerColumn(types[c]) && (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                && !value.isNull()) {
                appendInteger(buffer, value.toLongLong());
                continue;
            }
            if (types[c] == ColumnType::Date && value.typeId() == QMetaType::QDateTime) {
                // A load's rows mostly share their moments (the stamp of the
                // batch): each is brought to its stored text once.
                LastMoment& last = lastMoments[size_t(c)];
                const QDateTime& moment = *static_cast<const QDateTime*>(value.constData());
                if (!last.known || !sameWallClock(moment, last.moment)) {
                    last.text.resize(0);
                    appendCopyValue(last.text, dialect.toStorage(value, types[c]));
                    last.moment = moment;
                    last.known = true;
                }
                buffer.append(last.text);
                continue;
            }
            appendCopyValue(buffer, dialect.toStorage(value, types[c]));
        }
        buffer.append('\n');
        if (buffer.size() >= CopyChunk && !(sent = send()))
            break;
    }
    if (sent)
        sent = send();
    // A failed send ends the copy with an error, so the server keeps none of it.
    const bool ended = PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent") == 1;
    std::optional<DbError> failure = drainResults(conn, sql);
    if (failure)
        throw *failure;
    if (!sent || !ended)
        throw errorOf(conn, nullptr, sql);
    return true;
}

bool copyFileIntoPieces(QSqlDatabase& connection, const QString& table, QIODevice& file, const QString& fileName,
                        qint64 size, qint64 pieceSize)
{
    PGconn* conn = pgConnection(connection);
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return false;
    const QString sql = QStringLiteral("COPY %1 (seq, piece) FROM STDIN WITH (FORMAT binary)").arg(table);
    startCopy(conn, sql);

    auto appendInt16 = [](QByteArray& out, qint16 v) {
        const qint16 big = qToBigEndian(v);
        out.append(reinterpret_cast<const char*>(&big), sizeof big);
    };
    auto appendInt32 = [](QByteArray& out, qint32 v) {
        const qint32 big = qToBigEndian(v);
        out.append(reinterpret_cast<const char*>(&big), sizeof big);
    };
    // The binary form's signature, no flags, no header extension.
    QByteArray buffer("PGCOPY\n\377\r\n\0", 11);
    appendInt32(buffer, 0);
    appendInt32(buffer, 0);
    bool sent = true;
    bool readWhole = true;
    qint64 offset = 0;
    for (qint32 seq = 0; sent && offset < size; ++seq) {
        const QByteArray piece = file.read(std::min(pieceSize, size - offset));
        if (piece.isEmpty()) {
            readWhole = false;
            break;
        }
        appendInt16(buffer, 2);
        appendInt32(buffer, 4);
        appendInt32(buffer, seq);
        appendInt32(buffer, qint32(piece.size()));
        buffer.append(piece);
        sent = PQputCopyData(conn, buffer.constData(), int(buffer.size())) == 1;
        buffer.clear();
        offset += piece.size();
    }
    if (sent && readWhole) {
        appendInt16(buffer, -1);
        sent = PQputCopyData(conn, buffer.constData(), int(buffer.size())) == 1;
    }
    // Ended with an error when anything is missing, so the server keeps none of it.
    const char* abandoned = !readWhole ? "the file could not be read whole" : !sent ? "the pieces could not be sent" : nullptr;
    const bool ended = PQputCopyEnd(conn, abandoned) == 1;
    std::optional<DbError> failure = drainResults(conn, sql);
    if (!readWhole)
        throw DbError(DbError::Kind::Other, QStringLiteral("The file '%1' could not be read whole.").arg(fileName));
    if (failure)
        throw *failure;
    if (!sent || !ended)
        throw errorOf(conn, nullptr, sql);
    return true;
}

} // namespace tavrell
