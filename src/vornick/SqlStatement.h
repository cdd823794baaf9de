#pragma once

#include <QList>
#include <functional>
#include <utility>
#include <QString>
#include <QStringList>

namespace tavrell {
class DBase;
}

namespace tavrell::vornick {

/// What one statement did.
struct StatementOutcome {
    bool query = false;        ///< a SELECT (or another statement giving rows)
    QStringList columns;       ///< a query's column names
    QList<QStringList> rows;   ///< a query's first rows, as text
    bool more = false;         ///< the query has rows beyond those
    int affected = 0;          ///< the rows a change touched
    /// A statement that changes the database's structure (anything but a
    /// query or an INSERT, UPDATE or DELETE): its kind ("DROP TABLE") and
    /// the table it names, if any.
    bool structure = false;
    QString kind;
    QString table;
};

/// One SQL statement typed by the user against an office, for repairs the
/// program offers no window for. Only one statement runs at a time, in a
/// transaction of its own; a change lands only when the caller says so.
class SqlStatement {
public:
    static constexpr int ShownRows = 1000;

    /// The one statement of `typed`: trimmed, a final ";" dropped; empty when
    /// nothing but blanks and comments was typed. Throws OfficeFileError when
    /// a second statement follows a ";" (outside quotes and comments).
    static QString single(const QString& typed);

    /// The kind of `statement` ("DROP TABLE", "UPDATE", "PRAGMA") and the
    /// table it works on (empty when it names none), read from its code
    /// (comments and quoted texts left aside).
    static std::pair<QString, QString> kindOf(const QString& statement);

    /// Runs `statement` on `db` in a transaction of its own. An ATTACH (or
    /// DETACH) is refused before it runs (OfficeFileError): this window
    /// works on the office alone, and a file attached to it would be read or
    /// written with the office's connection. A query gives
    /// its first ShownRows rows; a change gives the rows it touched and is
    /// undone unless `commit`. With `commit`, a change that touches another
    /// number of rows than `expectedAffected` (>= 0; the rows changed since
    /// the user was told) is undone too, and OfficeFileError says so.
    /// Throws DbError with the engine's text. On an office file,
    /// `keepGoing` (when given) is asked as the statement works, and once
    /// it says no the statement is interrupted and undone (DbError): a
    /// statement typed wrong can run for hours.
    static StatementOutcome run(DBase& db, const QString& statement, bool commit, int expectedAffected = -1,
                                const std::function<bool()>& keepGoing = {});
};

} // namespace tavrell::vornick
