// The month-end history set-up of many accounts at once: one read of their
// accounts, of every product and of their opening cash, then their lots a
// slice of accounts at a time, each slice in one forward pass, where a
// set-up per account would read all of this again for every account.

#include "positions/GetPortData.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>
#include <tuple>

namespace tavrell::positions {

SetupResult GetPortData::SetUpHistoryOfAccounts(const SetupRequest& request, bool readCash)
{
    if (!request.start.isValid() || !request.end.isValid())
        return SetupResult::BlankDate;
    TearDown();
    ResetPeriod(request.start, request.end);
    m_openingCashOf.clear();
    if (!LoadAccounts(request))
        return SetupResult::NoAccount;
    m_accountsLoaded = true;
    // Every product in one read: finding those the accounts traded would
    // visit every one of their trades, where LoadHistoryLots reads only some.
    OpenEveryProduct();
    const SetupResult result = productsLoaded() ? SetupResult::SetUp : SetupResult::NoProduct;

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
    if (readCash)
        for (const Account& a : m_accounts)
            m_openingCashOf.insert(a.id, Currency());
    LoadSplits();
    return result;
}

void GetPortData::LoadHistoryLots(qint32 first, qint32 count)
{
    // The lots of the accounts before go: the working memory holds one
    // slice of accounts at a time.
    clearLots();
    const size_t from = size_t(std::max(first, 0));
    const size_t to = std::min(m_accounts.size(), from + size_t(std::max(count, 0)));
    QList<qint32> cashKnown;
    QList<qint32> cashUnknown;
    for (size_t i = from; i < to; ++i) {
        const qint32 id = m_accounts[i].id;
        (m_openingCashOf.contains(id) ? cashKnown : cashUnknown) << id;
    }

    const QString order = QStringLiteral(" ORDER BY acc_id, prod_id, transdate, typeoftrans, id");
    const QVariantList endBound{midnightOf(m_end.addDays(1))};
    const auto knownParams = [&](const QVariantList& ids) { return historyLotsParams(ids); };
    const QString unknownSql =
        QStringLiteral("SELECT %2 FROM trans WHERE acc_id IN (%1) AND transdate < ?").arg(QStringLiteral("%1"), lotColumns());
    const auto unknownParams = [&](const QVariantList& ids) { return QVariantList() << ids << endBound; };

    m_messages.clear();
    if ((!cashKnown.isEmpty() && !SetTransactionValues(historyLotsSql(false), knownParams, cashKnown))
        || (!cashUnknown.isEmpty() && !SetTransactionValues(unknownSql + order, unknownParams, cashUnknown))) {
        const EngineMessages failed = takeMessages();
        throw DbError(DbError::Kind::Other, failed.isEmpty() ? QString() : failed.front().text);
    }

    sortLotsInEngineOrder();
    // Each account's lots lie together now, the slice's accounts in order.
    m_lotsFirstAccount = from;
    m_lotsOfAccount.assign(to - from, {0, 0});
    for (size_t i = 0; i < m_savedLots.size();) {
        const qint32 at = m_savedLots[i].nAcctIndex;
        size_t last = i;
        while (last < m_savedLots.size() && m_savedLots[last].nAcctIndex == at)
            ++last;
        if (size_t(at) >= from && size_t(at) < to)
            m_lotsOfAccount[size_t(at) - from] = {i, last};
        i = last;
    }
}

void GetPortData::sortLotsInEngineOrder()
{
    // The lots of a slice are a few hundred per account: sorting them here
    // costs far less than the database sorting every column of every row.
    const auto before = [](const LoadedLot& a, const LoadedLot& b) {
        return std::tie(a.lAcctID, a.lProdID, a.TransDate, a.nTypeOfTrans, a.lPurchaseID)
             < std::tie(b.lAcctID, b.lProdID, b.TransDate, b.nTypeOfTrans, b.lPurchaseID);
    };
    if (std::is_sorted(m_savedLots.begin(), m_savedLots.end(), before))
        return;
    std::vector<size_t> order(m_savedLots.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return before(m_savedLots[a], m_savedLots[b]); });
    // Each loaded lot and its working lot move together; the what-if trades
    // stay behind them.
    decltype(m_savedLots) saved;
    decltype(m_lots) lots;
    saved.reserve(m_savedLots.size());
    lots.reserve(m_lots.size());
    for (size_t at : order) {
        saved.push_back(std::move(m_savedLots[at]));
        lots.push_back(std::move(m_lots[at]));
    }
    for (size_t i = m_savedLots.size(); i < m_lots.size(); ++i)
        lots.push_back(std::move(m_lots[i]));
    m_savedLots = std::move(saved);
    m_lots = std::move(lots);
    lotsChanged();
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
    if (accountIndex < 0 || size_t(accountIndex) < m_lotsFirstAccount
        || size_t(accountIndex) - m_lotsFirstAccount >= m_lotsOfAccount.size())
        return {};
    const auto [first, last] = m_lotsOfAccount[size_t(accountIndex) - m_lotsFirstAccount];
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
