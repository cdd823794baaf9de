/*
 * Works out the dates, amounts, holders and product lists that global postings need, and stamps a
 * new mortgage factor. The queries build their condition text and bound values side by side, so a
 * value must be appended in the order its "?" appears. Lots come from lotsOnDates at their
 * position on a given day; holdersOf sums them per account, and factorGroupsOf splits one
 * account's lots by the factor they carry. Lots meant for factorGroupsOf have to be read before
 * stampNewFactor runs, because it overwrites currmortfactor.
 */
#include "trading/GlobalIncome.h"
#include "trading/Posting.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"
#include "trading/HalfAway.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioLookups.h"

#include <QSqlQuery>

namespace tavrell::trading {

namespace {

struct FrequencyDivisor {
    const char* entry;
    int divisor;
};
// Above zero, a divisor is 100, for the percent, times the payments in a year: Quarterly is 4 x
// 100 = 400. The 0 of "None" makes interestPerUnit return nullopt.
constexpr FrequencyDivisor FrequencyDivisors[] = {
    {"None", 0},        {"One Time", 100}, {"Weekly", 5200},   {"Monthly", 1200},  {"Quarterly", 400},
    {"Semi-Annual", 200}, {"Annual", 100}, {"Bi-Weekly", 2600}, {"Bi-Monthly", 600},
};

/// "?, ?, ..." for `values`, appended to `params`.
QString boundList(const QList<int>& values, QVariantList& params)
{
    // Marks and values grow together: three codes give "?, ?, ?" and three new entries at the end
    // of `params`.
    QStringList marks;
    for (int v : values) {
        marks << QStringLiteral("?");
        params << v;
    }
    return marks.join(u", ");
}

void addVisibility(QString& condition, QVariantList& params, const Visibility::Condition& visible)
{
    if (visible.all())
        return;
    // The brackets keep an OR inside the visibility SQL from widening the conditions before it.
    // Its values go last because its marks do.
    condition += QStringLiteral(" AND (%1)").arg(visible.sql);
    params += visible.params;
}

// readProducts takes these columns by position, 0 to 5, so their order must change in both places
// together.
const QString ProductColumns = QStringLiteral("id, symbol, factor, prod_cat_sectype, price, expiration_date");

QList<ExpiringProduct> readProducts(DBase& db, const ChoiceCache& choices, const QString& sql, const QVariantList& params)
{
    QList<ExpiringProduct> products;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next()) {
            ExpiringProduct p;
            p.product.id = q.value(0).toInt();
            p.product.symbol = q.value(1).toString();
            p.product.factor = q.value(2).toDouble();
            p.product.securityType = GetBaseSecyType(q.value(3).toInt(), choices);
            p.product.price = SqlDialect::fromStorage(q.value(4), ColumnType::Price).value<Price>();
            p.date = SqlDialect::fromStorage(q.value(5), ColumnType::Date).toDateTime().date();
            products.append(p);
        }
    });
    return products;
}

} // namespace

int frequencyDivisor(const QString& frequency)
{
    // The match is exact and case-sensitive: "monthly" finds no entry and ends in 0.
    for (const FrequencyDivisor& f : FrequencyDivisors)
        if (frequency == QLatin1String(f.entry))
            return f.divisor;
    return 0;
}

std::optional<Price> interestPerUnit(Price percent, int divisor, Price price)
{
    if (divisor == 0)
        return std::nullopt;
    // percent x price / divisor in hundred-millionths, kept whole until the one rounding.
    const WideInt product = static_cast<WideInt>(percent.raw()) * price.raw();
    // The product carries the price scale twice, and this takes one of them off. For 6 percent,
    // Quarterly, at a price of 100, the result is 6 x 100 / 400 = 1.50.
    const WideInt denominator = static_cast<WideInt>(divisor) * Price::Scale;
    WideInt quotient = product / denominator;
    const WideInt rest = product % denominator;
    // Integer division cuts toward zero and the rest takes the product's sign, so its size is
    // compared with half the denominator: 2.5 becomes 3 and -2.5 becomes -3. This relies on a
    // positive divisor, as the table's nonzero entries are.
    if (2 * (rest < 0 ? -rest : rest) >= denominator)
        quotient += product < 0 ? -1 : 1;
    return Price::fromRaw(narrowedRaw(quotient));
}

bool incomeDatesInOrder(const QDate& recordDate, const QDate& distributionDate, const QDate& today)
{
    // An invalid QDate sorts before valid ones, so without the validity checks a missing record
    // date would pass the comparison.
    return recordDate.isValid() && distributionDate.isValid() && recordDate <= distributionDate
           && distributionDate <= today;
}

bool redemptionDatesInOrder(const QDate& startDate, const QDate& endDate, const QDate& today)
{
    return startDate.isValid() && endDate.isValid() && startDate <= endDate && endDate <= today;
}

bool isShortLot(const Transaction& lot)
{
    const TransType type = TransType(lot.nTypeOfTrans);
    return type == TransType::ShortSale || type == TransType::DeliverInShort || type == TransType::OptionWrite;
}

std::vector<Transaction> holdingLots(DBase& db, qint32 productId, const QDate& date, TransType lastType,
                                     const Visibility::Condition& visible)
{
    QString condition = QStringLiteral("prod_id = ? AND typeoftrans BETWEEN 0 AND ? AND transdate < ?");
    // The limit is the start of the next day, exclusive, so a lot stored with a time of day on
    // `date` still counts.
    QVariantList params{productId, int(lastType), date.addDays(1).startOfDay()};
    addVisibility(condition, params, visible);
    return lotsOnDates(db, condition, params, [date](const Transaction&) { return date; });
}

QList<HolderPosition> holdersOf(const std::vector<Transaction>& lots)
{
    QList<HolderPosition> holders;
    for (const Transaction& lot : lots) {
        // Looking at the last holder alone is enough because the lots are ordered by account;
        // unordered lots would list an account twice.
        if (holders.isEmpty() || holders.back().acctId != lot.lAcctID)
            holders.append(HolderPosition{.acctId = lot.lAcctID});
        (isShortLot(lot) ? holders.back().shortQty : holders.back().longQty) += lot.fQuanOnHand;
    }
    return holders;
}

QList<FactorGroup> factorGroupsOf(const std::vector<Transaction>& lots, qint32 acctId)
{
    QList<FactorGroup> groups;
    for (const Transaction& lot : lots) {
        if (lot.lAcctID != acctId)
            continue;
        // Factors are compared as exact doubles, so two that differ in the last bit form separate
        // groups.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const FactorGroup& g) { return g.previousFactor == lot.fCurrMortFactor; });
        if (group == groups.end())
            group = groups.insert(groups.end(), FactorGroup{.previousFactor = lot.fCurrMortFactor});
        (isShortLot(lot) ? group->shortQty : group->longQty) += lot.fQuanOnHand;
    }
    return groups;
}

Price factorReturnPerUnit(double previous, double next)
{
    // Both factors are rounded before subtracting, so the difference is exact at eight decimals:
    // 0.85 to 0.80 returns 0.05. A rising factor gives a negative amount.
    return Price::fromRaw(Price::fromDouble(previous).raw() - Price::fromDouble(next).raw());
}

QList<int> productTypeCodes(const ChoiceCache& choices, const QList<SecurityType>& types)
{
    QList<int> codes;
    const ChoiceList& list = choices.productTypes();
    // `maps` and `codes` run in parallel, and several codes may map to one security type, so the
    // result can be longer than `types`.
    for (int i = 0; i < list.count(); ++i)
        if (types.contains(SecurityType(list.maps.value(i))))
            codes << list.codes.value(i);
    return codes;
}

QList<ExpiringProduct> productsExpiring(DBase& db, const ChoiceCache& choices, const QDate& startDate,
                                        const QDate& endDate, const std::optional<QList<int>>& typeCodes)
{
    QVariantList params{startDate.startOfDay(), endDate.addDays(1).startOfDay()};
    QString sql = QStringLiteral("SELECT %1 FROM products WHERE expiration_date >= ? AND expiration_date < ?")
                      .arg(ProductColumns);
    // The codes are appended after the two dates, as their marks follow the date marks.
    if (typeCodes)
        sql += QStringLiteral(" AND prod_cat_sectype IN (%1)").arg(boundList(*typeCodes, params));
    return readProducts(db, choices, sql + QStringLiteral(" ORDER BY id"), params);
}

QList<PostingProduct> productsOfTypes(DBase& db, const ChoiceCache& choices, const QList<int>& typeCodes)
{
    QVariantList params;
    const QString sql = QStringLiteral("SELECT %1 FROM products WHERE prod_cat_sectype IN (%2) ORDER BY id")
                            .arg(ProductColumns, boundList(typeCodes, params));
    QList<PostingProduct> products;
    for (const ExpiringProduct& p : readProducts(db, choices, sql, params))
        products.append(p.product);
    return products;
}

std::vector<Transaction> expiringLots(DBase& db, const QList<ExpiringProduct>& products, const QList<int>& lotTypes,
                                      const Visibility::Condition& visible)
{
    std::vector<Transaction> lots;
    QHash<qint32, QDate> dateOf;
    QList<int> ids;
    for (const ExpiringProduct& p : products) {
        // A product listed twice keeps the date of its last entry.
        dateOf.insert(p.product.id, p.date);
        ids << p.product.id;
    }
    // A few hundred products a query; each query's lots come in account order.
    constexpr qsizetype PerQuery = 400;
    for (qsizetype from = 0; from < ids.size(); from += PerQuery) {
        QVariantList params;
        // `params` starts empty for each query, so the lot types are bound again, ahead of the
        // product ids.
        QString condition = QStringLiteral("typeoftrans IN (%1)").arg(boundList(lotTypes, params));
        condition += QStringLiteral(" AND prod_id IN (%1)").arg(boundList(ids.mid(from, PerQuery), params));
        addVisibility(condition, params, visible);
        std::vector<Transaction> some =
            lotsOnDates(db, condition, params, [&](const Transaction& lot) { return dateOf.value(lot.lProdID); });
        lots.insert(lots.end(), some.begin(), some.end());
    }
    // A single query is already in order. With 900 products, three ordered runs (from 0, 400 and
    // 800) are joined and an account may occur in each, while holdersOf needs its lots side by
    // side.
    if (ids.size() > PerQuery)
        std::stable_sort(lots.begin(), lots.end(), [](const Transaction& a, const Transaction& b) {
            return a.lAcctID != b.lAcctID ? a.lAcctID < b.lAcctID : a.TransDate < b.TransDate;
        });
    return lots;
}

void stampNewFactor(DBase& db, qint32 productId, double factor, const QDate& date, const Visibility::Condition& visible)
{
    // The holders' accounts before their lots, the order every writer keeps.
    lockAccountsTrading(db, productId);
    db.Execute(QStringLiteral("UPDATE products SET factor = ? WHERE id = ?"), {factor, productId});
    QString condition = QStringLiteral("prod_id = ? AND typeoftrans BETWEEN 0 AND 4 AND transdate < ?");
    // The two SET values precede those of the condition. `visible` limits the lots stamped, not
    // the product row updated above.
    QVariantList params{factor, date.startOfDay(), productId, date.addDays(1).startOfDay()};
    addVisibility(condition, params, visible);
    db.Execute(QStringLiteral("UPDATE trans SET currmortfactor = ?, currfactordate = ? WHERE ") + condition, params);
}

} // namespace tavrell::trading
