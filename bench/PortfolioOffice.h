#pragma once

#include "foundation/DBase.h"

#include <QDate>
#include <QString>
#include <cstdint>

namespace tavrell::bench {

/// The size of a generated portfolio office.
struct PortfolioShape {
    int employees = 20;
    int accounts = 2000;     ///< one per contact; every tenth keeps its cash in the money-market fund
    int products = 3000;     ///< besides the money-market fund, "***CASH***" and "***DEBT***"
    int splits = 36;
    int trades = 1000000;    ///< trading events; a close by method and the cash-fund trades add rows
    int years = 10;          ///< of trades and month-end prices, ending on `lastDay`
    QDate lastDay{2024, 12, 31};
};

/// What a generated office holds, for the benchmarks' notes.
struct PortfolioCounts {
    qint64 contacts = 0, accounts = 0, products = 0, prices = 0, splits = 0, trades = 0;
};

/// Generates the portfolio office the trading benchmarks run on: contacts of
/// the employees with one investment account each; stocks, coupon bonds with
/// maturities and call dates, a mortgage-backed product with factors, funds,
/// options, a money-market fund and the cash and debt pseudo products; month-
/// end prices of every product; splits; and trades over the years: purchases,
/// sales that name their lot or close by FIFO or LIFO, deliveries, income,
/// fees, funds in and out.
///
/// The trades are what posting would leave: every close names a lot of its
/// account and product dated no later and never takes more than it holds;
/// qonhand, qathome and the adjusted prices are the lots' replay through
/// their closes and splits; an account keeping free cash has the cash of its
/// trades in `cashbal`, one keeping its cash in the fund has a fund trade for
/// each (fund sales relieving the fund's lots). Seeded and deterministic;
/// written set-wise in one transaction.
class PortfolioOfficeData {
public:
    /// Bump when the rows generated change, so that cached office files are rebuilt.
    static constexpr int Generation = 4;

    explicit PortfolioOfficeData(std::uint64_t seed = 20261217) : m_seed(seed) {}

    /// Fills the open, empty office `db`.
    PortfolioCounts fill(DBase& db, const PortfolioShape& shape = {}) const;

    /// The SQLite office of the full shape, built once per machine into the
    /// benchmark cache folder (rebuilt when `Generation` or the seed changes;
    /// built under a temporary name, so a killed build leaves nothing that
    /// passes for an office) and opened on `db`. Returns the file's path.
    QString openCachedOffice(DBase& db) const;

    /// An office a benchmark may change, opened on `db`: on SQLite a copy of
    /// the cached office in `folder` (of another shape, a new file filled
    /// there), on PostgreSQL a new office filled.
    /// False when the engine's office cannot be had (no PostgreSQL server).
    bool openWritableOffice(DBase& db, Engine engine, const QString& folder, const PortfolioShape& shape = {}) const;

    /// The full shape with TAVRELL_BENCH_PORTFOLIO_ACCOUNTS accounts (2,000
    /// when unset) and their share of the trades, 500 for each account: the
    /// same office at another size, to see how a benchmark grows with it.
    static PortfolioShape shapeFromEnvironment();

private:
    std::uint64_t m_seed;
};

} // namespace tavrell::bench
