// The month-end history set-up of many accounts at once: one read of their
// opening cash and one forward pass over their lots in account order, where
// a set-up per account would read each account's trades in a query of its own.

#include "positions/GetPortData.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"

#include <QSet>
#include <QSqlQuery>

namespace tavrell::positions {

SetupResult GetPortData::SetUpHistoryOfAccounts(const SetupRequest& request, bool readCash)
{
    if (!request.start.isValid() || !request.end.isValid())
        return SetupResult::BlankDate;
    // A set-up of the next group on the same engine starts afresh, in the
    // memory the last one left.
    TearDown();
    ResetPeriod(request.start, request.end);
    m_openingCashOf.clear();
    m_lotsOfAccount.clear();
    if (!LoadAccounts(request))
        return SetupResult::NoAccount;
    m_accountsLoaded = true;
    const SetupResult result = LoadProducts(false) ? SetupResult::SetUp : SetupResult::NoProduct;

    // The first row by id of each account's month end before the start, as
    // the one-account set-up takes it.
    if (!readCash) {
        const QDate monthEnd = m_start.addDays(-1);
        m_db.readRows(QStringLiteral("SELECT accid, cash_balance FROM balance WHERE bal_type = 0 "
                                     "AND end_date >= ? AND end_date < ? ORDER BY accid, id"),
                      {midnightOf(monthEnd), midnightOf(monthEnd.addDays(1))}, [&](QSqlQuery& q) {
                          while (q.next()) {
                              const qint32 id = q.value(0).toInt();
                              if (accountIndex(id) >= 0 && !m_openingCashOf.contains(id))
                                  m_openingCashOf.insert(
                                      id, SqlDialect::fromStorage(q.value(1), ColumnType::Currency).value<Currency>());
                          }
                      });
    }
    QList<qint32> cashKnown;
    QList<qint32> cashUnknown;
    for (const Account& a : m_accounts) {
        if (readCash)
            m_openingCashOf.insert(a.id, Currency());
        (m_openingCashOf.contains(a.id) ? cashKnown : cashUnknown) << a.id;
    }

    using trading::TransType;
    const QString order = QStringLiteral(" ORDER BY acc_id, prod_id, transdate, typeoftrans, id");
    const QVariantList endBound{midnightOf(m_end.addDays(1))};
    const auto knownParams = [&](const QVariantList& ids) { return historyLotsParams(ids); };
    const QString unknownSql =
        QStringLiteral("SELECT %2 FROM trans WHERE acc_id IN (%1) AND transdate < ?").arg(QStringLiteral("%1"), lotColumns());
    const auto unknownParams = [&](const QVariantList& ids) { return QVariantList() << ids << endBound; };

    m_messages.clear();
    if ((!cashKnown.isEmpty() && !SetTransactionValues(historyLotsSql(), knownParams, cashKnown))
        || (!cashUnknown.isEmpty() && !SetTransactionValues(unknownSql + order, unknownParams, cashUnknown))) {
        const EngineMessages failed = takeMessages();
        throw DbError(DbError::Kind::Other, failed.isEmpty() ? QString() : failed.front().text);
    }
    LoadSplits();

    // The rows come by account within each read and no account is in both,
    // so each account's lots lie together.
    m_lotsOfAccount.assign(m_accounts.size(), {0, 0});
    for (size_t i = 0; i < m_savedLots.size();) {
        const qint32 at = m_savedLots[i].nAcctIndex;
        size_t last = i;
        while (last < m_savedLots.size() && m_savedLots[last].nAcctIndex == at)
            ++last;
        m_lotsOfAccount[size_t(at)] = {i, last};
        i = last;
    }
    return result;
}

std::optional<Currency> GetPortData::openingCashOf(qint32 account) const
{
    const auto found = m_openingCashOf.constFind(account);
    if (found == m_openingCashOf.constEnd())
        return std::nullopt;
    return *found;
}

std::span<const trading::Transaction> GetPortData::lotsOfAccount(qint32 accountIndex) const
{
    if (accountIndex < 0 || size_t(accountIndex) >= m_lotsOfAccount.size())
        return {};
    const auto [first, last] = m_lotsOfAccount[size_t(accountIndex)];
    if (last > m_lots.size())
        return {};
    return std::span<const trading::Transaction>(m_lots).subspan(first, last - first);
}

std::vector<GetPortData::HeldPrice> GetPortData::heldPrices() const
{
    std::vector<HeldPrice> prices;
    prices.reserve(m_products.size());
    for (const Product& p : m_products)
        prices.push_back({p.price, p.factor, p.price_date});
    return prices;
}

void GetPortData::restorePrices(const std::vector<HeldPrice>& prices, PriceState state)
{
    const size_t count = std::min(prices.size(), m_products.size());
    for (size_t i = 0; i < count; ++i) {
        Product& p = m_products[i];
        p.price = prices[i].price;
        p.factor = prices[i].factor;
        p.price_date = prices[i].priceDate;
    }
    m_priceState = state;
}

} // namespace tavrell::positions
