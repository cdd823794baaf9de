/*
 * Lists a contact's rows of `files` as labelled entries. Rights and visibility become conditions
 * of the query itself, so excluded rows are not fetched.
 */
#include "shell/OwnerFiles.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Visibility.h"
#include "shell/RecordAccess.h"

namespace tavrell::shell {

namespace {

} // namespace

QList<OwnerFile> OwnerFiles(DBase& db, const RecordAccess& access, int ownerId, const QString& projectTerm)
{
    // Collects the `intype` values to leave out: a user without the Accounts and Projects rights
    // gets `NOT IN (2,1)`. Holding all three rights leaves the clause out, as an empty list would
    // not be valid everywhere.
    QStringList hidden;
    if (!access.hasRight(Right::Accounts))
        hidden << QStringLiteral("2");
    if (!access.hasRight(Right::Projects))
        hidden << QStringLiteral("1");
    if (!access.hasRight(Right::BillingAccounts))
        hidden << QStringLiteral("3");
    QString sql = QStringLiteral("SELECT accnum, id, intype FROM files WHERE ownerid = ?");
    QVariantList params{ownerId};
    if (!hidden.isEmpty())
        sql += QStringLiteral(" AND intype NOT IN (") + hidden.join(u',') + u')';
    // Belongs to the WHERE clause, so it has to come before the ORDER BY is appended.
    Visibility::restrict(sql, params, access.visibility().contactCondition(u"ownerid"));
    sql += QStringLiteral(" ORDER BY accnum");
    QList<OwnerFile> files;
    auto rs = db.OpenRecordset(sql, params);
    for (; !rs->eof(); rs->MoveNext()) {
        QString prefix;
        switch (rs->Cols(QStringLiteral("intype")).toInt()) {
        case 1: prefix = projectTerm + QStringLiteral(": "); break;
        case 2: prefix = QStringLiteral("Account: "); break;
        case 3: prefix = QStringLiteral("Billing Account: "); break;
        default: break;
        }
        files.append({prefix + rs->Cols(QStringLiteral("accnum")).toString(), rs->Cols(QStringLiteral("id")).toInt()});
    }
    rs->CloseRS();
    return files;
}

} // namespace tavrell::shell
