#pragma once

#include <QString>

namespace tavrell {

class Session;

/// The visibility filters: edit a query's text so that it returns only the
/// rows of the users the session may see (column userid; 0 is global). The
/// new condition goes in front of the query's own condition, which is kept
/// in parentheses, and any ORDER BY stays at the end. Only user ids are
/// inserted, and WHERE and ORDER inside quoted literals are not taken for
/// the query's own.

/// userId 0 means every visible employee; alias qualifies userid; with
/// withoutGlobal the global rows are left out; with lastWhere the condition
/// goes after the last WHERE rather than the first.
void AddUserFilter(QString& sql, int userId = 0, const QString& alias = {}, bool withoutGlobal = false,
                   bool lastWhere = false);
void AddUserFilter(const Session& session, QString& sql, int userId = 0, const QString& alias = {},
                   bool withoutGlobal = false, bool lastWhere = false);

/// The rows of one user together with the workgroups and equipment that user
/// belongs to. `sql` must contain "WHERE ". ownOnly for an equipment id,
/// withGlobal for a workgroup id, neither for an employee.
void AddSharedAccessFilter(QString& sql, int userId, bool ownOnly, bool withGlobal, bool withEmployees);
void AddSharedAccessFilter(const Session& session, QString& sql, int userId, bool ownOnly, bool withGlobal,
                           bool withEmployees);

/// "All Users" for 0, the name of a visible user, or the empty text.
QString GetEmployeeName(int userId);
QString GetEmployeeName(const Session& session, int userId);

/// Zero-based position of `word` in `sql` outside quoted literals, ignoring
/// case; the last such position with `last`; -1 when there is none.
qsizetype findKeyword(const QString& sql, const QString& word, bool last = false, qsizetype from = 0);

} // namespace tavrell
