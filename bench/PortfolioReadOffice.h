#pragma once

#include "OfficeData.h"
#include "PortfolioOffice.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <memory>

namespace tavrell::bench {

/// The portfolio office of a benchmark that only reads it: on SQLite the
/// cached office file as it is, on PostgreSQL a new office filled and
/// analysed (dropped again with the fixture). `ready` is false when the
/// engine's office cannot be had (no PostgreSQL server). Benchmark fixtures
/// derive from it and add what they read once.
struct PortfolioReadOffice {
    std::unique_ptr<DBase> office = std::make_unique<DBase>();
    DBase& db = *office;
    bool ready = false;

    explicit PortfolioReadOffice(Engine engine)
    {
        if (engine == Engine::SQLite) {
            PortfolioOfficeData().openCachedOffice(db);
            ready = db.isOpen();
        } else {
            ready = OfficeData::createOffice(db, engine, {});
            if (ready) {
                PortfolioOfficeData().fill(db);
                db.Execute(QStringLiteral("VACUUM ANALYZE"));
            }
        }
    }
    ~PortfolioReadOffice()
    {
        if (ready)
            OfficeData::dropOffice(db);
        ready = false;
        office.reset();
    }
    PortfolioReadOffice(const PortfolioReadOffice&) = delete;
    PortfolioReadOffice& operator=(const PortfolioReadOffice&) = delete;
};

/// The trans columns the position engine reads a lot from, in its order: the
/// yardsticks read them forward only beside what the engine does.
inline QString lotYardstickColumns()
{
    return QStringLiteral(
        "id, acc_id, prod_id, typeoftrans, transsubcat, thecurrency, buyid, transdate, dateentered, bsquant, "
        "qonhand, qathome, unitprice, UnitPriceAdj, AllFeesPerShareAdj, otherexp, miscfees, secfees, carryprice, "
        "CarryPriceAdj, carrydate, origfactordate, currfactordate, origmortfactor, currmortfactor, ytm, ytc, flags");
}
inline constexpr int LotYardstickColumnCount = 28;

/// The yardsticks' read: the rows of `sql`, forward only, every column
/// touched. Returns the number of rows.
inline qint64 readTouchingEveryColumn(DBase& db, const QString& sql, const QVariantList& params)
{
    qint64 rows = 0;
    db.readRows(sql, params, [&rows](QSqlQuery& q) {
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
    });
    return rows;
}

} // namespace tavrell::bench
