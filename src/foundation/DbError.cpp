/*
 * Turns an engine's error report into one exception whose kind callers can branch on, judged by
 * the native code or by words in the message.
 */
#include "foundation/DbError.h"

namespace tavrell {

// The base class gets the same text as UTF-8, so `what()` and `text()` agree.
DbError::DbError(Kind kind, const QString& text, const QString& sql)
    : std::runtime_error(text.toStdString()), m_kind(kind), m_text(text), m_sql(sql)
{
}

DbError DbError::fromSql(const QSqlError& error, const QString& sql)
{
    const QString code = error.nativeErrorCode();
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    // Lower case only for matching; the error keeps the text as the engine wrote it.
    const QString lower = text.toLower();
    // The first matching branch wins: "23505" reaches Constraint by its "23" prefix, but with "is
    // busy" in its text it would be Busy. Unmatched errors stay Other.
    Kind kind = Kind::Other;

    // SQLite reports its primary result code; PostgreSQL its SQLSTATE.
    if (code == u"5" || code == u"6" || code == u"517" || code == u"261" || code == u"262"
        || code == u"40P01" || code == u"55P03" || code == u"40001" || lower.contains(u"database is locked")
        || lower.contains(u"is busy"))
        kind = Kind::Busy;
    else if (code == u"13" || code == u"53100" || lower.contains(u"disk is full")
             || lower.contains(u"no space left on device"))
        kind = Kind::DiskFull;
    else if (code == u"42P01" || code == u"42703" || code == u"42883" || lower.contains(u"no such table")
             || lower.contains(u"no such column") || lower.contains(u"has no column"))
        kind = Kind::MissingObject;
    else if (code == u"19" || code.startsWith(u"23") || code == u"2067" || code == u"1555" || code == u"1299"
             || code == u"787" || lower.contains(u"constraint"))
        kind = Kind::Constraint;
    return DbError(kind, text, sql);
}

} // namespace tavrell
