/*
 * Reads, stores and deletes single rows of `billcode`. A code read here goes to the caller as a
 * plain value and comes back whole, so a save writes its fields over the row without comparing
 * them with what is stored. Both writes check the right before they open a transaction, and an
 * update or a delete that touches no row is refused as gone. The refusal is thrown ahead of the
 * commit.
 */
#include "billing/BillingCodeStore.h"

#include "billing/BillingRefusal.h"
#include "foundation/DBase.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"

#include <QDateTime>
#include <QSqlQuery>

namespace tavrell::billing {

void requireBillingCodeRight(const shell::RecordAccess& access)
{
    if (!access.hasRight(Right::ModifyBillingCodes))
        throw BillingRefusal(
            QStringLiteral("You do not have the proper access for requested operation (Modify Billing Codes)."));
}

QString billingCodeGoneText()
{
    return QStringLiteral("This billing code no longer exists.");
}

BillingCode newBillingCode(bool expense)
{
    BillingCode c;
    c.code = QStringLiteral("New Code");
    c.type = expense ? ChargeType::Expense : ChargeType::Hour;
    c.taxType = ChargeTaxType::NoTax;
    c.billable = BillableStatus::Billable;
    return c;
}

std::optional<BillingCode> ReadBillingCode(DBase& db, int id)
{
    std::optional<BillingCode> out;
    // The values are read by position, so this column order and the indexes 0 to 8 below must
    // change together.
    db.readRows(QStringLiteral("SELECT id, Code, Type, Rate, ctype, Descrpn, BILLABLE, UserID, AccId FROM billcode "
                               "WHERE id = ?"),
                {id}, [&](QSqlQuery& q) {
                    if (!q.next())
                        return;
                    BillingCode c;
                    c.id = q.value(0).toInt();
                    c.code = q.value(1).toString();
                    // The stored number is cast without a range check. A Null reads as 0 here,
                    // which is Hour.
                    c.type = ChargeType(q.value(2).toInt());
                    c.rate = SqlDialect::fromStorage(q.value(3), ColumnType::Currency).value<Currency>();
                    c.taxType = ChargeTaxType(q.value(4).toInt());
                    c.description = q.value(5).toString();
                    c.billable = BillableStatus(q.value(6).toInt());
                    c.userId = q.value(7).toInt();
                    c.accountId = q.value(8).toInt();
                    out = c;
                });
    return out;
}

// The blank check trims only for the test: "  " is refused, while " A " is stored with its spaces.
int SaveBillingCode(DBase& db, const shell::RecordAccess& access, const BillingCode& code)
{
    requireBillingCodeRight(access);
    // A nameless code would be offered to every charge as a blank entry.
    if (code.code.trimmed().isEmpty())
        throw BillingRefusal(QStringLiteral("You must enter a billing code."));
    const bool expense = code.type == ChargeType::Expense;
    // Both statements below bind this one list, so their first ten columns must stay in its order.
    // The last two values, time and user, land in addedon and addedby for a new row, and in
    // lastedit and lastmodby for an existing one.
    const QVariantList values{code.code,
                              int(code.type),
                              QVariant::fromValue(code.rate),
                              int(code.taxType),
                              code.description,
                              int(code.billable),
                              expense ? 0 : code.userId,
                              expense ? 0 : code.accountId,
                              QDateTime::currentDateTime(),
                              db.currentUserId()};
    DBase::Transaction tx(db);
    int id = code.id;
    if (id == 0) {
        id = int(db.insertReturningKey(
            QStringLiteral("INSERT INTO billcode (Code, Type, Rate, ctype, Descrpn, BILLABLE, UserID, AccId, "
                           "addedon, addedby) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            values));
    } else {
        // The count is of rows matched by id, not of values that differ, so saving an unchanged
        // code still gives 1 and 0 means the row is gone.
        const int written = db.Execute(
            QStringLiteral("UPDATE billcode SET Code = ?, Type = ?, Rate = ?, ctype = ?, Descrpn = ?, BILLABLE = ?, "
                           "UserID = ?, AccId = ?, lastedit = ?, lastmodby = ? WHERE id = ?"),
            values + QVariantList{id});
        if (written == 0)
            throw BillingRefusal(billingCodeGoneText());
    }
    tx.commit();
    return id;
}

void DeleteBillingCode(DBase& db, const shell::RecordAccess& access, int id)
{
    requireBillingCodeRight(access);
    DBase::Transaction tx(db);
    if (db.Execute(QStringLiteral("DELETE FROM billcode WHERE id = ?"), {id}) == 0)
        throw BillingRefusal(billingCodeGoneText());
    tx.commit();
}

} // namespace tavrell::billing
