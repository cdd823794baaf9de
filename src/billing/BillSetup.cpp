/*
 * Finds the billsetup row of an account or the default one, and inserts a row when none turns up.
 * The insert goes through the same cursor that is handed back, so the caller ends on the new row.
 * One column list serves both the copy and the first defaults.
 */
#include "billing/BillSetup.h"

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

#include <QStringList>

namespace tavrell::billing {

namespace {

// What a new row takes over from the default row.
const QStringList& copiedColumns()
{
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("itemize"), QStringLiteral("billcode"), QStringLiteral("descrip"),
                      QStringLiteral("times"), QStringLiteral("SalesTax"), QStringLiteral("servTax"),
                      QStringLiteral("due"), QStringLiteral("latefees"), QStringLiteral("Apr"),
                      QStringLiteral("grace"), QStringLiteral("compound"), QStringLiteral("household"),
                      QStringLiteral("Cycle"), QStringLiteral("discount")};
        for (int n = 1; n <= 6; ++n)
            c << QStringLiteral("range%1").arg(n);
        for (int n = 1; n <= 7; ++n)
            c << QStringLiteral("percent%1").arg(n);
        return c;
    }();
    return columns;
}

// Of several rows with one accid, the lowest id comes first and is the one used.
std::unique_ptr<RecSet> openRow(DBase& db, int accountId)
{
    return db.OpenRecordset(QStringLiteral("SELECT * FROM billsetup WHERE accid = ? ORDER BY id"), {accountId});
}

// The arrangement of an office that never set one up.
void setFirstDefaults(RecSet& row)
{
    // Zero goes into the whole list first; done after the lines below, it would wipe the rate and
    // grace days.
    for (const QString& c : copiedColumns())
        row.setCols(c, 0);
    for (const char* flag : {"itemize", "latefees", "compound", "household"})
        row.setCols(QString::fromLatin1(flag), false);
    row.setCols(QStringLiteral("Apr"), QVariant::fromValue(Currency::fromUnits(18)));
    row.setCols(QStringLiteral("grace"), 14);
}

} // namespace

BillSetupRow OpenBillSetup(DBase& db, int accountId, BillSetupOf of)
{
    BillSetupRow out;
    const bool ownRow = of != BillSetupOf::Default;
    out.cursor = openRow(db, ownRow ? accountId : 0);
    out.own = true;
    if (out.cursor->eof() && of == BillSetupOf::InForce) {
        out.cursor = openRow(db, 0);
        out.own = false;
    }
    if (out.cursor->eof()) {
        DBase::Transaction tx(db);
        const auto defaults = openRow(db, 0);
        RecSet& row = *out.cursor;
        row.AddNew();
        // InForce gets here only when accid 0 has no row either: for account 7 it writes accid 0,
        // while AccountsOwn writes 7.
        row.setCols(QStringLiteral("accid"), of == BillSetupOf::AccountsOwn ? accountId : 0);
        // AccountsOwn with no default row to copy fills only the account's row; accid 0 stays
        // without one.
        if (defaults->eof()) {
            setFirstDefaults(row);
        } else {
            for (const QString& c : copiedColumns())
                row.setCols(c, defaults->ColsWithNull(c));
        }
        row.Update();
        tx.commit();
        // Even AccountsOwn reports false for a row just made; its next call finds the row and
        // reports true.
        out.own = false;
    }
    out.cursor->MoveFirst();
    return out;
}

} // namespace tavrell::billing
