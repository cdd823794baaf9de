/*
 * Works out which marketing lists a user may see, what their totals are, and which commands and
 * field maps go with them. ListRight ties each list kind to one right, and ReadListCatalogue uses
 * it to drop rows after the SQL has narrowed them by owner. Counting and correcting totals go to
 * the database by list id, while the status mask and the command set are computed from their
 * arguments alone. Nothing is remembered between calls.
 */
#include "lists/ListCatalogue.h"

#include "catalog/DataDictionary.h"
#include "catalog/ListMembers.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Rights.h"

namespace tavrell::lists {

using namespace catalog;

std::optional<Right> ListRight(ListTypeCode type)
{
    // The kind may be a raw number cast from the database, so it can match no case; the empty
    // result then makes ReadListCatalogue skip the list.
    switch (type) {
    case ltContacts: return Right::Contacts;
    case ltProjects: return Right::Projects;
    case ltAccounts: return Right::Accounts;
    case ltBillingAccounts: return Right::BillingAccounts;
    case ltProducts: return Right::Products;
    case ltLibrary: return Right::Library;
    }
    return std::nullopt;
}

QList<ListEntry> ReadListCatalogue(DBase& db, const Visibility& visibility, const RightCheck& hasRight, qint32 employeeId)
{
    // The condition that is true for every row lets further ones be appended with AND. Values are
    // bound by position, so text and params must grow in the same order.
    QString sql = QStringLiteral("SELECT id, ListName, ListType, UserID, Total, lastedit FROM lists WHERE 1 = 1");
    QVariantList params;
    if (employeeId != 0) {
        if (!visibility.sees(employeeId))
            return {};
        sql += QStringLiteral(" AND UserID = ?");
        params << employeeId;
    }
    Visibility::restrict(sql, params, visibility.condition(u"UserID"));
    // Names beyond ASCII in the order a server gives them, on an office file too.
    sql += QStringLiteral(" ORDER BY ") + db.dialect().caselessOrder(QStringLiteral("ListName")) + QStringLiteral(", id");
    QList<ListEntry> out;
    QSqlQuery q = db.run(sql, params, /*forwardOnly*/ true);
    while (q.next()) {
        ListEntry e;
        e.id = q.value(0).toInt();
        e.name = q.value(1).toString();
        e.type = ListTypeCode(q.value(2).toInt());
        // The right is tested on each row rather than in the SQL, so the query can return more
        // rows than the result holds.
        const std::optional<Right> right = ListRight(e.type);
        if (!right || !hasRight(*right))
            continue;
        e.ownerId = q.value(3).toInt();
        e.total = q.value(4).isNull() ? 0 : q.value(4).toInt();
        e.lastEdit = q.value(5).toDateTime();
        out.append(e);
    }
    return out;
}

StatusCounts CountListStatuses(DBase& db, qint32 listId)
{
    StatusCounts counts{};
    QSqlQuery q = db.run(QStringLiteral("SELECT Status, COUNT(*) FROM listmmbr WHERE ListID = ? GROUP BY Status"), {listId},
                         true);
    // Each status comes as one row: (0, 5), (2, 3) and (9, 1) give 5 in slot 0, 3 in slot 2 and 9
    // in slot 8. A Null status reads as 0.
    while (q.next()) {
        const int status = q.value(0).toInt();
        const qint32 n = q.value(1).toInt();
        // A status outside the eight counts in the total only.
        if (status >= 0 && status < ListStatusCount)
            counts[size_t(status)] += n;
        counts[8] += n;
    }
    return counts;
}

bool CorrectListTotal(DBase& db, qint32 listId, qint32 count)
{
    auto row = db.OpenRecordset(QStringLiteral("SELECT * FROM lists WHERE id = ?"), {listId});
    if (row->eof())
        return false;
    const QVariant stored = row->ColsWithNull(QStringLiteral("Total"));
    // Null would convert to 0, so it is tested apart; otherwise a count of 0 would never replace a
    // Null Total.
    if (!stored.isNull() && stored.toInt() == count)
        return false;
    row->Edit();
    row->setCols(QStringLiteral("Total"), count);
    row->Update();
    return true;
}

int GetStatusMask(const std::array<bool, 8>& checked)
{
    int mask = 0;
    // With statuses 0 and 3 checked the mask is 1 + 8 = 9.
    for (int k = 0; k < 8; ++k)
        if (checked[size_t(k)])
            mask |= 1 << k;
    return mask;
}

QSet<QString> EnabledListCommands(bool listChosen, ListTypeCode type, bool membersShown)
{
    // GoTo is settled before the early return because it also holds with no list chosen; type and
    // membersShown then have no effect.
    QSet<QString> on;
    if (!listChosen || type != ltLibrary)
        on << QStringLiteral("GoTo");
    if (!listChosen)
        return on;
    on << QStringLiteral("Delete") << QStringLiteral("Edit") << QStringLiteral("RefreshList")
       << QStringLiteral("RepopulateList") << QStringLiteral("Print") << QStringLiteral("ListSplit")
       << QStringLiteral("ListMerge");
    if (type != ltLibrary) {
        on << QStringLiteral("DocMerge") << QStringLiteral("EnvMerge") << QStringLiteral("LabelMerge")
           << QStringLiteral("AddMember") << QStringLiteral("CallList")
           << QStringLiteral("Email") << QStringLiteral("Properties");
        if (type != ltContacts)
            on << QStringLiteral("LoadList");
    }
    if (membersShown)
        on << QStringLiteral("DeleteMember");
    return on;
}

FieldMapsByAlias ListMapCollection(DataDictionary& dd, const RightCheck& hasRight)
{
    FieldMapsByAlias maps;
    // The result keeps addresses, not copies, so it is usable only while the dictionary's maps
    // live.
    const auto add = [&maps](FieldMap& map) { maps.insert(map.TableAlias().toLower(), &map); };
    // A user with the Products and Library rights but not Contacts gets the library map alone.
    if (hasRight(Right::Contacts)) {
        add(dd.ContactFieldMap());
        add(dd.ContactUdfFieldMap());
        add(dd.FinancialUdfFieldMap());
        if (hasRight(Right::Accounts)) {
            add(dd.AccountFieldMap());
            add(dd.AccountUdfFieldMap());
        }
        if (hasRight(Right::BillingAccounts))
            add(dd.BillingFieldMap());
        if (hasRight(Right::Projects)) {
            add(dd.ProjectFieldMap());
            add(dd.ProjectUdfFieldMap());
        }
        add(dd.PlannerFieldMap());
        add(dd.HistoryFieldMap());
        if (hasRight(Right::Products)) {
            add(dd.ProductFieldMap());
            add(dd.ProductUdfFieldMap());
        }
    }
    if (hasRight(Right::Library))
        add(dd.LibraryFieldMap());
    return maps;
}

} // namespace tavrell::lists
