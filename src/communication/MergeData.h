#pragma once

#include "communication/MergeCatalogue.h"
#include "foundation/Kinds.h"
#include "foundation/Visibility.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavrell {
class DBase;
}

namespace tavrell::communication {

/// Which records a merge reads: records of one kind by id, or the members
/// of a list with the chosen statuses.
struct MergeSource {
    RecordKind kind = RecordKind::Contact;  ///< for a list: the list's type as a record kind
    QList<qint32> ids;                       ///< the records, when no list
    qint32 listId = 0;                       ///< a list's members instead of `ids`
    QList<int> statuses;                     ///< of list members; empty: all

    bool isList() const { return listId != 0; }
};

/// The merged rows: per record its contact (0 when the record has none)
/// and the value texts of the columns, in the merge's order.
struct MergeRows {
    QList<qint32> contactIds;
    QList<QStringList> values;
    qsizetype size() const { return values.size(); }
};

/// The parsed member statuses of a comma list ("1,3"); false for anything
/// else than numbers 0 to 7.
bool parseStatuses(const QString& text, QList<int>& statuses);

/// The members a list merge of `source` would read (its statuses, through
/// `visibility`), counted by one statement without reading them. Throws
/// DbError.
qint32 CountListMembers(DBase& db, catalog::DataDictionary& dictionary, const Visibility& visibility,
                        const MergeSource& source);

/// Reads the records of `source` with `columns`, in one ordered query
/// through `visibility`: a record the user may not see is never read.
/// Records by id come in name order; list members in the list's order.
/// `progress` may stop the read (the rows read so far are returned, with
/// `stopped` set). Throws DbError, CommunicationError (a list whose columns
/// cannot be read).
MergeRows ReadMergeRows(DBase& db, catalog::DataDictionary& dictionary, const Visibility& visibility,
                        const MergeSource& source, const QList<MergeColumn>& columns,
                        const std::function<bool(qint64 done)>& progress = {}, bool* stopped = nullptr);

} // namespace tavrell::communication
