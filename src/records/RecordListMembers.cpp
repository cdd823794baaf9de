/*
 * Reads the members of a record list by joining `listmmbr` to the table the list is about, each as
 * an ordered query handed to ReadRecordListMembers. Only the file lists are narrowed by what the
 * user may see.
 */
#include "records/RecordListMembers.h"

#include "foundation/DBase.h"
#include "foundation/Visibility.h"

namespace tavrell::records {

QList<recordview::ListModeMember> LoadFileListMembers(DBase& db, int listId, int intype, const Visibility& visibility)
{
    QString sql = QStringLiteral("SELECT id, accnum FROM files WHERE intype = ?"
                                 " AND id IN (SELECT lstmemid FROM listmmbr WHERE listid = ?)");
    // The values stand in the order of the question marks: the kind first, then the list. Changing
    // the SQL above means changing this order too.
    QVariantList params{intype, listId};
    // Files of clients the user may not see are no members for this user.
    Visibility::restrict(sql, params, visibility.contactCondition(u"ownerid"));
    // The order clause is added last because the visibility condition extends the WHERE part. The
    // id settles the order of equal numbers.
    sql += QStringLiteral(" ORDER BY accnum, id");
    return recordview::ReadRecordListMembers(db, sql, params);
}

QList<recordview::ListModeMember> LoadAccountListMembers(DBase& db, int listId, const Visibility& visibility)
{
    return LoadFileListMembers(db, listId, 2, visibility);
}

QList<recordview::ListModeMember> LoadProductListMembers(DBase& db, int listId)
{
    return recordview::ReadRecordListMembers(db,
                                           QStringLiteral("SELECT id, symbol FROM products"
                                                          " WHERE id IN (SELECT lstmemid FROM listmmbr WHERE listid = ?)"
                                                          " ORDER BY symbol, id"),
                                           {listId});
}

} // namespace tavrell::records
