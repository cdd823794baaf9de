/*
 * Queries stored lists for picking one or for ticking those a record belongs to, and applies
 * membership changes. Callers set the public fields first, since theID selects the mode and
 * nListType and bOnly narrow what fill returns. Reads query lists and listmmbr directly, while
 * writes go through a ListMembership built per call with the same visibility.
 */
#include "catalog/ListSelection.h"

#include "catalog/ListMembers.h"
#include "catalog/ListMembership.h"
#include "foundation/DBase.h"

namespace tavrell::catalog {

ListSelection::ListSelection(DBase& db, Visibility visibility, std::function<void()> changed)
    : m_db(db), m_visibility(std::move(visibility)), m_changed(std::move(changed))
{
}

QString ListSelection::caption() const
{
    return membershipMode() ? QStringLiteral("List Management") : QStringLiteral("Select List");
}

QString ListSelection::prompt() const
{
    return membershipMode() ? theName + QStringLiteral(" is a Member of:") : QStringLiteral("Select List:");
}

QList<ListSelection::Item> ListSelection::fill(qint32 employeeId)
{
    QString where;
    QVariantList params;
    // Type 0 is also the default, so it filters to contact lists only with bOnly or in membership
    // mode; otherwise it means every type but 4 and 6.
    if (nListType != 0 || bOnly || membershipMode()) {
        where = QStringLiteral("ListType = ?");
        params << nListType;
    } else {
        where = QStringLiteral("ListType NOT IN (4, 6)");
    }
    if (employeeId != 0) {
        where += QStringLiteral(" AND UserID = ?");
        params << employeeId;
    }
    Visibility::restrict(where, params, m_visibility.condition(u"UserID"));

    QList<Item> items;
    // Placeholders bind by position, so extra must follow where, just as extraParams follows
    // params.
    auto read = [&](const QString& extra, const QVariantList& extraParams, bool ticked) {
        QSqlQuery q = m_db.run(QStringLiteral("SELECT id, ListName, ListType FROM lists WHERE ") + where + extra
                                   + QStringLiteral(" ORDER BY ") + m_db.dialect().caselessOrder(QStringLiteral("ListName"))
                                   + QStringLiteral(", id"),
                               params + extraParams, true);
        while (q.next())
            items.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), ticked});
    };
    if (!membershipMode()) {
        read({}, {}, false);
    } else {
        // The same subquery, plain then negated, splits the lists in two, so ticked ones come
        // first and each half is sorted by name.
        const QString members = QStringLiteral("id IN (SELECT ListID FROM listmmbr WHERE LstMemID = ?)");
        read(QStringLiteral(" AND ") + members, {theID}, true);
        read(QStringLiteral(" AND NOT ") + members, {theID}, false);
    }
    return items;
}

int ListSelection::memberStatus(qint32 listId) const
{
    const QVariant status = m_db.scalar(QStringLiteral("SELECT Status FROM listmmbr WHERE ListID = ? AND LstMemID = ?"),
                                        {listId, theID});
    if (!status.isValid())
        return -1;
    const int s = status.toInt();
    // With eight statuses, a stored 7 is returned as is, but 8 or -3 becomes 0, keeping -1
    // unambiguous for non-members.
    return s >= 0 && s < ListStatusCount ? s : 0;
}

void ListSelection::setMember(qint32 listId, bool member)
{
    ListMembership members(m_db, m_visibility);
    if (member)
        members.AddMembers(listId, {theID});
    else
        members.RemoveMembers(listId, {theID});
    // Not reached if the membership call throws, so a failed change is not announced.
    if (m_changed)
        m_changed();
}

bool ListSelection::setStatus(qint32 listId, int status)
{
    // Ignored requests return true, because false tells the caller that the membership is gone.
    if (!showsStatus() || status < 0 || status >= ListStatusCount)
        return true;
    if (!ListMembership(m_db, m_visibility).SetMemberStatus(listId, theID, status))
        return false;
    if (m_changed)
        m_changed();
    return true;
}

} // namespace tavrell::catalog
