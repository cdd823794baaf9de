/*
 * Works out a percentage fee on the month-end value of a client's investment accounts. The
 * arrangement row gives the tiers, discount and cycle; the cycle gives the valuation day, and that
 * day decides which balance rows are read into the account list. CalculateFee then picks one tier
 * from the sum of the ticked accounts and applies it to the sum and to each ticked account. Apart
 * from the two reads, these are plain functions that keep no state between calls.
 */
#include "billing/PortfolioFee.h"

#include "billing/BillingCodes.h"
#include "billing/BillingLookups.h"
#include "foundation/ExactDivision.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Visibility.h"

#include <QSqlQuery>

namespace tavrell::billing {

namespace {

/// Months per billing period, by `BillingCycle`.
std::optional<int> periodMonths(int cycle)
{
    switch (BillingCycle(cycle)) {
    case BillingCycle::Annually: return 12;
    case BillingCycle::SemiAnnually: return 6;
    case BillingCycle::Quarterly: return 3;
    case BillingCycle::Monthly: return 1;
    }
    return std::nullopt;
}

} // namespace

FeeArrangement readFeeArrangement(const RecSet& row)
{
    FeeArrangement a;
    for (int n = 0; n < 6; ++n)
        a.bounds[n] = row.Cols(QStringLiteral("range%1").arg(n + 1)).value<Currency>();
    for (int n = 0; n < 7; ++n)
        a.percents[n] = row.Cols(QStringLiteral("percent%1").arg(n + 1)).value<Currency>();
    a.discount = row.Cols(QStringLiteral("discount")).value<Currency>();
    a.cycle = row.Cols(QStringLiteral("Cycle")).toInt();
    a.household = row.Cols(QStringLiteral("household")).toBool();
    return a;
}

std::optional<QDate> FeeAsOfDate(int cycle, const QDate& today)
{
    const auto months = periodMonths(cycle);
    if (!months || !today.isValid())
        return std::nullopt;
    // The current period starts at a multiple of its length; the day before
    // that start closes the last complete one (February 29 included).
    const int startMonth = (today.month() - 1) / *months * *months + 1;
    // Quarterly with today in May: (5 - 1) / 3 * 3 + 1 = 4, so 1 April less a day gives 31 March.
    // In January to March the start month is 1, and the result is 31 December of the year before.
    return QDate(today.year(), startMonth, 1).addDays(-1);
}

Currency FeePercent(const FeeArrangement& arrangement, Currency total)
{
    for (int n = 0; n < 6; ++n) {
        // The test is strict, so a value equal to a bound belongs to the next tier: with bounds of
        // 100,000 and 250,000, a total of exactly 100,000 takes percents[1]. A bound of 0 is
        // passed over because no total of 0 or more lies below it.
        if (total < arrangement.bounds[n])
            return arrangement.percents[n];
    }
    return arrangement.percents[6];
}

Currency feeAt(Currency value, Currency percent, Currency discount)
{
    // value x percent / 100 x (100 - discount) / 100 in raw counts, rounded
    // once to the cent: one cent is Scale / 100 raw.
    constexpr WideInt hundredPercent = WideInt(100) * Currency::Scale;
    // The first factor is widened before multiplying, so the whole product is formed in WideInt.
    // For 1,000.00 at 1 percent less 10 percent it stands for 1000 x 1 x 90, and the division
    // below leaves 900 cents, which is 9.00.
    const WideInt product = WideInt(value.raw()) * percent.raw() * (hundredPercent - discount.raw());
    const qint64 cents = divideHalfAway(product, hundredPercent * hundredPercent * (Currency::Scale / 100));
    return Currency::fromRaw(cents) * (Currency::Scale / 100);
}

QList<FeeAccount> ReadFeeAccounts(DBase& db, const Visibility& visibility, int billingAccountId, const QDate& asOf)
{
    QList<FeeAccount> accounts;
    if (billingAccountId == 0 || !asOf.isValid())
        return accounts;
    // The accounts are found through the client who owns the billing account; an owner of 0 ends
    // the read with an empty list.
    const int client = GetFileOwnerID(db, visibility, billingAccountId);
    if (client == 0)
        return accounts;
    // The month-end row of each account in the same read; a stored time of
    // day still falls on its day, and of two rows of one key the first counts,
    // as the month-end save rewrites that one.
    QString sql = QStringLiteral(
        "SELECT f.id, f.AccNum, (SELECT b.market_val FROM balance b WHERE b.accid = f.id AND b.bal_type = 0"
        " AND b.end_date >= ? AND b.end_date < ? ORDER BY b.id LIMIT 1),"
        " (SELECT COUNT(*) FROM balance b WHERE b.accid = f.id AND b.bal_type = 0"
        " AND b.end_date >= ? AND b.end_date < ?)"
        " FROM files f WHERE f.intype = 2 AND f.ownerid = ?");
    const QDateTime from(asOf, QTime(0, 0));
    const QDateTime to(asOf.addDays(1), QTime(0, 0));
    // The order follows the question marks: the day's two limits once for each subquery, then the
    // client. The visibility condition adds its own values after these, and ORDER BY can be
    // appended only once that condition is in the WHERE clause.
    QVariantList params{from, to, from, to, client};
    Visibility::restrict(sql, params, visibility.fileCondition(u"f.id"));
    sql += QStringLiteral(" ORDER BY f.AccNum, f.id");
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next()) {
            FeeAccount a;
            a.id = q.value(0).toInt();
            a.number = q.value(1).toString();
            // The row count tells a missing balance from an empty one: no row leaves marketValue
            // unset and the account is reported as missing, while a row with a null value counts
            // as 0.
            if (q.value(3).toLongLong() > 0)
                a.marketValue = Currency::fromRaw(q.value(2).isNull() ? 0 : q.value(2).toLongLong());
            accounts << a;
        }
    });
    return accounts;
}

QString missingBalancesText(const QList<FeeAccount>& accounts)
{
    QStringList missing;
    for (const FeeAccount& a : accounts) {
        if (!a.marketValue)
            missing << a.number;
    }
    if (missing.isEmpty())
        return {};
    return (missing.size() == 1 ? QStringLiteral("No month end balance found for account ")
                                : QStringLiteral("No month end balance found for accounts ")) +
           missing.join(QStringLiteral(", ")) +
           QStringLiteral(".  Run the Month End balance saves utility from the Tools menu.");
}

FeeFigures CalculateFee(const FeeArrangement& arrangement, const QList<FeeAccount>& accounts,
                          const QList<bool>& checked, const QString& asOfText)
{
    FeeFigures out;
    QStringList numbers;
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        // QList::value gives false past the end, so an account without a tick entry counts as not
        // checked.
        if (checked.value(i)) {
            out.total += accounts[i].value();
            numbers << accounts[i].number;
        }
    }
    out.percent = FeePercent(arrangement, out.total);
    out.fee = feeAt(out.total, out.percent);
    out.charged = feeAt(out.total, out.percent, arrangement.discount);
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        if (checked.value(i)) {
            const Currency value = accounts[i].value();
            // Each account is charged at the tier of the whole total and rounded by itself, so
            // these need not add up to out.fee: two accounts of 100.50 at 1 percent give 1.01
            // each, but their total of 201.00 gives 2.01.
            out.perAccount << std::pair{feeAt(value, out.percent), feeAt(value, out.percent, arrangement.discount)};
        } else {
            out.perAccount << std::nullopt;
        }
    }
    if (out.total > Currency()) {
        out.description = QStringLiteral("Account(s) ") + numbers.join(QStringLiteral(", ")) +
                          QStringLiteral(" valued as of ") + asOfText + QStringLiteral(".  ");
        if (arrangement.discount > Currency())
            out.description += QStringLiteral("Discounted at ") + arrangement.discount.toString(2) + QStringLiteral(" %.");
    }
    return out;
}

} // namespace tavrell::billing
