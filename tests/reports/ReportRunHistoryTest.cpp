// Report runs of the saved account history: assets under management and
// sources and uses of cash, on the light set-up, with the dates they write back.
#include "ReportRunFixture.h"

#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;

namespace {

class ReportRunHistoryTest : public ReportRunFixture {
protected:
    /// The rows over `columns`, amounts with two decimals.
    static QStringList historyRows(catalog::RptContainer& rc, const QStringList& columns)
    {
        QStringList rows;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            QStringList cells;
            for (const QString& c : columns) {
                const QVariant v = rc.Cols(c);
                cells << (v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>().toString(2) : v.toString());
            }
            rows << cells.join(u'|');
        }
        return rows;
    }
    void addCashRow(qint32 account, const QDate& end, int balType, const char* cash, const char* market)
    {
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, cash_balance, market_val) VALUES (?, ?, ?, ?, ?)",
                     {account, end.startOfDay(), balType, QVariant::fromValue(*Currency::parse(QString::fromLatin1(cash))),
                      QVariant::fromValue(*Currency::parse(QString::fromLatin1(market)))});
    }
};
TAVRELL_BOTH_ENGINES(ReportRunHistoryTest);

TEST_P(ReportRunHistoryTest, AssetsUnderManagementShowsTheEndDateAlone)
{
    db().Execute("UPDATE files SET title = 'Pat Growth' WHERE id = ?", {accountPat});
    addCashRow(accountPat, QDate(2024, 3, 31), 1, "0", "500");
    addCashRow(accountPat, QDate(2024, 3, 31), 5, "100", "250");
    const QStringList columns{QStringLiteral("accounts.accnum"), QStringLiteral("accounts.Title"),
                              QStringLiteral("managedassets.equity"), QStringLiteral("managedassets.cash"),
                              QStringLiteral("managedassets.total")};
    const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = 102, .detailFields = columns});
    ScriptedMessages messages;
    ReportRun run(services());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), id,
                          parameters({accountPat, accountSam}, QDate(2024, 1, 1), QDate(2024, 3, 31))));
    EXPECT_TRUE(run.noRowsReason().isEmpty()) << run.noRowsReason().toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(historyRows(*run.ReportData(), columns),
              (QStringList{QStringLiteral("P-1|Pat Growth|500.00|350.00|850.00"),
                           QStringLiteral("S-1| ** NO Account Balance History **|0.00|0.00|0.00")}));
    EXPECT_TRUE(run.parameters().StartDate.isNull());
    EXPECT_EQ(run.parameters().EndDate.date(), QDate(2024, 3, 31));
    EXPECT_FALSE(run.ARReport()->runInfo.startDate.isValid());
}

TEST_P(ReportRunHistoryTest, SourcesAndUsesHandsBackItsMonthEnds)
{
    addCashRow(accountPat, QDate(2024, 2, 29), 5, "200", "0");
    addCashRow(accountPat, QDate(2024, 8, 31), 5, "190", "0");
    const QStringList columns{QStringLiteral("accounts.accnum"), QStringLiteral("accounts.Title"),
                              QStringLiteral("srcanduse.start_value"), QStringLiteral("srcanduse.purchases"),
                              QStringLiteral("srcanduse.end_value")};
    const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = 105, .detailFields = columns});
    ScriptedMessages messages;
    ReportRun run(services());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), id,
                          parameters({accountPat}, QDate(2024, 3, 1), QDate(2024, 9, 20))));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // The purchase of 30 June (1 at 10.00) is the period's only flow.
    EXPECT_EQ(historyRows(*run.ReportData(), columns), (QStringList{QStringLiteral("P-1||200.00|10.00|190.00")}));
    EXPECT_EQ(run.parameters().StartDate.date(), QDate(2024, 2, 29));
    EXPECT_EQ(run.parameters().EndDate.date(), QDate(2024, 8, 31));

    // Without history the user is told why and the report has no rows.
    db().Execute("DELETE FROM balance");
    ASSERT_TRUE(run.Restart());
    EXPECT_EQ(run.ReportData()->RecordCount(), 0);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(QStringLiteral("There are no Account History records for '")))
        << messages.texts().front().toStdString();
}

} // namespace
