/*
 * Lists the user-field tables, reads the class of their shared slots (the udfs rows of userid 0)
 * and changes it. A write first resolves its table and column against the schema, since both go
 * into SQL text, then works in one transaction that may be run again when the database is busy.
 * Inside it the administrators' rows are locked before a slot is read or changed. The readers bind
 * their names as parameters and do without the schema check.
 */
#include "admin/UserFieldClasses.h"
#include "admin/AdminSession.h"

#include "foundation/BusyRetry.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Schema.h"
#include "foundation/Vocabulary.h"

#include <QSqlQuery>

namespace tavrell::admin {

namespace {

// The same value the employee delete selects as "Class = 2" when it empties personal fields; the
// two have to agree.
constexpr int PersonalClass = 2;

} // namespace

std::pair<QString, QString> checkedUserFieldSlot(DBase& db, const QString& table, const QString& col)
{
    bool offered = false;
    for (const UserFieldTable& t : userFieldTables())
        offered = offered || t.table.compare(table, Qt::CaseInsensitive) == 0;
    // A table outside the list leaves `def` null, which carries through to the one throw below.
    const TableDef* def = offered ? db.schema().table(table) : nullptr;
    const ColumnDef* column = def ? def->column(col) : nullptr;
    // The key column is refused too: it ties a row to its record, and a caller may set the
    // returned column to NULL.
    if (!column || column->name.compare(def->key, Qt::CaseInsensitive) == 0)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("%1 is not a user field of %2.").arg(col, table));
    return {def->name, column->name};
}

QList<UserFieldTable> userFieldTables()
{
    const QString financial = QString::fromLatin1(Vocabulary::FinancialTerm);
    const QString project = QString::fromLatin1(Vocabulary::ProjectTerm);
    return {
        {QStringLiteral("Personal Contact User Fields"), QStringLiteral("clntudf")},
        {financial + QStringLiteral(" Contact User Fields"), QStringLiteral("clntudf2")},
        {QStringLiteral("List User Fields"), QStringLiteral("listudf")},
        {project + QStringLiteral(" User Fields"), QStringLiteral("projudf")},
        {QStringLiteral("Account User Fields"), QStringLiteral("acctudf")},
    };
}

QString udfClassLetter(int udfClass)
{
    if (udfClass == PersonalClass)
        return QStringLiteral("C");
    return udfClass == 0 ? QStringLiteral("A") : QStringLiteral("B");
}

QList<UserFieldSlot> loadUserFieldSlots(DBase& db, const QString& table)
{
    QList<UserFieldSlot> found;
    db.readRows(QStringLiteral("SELECT Col, Descrpn, Class FROM udfs WHERE userid = 0 AND Parent = ? ORDER BY id"), {table},
                [&found](QSqlQuery& q) {
                    // A NULL Descrpn reads as an empty string, the mark of a free slot, and a NULL
                    // Class as 0.
                    while (q.next())
                        found.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()});
                });
    return found;
}

std::optional<int> storedUserFieldClass(DBase& db, const QString& table, const QString& col)
{
    const QVariant stored =
        db.scalar(QStringLiteral("SELECT Class FROM udfs WHERE userid = 0 AND Parent = ? AND Col = ?"), {table, col});
    if (!stored.isValid())
        return std::nullopt;
    return stored.toInt();
}

bool writeUserFieldClass(DBase& db, const QString& table, const QString& col, int udfClass, bool clearPersonal,
                         int administratorId, std::optional<int> asRead)
{
    const auto [valueTable, column] = checkedUserFieldSlot(db, table, col);
    bool written = false;
    runRetryingBusy(db, [&, valueTable = valueTable, column = column] {
        // Reset on each attempt, as the body may run more than once.
        written = false;
        DBase::Transaction tx(db);
        lockAdministrators(db, administratorId);
        // Read where no other administration's write can come between: each
        // waits for the administrators' rows locked above.
        if (asRead && storedUserFieldClass(db, table, col) != asRead)
            return;
        if (clearPersonal) {
            // A shared field made C and back again has no personal field on
            // it (none can be made on a slot that keeps its description): its
            // values are the shared field's. A free slot's may be left over
            // from personal fields (a contact given to another owner keeps
            // the cell), so they go.
            const bool sharedField =
                !db.scalar(QStringLiteral("SELECT Descrpn FROM udfs WHERE userid = 0 AND Parent = ? AND Col = ?"),
                           {table, col})
                     .toString()
                     .isEmpty();
            const int removed =
                db.Execute(QStringLiteral("DELETE FROM udfs WHERE userid <> 0 AND Parent = ? AND Col = ?"), {table, col});
            // With a description and no personal definitions removed, the column stays; with 3
            // removed it is emptied, and on a free slot it is emptied even when 0 were removed.
            if (removed > 0 || !sharedField)
                db.Execute(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %2 IS NOT NULL").arg(valueTable, column));
        }
        db.Execute(QStringLiteral("UPDATE udfs SET Class = ? WHERE userid = 0 AND Parent = ? AND Col = ?"),
                   {udfClass, table, col});
        tx.commit();
        // Set only after the commit, so the early return above, which leaves the transaction
        // uncommitted, reports false.
        written = true;
    });
    return written;
}

} // namespace tavrell::admin
