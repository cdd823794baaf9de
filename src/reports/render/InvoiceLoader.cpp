#include "reports/render/InvoiceLoader.h"

#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "foundation/InvoiceType.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/ChosenIds.h"
#include "reports/render/RecordCopy.h"

#include <QHash>
#include <QSet>
#include <tuple>
#include <memory>

namespace tavrell::reports {

namespace {

struct ActivityLine {
    InvoiceType type;
    const char* prefix;
    int factor;
};

// A finance charge is negated like the credits: that is how the forms have
// always shown it, and the stored balances do not depend on this text.
constexpr ActivityLine activityLines[] = {
    {InvoiceType::Payment, "Payment - ", -1},
    {InvoiceType::PaymentFromRetainer, "Payment from Retainer  - ", -1},
    {InvoiceType::AdjustmentCredit, "Adjustment(Credit) - ", -1},
    {InvoiceType::AdjustmentDebit, "Adjustment(Debit) - ", 1},
    {InvoiceType::Refund, "Refund - ", -1},
    {InvoiceType::FinanceCharge, "Finance Charge - ", -1},
    {InvoiceType::OpeningBalance, "Opening Balance - ", 1},
};

const ActivityLine* activityLineOf(int type)
{
    for (const ActivityLine& line : activityLines)
        if (int(line.type) == type)
            return &line;
    return nullptr;
}

/// (day, id) order of bills: what "earlier" means between two Invoices.
bool earlierBill(const InvoiceActivityRow& a, const InvoiceActivityRow& b)
{
    const QDate dayA = a.date.date();
    const QDate dayB = b.date.date();
    if (dayA != dayB)
        return dayA < dayB;
    return a.id < b.id;
}

InvoiceActivityRow activityRowOf(const RecSet& rs)
{
    InvoiceActivityRow row;
    row.id = rs.Cols(QStringLiteral("id")).toInt();
    row.accountId = rs.Cols(QStringLiteral("accid")).toInt();
    row.date = rs.Cols(QStringLiteral("Date")).toDateTime();
    row.type = rs.Cols(QStringLiteral("type")).toInt();
    row.memo = rs.Cols(QStringLiteral("theText")).toString();
    row.total = rs.Cols(QStringLiteral("Total")).value<Currency>();
    return row;
}

/// The Invoices and the activity rows of the accounts of the run's bills,
/// read once for all bills.
struct AccountActivity {
    QHash<qint32, QList<InvoiceActivityRow>> invoices; ///< by account
    QHash<qint32, QList<InvoiceActivityRow>> activity; ///< by account, by date and id
};

AccountActivity readAccountActivity(DBase& db, const QList<qint32>& accounts)
{
    AccountActivity read;
    if (accounts.isEmpty())
        return read;
    const ChosenIds chosen(db, accounts);
    const SqlCondition among = chosen.condition(QStringLiteral("invoice"), QStringLiteral("accid"));
    QStringList types;
    QVariantList params = among.params;
    types << QStringLiteral("?");
    params << int(InvoiceType::Invoice);
    for (const ActivityLine& line : activityLines) {
        types << QStringLiteral("?");
        params << int(line.type);
    }
    const auto rs = db.OpenRecordset(QStringLiteral("SELECT id, accid, Date, type, theText, Total FROM invoice WHERE ")
                                         + among.sql + QStringLiteral(" AND type IN (") + types.join(u',')
                                         + QStringLiteral(") ORDER BY accid, Date, id"),
                                     params);
    for (rs->MoveFirst(); !rs->eof(); rs->MoveNext()) {
        const InvoiceActivityRow row = activityRowOf(*rs);
        if (row.type == int(InvoiceType::Invoice))
            read.invoices[row.accountId] << row;
        else if (row.date.isValid())
            read.activity[row.accountId] << row;
    }
    return read;
}

} // namespace

bool IsInvoiceActivityType(int type)
{
    return activityLineOf(type) != nullptr;
}

qint32 PreviousInvoiceOf(const QList<InvoiceActivityRow>& invoices, const InvoiceActivityRow& bill)
{
    const InvoiceActivityRow* best = nullptr;
    for (const InvoiceActivityRow& other : invoices) {
        if (other.id == bill.id || other.accountId != bill.accountId || other.type != int(InvoiceType::Invoice))
            continue;
        if (bill.date.isValid()) {
            if (!other.date.isValid() || !earlierBill(other, bill))
                continue;
        }
        // Latest by day, then time, then id; an undated one only when no dated one is left.
        if (!best) {
            best = &other;
            continue;
        }
        if (best->date.isValid() != other.date.isValid()) {
            if (other.date.isValid())
                best = &other;
            continue;
        }
        if (std::tie(best->date, best->id) < std::tie(other.date, other.id))
            best = &other;
    }
    return best ? best->id : 0;
}

InvoiceActivityTexts AssignInvoiceActivity(const InvoiceActivityRow& bill, const InvoiceActivityRow* previous,
                                           const QList<InvoiceActivityRow>& activity)
{
    InvoiceActivityTexts texts;
    // An undated bill has no window of its own.
    if (!bill.date.isValid())
        return texts;
    // The bills' own order (day, then id) splits a day between two bills:
    // a payment entered after the bill on its day is not in the balance the
    // bill stored, so it is listed on the next bill, and the lines of each
    // form add up to its new balance.
    const bool hasPrevious = previous && previous->date.isValid();
    QStringList dates;
    QStringList memos;
    QStringList amounts;
    for (const InvoiceActivityRow& row : activity) {
        const ActivityLine* line = activityLineOf(row.type);
        if (!line || row.accountId != bill.accountId || !row.date.isValid() || !earlierBill(row, bill)
            || (hasPrevious && !earlierBill(*previous, row)))
            continue;
        dates << FormatFieldValue(row.date, FieldType::Date);
        memos << QString::fromLatin1(line->prefix) + row.memo;
        amounts << FormatFieldValue(QVariant::fromValue(row.total * line->factor), FieldType::Currency, -1, true);
    }
    const QString lineBreak = QStringLiteral("\r\n");
    texts.dates = dates.join(lineBreak);
    texts.memos = memos.join(lineBreak);
    texts.amounts = amounts.join(lineBreak);
    return texts;
}

bool LoadInvoiceData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context)
{
    const catalog::FieldMap* activityMap = context.maps->map(QStringLiteral("activity"));
    // The activity columns the report shows, named exactly as the map names them.
    int dateColumn = -1;
    int memoColumn = -1;
    int amountColumn = -1;
    if (activityMap) {
        const QString alias = activityMap->TableAlias();
        for (int c = 0; c < rc.FieldCount(); ++c) {
            const QString name = rc.fields(c);
            if (name == alias + QStringLiteral(".Date"))
                dateColumn = c;
            else if (name == alias + QStringLiteral(".theText"))
                memoColumn = c;
            else if (name == alias + QStringLiteral(".Total"))
                amountColumn = c;
        }
    }
    const bool showsActivity = dateColumn >= 0 || memoColumn >= 0 || amountColumn >= 0;
    auto texts = std::make_shared<QHash<qint32, InvoiceActivityTexts>>();

    JoinedRecordQuery query;
    query.cacheAlias = QStringLiteral("invoice");
    query.keyColumns = {QStringLiteral("invoice.id"), QStringLiteral("billing.id"), QStringLiteral("invoice.date")};
    query.maps = {QStringLiteral("clientswithaddresses"), QStringLiteral("billing"), QStringLiteral("invoice"),
                  QStringLiteral("charges")};
    query.from = QStringLiteral(" FROM clients as clientswithaddresses INNER JOIN (files as billing INNER JOIN "
                                "(invoice LEFT JOIN charges ON invoice.id = charges.iid) ON billing.id = "
                                "invoice.accid) ON clientswithaddresses.id = billing.OwnerID");
    // The bill's account under a name of its own, whatever the billing map selects.
    query.trailing = QStringLiteral("invoice.accid AS billaccid");
    query.itemsAlias = QStringLiteral("invoice");
    query.ownerAlias = QStringLiteral("clientswithaddresses");
    if (showsActivity) {
        // Each bill's activity from its own account and dates, read once for all bills of the run.
        query.beforeRows = [&context, texts](RecSet& rows) {
            QHash<qint32, InvoiceActivityRow> bills;
            QSet<qint32> accounts;
            for (rows.MoveFirst(); !rows.eof(); rows.MoveNext()) {
                InvoiceActivityRow bill;
                bill.id = RecordFieldValue(rows, QStringLiteral("id"), QStringLiteral("invoice")).toInt();
                bill.accountId = rows.Cols(QStringLiteral("billaccid")).toInt();
                bill.date = RecordFieldValue(rows, QStringLiteral("Date"), QStringLiteral("invoice")).toDateTime();
                bill.type = int(InvoiceType::Invoice);
                bills.insert(bill.id, bill);
                accounts.insert(bill.accountId);
            }
            const AccountActivity read = readAccountActivity(*context.db, QList<qint32>(accounts.begin(), accounts.end()));
            for (const InvoiceActivityRow& bill : std::as_const(bills)) {
                const QList<InvoiceActivityRow> invoices = read.invoices.value(bill.accountId);
                const qint32 previousId = PreviousInvoiceOf(invoices, bill);
                const InvoiceActivityRow* previous = nullptr;
                for (const InvoiceActivityRow& row : invoices)
                    if (row.id == previousId)
                        previous = &row;
                texts->insert(bill.id, AssignInvoiceActivity(bill, previous, read.activity.value(bill.accountId)));
            }
        };
        query.eachRow = [texts, dateColumn, memoColumn, amountColumn](catalog::RptContainer& container,
                                                                      const RecSet& row) {
            const InvoiceActivityTexts bill =
                texts->value(RecordFieldValue(row, QStringLiteral("id"), QStringLiteral("invoice")).toInt());
            if (dateColumn >= 0)
                container.setCols(dateColumn, bill.dates);
            if (memoColumn >= 0)
                container.setCols(memoColumn, bill.memos);
            if (amountColumn >= 0)
                container.setCols(amountColumn, bill.amounts);
        };
    }
    return LoadJoinedRecords(rc, ids, query, context);
}

} // namespace tavrell::reports
