#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantList>

namespace tavrell {

class Session;

/// Whose records a user may see, the one answer every query that loads
/// records asks for: Find, lookup fields, record grids, marketing lists,
/// loads by id and reports. A record belongs to the employee in its owner
/// column (a contact's `userid`; files, history and the rest through their
/// contact). A user with the right to see every contact sees all of them;
/// anyone else sees the records of the employees among the session's
/// visible users (workgroups own no records).
///
/// The value renders bound conditions: the owner ids go to the statement's
/// values, never into its text. It is small and copied freely; it does not
/// follow later changes of the session it was made from.
class Visibility {
public:
    /// Whether rows of owner 0 (shared by the whole office, such as library
    /// documents) are visible alongside the user's own.
    enum class SharedRows { Hidden, Shown };

    /// A bound condition on one owner column: `sql` is empty when every
    /// owner is visible, "1 = 0" when none is, else "column IN (?, ...)"
    /// with the ids in `params`.
    struct Condition {
        QString sql;
        QVariantList params;
        bool all() const { return sql.isEmpty(); }
    };

    /// Sees nobody's records (the value before a logon).
    Visibility() = default;
    /// The visibility of a logged-on session.
    static Visibility of(const Session& session);
    static Visibility everyone();
    /// Sees the records of these employees only.
    static Visibility owners(QList<int> employees);

    bool seesAll() const { return m_all; }
    /// The employees whose records are visible (empty for a user who sees all).
    const QList<int>& employees() const { return m_employees; }
    /// Whether a record of owner `employeeId` is visible.
    bool sees(int employeeId, SharedRows shared = SharedRows::Hidden) const;

    /// The condition on `column` (a column name, optionally qualified by a
    /// table or alias). Throws DbError for a column text that is no plain name.
    Condition condition(QStringView column, SharedRows shared = SharedRows::Hidden) const;
    /// The condition on a column that holds a contact id: the contact's owner
    /// is visible. Nothing for a user who sees all.
    Condition contactCondition(QStringView contactColumn) const;
    /// The condition on a column that holds a project, account or billing
    /// account id (a row of `files`): its contact's owner is visible.
    Condition fileCondition(QStringView fileColumn) const;

    /// Appends " AND " and a condition to `sql` and its values to `params`;
    /// nothing for a condition that holds for all rows.
    static void restrict(QString& sql, QVariantList& params, const Condition& condition);

    friend bool operator==(const Visibility&, const Visibility&) = default;

private:
    bool m_all = false;
    QList<int> m_employees;
};

} // namespace tavrell
