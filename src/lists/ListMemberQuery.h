#pragma once

#include "catalog/FieldMap.h"
#include "catalog/ListQuery.h"
#include "catalog/ListStore.h"
#include "foundation/RecSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavrell {
class DBase;
}
namespace tavrell::catalog {
class DataDictionary;
}
namespace tavrell::lists {

/// The members of a list opened to be shown, reported or merged.
struct OpenedMembers {
    std::unique_ptr<RecSet> members;  ///< one row per member: the key columns, then the output columns
    qint32 count = 0;                 ///< the rows opened (32-bit)
    QStringList dropped;              ///< columns left out because the database no longer has them
    /// The note shown beside the members when columns were left out; empty otherwise.
    QString note() const;
};

/// A list's output columns, typed from the maps the user may see: the
/// default contact columns for a list without any. Columns whose field the
/// catalogue no longer has are left out and named in `dropped`.
/// Throws DbError.
catalog::FieldMap LoadListFieldMap(catalog::ListStore& store, const catalog::FieldMapsByAlias& maps, qint32 listId,
                                   QStringList* dropped = nullptr);

/// The columns of a caller's select list ("SELECT clients.id, clients.Name
/// FROM ...", the part from FROM on ignored) as output fields of a list of
/// `listType`. Each item must be "table.column" of a map in `maps`; the key
/// columns of the kind ("clients.id" and the like) are given anyway and
/// skipped. Throws ListError naming an item it refuses.
catalog::FieldMap SelectListFields(const QString& selectText, catalog::ListTypeCode listType,
                                   catalog::DataDictionary& dictionary, const catalog::FieldMapsByAlias& maps);

/// Opens the current members of a list with `outputFields` as columns
/// (aliased table alias + column, such as clientsSurname, after the key
/// columns clientsid, filesid, productsid or libraryid), only those with
/// `statuses` (empty: all) and only the records the store's visibility lets
/// the user see, in the list's stored order. Membership comes from listmmbr:
/// the stored text is read for its joins and its order, never run. A column
/// the database no longer has is left out with a note. Throws ListError for
/// a list that no longer exists, DbError when the database refuses.
OpenedMembers BuildListSQL(DBase& db, catalog::ListStore& store, qint32 listId, const catalog::FieldMap& outputFields,
                           const QList<int>& statuses = {});

/// The members of a list as `BuildListSQL` selects them, for reading a page
/// at a time: their number, and `open(offset, count)` opening `count` of them
/// from `offset` on (0: the rest) in the same order every time.
struct MemberPageQuery {
    std::function<std::unique_ptr<RecSet>(int offset, int count)> open;
    qint32 count = 0;
    QStringList dropped;
};
/// Counts the members and returns the way to read them a page at a time.
/// Throws as `BuildListSQL` does.
MemberPageQuery OpenListMemberPages(DBase& db, catalog::ListStore& store, qint32 listId,
                                    const catalog::FieldMap& outputFields, const QList<int>& statuses = {});

/// The records a list query finds (the wizard's populate), for reading a
/// page at a time as `OpenListMemberPages` does: their number, and pages in
/// the query's order with the record's key last. With `firstPage`, on
/// PostgreSQL, the first page of that many rows is read together with the
/// number by one run of the query, and `open(0, n)` hands it over when n is
/// its number of rows.
/// Nothing found: `open` unset. Throws DbError.
MemberPageQuery OpenQueryPages(DBase& db, const catalog::ListQuery& query, int firstPage = 0);

/// `BuildListSQL` with the list's own columns (`selectText` empty) or a
/// caller's select list (`SelectListFields`).
OpenedMembers BuildListSQL(DBase& db, catalog::ListStore& store, catalog::DataDictionary& dictionary,
                           const catalog::FieldMapsByAlias& maps, qint32 listId, const QString& selectText,
                           const QList<int>& statuses = {});

} // namespace tavrell::lists
