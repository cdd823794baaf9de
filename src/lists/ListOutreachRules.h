#pragma once

#include "catalog/ListQuery.h"
#include "foundation/Kinds.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavrell {
class DBase;
}
namespace tavrell::lists {

/// What a list merge makes.
enum class ListMergeKind { Document = 0, Labels = 1, Envelopes = 2 };

/// The merge of a command key: "DocMerge", "LabelMerge", "EnvMerge".
std::optional<ListMergeKind> ListMergeOfKey(const QString& key);
/// The word-processor command of a list merge: "WordListDocMerge",
/// "WordListLabelMerge" or "WordListEnvelopeMerge".
QString ListMergeCommand(ListMergeKind kind);

/// The statuses of a status filter (bit i for status i) as the merges take
/// them, ascending and joined by ","; empty for every status (no status
/// ticked, or all eight).
QString FilterStatuses(int statusMask);
/// The filter a record view is handed: 0 for every status.
int FilterMask(int statusMask);

/// Whether a list's members lead to contacts: contacts themselves, or the
/// owners of projects, investment accounts and billing accounts.
bool ReachesContacts(catalog::ListTypeCode type);
/// The record view of a list's members; nothing for library documents.
std::optional<ViewKind> ListMemberArea(catalog::ListTypeCode type);

/// The dates of a list's outreach.
enum class OutreachDate { Mailed, Emailed };
/// Sets lastmail or lastemail of list `listId` to `when` through an edit of
/// the row, so that its modification moves with it. False when the list is
/// gone. Throws DbError.
bool StampListOutreach(DBase& db, qint32 listId, OutreachDate date, const QDateTime& when);

} // namespace tavrell::lists
