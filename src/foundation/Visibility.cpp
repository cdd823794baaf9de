/*
 * Decides whose records a session may see and renders that as SQL conditions with bound values. A
 * value is made once from the session, as everyone or as a list of employee ids, and is then asked
 * for conditions on owner, contact or file columns. The contact and file forms wrap the plain
 * owner condition in a subquery and keep its values, so the rule itself is written in one place.
 */
#include "foundation/Visibility.h"

#include "foundation/DbError.h"
#include "foundation/Rights.h"
#include "foundation/Session.h"

#include <QRegularExpression>

namespace tavrell {

namespace {

QString checkedColumn(QStringView column)
{
    // A column name cannot be bound and goes into the statement's text, so only a plain name with
    // at most one qualifier gets through.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    const QString text = column.toString();
    if (!name.match(text).hasMatch())
        throw DbError(DbError::Kind::Other, QStringLiteral("\"%1\" is no owner column.").arg(text));
    return text;
}

} // namespace

Visibility Visibility::of(const Session& session)
{
    if (session.Rights(Right::AccessAllClientsAndNonClients))
        return everyone();
    QList<int> employees;
    // A repeated user is taken once, which also spares a repeated mark in each condition.
    for (const VisibleUser& u : session.VisibleUsers)
        if (u.UserType == int(UserKind::Employee) && !employees.contains(u.ID))
            employees.append(u.ID);
    return owners(std::move(employees));
}

Visibility Visibility::everyone()
{
    Visibility v;
    v.m_all = true;
    return v;
}

Visibility Visibility::owners(QList<int> employees)
{
    Visibility v;
    v.m_employees = std::move(employees);
    return v;
}

bool Visibility::sees(int employeeId, SharedRows shared) const
{
    return m_all || m_employees.contains(employeeId) || (employeeId == 0 && shared == SharedRows::Shown);
}

Visibility::Condition Visibility::condition(QStringView column, SharedRows shared) const
{
    // Checked before the early return, so a bad column name throws for users who see everything
    // too.
    const QString name = checkedColumn(column);
    if (m_all)
        return {};
    Condition c;
    QStringList marks;
    if (shared == SharedRows::Shown) {
        marks << QStringLiteral("?");
        c.params << 0;
    }
    for (int id : m_employees) {
        marks << QStringLiteral("?");
        c.params << id;
    }
    // Employees 3 and 7 with shared rows give "userid IN (?,?,?)" and the values 0, 3, 7. With no
    // ids at all the condition must match nothing, because an empty text would mean every row.
    c.sql = marks.isEmpty() ? QStringLiteral("1 = 0") : QStringLiteral("%1 IN (%2)").arg(name, marks.join(u','));
    return c;
}

Visibility::Condition Visibility::contactCondition(QStringView contactColumn) const
{
    const QString name = checkedColumn(contactColumn);
    if (m_all)
        return {};
    Condition owner = condition(u"userid");
    owner.sql = QStringLiteral("%1 IN (SELECT id FROM clients WHERE %2)").arg(name, owner.sql);
    return owner;
}

Visibility::Condition Visibility::fileCondition(QStringView fileColumn) const
{
    const QString name = checkedColumn(fileColumn);
    if (m_all)
        return {};
    Condition owner = condition(u"c.userid");
    owner.sql = QStringLiteral("%1 IN (SELECT f.id FROM files f INNER JOIN clients c ON c.id = f.ownerid WHERE %2)")
                    .arg(name, owner.sql);
    return owner;
}

void Visibility::restrict(QString& sql, QVariantList& params, const Condition& condition)
{
    if (condition.all())
        return;
    // The text must already have a WHERE condition and end where an AND can follow; the values go
    // last to match the order of the marks.
    sql += QStringLiteral(" AND ") + condition.sql;
    params += condition.params;
}

} // namespace tavrell
