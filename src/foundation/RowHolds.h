#pragma once

#include "foundation/DBase.h"

#include <QList>
#include <QSet>
#include <QString>

#include <type_traits>

namespace tavrell {

/// A write that belongs to a contact or a file (a history entry, a print
/// flag, a relation, a list membership, an activity) reads the record it
/// belongs to inside its own transaction, so that the check and the write
/// are one: on a server the row is held (FOR KEY SHARE) until the
/// transaction ends, so a delete under way ends first and one that comes
/// later waits for the write and takes its rows with it; SQLite's write
/// transaction holds the whole file. Checked before the transaction, a
/// record deleted at another workstation in between was left rows that
/// belong to nobody.

/// The ids among `ids` that `table` (a fixed table name with an `id` key)
/// holds now, held for the caller's transaction; one query.
QSet<qint32> HoldRowsNow(DBase& db, const char* table, const QList<qint32>& ids);
/// Whether `table` holds row `id` now, held for the caller's transaction.
bool HoldRowNow(DBase& db, const char* table, qint32 id);

/// A contact a write belongs to was found deleted inside the write's
/// transaction (`requireContactNow`).
struct ContactGone {
    qint32 id = 0;
};
/// Throws `ContactGone`, saying nothing, when contact `id` (not 0) is no
/// longer there, for the transaction to end with nothing written before the
/// refusal (`contactGoneText`) is told.
void requireContactNow(DBase& db, qint32 id);
/// Runs `write` in one transaction with `requireContactNow` of each contact.
template <class Write>
auto writeForContactsNow(DBase& db, const QList<qint32>& contacts, Write&& write) -> decltype(write())
{
    DBase::Transaction tx(db);
    for (qint32 id : contacts)
        requireContactNow(db, id);
    if constexpr (std::is_void_v<decltype(write())>) {
        write();
        tx.commit();
    } else {
        auto out = write();
        tx.commit();
        return out;
    }
}
/// "Either this contact has been deleted or you do not have access to
/// his/her information."
QString contactGoneText();

} // namespace tavrell
