// The reports made from the saved month-end history: changes in market
// value (kinds 100 and 103) and significant flows (kind 104), run as a
// report window runs them.
#include "ReportRunFixture.h"

#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;

namespace {

// Seeds balance history and turns a run's result into plain strings, so each test can compare
// whole rows at once.
class ValueChangeReportsTest : public ReportRunFixture {
protected:
    /// The rows over `columns`, amounts in whole units.
    static QStringList valueRows(catalog::RptContainer& rc, const QStringList& columns)
    {
        // Walks the container's own cursor and leaves it at the end. Cells are joined with bars,
        // so an empty title shows as two bars in a row, as in "P-1||1000|1250|100". No records
        // give an empty list.
        QStringList rows;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            QStringList cells;
            for (const QString& c : columns) {
                const QVariant v = rc.Cols(c);
                // Being convertible to Currency isn't enough, since a value of another type may
                // convert too. The exact type check keeps such values in their own text form, and
                // only real amounts are printed without decimals.
                cells << (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>()
                              ? v.value<Currency>().toString(0)
                              : v.toString());
            }
            rows << cells.join(u'|');
        }
        return rows;
    }

    void history(qint32 account, const QDate& end, const char* market, const char* contributions = "0")
    {
        // Amounts are passed as text and the parse result is dereferenced at once, so they must be
        // valid numbers. The month end is stored as the start of that day.
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, market_val, cash_balance, contributions) "
                     "VALUES (?, ?, 0, ?, 0, ?)",
                     {account, end.startOfDay(), QVariant::fromValue(*Currency::parse(QString::fromLatin1(market))),
                      QVariant::fromValue(*Currency::parse(QString::fromLatin1(contributions)))});
    }
};
TAVRELL_BOTH_ENGINES(ValueChangeReportsTest);

TEST_P(ValueChangeReportsTest, ValueChangesPrintTheMonthEndsTheyUsed)
{
    // Only the first account gets history. Its two month ends supply the start value 1000 and the
    // end value 1250, and the March contribution of 100 is the expected net flow.
    history(accountPat, QDate(2024, 2, 29), "1000");
    history(accountPat, QDate(2024, 3, 31), "1250", "100");
    const QStringList columns = {QStringLiteral("accounts.accnum"), QStringLiteral("accounts.Title"),
                                 QStringLiteral("valuechanges.start_value"), QStringLiteral("valuechanges.end_value"),
                                 QStringLiteral("valuechanges.net_flow")};
    // Each kind gets its own stored report and run over the same history, and both must give
    // identical rows.
    for (int kind : {100, 103}) {
        SCOPED_TRACE(kind);
        const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = kind, .detailFields = columns});
        ScriptedMessages messages;
        ReportRun run(services());
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), id,
                              parameters({accountPat, accountSam}, QDate(2024, 3, 10), QDate(2024, 4, 15))));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(run.noRowsReason().isEmpty()) << run.noRowsReason().toStdString();
        // An account without history still gets a row when another account has some: the notice
        // takes the place of its title and its amounts are zero.
        EXPECT_EQ(valueRows(*run.ReportData(), columns),
                  (QStringList{QStringLiteral("P-1||1000|1250|100"),
                               QStringLiteral("S-1| ** NO Account Balance History **|0|0|0")}));
        // The run replaces the requested dates with the month ends before them: 10 March becomes
        // 29 February and 15 April becomes 31 March. Later checks read these changed parameters.
        EXPECT_EQ(run.parameters().StartDate.date(), QDate(2024, 2, 29));
        EXPECT_EQ(run.parameters().EndDate.date(), QDate(2024, 3, 31));
        EXPECT_EQ(run.ARReport()->runInfo.startDate, QDate(2024, 2, 29));

        // A reload measures the same months, not a month earlier each time.
        ASSERT_TRUE(run.Restart());
        // Stepping back again from 29 February would land on 31 January, which has no balance
        // stored here.
        EXPECT_EQ(run.parameters().StartDate.date(), QDate(2024, 2, 29));
        EXPECT_EQ(run.parameters().EndDate.date(), QDate(2024, 3, 31));
        // value(0) gives an empty string when there are no rows, so an empty reload fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(valueRows(*run.ReportData(), columns).value(0), QStringLiteral("P-1||1000|1250|100"));
    }
}

TEST_P(ValueChangeReportsTest, SignificantFlowsKeepTheRunsDates)
{
    history(accountPat, QDate(2024, 1, 31), "1000");
    history(accountPat, QDate(2024, 2, 29), "1500", "500");
    // The flow is dated 12 February, inside the requested period. Its quantity of 500 at a unit
    // price of 1 agrees with the 500 expected in the dollar column.
    db().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, unitprice, miscfees, otherexp) "
                 "VALUES (?, 0, 18, ?, 500, ?, 0, 0)",
                 {accountPat, QDate(2024, 2, 12).startOfDay(), QVariant::fromValue(*Price::parse(QStringLiteral("1")))});
    const QStringList columns = {QStringLiteral("accounts.accnum"), QStringLiteral("sigflow.transtype"),
                                 QStringLiteral("sigflow.dollar"), QStringLiteral("sigflow.threshamount")};
    const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = 104, .detailFields = columns});
    ScriptedMessages messages;
    ReportRun run(services());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), id,
                          parameters({accountPat}, QDate(2024, 2, 10), QDate(2024, 3, 15))));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(valueRows(*run.ReportData(), columns), QStringList{QStringLiteral("P-1|0|500|100")});
    // Unlike kinds 100 and 103, this kind leaves the requested dates alone: 10 February and 15
    // March come back unchanged, not moved to month ends.
    EXPECT_EQ(run.parameters().StartDate.date(), QDate(2024, 2, 10));
    EXPECT_EQ(run.parameters().EndDate.date(), QDate(2024, 3, 15));
}

TEST_P(ValueChangeReportsTest, WithoutHistoryTheUserIsToldAndNoRowShows)
{
    // No balance is seeded, so no selected account has history. Here the account gets no row with
    // a notice, as it would beside an account that has history; the result is simply empty.
    for (int kind : {100, 104}) {
        SCOPED_TRACE(kind);
        const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = kind,
                                  .detailFields = {QStringLiteral("accounts.accnum")}});
        ScriptedMessages messages;
        ReportRun run(services());
        // Finding nothing isn't a failed start: Start still returns true, and the record count and
        // the message tell the outcome.
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), id, parameters({accountPat})));
        EXPECT_EQ(run.ReportData()->RecordCount(), 0);
        // Comparing the whole list also proves that the message appears exactly once and that no
        // other comes with it.
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("There are no Account History records.")});
    }
}

} // namespace
