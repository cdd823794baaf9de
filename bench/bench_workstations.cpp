// Many workstations at once: each connection (a thread of its own) runs an
// office's mix of user operations without pause for a fixed time: purchases,
// FIFO sales, trade edits (the checked edit of the posting dialog) and
// deletions, new bills keeping the proposed number, and the read of an
// account's open lots. Reported per kind: operations a second and the 95th
// percentile of their time; and what went wrong: messages shown to a user
// (the change check's question on a lot a sale relieved meanwhile is one),
// refusals of the engine, bills whose number was given twice, lots that do
// not replay to what is stored and accounts whose cash is not the sum of
// their trades.
//
// Arguments: engine (0 SQLite, 1 PostgreSQL on TAVRELL_TEST_PG), connections,
// seconds. The office is small and busy on purpose (48 accounts, 6 stocks),
// so that the workstations meet on the same rows.
#include "BenchMain.h"
#include "OfficeData.h"
#include "billing/BillSave.h"
#include "foundation/AppMsgBox.h"
#include "foundation/RecSet.h"
#include "shell/ChangeCheck.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "trading/LotReplay.h"
#include "trading/Posting.h"
#include "trading/TradeEditing.h"
#include "trading/TransactionRows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::trading;

namespace {

const QDate Today(2024, 12, 31);
constexpr int Accounts = 48;
constexpr int Stocks = 6;

enum Kind { Buy, Sell, Edit, Delete, Bill, Holdings, KindCount };
const char* const KindNames[KindCount] = {"buy", "sell", "edit", "delete", "bill", "holdings"};
// Out of 100 operations.
const int KindWeights[KindCount] = {30, 20, 10, 5, 15, 20};

/// Counts what users would have been told; answers every question Yes.
class CountingMessages : public MessagePresenter {
public:
    std::atomic<int> shown{0};
    std::mutex lock;
    QStringList first;
    int show(const QString& text, int, const QString&) override
    {
        ++shown;
        const std::lock_guard<std::mutex> guard(lock);
        if (first.size() < 5)
            first << text;
        return vbYes;
    }
};

class Everyone : public shell::RecordAccess {
public:
    int userId() const override { return 1; }
    bool hasRight(Right) const override { return true; }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int) const override { return {}; }
};

struct Office {
    QTemporaryDir dir;
    DBase db;
    bool ready = false;
    CashDebtIds ids;
    QList<int> stocks;
    QList<int> accounts;
    QList<int> billingAccounts;

    explicit Office(Engine engine)
    {
        if (!OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("office.db"))))
            return;
        const OfficeData data;
        stocks = data.addProducts(db, Stocks);
        ids.cashProductId = qint32(db.insertReturningKey(QStringLiteral("INSERT INTO products (symbol) VALUES (?)"),
                                                         {QStringLiteral("***CASH***")}));
        billingAccounts = data.addBillingAccounts(db, Accounts / 2);
        db.Execute(QStringLiteral("UPDATE sysinfo SET invnum = ?"), {QStringLiteral("1")});
        DBase::Transaction tx(db);
        for (int a = 0; a < Accounts; ++a)
            accounts << int(db.insertReturningKey(
                QStringLiteral("INSERT INTO files (intype, accnum, performance, closedcash, cash_fund, cashbal)"
                               " VALUES (2, ?, ?, ?, 0, 0)"),
                {QStringLiteral("W-%1").arg(a + 1), true, true}));
        tx.commit();
        // Every account holds every stock, enough for the sales of a long run.
        for (int acct : accounts)
            for (int stock : stocks)
                if (post(db, trade(acct, stock, TransType::Purchase, 100000, 10)) != PostingResult::Done)
                    return;
        ready = true;
    }
    ~Office()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }

    static Transaction trade(qint32 acct, qint32 prod, TransType type, double quantity, int unit)
    {
        Transaction t;
        t.lAcctID = acct;
        t.lProdID = prod;
        t.nTypeOfTrans = int(type);
        t.fBuySellQuant = quantity;
        t.fUnitPrice = t.fCarryPrice = Price::fromRaw(qint64(unit) * Price::Scale);
        t.fOrigMortFactor = t.fCurrMortFactor = 1.0;
        t.TransDate = t.sCarryDate = t.DateEntered = QDateTime(QDate(2024, 6, 3), QTime(0, 0));
        return t;
    }
    PostingResult post(DBase& conn, const Transaction& t) const
    {
        auto rs = conn.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE id = 0"));
        if (!nXferContainerToTransRecSet(*rs, t, /*addNew*/ true))
            throw std::runtime_error("the trade could not be filled in");
        return PostTheTrade(conn, *rs, Today, ids);
    }
};

Office* office(const benchmark::State& state)
{
    return sharedOffice<Office>(state.range(0));
}

/// One workstation's run: its operations' times by kind, and its refusals.
struct Station {
    std::array<std::vector<double>, KindCount> ms;
    std::array<int, KindCount> refusedOf{};
    QString firstError;  ///< the first operation that threw, as it said
    int refused = 0;
    QStringList numbers;
};

void work(const Office& o, const ConnectionSettings& settings, int seed, qint64 runMs, Station& out)
{
    DBase conn;
    if (!conn.DBInit(settings))
        return;
    conn.setCurrentUserId(1);
    const Everyone access;
    std::mt19937 rng(seed);
    auto pick = [&](const QList<int>& from) { return from[int(rng() % from.size())]; };
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < runMs) {
        int roll = int(rng() % 100);
        int kind = 0;
        while (roll >= KindWeights[kind])
            roll -= KindWeights[kind++];
        const qint32 acct = pick(o.accounts);
        const qint32 stock = pick(o.stocks);
        QElapsedTimer timer;
        timer.start();
        const int refusedBefore = out.refused;
        try {
            switch (Kind(kind)) {
            case Buy:
                out.refused += o.post(conn, Office::trade(acct, stock, TransType::Purchase, 10, 10 + int(rng() % 5))) != PostingResult::Done;
                break;
            case Sell:
                out.refused += o.post(conn, Office::trade(acct, stock, TransType::Sale, 3, 12)) != PostingResult::Done;
                break;
            case Edit: {
                // The account's oldest lot of the stock: the one FIFO sales relieve.
                const QVariant id = conn.scalar(QStringLiteral("SELECT MIN(id) FROM trans WHERE acc_id = ? AND prod_id = ? AND typeoftrans = 0"),
                                                {acct, stock});
                auto rs = conn.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE id = ?"), {id});
                if (rs->eof())
                    break;
                Transaction before;
                XferTransRecordToTransaction(*rs, before);
                shell::RecordSnapshot snapshot;
                shell::SnapshotRecord(snapshot, *rs);
                rs->Edit();
                rs->setCols(QStringLiteral("unitprice"), QVariant::fromValue(Price::fromRaw((9 + qint64(rng() % 3)) * Price::Scale)));
                const CheckedEdit done = EditTheTradeChecked(conn, *rs, before, snapshot, Today, o.ids);
                out.refused += done.result != PostingResult::Done;
                break;
            }
            case Delete: {
                // A purchase of this run that nothing has closed.
                const QVariant id = conn.scalar(
                    QStringLiteral("SELECT MAX(t.id) FROM trans t WHERE t.acc_id = ? AND t.typeoftrans = 0 AND t.bsquant = 10"
                                   " AND NOT EXISTS (SELECT 1 FROM trans c WHERE c.buyid = t.id)"),
                    {acct});
                auto rs = conn.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE id = ?"), {id});
                if (!rs->eof())
                    out.refused += !DeleteTheTrade(conn, *rs, Today, o.ids);
                break;
            }
            case Bill: {
                billing::BillEntry e;
                e.accountId = e.shownAccountId = pick(o.billingAccounts);
                e.type = InvoiceType::Invoice;
                e.number = billing::ProposedBillNumber(conn);
                e.keepsProposedNumber = true;
                e.date = QDateTime(Today, QTime(9, 0));
                e.dueDate = e.date.addDays(30);
                e.preparedBy = 1;
                out.numbers << billing::SaveBill(conn, access, e).number;
                break;
            }
            case Holdings: {
                auto rs = conn.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE acc_id = ? AND qonhand > 0"), {acct});
                rs->MoveLast();
                benchmark::DoNotOptimize(rs->RecordCount());
                break;
            }
            default:
                break;
            }
        } catch (const std::exception& e) {
            ++out.refused;
            if (out.firstError.isEmpty())
                out.firstError = QString::fromUtf8(e.what());
        }
        out.refusedOf[size_t(kind)] += out.refused - refusedBefore;
        out.ms[size_t(kind)].push_back(double(timer.nsecsElapsed()) / 1e6);
    }
}

/// The accounts whose free cash is not what their trades add up to.
int accountsWithCashOff(DBase& db)
{
    QHash<int, Currency> expected;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM trans ORDER BY id"));
    for (; !rs->eof(); rs->MoveNext()) {
        Transaction t;
        XferTransRecordToTransaction(*rs, t);
        expected[t.lAcctID] += CalcCashChange(t, /*reverse*/ false);
    }
    int off = 0;
    auto accounts = db.OpenRecordset(QStringLiteral("SELECT id, cashbal FROM files WHERE intype = 2"));
    for (; !accounts->eof(); accounts->MoveNext())
    {
        const int id = accounts->Cols(QStringLiteral("id")).toInt();
        const Currency stored = accounts->Cols(QStringLiteral("cashbal")).value<Currency>();
        if (stored != expected.value(id)) {
            ++off;
            if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
                fprintf(stderr, "account %d stored %s expected %s\n", id, qPrintable(stored.toString()), qPrintable(expected.value(id).toString()));
        }
    }
    return off;
}

double percentile95(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
}

void BM_WorkstationMix(benchmark::State& state)
{
    Office* o = office(state);
    if (!o)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG), or the office could not be made");
    const int connections = int(state.range(1));
    const qint64 runMs = state.range(2) * 1000;
    CountingMessages messages;
    setMessagePresenter(&messages);
    std::vector<Station> stations{size_t(connections)};
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        std::vector<std::thread> threads;
        for (int c = 0; c < connections; ++c)
            threads.emplace_back(work, std::cref(*o), o->db.settings(), 1000 + c, runMs, std::ref(stations[size_t(c)]));
        for (std::thread& t : threads)
            t.join();
        seconds = double(wall.elapsed()) / 1000;
    }
    setMessagePresenter(nullptr);
    int total = 0;
    int refused = 0;
    QStringList numbers;
    for (int k = 0; k < KindCount; ++k) {
        std::vector<double> all;
        for (const Station& s : stations)
            all.insert(all.end(), s.ms[size_t(k)].begin(), s.ms[size_t(k)].end());
        total += int(all.size());
        state.counters[std::string(KindNames[k]) + "/s"] = double(all.size()) / seconds;
        state.counters[std::string(KindNames[k]) + "_p95_ms"] = percentile95(all);
        int refusedOfKind = 0;
        for (const Station& s : stations)
            refusedOfKind += s.refusedOf[size_t(k)];
        state.counters[std::string(KindNames[k]) + "_refused"] = refusedOfKind;
    }
    QString firstError;
    for (const Station& s : stations) {
        refused += s.refused;
        numbers += s.numbers;
        if (firstError.isEmpty())
            firstError = s.firstError;
    }
    state.counters["ops/s"] = double(total) / seconds;
    state.counters["refused"] = refused;
    state.counters["messages"] = messages.shown.load();
    // Nothing lost or doubled: every lot replays to what is stored, every
    // account's cash is the sum of its trades.
    state.counters["lots_off"] = RecalcQuantityOnHand(o->db, 0, 0).rewritten;
    state.counters["cash_off"] = accountsWithCashOff(o->db);
    state.counters["bill_numbers_twice"] = double(numbers.size() - QSet<QString>(numbers.cbegin(), numbers.cend()).size());
    const QStringList said = (firstError.isEmpty() ? QStringList() : QStringList{firstError}) + messages.first;
    if (!said.isEmpty())
        state.SetLabel(said.join(QStringLiteral(" | ")).left(300).toStdString());
}

} // namespace

// {engine, connections, seconds}
BENCHMARK(BM_WorkstationMix)
    ->Args({1, 16, 30})
    ->Args({1, 8, 30})
    ->Args({1, 1, 15})
    ->Args({0, 4, 15})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication, Office>(argc, argv);
}
