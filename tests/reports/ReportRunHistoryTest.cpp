// Report runs of the saved account history: assets under management and
// sources and uses of cash, on the light set-up, with the dates they write back.
#include "ReportRunFixture.h"

#include "foundation/DateText.h"
#include "positions/MissingPriceList.h"
#include "reports/model/FactoryReports.h"
#include "reports/render/EngineSection.h"
#include "reports/render/ReportPaginator.h"
#include "support/ScriptedMessages.h"

#include <map>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;

namespace {

// Adds saved balances to the shared fixture, and two ways to compare results: the rows of the
// container, or the lines as they are printed.
class ReportRunHistoryTest : public ReportRunFixture {
protected:
    /// The rows over `columns`, amounts with two decimals.
    static QStringList historyRows(catalog::RptContainer& rc, const QStringList& columns)
    {
        QStringList rows;
        // Leaves the container past its last row, unlike rowsOf of the fixture, so a caller that
        // reads on has to call MoveFirst itself.
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            QStringList cells;
            for (const QString& c : columns) {
                const QVariant v = rc.Cols(c);
                // Currency is a type of the program, not of Qt, and is formatted explicitly to two
                // decimals, so 500 reads as 500.00. Other values use their plain text.
                cells << (v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>().toString(2) : v.toString());
            }
            rows << cells.join(u'|');
        }
        return rows;
    }
    // Takes cash before market value, whereas addMonthEnd takes the market value first. Both are
    // plain strings, so swapped arguments compile without complaint.
    void addCashRow(qint32 account, const QDate& end, int balType, const char* cash, const char* market)
    {
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, cash_balance, market_val) VALUES (?, ?, ?, ?, ?)",
                     {account, end.startOfDay(), balType, QVariant::fromValue(*Currency::parse(QString::fromLatin1(cash))),
                      QVariant::fromValue(*Currency::parse(QString::fromLatin1(market)))});
    }
    /// The lines the pages print below their headings, each line's texts left to right.
    static QStringList printedLines(const std::vector<ReportPage>& pages)
    {
        QStringList lines;
        for (const ReportPage& page : pages) {
            // Groups texts by line, then by left edge. Tops are rounded down to a multiple of 120,
            // so tops of 1210 and 1290 both count as 1200 and texts of slightly different height
            // share a line. The section is part of the key to keep neighbouring sections apart.
            // The ordered maps yield the reading order, whatever order the page lists its items
            // in; of two texts at the same left edge on one line, the later one stays.
            std::map<std::pair<int, int>, std::map<int, QString>> byLine;
            // Headings and page footers are left out, as are blank texts; group sections, detail
            // and report footer remain.
            for (const PageItem& item : page.items)
                if (item.kind == PageItemKind::Text && !item.text.trimmed().isEmpty()
                    && item.section != Section::ReportHeader && item.section != Section::PageHeader
                    && item.section != Section::PageFooter)
                    byLine[{item.box.top() - item.box.top() % 120, item.section}][item.box.left()] = item.text.trimmed();
            for (const auto& [at, texts] : byLine) {
                QStringList line;
                for (const auto& [left, text] : texts)
                    line << text;
                lines << line.join(u'|');
            }
        }
        return lines;
    }
    // Withdrawals, interest and dividends are fixed at 0, so contributions and fees are the only
    // flows a test can vary.
    void addMonthEnd(qint32 account, const QDate& end, int balType, const char* market, const char* cash,
                     const char* contributions, const char* fees)
    {
        const auto money = [](const char* text) { return QVariant::fromValue(*Currency::parse(QString::fromLatin1(text))); };
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, market_val, cash_balance, Contributions, Withdrawals, "
                     "Fees, interest_paid, dividends_paid) VALUES (?, ?, ?, ?, ?, ?, 0, ?, 0, 0)",
                     {account, end.startOfDay(), balType, money(market), money(cash), money(contributions), money(fees)});
    }
};
TAVRELL_BOTH_ENGINES(ReportRunHistoryTest);

// A month-end save stores the whole account and each of its asset classes:
// the factory Balance History shows each kind apart and totals no class into
// the whole it is part of.
TEST_P(ReportRunHistoryTest, FactoryBalanceHistoryTotalsEachKindApart)
{
    // The 175,000 appears twice, in the whole account (0) and in class 5. One total over all kinds
    // would give 175,000 + 7,266 + 175,000 = 357,266, and the fee of 120 would count double.
    addMonthEnd(accountPat, QDate(2023, 12, 31), 0, "180000", "2000", "175000", "0");
    addMonthEnd(accountPat, QDate(2023, 12, 31), 1, "7266", "0", "7266", "0");
    addMonthEnd(accountPat, QDate(2023, 12, 31), 5, "0", "2000", "175000", "0");
    addMonthEnd(accountPat, QDate(2024, 1, 31), 0, "181500", "1500", "0", "120");
    addMonthEnd(accountPat, QDate(2024, 1, 31), 5, "0", "1500", "0", "120");
    // Sam's balance is there to be left out: the run asks for Pat's account only, and no line
    // below may show it.
    addMonthEnd(accountSam, QDate(2024, 1, 31), 0, "5000", "100", "900", "0");
    // Writes the factory definitions into the reports table. Their ids are not known beforehand,
    // so the one needed is looked up by name and group.
    writeFactoryReports(db(), factoryReportSet());
    const qint32 id = db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = 'Balance History' AND RptGroup = ?"),
                                  {code(ReportGroupKind::Account)})
                          .toInt();
    // An empty QVariant converts to 0, so this stops the test here if the lookup gave nothing.
    ASSERT_GT(id, 0);
    auto def = std::make_unique<ReportDef>(db());
    def->Load(*db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id}));
    // Handing the definition to the fixture makes it visible to the lookup in services(), as
    // stored() does for definitions built by a test.
    definitions.push_back(std::move(def));

    ScriptedMessages messages;
    ReportRun run(services());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Account), id, parameters({accountPat})));
    // The check goes through the printed pages, because the Total lines have to be seen as they
    // come out of the layout.
    ReportPaginator paginator(*run.ARReport());
    paginator.setShowErrors(false);
    ASSERT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // After date and kind come market value, cash, contributions, withdrawals and fees, then
    // interest and dividends, which are all zero. The Total lines have only the last five: market
    // value and cash are balances at a date, and adding two month ends would mean nothing.
    EXPECT_EQ(printedLines(paginator.pages()),
              (QStringList{QStringLiteral("P-1"), QStringLiteral("0"),
                           QStringLiteral("12/31/2023|0|$180,000.00|$2,000.00|$175,000.00|$0.00|$0.00|$0.00|$0.00"),
                           QStringLiteral("1/31/2024|0|$181,500.00|$1,500.00|$0.00|$0.00|$120.00|$0.00|$0.00"),
                           QStringLiteral("Total|$175,000.00|$0.00|$120.00|$0.00|$0.00"), QStringLiteral("1"),
                           QStringLiteral("12/31/2023|1|$7,266.00|$0.00|$7,266.00|$0.00|$0.00|$0.00|$0.00"),
                           QStringLiteral("Total|$7,266.00|$0.00|$0.00|$0.00|$0.00"), QStringLiteral("5"),
                           QStringLiteral("12/31/2023|5|$0.00|$2,000.00|$175,000.00|$0.00|$0.00|$0.00|$0.00"),
                           QStringLiteral("1/31/2024|5|$0.00|$1,500.00|$0.00|$0.00|$120.00|$0.00|$0.00"),
                           QStringLiteral("Total|$175,000.00|$0.00|$120.00|$0.00|$0.00")}));
    run.End();
}

TEST_P(ReportRunHistoryTest, AssetsUnderManagementShowsTheEndDateAlone)
{
    // Gives Pat a title, so the row for Sam below can be seen to carry the notice about missing
    // history in the place where a title stands.
    db().Execute("UPDATE files SET title = 'Pat Growth' WHERE id = ?", {accountPat});
    // Equity is the market value of class 1, 500. Cash joins the cash balance and the market value
    // of class 5, 100 + 250 = 350, which makes a total of 850.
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
    // An account without balances keeps its row with zeros and a notice, so the reader sees that
    // it was asked for and not forgotten.
    EXPECT_EQ(historyRows(*run.ReportData(), columns),
              (QStringList{QStringLiteral("P-1|Pat Growth|500.00|350.00|850.00"),
                           QStringLiteral("S-1| ** NO Account Balance History **|0.00|0.00|0.00")}));
    // The run was given 1 January as its start. It blanks that in its parameters and in the
    // report's own run information, because the assets belong to a single day.
    EXPECT_TRUE(run.parameters().StartDate.isNull());
    EXPECT_EQ(run.parameters().EndDate.date(), QDate(2024, 3, 31));
    EXPECT_FALSE(run.ARReport()->runInfo.startDate.isValid());
}

// A day still to come is valued as of today, and the report shows today.
TEST_P(ReportRunHistoryTest, AssetsUnderManagementAfterTodayShowsToday)
{
    const QStringList columns{QStringLiteral("accounts.accnum"), QStringLiteral("managedassets.total")};
    const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = 102, .detailFields = columns});
    // Read once and reused for the inserted row, the end date and the expected text, so these
    // agree with each other.
    const QDate today = QDate::currentDate();
    // Today a month end: its saved history is read.
    if (today.day() == today.daysInMonth())
        addCashRow(accountPat, today, 5, "0", "0");
    ScriptedMessages messages;
    ReportRun run(services());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), id,
                          parameters({accountPat}, QDate(2024, 1, 1), today.addYears(1))));
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().endsWith(
        QStringLiteral("after today. The assets are valued as of today, %1.").arg(FormatShortDate(today))))
        << messages.texts().front().toStdString();
    // The corrected period is handed back as well: the start is blank and the end is today, not
    // the day a year ahead that was asked for.
    EXPECT_TRUE(run.parameters().StartDate.isNull());
    EXPECT_EQ(run.parameters().EndDate.date(), today);
}

// A day that is no month end has no price rows of its own, most days: the
// holdings are valued at 0 and the run lists the products it lacked, once,
// as the performance reports do, instead of a report of zeros without a word.
TEST_P(ReportRunHistoryTest, AssetsUnderManagementOfAnotherDayListsTheHoldingsWithoutItsPrice)
{
    const QStringList columns{QStringLiteral("accounts.accnum"), QStringLiteral("managedassets.equity"),
                              QStringLiteral("managedassets.total")};
    const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = 102, .detailFields = columns});
    struct Case {
        const char* name;
        const char* priceOfTheDay; ///< nullptr: no price row on the day
        QStringList rows;
        QList<positions::MissingPrice> shown;
    };
    // On this day Pat holds the 10 units of January and Sam the 5 of 5 March; the trade of June
    // has not happened yet.
    const QDate day(2024, 3, 15);
    // With no deposits, the purchases leave cash of -100 and -50. At a price of 11 the holdings
    // are worth 10 x 11 = 110 and 5 x 11 = 55, so the totals are 10 and 5. Without a price they
    // count as 0 and the totals equal the cash. Both accounts hold the same product, yet it is
    // listed once.
    const Case cases[] = {
        {"no price of the day", nullptr, {"P-1|0.00|-100.00", "S-1|0.00|-50.00"},
         {positions::MissingPrice{product, "ACME", day}}},
        {"a price of the day", "11", {"P-1|110.00|10.00", "S-1|55.00|5.00"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the price of an earlier case. The product's own current price of 12.5 remains,
        // but it must not be used for a past day.
        db().Execute("DELETE FROM price");
        if (c.priceOfTheDay)
            db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                         {product, day.startOfDay(),
                          QVariant::fromValue(*Price::parse(QString::fromLatin1(c.priceOfTheDay)))});
        ScriptedMessages messages;
        int windows = 0;
        QList<positions::MissingPrice> shown;
        ReportRunServices s = services();
        // Counts the calls apart from keeping the lines, so a second window with the same contents
        // would be noticed. The lambda refers to locals of this pass, so the run has to stay
        // inside the loop body.
        s.showMissingPrices = [&](const positions::MissingPriceList& list) {
            ++windows;
            shown = list.lines();
        };
        ReportRun run(s);
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), id,
                              parameters({accountPat, accountSam}, QDate(2024, 1, 1), day)));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(historyRows(*run.ReportData(), columns), c.rows);
        // When nothing is missing the hook must not be called at all, not even with an empty list.
        EXPECT_EQ(windows, c.shown.isEmpty() ? 0 : 1);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_P(ReportRunHistoryTest, SourcesAndUsesHandsBackItsMonthEnds)
{
    // The balances sit on the month ends the run is expected to choose: a period from 1 March
    // opens with the balance of 29 February, and one that ends on 20 September closes with the
    // last full month, 31 August.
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
    // The parameters now hold the month ends that were used, not the dates that were asked for, so
    // the report names the period its figures belong to.
    EXPECT_EQ(run.parameters().StartDate.date(), QDate(2024, 2, 29));
    EXPECT_EQ(run.parameters().EndDate.date(), QDate(2024, 8, 31));

    // Without history the user is told why and the report has no rows.
    db().Execute("DELETE FROM balance");
    // Restart reads the database again, so the deleted balances take effect on the same run. It
    // still returns true: a report without rows is a result, not a failed start.
    ASSERT_TRUE(run.Restart());
    EXPECT_EQ(run.ReportData()->RecordCount(), 0);
    // The first run left the list empty, as checked above, so this one message comes from the
    // restart.
    ASSERT_EQ(messages.texts().size(), 1);
    // Only the fixed beginning is compared; what follows the opening quote is left unchecked.
    EXPECT_TRUE(messages.texts().front().startsWith(QStringLiteral("There are no Account History records for '")))
        << messages.texts().front().toStdString();
}

} // namespace
