// Builds the portfolio office of the trading benchmarks and prints what it
// holds: `build_portfolio_office` makes (or finds) the cached SQLite file;
// `build_portfolio_office --postgres` fills a fresh schema on the server
// TAVRELL_TEST_PG names and drops it again.

#include "OfficeData.h"
#include "PortfolioOffice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

using namespace tavrell;
using namespace tavrell::bench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool postgres = app.arguments().contains(QStringLiteral("--postgres"));
    QElapsedTimer timer;
    timer.start();
    DBase db;
    try {
        if (postgres) {
            if (!OfficeData::createOffice(db, Engine::PostgreSQL, {})) {
                std::fprintf(stderr, "TAVRELL_TEST_PG names no server\n");
                return 1;
            }
            PortfolioOfficeData().fill(db);
        } else {
            const QString path = PortfolioOfficeData().openCachedOffice(db);
            std::printf("office file: %s (%.1f MB)\n", qPrintable(path), QFileInfo(path).size() / 1048576.0);
        }
        std::printf("%s office ready in %.1f s\n", OfficeData::engineName(db.engine()), timer.elapsed() / 1000.0);
        for (const char* table : {"users", "clients", "files", "products", "price", "split", "trans"})
            std::printf("  %-8s %10lld rows\n", table,
                        db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toLongLong());
        OfficeData::dropOffice(db);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
