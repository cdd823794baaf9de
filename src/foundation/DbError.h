#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

namespace tavrell {

/// An error of the database engine, raised by `DBase` and `RecSet` and caught
/// by the routine that called them, which reports it in its own words.
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Busy,          ///< locked or busy: another workstation holds the row or the file
        MissingObject, ///< a table or column that does not exist
        Constraint,    ///< a key, unique or not-null rule refused the write
        NoCurrentRow,  ///< a read or write with the cursor before the first or after the last row
        NotUpdatable,  ///< a write through a cursor that cannot write (no key, no base table)
        TypeMismatch,  ///< a value that cannot be stored in its column
        DiskFull,      ///< the disk (or the server's) has no room for the write
        ConnectionLost,///< the database server went away (stopped, restarted, the network); nothing was done
        Other,
    };

    DbError(Kind kind, const QString& text, const QString& sql = {});
    /// Classifies an engine error.
    static DbError fromSql(const QSqlError& error, const QString& sql = {});

    Kind kind() const { return m_kind; }
    /// The engine's own text (or ours), fit to show to a user.
    const QString& text() const { return m_text; }
    const QString& sql() const { return m_sql; }

private:
    Kind m_kind;
    QString m_text;
    QString m_sql;
};

} // namespace tavrell
