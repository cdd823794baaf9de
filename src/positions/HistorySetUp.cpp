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
        // Found account by account through the index on account and date,
        // which spares passing the other months of a long history.
        m_db.readRows(QStringLiteral("SELECT accid, cash_balance FROM balance WHERE bal_type = 0 "
                                     "AND end_date >= ? AND end_date < ? "
                                     "AND accid IN (SELECT id FROM files WHERE intype = 2) ORDER BY accid, id"),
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

std::vector<LotStatement> GetPortData::historySliceStatements(size_t from, size_t to) const
{
    QVariantList cashKnown;
    QVariantList cashUnknown;
    for (size_t i = from; i < std::min(to, m_accounts.size()); ++i) {
        const qint32 id = m_accounts[i].id;
        (m_openingCashOf.contains(id) ? cashKnown : cashUnknown) << id;
    }
    const auto marks = [](const QVariantList& ids) { return QStringList(ids.size(), QStringLiteral("?")).join(u','); };
    const QString knownSql = historyLotsSql(false);
    const QString unknownSql =
        QStringLiteral("SELECT %2 FROM trans WHERE acc_id IN (%1) AND transdate < ?").arg(QStringLiteral("%1"), lotColumns());
    // However many accounts a slice holds, each statement binds few enough values.
    std::vector<LotStatement> statements;
    for (qsizetype at = 0; at < cashKnown.size(); at += AccountsPerStatement) {
        const QVariantList ids = cashKnown.mid(at, AccountsPerStatement);
        statements.push_back({knownSql.arg(marks(ids)), historyLotsParams(ids)});
    }
    for (qsizetype at = 0; at < cashUnknown.size(); at += AccountsPerStatement) {
        const QVariantList ids = cashUnknown.mid(at, AccountsPerStatement);
        statements.push_back({unknownSql.arg(marks(ids)), QVariantList() << ids << midnightOf(m_end.addDays(1))});
    }
    return statements;
}

void GetPortData::ReadHistoryLotsAhead(qint32 count, int readers)
{
    m_lotReader.reset();
    m_lotReaderSlice = 0;
    if (count <= 0 || readers <= 0 || m_accounts.empty())
        return;
    std::vector<HistoryLotReader::Slice> slices;
    for (size_t from = 0; from < m_accounts.size(); from += size_t(count))
        slices.push_back(historySliceStatements(from, from + size_t(count)));
    // A slice or two beyond those being read, so a reader never waits on
    // the valuing and the memory holds a few slices.
    m_lotReader = std::make_unique<HistoryLotReader>(m_db, std::move(slices), readers, readers + 2);
    m_lotReaderSlice = count;
}

void GetPortData::LoadHistoryLots(qint32 first, qint32 count)
{
    // The lots of the accounts before go: the working memory holds one
    // slice of accounts at a time.
    clearLots();
    const size_t from = size_t(std::max(first, 0));
    const size_t to = std::min(m_accounts.size(), from + size_t(std::max(count, 0)));
    m_messages.clear();
    try {
        std::optional<LoadedLots> read;
        if (m_lotReader && count == m_lotReaderSlice && from % size_t(count) == 0)
            read = m_lotReader->take(from / size_t(count));
        if (read) {
            m_savedLots = std::move(*read);
        } else {
            for (const LotStatement& statement : historySliceStatements(from, to))
                readLotRows(m_db, statement, m_savedLots);
        }
        // Each account's rows come in one statement, once.
        placeReadLots(0, false);
    } catch (const DbError& e) {
        clearLots();
        throw DbError(DbError::Kind::Other, QStringLiteral("Setting Transaction values\n(%1)").arg(e.text()));
    }
    sortLotsInEngineOrder();
    finishReadLots(0);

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
    // The loaded rows are the working lots: nothing else needs moving.
    sortInEngineOrder(m_savedLots);
}

std::optional<Currency> GetPortData::openingCashOf(qint32 account) const
{
    const auto found = m_openingCashOf.constFind(account);
    if (found == m_openingCashOf.constEnd())
        return std::nullopt;
    return *found;
}

std::span<const LoadedLot> GetPortData::lotsOfAccount(qint32 accountIndex) const
{
    if (accountIndex < 0 || size_t(accountIndex) < m_lotsFirstAccount
        || size_t(accountIndex) - m_lotsFirstAccount >= m_lotsOfAccount.size())
        return {};
    const auto [first, last] = m_lotsOfAccount[size_t(accountIndex) - m_lotsFirstAccount];
    if (last > m_savedLots.size())
        return {};
    return std::span<const LoadedLot>(m_savedLots).subspan(first, last - first);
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
