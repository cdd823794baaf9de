/*
 * Translates merge keys, status masks and list kinds into the values used for list outreach, and
 * stamps a list with the date of its last mail or e-mail. Only StampListOutreach touches the
 * database; the rest depends on its arguments alone.
 */
#include "lists/ListOutreachRules.h"

#include "catalog/ListMembers.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

namespace tavrell::lists {

using namespace catalog;

std::optional<ListMergeKind> ListMergeOfKey(const QString& key)
{
    if (key == QLatin1String("DocMerge"))
        return ListMergeKind::Document;
    if (key == QLatin1String("LabelMerge"))
        return ListMergeKind::Labels;
    if (key == QLatin1String("EnvMerge"))
        return ListMergeKind::Envelopes;
    return std::nullopt;
}

QString ListMergeCommand(ListMergeKind kind)
{
    switch (kind) {
    case ListMergeKind::Labels: return QStringLiteral("WordListLabelMerge");
    case ListMergeKind::Envelopes: return QStringLiteral("WordListEnvelopeMerge");
    case ListMergeKind::Document: break;
    }
    return QStringLiteral("WordListDocMerge");
}

int FilterMask(int statusMask)
{
    // Bits above the eight statuses are cut off, and a full mask becomes 0, the same as none
    // checked: 0x1FF gives 0, while 5 stays 5.
    const int mask = statusMask & 0xFF;
    return mask == 0xFF ? 0 : mask;
}

QString FilterStatuses(int statusMask)
{
    return StatusMaskToList(FilterMask(statusMask));
}

bool ReachesContacts(ListTypeCode type)
{
    switch (type) {
    case ltContacts:
    case ltProjects:
    case ltAccounts:
    case ltBillingAccounts:
        return true;
    case ltProducts:
    case ltLibrary:
        break;
    }
    return false;
}

std::optional<ViewKind> ListMemberArea(ListTypeCode type)
{
    switch (type) {
    case ltContacts: return ViewKind::Contacts;
    case ltProjects: return ViewKind::Projects;
    case ltAccounts: return ViewKind::Accounts;
    case ltBillingAccounts: return ViewKind::Billing;
    case ltProducts: return ViewKind::Products;
    // Library lists and kinds outside the enumeration have no area; product lists have one
    // although ReachesContacts is false for them.
    case ltLibrary: break;
    }
    return std::nullopt;
}

bool StampListOutreach(DBase& db, qint32 listId, OutreachDate date, const QDateTime& when)
{
    auto row = db.OpenRecordset(QStringLiteral("SELECT * FROM lists WHERE id = ?"), {listId});
    if (row->eof())
        return false;
    row->Edit();
    // Only one of the two dates is set; the other keeps its value.
    row->setCols(date == OutreachDate::Mailed ? QStringLiteral("lastmail") : QStringLiteral("lastemail"), when);
    row->Update();
    return true;
}

} // namespace tavrell::lists
