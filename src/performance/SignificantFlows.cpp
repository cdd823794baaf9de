#include "performance/SignificantFlows.h"

#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"
#include "positions/GetPortData.h"
#include "positions/TaxLotRows.h"
#include "trading/HalfAway.h"
#include "trading/PortfolioCodes.h"
#include "trading/Transaction.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

namespace tavrell::performance {

namespace {

using trading::TransType;

/// One external-flow transaction: its account, day and signed amount.
struct ExternalFlow {
    qint32 account = 0;
    QDate day;
    Currency amount;
};

bool isExternalInflow(qint32 type)
{
    switch (TransType(type)) {
    case TransType::DeliverIn:
    case TransType::DeliverInShort:
    case TransType::DeliverInToClient:
    case TransType::FundsIn:
        return true;
    default:
        return false;
    }
}

/// The external flows of the period's accounts from its start through its
/// end month end, by account, day and id. The fees of a flow lower an inflow
/// and deepen an outflow. Throws DbError.
std::vector<ExternalFlow> readExternalFlows(DBase& db, const BalanceHistoryPeriod& period)
{
    const QList<int> types = {int(TransType::DeliverIn),         int(TransType::DeliverInShort),
                              int(TransType::DeliverInToClient), int(TransType::DeliverOut),
                              int(TransType::DeliverOutShort),   int(TransType::DeliverOutFromClient),
                              int(TransType::FundsIn),           int(TransType::FundsOut)};
    std::vector<ExternalFlow> flows;
    forAccountSlices(period.accounts, [&](const QString& marks, QVariantList params) {
        for (int type : types)
            params << type;
        params << QDateTime(period.start, QTime(0, 0)) << QDateTime(period.end.addDays(1), QTime(0, 0));
        db.readRows(QStringLiteral("SELECT acc_id, typeoftrans, transdate, bsquant, unitprice, miscfees, otherexp "
                                   "FROM trans WHERE acc_id IN (%1) AND typeoftrans IN (%2) "
                                   "AND transdate >= ? AND transdate < ? ORDER BY acc_id, transdate, id")
                        .arg(marks, QStringList(types.size(), QStringLiteral("?")).join(u',')),
                    params, [&](QSqlQuery& q) {
                        while (q.next()) {
                            ExternalFlow flow;
                            flow.account = q.value(0).toInt();
                            QTime time;
                            SqlDialect::dateFromStorage(q.value(2), &flow.day, &time);
                            const Price price =
                                SqlDialect::fromStorage(q.value(4), ColumnType::Price).value<Price>();
                            const long double value = static_cast<long double>(q.value(3).toDouble())
                                                      * price.raw() / Price::Scale * Currency::Scale;
                            const Currency gross = Currency::fromRaw(trading::roundHalfAway(value));
                            const Currency fees =
                                SqlDialect::fromStorage(q.value(5), ColumnType::Currency).value<Currency>()
                                + SqlDialect::fromStorage(q.value(6), ColumnType::Currency).value<Currency>();
                            flow.amount = (isExternalInflow(q.value(1).toInt()) ? gross : -gross) - fees;
                            flows.push_back(flow);
                        }
                    });
    });
    return flows;
}

/// Whether `amount` exceeds a tenth of `priorValue`, compared exactly: a
/// tenth of an amount in ten-thousandths need not be one. A whole amount
/// is above a tenth exactly when it is above that tenth rounded down, and
/// comparing so never multiplies an amount the office holds past 64 bits.
bool exceedsTenth(Currency amount, Currency priorValue)
{
    const qint64 prior = priorValue.raw();
    const qint64 tenthDown = prior / 10 - (prior % 10 < 0 ? 1 : 0);
    return amount.raw() > tenthDown;
}

/// Writes one flow day into the account's scratch list: into its pre-made
/// entry (`append` false) or as a new entry behind it.
void AddSignificantFlowRow(std::vector<SignificantFlow>& scratch, qint32 accountIndex, qint32 accountId,
                           const QDate& day, const QDate& priorMonthEnd, Currency threshold, Currency netFlow,
                           Currency priorValue, bool append)
{
    if (append || scratch.empty())
        scratch.emplace_back();
    SignificantFlow& entry = scratch.back();
    entry.accountIndex = accountIndex;
    entry.accountId = accountId;
    entry.kind = netFlow < Currency() ? SignificantFlowKind::NetOut : SignificantFlowKind::NetIn;
    entry.day = day;
    entry.amount = netFlow < Currency() ? -netFlow : netFlow;
    entry.threshold = threshold;
    entry.priorValue = priorValue;
    entry.valuationDate = priorMonthEnd;
}

/// The flows of one account, read on the first month that needs them.
class ExternalFlowSource {
public:
    ExternalFlowSource(DBase& db, const BalanceHistoryPeriod& period) : m_db(db), m_period(period) {}

    /// The account's flows in date order.
    std::pair<const ExternalFlow*, const ExternalFlow*> of(qint32 account)
    {
        if (!m_read) {
            m_flows = readExternalFlows(m_db, m_period);
            m_ranges = RowsByAccount(m_flows);
            m_read = true;
        }
        const auto range = m_ranges.constFind(account);
        if (range == m_ranges.cend())
            return {nullptr, nullptr};
        return {m_flows.data() + range->first, m_flows.data() + range->second};
    }

private:
    DBase& m_db;
    const BalanceHistoryPeriod& m_period;
    bool m_read = false;
    std::vector<ExternalFlow> m_flows;
    QHash<qint32, std::pair<size_t, size_t>> m_ranges;
};

/// Scans the month from `before`'s month end through `month`'s, both days
/// included, and writes every day whose net flow exceeds the threshold.
void scanFlowMonth(ExternalFlowSource& source, const BalanceFlowRow& before, const BalanceFlowRow& month, qint32 accountIndex,
               std::vector<SignificantFlow>& scratch, bool& written)
{
    const Currency prior = before.value();
    const Currency threshold = Currency::fromRaw(trading::roundHalfAway(static_cast<long double>(prior.raw()) / 10));
    auto [flow, last] = source.of(month.account);
    flow = std::lower_bound(flow, last, before.endDate,
                            [](const ExternalFlow& f, const QDate& day) { return f.day < day; });
    while (flow != last && flow->day <= month.endDate) {
        const QDate day = flow->day;
        Currency net;
        for (; flow != last && flow->day == day; ++flow)
            net += flow->amount;
        if (!exceedsTenth(net < Currency() ? -net : net, prior))
            continue;
        AddSignificantFlowRow(scratch, accountIndex, month.account, day, before.endDate, threshold, net, prior,
                              written);
        written = true;
    }
}

SignificantFlow flowAccountEntry(qint32 accountIndex, qint32 accountId, SignificantFlowKind kind)
{
    SignificantFlow entry;
    entry.accountIndex = accountIndex;
    entry.accountId = accountId;
    entry.kind = kind;
    return entry;
}

} // namespace

SignificantFlowRun nFirstSignificantFlow(const positions::GetPortData& engine, DBase& db, qint32 balType)
{
    SignificantFlowRun run;
    const bool walked = WalkBalanceHistory(
        engine, db, balType, "nFirstSignificantFlow", run,
        [&](const BalanceHistoryPeriod& period, const std::vector<BalanceFlowRow>& rows,
            const QHash<qint32, AccountRowRange>& ranges) {
            ExternalFlowSource source(db, period);
            for (qint32 i = 0; i < period.accounts.size(); ++i) {
                const qint32 id = period.accounts[i];
                const auto range = ranges.constFind(id);
                if (range == ranges.cend()) {
                    run.flows.push_back(flowAccountEntry(i, id, SignificantFlowKind::NoHistory));
                    continue;
                }
                std::vector<SignificantFlow> scratch{flowAccountEntry(i, id, SignificantFlowKind::NoSignificantFlows)};
                bool written = false;
                bool complete = true;
                // The first row serves only as the month before the next one.
                for (size_t r = range->first + 1; r < range->second; ++r) {
                    const BalanceFlowRow& before = rows[r - 1];
                    const BalanceFlowRow& month = rows[r];
                    if (!isNextMonth(before.endDate, month.endDate)) {
                        // What was found before a gap is not shown: the
                        // account only says its history is incomplete.
                        complete = false;
                        break;
                    }
                    // A month after one valued 0 has no threshold to measure by.
                    const Currency prior = before.value();
                    if (prior == Currency())
                        continue;
                    if (exceedsTenth(month.contributions, prior) || exceedsTenth(month.withdrawals, prior))
                        scanFlowMonth(source, before, month, i, scratch, written);
                }
                if (!complete)
                    run.flows.push_back(flowAccountEntry(i, id, SignificantFlowKind::IncompleteHistory));
                else
                    run.flows.insert(run.flows.end(), scratch.begin(), scratch.end());
            }
        });
    if (!walked)
        run.flows.clear();
    return run;
}

void AssignSignificantFlowData(catalog::RptContainer& rc, const SignificantFlowRun& run,
                               const positions::GetPortData& engine, positions::ReportRecordColumns& records,
                               QDate& paramStart, QDate& paramEnd)
{
    paramStart = run.start;
    paramEnd = run.end;
    if (run.flows.empty())
        return;
    const auto dateOf = [](const QDate& day) {
        return QVariant(day.isValid() ? QDateTime(day, QTime(0, 0)) : trading::transZeroDate());
    };
    WriteAccountRows(rc, engine, records, run.flows, [&](const SignificantFlow& flow) {
        writeHistoryCells(rc, {{"transdate", dateOf(flow.day)},
                               {"transtype", QVariant(qint32(flow.kind))},
                               {"dollar", QVariant::fromValue(flow.amount)},
                               {"threshamount", QVariant::fromValue(flow.threshold)},
                               {"marketval", QVariant::fromValue(flow.priorValue)},
                               {"valuedate", dateOf(flow.valuationDate)}});
    });
}

} // namespace tavrell::performance
