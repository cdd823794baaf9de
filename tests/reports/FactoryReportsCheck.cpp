// The check every factory report passes: its text loads, it names only
// fields its type offers, it runs on the fixture office to at least one page
// whose texts lie within the printable width of A4 and Letter without
// overlapping, and its PDF shows its title, its headings and its values.
//
// A new factory report is one row of `factoryChecks()`. A generated report's
// row holds the description it is generated from; run the check with
// TAVRELL_FACTORY_REPORTS_OUT set to a folder to have its text (and every
// report's PDF) written there, and copy the text into src/reports/factory.
#include "FactoryFixtureBilling.h"
#include "FactoryFixtureSchedules.h"
#include "FactoryFixtureForms.h"
#include "FactoryFixturePortfolio.h"
#include "FactoryFixtureIncome.h"
#include "FactoryFixturePerformance.h"
#include "analysis/ModelComparison.h"
#include "FactoryFixtureManagerial.h"
#include "ReportRunFixture.h"
#include "analysis/ManagerialReports.h"
#include "catalog/DataField.h"
#include "catalog/FieldMap.h"
#include "foundation/FieldFormat.h"
#include "positions/PortfolioCalc.h"
#include "reports/model/FactoryReports.h"
#include "reports/model/ReportDefinitionText.h"
#include "reports/model/ReportLayoutGenerator.h"
#include "reports/model/ReportTypeMaps.h"
#include "reports/render/PagePainter.h"
#include "reports/render/ReportPaginator.h"
#include "reports/render/TextMeasure.h"
#include "reports/render/ChartValues.h"
#include "reports/render/ReportChartData.h"
#include "reports/render/ReportGatherers.h"
#include "reports/render/ui/ReportChartDrawer.h"
#include "support/PdfText.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <optional>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;

namespace {

/// The fixture records a run is for.
enum class CheckItems {
    Contacts, Projects, Accounts, Products,
    // Income, capital and distributions: the two accounts of the income fixture, over its period.
    Income,
    BillingAccounts, ToDo, Daily, ListPlan, Employees, EmployeeShares, RetainerBooks, Trades,
    // The client forms.
    Invoice, Estimate, Timesheet, Receipt, RetainerDeposit,
    // Portfolio: the three accounts that hold positions.
    Portfolio,
    // Performance and models: the review account over 2024.
    Review,
    // Managerial: the accounts M-1 to M-3, up to today and over 2024.
    ManagerialToday, ManagerialYear,
};

// One row of the check, consumed by the main test below: the file finds the shipped definition,
// the layout is generated again and compared with it, the items choose the records of the run, and
// the rest is compared with what the run draws and prints. The rows are written as positional
// initialisers, so the order of these members is part of their meaning: a new member belongs at
// the end.
struct FactoryCheck {
    // Matched against the end of the set's paths with a slash before it. It also gives the
    // relative path under which the text and the PDF are written when an output folder is set.
    const char* file;                   ///< under src/reports/factory
    CheckItems items;
    // Looked up as plain substrings of the PDF's text. A short value such as "1" or "2" is found
    // almost anywhere, so it says something mainly when the row is checked in order.
    QStringList shows;                  ///< values its PDF holds beside title and headings
    // Empty for a report written by hand. The comparison with a generated text is then left out,
    // and the other checks still apply.
    std::optional<LayoutRequest> layout; ///< a generated report's description
    // With true, the search for a value starts behind the previous match, so a value listed twice
    // must be printed twice. With false, every search starts at the top, and a repeated value is
    // satisfied by one occurrence.
    bool inOrder = false;               ///< the values stand in the PDF in the order given
    // Left empty for a report without charts. The list is compared whole, so a chart drawn twice,
    // or one drawn for an account that should have none, fails the check as well as a wrong number
    // of points.
    QList<int> chartPoints;             ///< the points of each chart drawn, in drawing order
};

// A width of 0 and a null heading mean that the row gives none: the width is passed on as 0 and
// the heading as an empty string. Field names are read as Latin-1, headings as UTF-8.
LayoutColumn column(const char* field, qint32 width = 0, const char* heading = nullptr)
{
    return {.field = QString::fromLatin1(field), .width = width,
            .heading = heading ? QString::fromUtf8(heading) : QString()};
}

LayoutRequest layout(ReportGroupKind group, int type, const char* title, const char* description)
{
    // Sets what every request needs and leaves the other members at their defaults. The callers
    // then add groups, sort fields, columns and flags to the returned copy.
    LayoutRequest r;
    r.group = group;
    r.type = ReportKind{type};
    r.title = QString::fromUtf8(title);
    r.description = QString::fromUtf8(description);
    return r;
}

/// The related documents of projects or accounts (`owner`), by owner.
LayoutRequest relatedDocuments(ReportGroupKind group, int type, const char* title, const char* owner)
{
    // Drops the last letter to get the singular for the description: "projects" becomes "project".
    // The field names below keep the plural, because that is the alias of the map, so the owner
    // passed in has to end in a plain plural "s".
    const QString record = QString::fromLatin1(owner).chopped(1);
    LayoutRequest r = layout(group, type, title, "");
    r.description = QStringLiteral("The documents of each %1: name and description").arg(record);
    r.groupFields = {QString::fromLatin1(owner) + QStringLiteral(".accnum")};
    r.sortFields = {QStringLiteral("reldocs.attach")};
    r.columns = {column("reldocs.attach", 4000, "Document Name"), column("reldocs.thetext")};
    r.showPeriod = false;
    return r;
}

/// The related contacts of projects or accounts (`owner`, whose map is `map`), by owner.
LayoutRequest relatedContacts(ReportGroupKind group, int type, const char* title, const char* owner, const char* map)
{
    // The singular for the description, made by cutting one letter, so "accounts" becomes
    // "account". The alias of the contacts' map cannot be derived from it and comes in as a
    // parameter of its own.
    const QString record = QString::fromLatin1(owner).chopped(1);
    const QByteArray m(map);
    LayoutRequest r = layout(group, type, title, "");
    r.description = QStringLiteral("The contacts of each %1: contact, relation and description").arg(record);
    r.groupFields = {QString::fromLatin1(owner) + QStringLiteral(".accnum")};
    // Each sum makes a temporary byte array whose pointer is valid until the end of the full
    // expression. That is long enough, since column() copies the characters into a QString before
    // it returns.
    r.columns = {column((m + ".clientid").constData(), 3000), column((m + ".relation").constData(), 2000),
                 column((m + ".thetext").constData())};
    r.showPeriod = false;
    return r;
}

/// The plan of each project or list (`owner`, grouped by `ownerField`): its
/// phases in plan order, the activities of `items` below each.
LayoutRequest planLayout(ReportGroupKind group, int type, const char* title, const char* owner, const char* ownerField,
                         const char* items)
{
    LayoutRequest r = layout(group, type, title, "");
    r.description = QStringLiteral("The plan of each %1: its phases in plan order with their date, description and "
                                   "progress, and each activity's date, text, employee and percent completed")
                        .arg(QString::fromLatin1(owner));
    // The phases are grouped by their ID and not by their text or date, so two phases with the
    // same words stay apart. The ID itself is not for the reader: the lists of shown fields below
    // put the phase's date, text and status into the heading instead.
    r.groupFields = {QString::fromLatin1(ownerField), QStringLiteral("phases.ID")};
    r.groupShows = {{}, {QStringLiteral("phases.StartD"), QStringLiteral("phases.theText"), QStringLiteral("phases.Status")}};
    // The activities' alias is a parameter because projects and lists read them from different
    // maps: the project plan passes "projschedule" and the list plan "listschedule", while the
    // phases come from the same alias in both.
    const QString alias = QString::fromLatin1(items);
    r.sortFields = {alias + QStringLiteral(".StartD")};
    r.columns = {{.field = alias + QStringLiteral(".StartD")}, {.field = alias + QStringLiteral(".theText")},
                 {.field = alias + QStringLiteral(".userid"), .width = 1800},
                 {.field = alias + QStringLiteral(".status"), .heading = QStringLiteral("Completed")}};
    r.showPeriod = false;
    return r;
}

/// A portfolio report by contact and account, each account's positions by product.
LayoutRequest portfolioByAccount(int type, const char* title, const char* description)
{
    LayoutRequest r = layout(ReportGroupKind::Portfolio, type, title, description);
    // The lists run from the outermost group inwards and belong together by index: contact first,
    // account second. Callers depend on this order when they extend index 1 of the shown fields or
    // append a third level, so swapping the two levels here would move their additions to the
    // contact's heading.
    r.groupFields = {QStringLiteral("clients.Name"), QStringLiteral("accounts.accnum")};
    // The empty first list gives the contact no extra fields, so its heading is the group field
    // itself. The account's heading shows its title beside its number.
    r.groupShows = {{}, {QStringLiteral("accounts.accnum"), QStringLiteral("accounts.Title")}};
    r.sortFields = {QStringLiteral("products.symbol")};
    r.totalCaptions = {QStringLiteral("Contact Total"), QStringLiteral("Account Total")};
    return r;
}

/// A column summed per group and in all.
LayoutColumn total(const char* field, const char* heading = nullptr, qint32 width = 0)
{
    // After the field the arguments run heading, width, the other way round from column(), which
    // takes width, heading. The types differ, so a swapped call mostly fails to compile, but a 0
    // converts to a null heading without complaint.
    LayoutColumn c = column(field, width, heading);
    c.total = true;
    return c;
}

/// The reports of group 6 (Portfolio): grouped by contact and account.
QList<FactoryCheck> portfolioChecks()
{
    QList<FactoryCheck> checks;
    const auto byAccount = portfolioByAccount;

    LayoutRequest open = byAccount(3, "Open Positions",
                                   "The positions of each account at the end of the period, by product, with their "
                                   "cost, market value and gain or loss, and a chart of the market values");
    // Puts the account's market value into its heading. The percentages below are taken of that
    // same field, so the reader sees the whole beside the shares.
    open.groupShows[1] << QStringLiteral("accounts.market_val");
    // The value is summed as usual and also shown as a share of the account. For S-1, CIVIC's
    // $5,100.00 of $7,702.50 prints as 66.21 and ACME's $62.50 as 0.81.
    LayoutColumn share = total("openpos.fMarketVal");
    share.percent = true;
    share.percentOf = QStringLiteral("accounts.market_val");
    share.percentHeading = QStringLiteral("% of Acct");
    open.columns = {column("products.symbol", 900, "Symbol"), column("products.secname", 0, "Title"),
                    column("openpos.fQuanOnHand", 1000, "Quantity"), column("openpos.fUnitPrice", 1100),
                    total("openpos.fBasisCost"), column("products.price", 1100, "Price"), share,
                    total("openpos.fGainLoss"), column("openpos.fPercentGL", 900, "% G/L")};
    // One pie per account, with a slice for each product plus the cash and the debt. P-1 and P-2
    // hold one product each and have 3 points, while S-1 holds three products and has 5.
    open.chart = LayoutChart{.kind = ReportChartKind::Pie, .field = QStringLiteral("openpos.fMarketVal"),
                             .label = QStringLiteral("products.symbol"), .width = 3600, .height = 2600};
    open.showPeriod = true;
    open.isDefault = true;
    // For P-1, 7 shares that cost $70.00 are worth $87.50 at $12.50, a gain of $17.50 or 25.00
    // percent. The office's value adds the three accounts: $87.50 + $336.00 + $7,702.50 =
    // $8,126.00. The values are not checked in order here.
    checks.append({"portfolio/open-positions.report", CheckItems::Portfolio,
                   {"Pat Client", "P-1", "ACME", "Acme Widgets", "$70.00", "$87.50", "$17.50", "25.00", "P-2", "CORE",
                    "$360.00", "$336.00", "S-1", "0.81", "CIVIC", "$4,950.00", "$5,100.00", "$150.00", "66.21", "GROW", "$2,540.00",
                    "$7,702.50", "$8,126.00"},
                   open, false, {3, 3, 5}}); // each account's pie: its products, its cash and its debt

    LayoutRequest closed = byAccount(4, "Closed Positions",
                                     "The lots of each account closed in the period: cost, proceeds, and the gains "
                                     "and losses totalled apart");
    closed.display = PortfolioDisplayKind::TaxLots;
    closed.sortFields = {QStringLiteral("products.symbol"), QStringLiteral("closedpos.TransDate")};
    // For closed lots the purchase cost is read from fPurchCost and the proceeds of the sale from
    // fBasisCost, which is why both columns are given headings of their own. Exchanging them would
    // print every cost as proceeds.
    closed.columns = {column("products.symbol", 900, "Symbol"), column("products.secname", 0, "Title"),
                      column("closedpos.sDateBought", 0, "Bought"), column("closedpos.TransDate", 0, "Sold"),
                      column("closedpos.fBuySellQuant", 1000, "Quantity"), total("closedpos.fPurchCost", "Cost"),
                      total("closedpos.fBasisCost", "Proceeds"), total("closedpos.fGain"), total("closedpos.fLoss"),
                      column("closedpos.nShortTerm", 1100)};
    // Gains and losses stand in separate columns. ACME's $60.00 less $40.00 is a gain of $20.00.
    // CORE's cost of $240.00 against $200.00 prints as $40.00 among the losses, without the
    // parentheses a signed column would give it.
    checks.append({"portfolio/closed-positions.report", CheckItems::Portfolio,
                   {"P-1", "ACME", "1/2/2024", "8/1/2024", "4.00", "$40.00", "$60.00", "$20.00", "P-2", "CORE",
                    "2/1/2024", "9/3/2024", "8.00", "$240.00", "$200.00", "$40.00"},
                   closed});

    // Starts as a copy of the closed positions, so the groups, the shown fields and the total
    // captions carry over. Type, title, description, display, columns and sort fields are
    // replaced, since every field of the lots has to come from the amortised alias.
    LayoutRequest closedAmortized = closed;
    closedAmortized.type = ReportKind{73};
    closedAmortized.title = QStringLiteral("Closed Positions with Amortization");
    closedAmortized.description = QStringLiteral("The lots of each account closed in the period, with their cost "
                                                 "amortised to the sale, the proceeds, and the gains and losses");
    closedAmortized.display = PortfolioDisplayKind::AggregatesByProduct;
    closedAmortized.columns = {column("products.symbol", 900, "Symbol"), column("products.secname", 1600, "Title"),
                               column("closedposamort.sDateBought", 0, "Bought"),
                               column("closedposamort.TransDate", 0, "Sold"),
                               column("closedposamort.fBuySellQuant", 1000, "Quantity"),
                               total("closedposamort.fPurchCost", "Cost", 1250),
                               total("closedposamort.fAdjBasisCost", "Adjusted Cost", 1250),
                               total("closedposamort.fBasisCost", "Proceeds", 1250), total("closedposamort.fGain", nullptr, 1250),
                               total("closedposamort.fLoss", nullptr, 1250), column("closedposamort.nShortTerm", 1100)};
    // The sort field has to be renamed together with the columns. The copied one names closedpos,
    // an alias this definition otherwise no longer uses.
    closedAmortized.sortFields = {QStringLiteral("products.symbol"), QStringLiteral("closedposamort.TransDate")};
    checks.append({"portfolio/closed-positions-amortization.report", CheckItems::Portfolio,
                   {"P-1", "ACME", "$40.00", "$60.00", "$20.00", "P-2", "CORE", "$240.00", "$200.00", "$40.00"},
                   closedAmortized});

    // The engine orders holdings by product title, then lot, each purchase
    // followed by its closes: a list by product rather than by account.
    LayoutRequest holdings = layout(ReportGroupKind::Portfolio, 54, "Holdings",
                                    "Each tax lot by product with its sales and capital returns");
    // No groups and no sort fields are set in this request. Sorting the lines here would separate
    // a purchase from the closes that must follow it.
    holdings.display = PortfolioDisplayKind::TaxLots;
    // A close reuses the columns of its purchase line: sDateBought then holds the day of the
    // close, fMarketVal the unit price received, and fPurchCost the proceeds. The headings come
    // partly from here and partly from the fields.
    holdings.columns = {column("products.symbol", 900, "Symbol"), column("accounts.accnum", 1000, "Account"),
                        column("holdings.TransDate", 0, "Bought"), column("holdings.lPurchaseID", 600, "Lot"),
                        column("holdings.fBuySellQuant", 1000, "Quantity"), column("holdings.fOrigPrice", 1000, "Unit Cost"),
                        column("holdings.fBasisCost", 1200), column("holdings.sDateBought"),
                        column("holdings.fSoldQuant", 1000, "Closed"), column("holdings.fMarketVal", 1100),
                        total("holdings.fRealGL", nullptr, 1200), total("holdings.fPurchCost", nullptr, 1200)};
    // ACME's first lot is 10.00 at $10.00, so $100.00. Its close of 4.00 at $15.00 brings $60.00,
    // of which 4.00 × $5.00 = $20.00 is gain. CORE's close shows a loss in the same signed column
    // as ($40.00).
    checks.append({"portfolio/holdings.report", CheckItems::Portfolio,
                   {"ACME", "P-1", "1/2/2024", "1", "10.00", "$10.00", "$100.00", "8/1/2024", "4.00", "$15.00", "$20.00",
                    "$60.00", "S-1", "3/5/2024", "6/30/2024", "CIVIC", "5,000.00", "$4,950.00", "CORE", "P-2",
                    "$600.00", "9/3/2024", "($40.00)", "$200.00", "GROW", "$2,000.00", "($20.00)", "$260.00"},
                   holdings, true});

    LayoutRequest income = byAccount(61, "Open Positions with Income",
                                     "The positions of each account at the end of the period with their yield, "
                                     "accrued interest and annual income");
    income.columns = {column("products.symbol", 900, "Symbol"), column("products.secname", 1500, "Title"),
                      column("openpos.fQuanOnHand", 1000, "Quantity"), column("openpos.fUnitPrice", 1000),
                      total("openpos.fBasisCost", nullptr, 1200), column("products.price", 1000, "Price"),
                      total("openpos.fMarketVal", nullptr, 1200), total("openpos.fGainLoss", nullptr, 1300),
                      column("openpos.current_yield", 900, "Yield"),
                      total("openpos.fAccruedInterest", "Accrued", 1000),
                      total("openpos.afIncome12", "Annual Income", 1300)};
    // The interest runs up to the day of the run, so the expected text cannot be a constant. It is
    // worked out with the engine's own function and formatted like a report value, and it is not
    // multiplied by the quantity. The year's income is fixed: 5 percent of 5,000.00 gives the
    // $250.00 listed below.
    const QString accrued = FormatFieldValue(
        QVariant::fromValue(positions::CalcAccruedIncome(QDate(2024, 6, 15), QDate::currentDate(),
                                                         *Currency::parse(QStringLiteral("0.05")),
                                                         positions::PaymentFrequency::SemiAnnual,
                                                         trading::SecurityType::CorporateBond)),
        FieldType::Currency, 2, true);
    checks.append({"portfolio/open-positions-income.report", CheckItems::Portfolio,
                   {"P-1", "ACME", "$70.00", "$87.50", "S-1", "CIVIC", "$5,100.00", accrued, "$250.00"}, income});

    LayoutRequest amortized = byAccount(62, "Open Positions with Amortization",
                                        "The positions of each account at the end of the period with their cost "
                                        "amortised to par");
    // These columns come from the amortized alias, which carries both the plain and the adjusted
    // cost, so the two stand side by side for the same line. Product fields such as the price
    // still come from the products map.
    amortized.columns = {column("products.symbol", 900, "Symbol"), column("products.secname", 1420, "Title"),
                         column("amortized.fQuanOnHand", 1000, "Quantity"), column("amortized.fUnitPrice", 1000),
                         total("amortized.fBasisCost", nullptr, 1200),
                         column("amortized.fAdjUnitCost", 1200, "Adj. Unit Cost"),
                         total("amortized.fAdjBasisCost", "Adj. Basis Cost", 1380), column("products.price", 1000, "Price"),
                         total("amortized.fMarketVal", nullptr, 1200), total("amortized.fGainLoss", nullptr, 1300)};
    checks.append({"portfolio/open-positions-amortization.report", CheckItems::Portfolio,
                   {"P-1", "ACME", "$70.00", "$87.50", "S-1", "CIVIC", "$4,950.00", "$5,100.00"}, amortized});

    // The master portfolios: every holder of each product, and the office's total of it.
    const auto master = [&](int type, const char* title, const char* what) {
        // One layout serves four reports, which differ in type, title and one word of the
        // description. The type makes the engine pick the products, so a wrong type number would
        // fill a correct layout with the wrong holdings.
        LayoutRequest r = layout(ReportGroupKind::Portfolio, type, title, "");
        r.description = QStringLiteral("Every holder of each of the %1 in the accounts of the report, with the "
                                       "office's total of each").arg(QString::fromLatin1(what));
        r.groupFields = {QStringLiteral("products.symbol")};
        r.groupShows = {{QStringLiteral("products.symbol"), QStringLiteral("products.secname")}};
        r.sortFields = {QStringLiteral("clients.Name"), QStringLiteral("accounts.accnum")};
        r.totalCaptions = {QStringLiteral("Office Total")};
        LayoutColumn quantity = total("openpos.fQuanOnHand", "Quantity", 1300);
        // The quantity is summed per product and kept out of the report's grand total, because
        // shares of one product and units of another do not add up to anything. Cost, value and
        // gain are money and keep their grand totals.
        quantity.groupsOnly = true;
        r.columns = {column("clients.Name", 0, "Contact"), column("accounts.accnum", 1300, "Account"), quantity, total("openpos.fBasisCost", nullptr, 1500),
                     total("openpos.fMarketVal", nullptr, 1500), total("openpos.fGainLoss", nullptr, 1500)};
        return r;
    };
    // ACME is held twice: 7.00 for $87.50 in P-1 and 5.00 for $62.50 in S-1. The office's total of
    // it is therefore 12.00 with a cost of $120.00 and a value of $150.00. In the order checked,
    // that total has to follow both holders.
    checks.append({"portfolio/master-stock-portfolio.report", CheckItems::Portfolio,
                   {"ACME", "Pat Client", "P-1", "7.00", "$87.50", "Sam Client", "S-1", "5.00", "$62.50", "12.00",
                    "$120.00", "$150.00", "CORE", "P-2", "12.00", "$336.00"},
                   master(64, "Master Stock Portfolio", "stocks"), true});
    checks.append({"portfolio/master-bond-portfolio.report", CheckItems::Portfolio,
                   {"CIVIC", "Sam Client", "S-1", "5,000.00", "$4,950.00", "$5,100.00"},
                   master(63, "Master Bond Portfolio", "bonds"), true});
    checks.append({"portfolio/master-mutual-fund-portfolio.report", CheckItems::Portfolio,
                   {"GROW", "Sam Client", "S-1", "100.00", "$2,000.00", "$2,540.00"},
                   master(65, "Master Mutual Fund Portfolio", "mutual funds"), true});
    // This type takes in ACME as well as the CIVIC bond, so ACME appears here and in the stock
    // portfolio. The totals of the four master reports overlap for that reason and cannot be added
    // to one office value.
    checks.append({"portfolio/master-fixed-income-portfolio.report", CheckItems::Portfolio,
                   {"ACME", "P-1", "S-1", "12.00", "$150.00", "CIVIC", "S-1", "$5,100.00"},
                   master(66, "Master Fixed Income Portfolio", "fixed-income products"), true});

    LayoutRequest fixedHoldings = layout(ReportGroupKind::Portfolio, 67, "Fixed Income Holdings",
                                         "Each tax lot of the bonds and notes by product, with its yields, accrued "
                                         "interest and duration");
    // As tax lots, each purchase keeps its own date and yield. No groups or sort fields are given,
    // so the lines stay in the order in which the engine delivers the holdings.
    fixedHoldings.display = PortfolioDisplayKind::TaxLots;
    fixedHoldings.columns = {column("products.symbol", 900, "Symbol"), column("accounts.accnum", 1000, "Account"),
                             column("holdings.TransDate", 0, "Bought"), column("holdings.fBuySellQuant", 1200, "Quantity"),
                             total("holdings.fBasisCost", nullptr, 1400), column("holdings.fYTM", 1200, "YTM"),
                             column("holdings.fYTC", 1200, "YTC"), column("holdings.fAccruedInterest", 1200, "Accrued"),
                             column("holdings.fDuration", 1100)};
    // The bond bought at 99 on 1 February 2024: 5.185 % to its maturity, 5.60 % to its call at 101 in 2027
    // (worked out apart: 5.1852 and 5.6009); the interest accrued on the 5,000 held and the duration, as of today.
    const Currency bondCoupon = *Currency::parse(QStringLiteral("0.05"));
    // The lot's interest is the amount for one unit times the 5,000 held. Like the duration below,
    // it moves with the current date and is computed by the same functions as in the report, so
    // these two values check that the right inputs reach the right column, not the formulas.
    const QString heldAccrued = FormatFieldValue(
        QVariant::fromValue(positions::CalcAccruedIncome(QDate(2024, 6, 15), QDate::currentDate(), bondCoupon,
                                                         positions::PaymentFrequency::SemiAnnual,
                                                         trading::SecurityType::CorporateBond)
                                .times(5000.0)),
        FieldType::Currency, 2, true);
    // The inputs repeat the bond as the portfolio fixture holds it: 5 percent, paid half-yearly,
    // due in June 2030, at a price of 1.02, which is $5,100.00 for 5,000. If the bond changes
    // there, this expectation has to follow.
    const QString bondDuration = FormatFieldValue(
        positions::CalcProductDuration({.securityType = trading::SecurityType::CorporateBond,
                                        .maturity = QDate(2030, 6, 15),
                                        .dividend = bondCoupon,
                                        .paymentFrequency = positions::PaymentFrequency::SemiAnnual,
                                        .price = *Price::parse(QStringLiteral("1.02"))}),
        FieldType::Number, 2, true);
    checks.append({"portfolio/fixed-income-holdings.report", CheckItems::Portfolio,
                   {"ACME", "P-1", "1/2/2024", "10.00", "$100.00", "CIVIC", "S-1", "2/1/2024", "5,000.00", "$4,950.00",
                    "5.1850", "5.60", heldAccrued, bondDuration},
                   fixedHoldings, true});

    LayoutRequest fixedAmortized = byAccount(68, "Fixed Income with Amortization",
                                             "The fixed-income positions of each account with their cost amortised "
                                             "to par, yield to maturity and market value");
    // Adjusted and plain cost come from the same alias, so an amortised bond can be compared on
    // one line. The unit cost and the yield are not summed, since adding rates or unit prices of
    // different bonds has no meaning.
    fixedAmortized.columns = {column("products.symbol", 900, "Symbol"), column("products.secname", 0, "Title"),
                              column("amortized.fQuanOnHand", 1200, "Quantity"),
                              total("amortized.fBasisCost", nullptr, 1300),
                              total("amortized.fAdjBasisCost", "Adj. Basis Cost", 1400),
                              column("amortized.fAdjUnitCost", 1300, "Adj. Unit Cost"),
                              column("amortized.fYTM", 1000, "YTM"), total("amortized.fMarketVal", nullptr, 1300)};
    checks.append({"portfolio/fixed-income-amortization.report", CheckItems::Portfolio,
                   {"P-1", "ACME", "$70.00", "$87.50", "S-1", "CIVIC", "$4,950.00", "5.1850", "$5,100.00"},
                   fixedAmortized, true});
    return checks;
}

/// The reports of group 15 (Managerial): office-wide, over the accounts M-1 to M-3.
QList<FactoryCheck> managerialChecks()
{
    QList<FactoryCheck> checks;
    // Writes a date as the report prints it, without leading zeros, so 5 March 2024 becomes
    // "3/5/2024". It is needed for the call and maturity dates that the managerial fixture
    // supplies through functions.
    const auto day = [](const QDate& d) { return d.toString(QStringLiteral("M/d/yyyy")); };
    const auto managerialReport = [](int type, const char* title, const char* description) {
        return layout(ReportGroupKind::Managerial, type, title, description);
    };
    // One row per account, by contact, the accounts' notes in their titles.
    const auto perAccount = [&](int type, const char* title, const char* description) {
        // Starts the per-account reports with the same group, sort order, caption and first two
        // columns. Callers append their figures with << and must not assign the columns anew. One
        // of them also narrows the column at index 1, the title, so the order of these two
        // matters.
        LayoutRequest r = managerialReport(type, title, description);
        r.groupFields = {QStringLiteral("clients.Name")};
        r.sortFields = {QStringLiteral("accounts.accnum")};
        r.totalCaptions = {QStringLiteral("Contact Total")};
        r.columns = {column("accounts.accnum", 900, "Account"), column("accounts.Title", 0, "Title")};
        return r;
    };

    LayoutRequest screening = managerialReport(106, "Cross Reference Screening",
                                               "The accounts screened for the chosen products, by how they hold "
                                               "them, then by product: the accounts that never held them first");
    // The outer group is how an account holds the product, the inner one the product itself. Their
    // captions and shown fields follow in the same order.
    screening.groupFields = {QStringLiteral("xref.whenheld"), QStringLiteral("products.symbol")};
    screening.groupShows = {{}, {QStringLiteral("products.symbol"), QStringLiteral("products.secname")}};
    screening.sortFields = {QStringLiteral("accounts.accnum")};
    screening.totalCaptions = {QStringLiteral("Total"), QStringLiteral("Product Total")};
    LayoutColumn screenedQuantity = total("xref.fDispQuant", nullptr, 1100);
    screenedQuantity.groupsOnly = true;
    screening.columns = {column("accounts.accnum", 900, "Account"), column("clients.Name", 0, "Contact"),
                         screenedQuantity, total("xref.fBasisCost", nullptr, 1200), column("xref.fOrigPrice", 1100),
                         total("xref.fMarketVal", nullptr, 1200), total("xref.fGainLoss", nullptr, 1200),
                         column("xref.fPercentGL", 900, "% G/L")};
    // M-2's former 50.00 shares cost $2,000.00, which is $40.000 each, and the gain of $250.00 is
    // 12.50 percent of that cost. M-3 never held the product and stands first, with no amounts
    // expected for it.
    checks.append({"managerial/cross-reference-screening.report", CheckItems::ManagerialToday,
                   {"Never Held", "XYZ", "Xyz Corporation", "M-3", "Lee Client", "Formerly Held", "XYZ", "M-2",
                    "Dana Client", "50.00", "$2,000.00", "$40.000", "$250.00", "12.50", "Grand Total", "$2,000.00"},
                   screening, true});

    LayoutRequest valueChanges = perAccount(100, "Account Value Changes, Point to Point",
                                            "The value of each account at the two month ends and what changed it: "
                                            "deposits and withdrawals, interest and dividends, fees and gain or loss");
    valueChanges.columns << total("valuechanges.start_value", "Starting Value", 1350)
                         << total("valuechanges.deposits_withdrawals", nullptr, 2000)
                         << total("valuechanges.interest_dividends", nullptr, 1600)
                         << total("valuechanges.fees", nullptr, 1000) << total("valuechanges.gain_loss", nullptr, 1300)
                         << total("valuechanges.end_value", nullptr, 1350);
    // The figure before the ending value is the account's whole change: $232,000.00 less
    // $190,000.00 is $42,000.00 for M-1, with the $30,000.00 paid in inside it. For the office
    // $260,000.00 less $215,000.00 gives $45,000.00. The contact's total adds M-1 and M-2:
    // $190,000.00 + $20,000.00 = $210,000.00.
    checks.append({"managerial/account-value-changes.report", CheckItems::ManagerialYear,
                   {"From Sunday, December 31, 2023 To Tuesday, December 31, 2024", "Dana Client", "M-1",
                    "Family Trust", "$190,000.00", "$30,000.00", "$42,000.00", "$232,000.00", "M-2", "$20,000.00",
                    "$22,400.00", "Contact Total", "$210,000.00", "Lee Client", "M-3", "$5,000.00", "$5,600.00",
                    "Grand Total", "$215,000.00", "$30,000.00", "$45,000.00", "$260,000.00"},
                   valueChanges, true});

    LayoutRequest blockTrading = managerialReport(101, "Asset Allocation/Block Trading",
                                                  "The trade that brings each account to the target share of the "
                                                  "product: shares and cash needed and the cash left");
    // The group field is the sentence that describes the trade, such as "XYZ at $49.00 to attain
    // 5.00% of total portfolio". It is the same for every account, so the report has one group,
    // and its total is the whole trade.
    blockTrading.groupFields = {QStringLiteral("assetalloc.description")};
    blockTrading.sortFields = {QStringLiteral("accounts.accnum")};
    blockTrading.totalCaptions = {QStringLiteral("Total Trade")};
    blockTrading.columns = {column("accounts.accnum", 900, "Account"), column("clients.Name", 0, "Contact"),
                            total("assetalloc.marketval", nullptr, 1400), column("assetalloc.sharesowned", 1400),
                            column("assetalloc.prodval", 1400, "Product Value"),
                            total("assetalloc.sharesneeded", nullptr, 1400), total("assetalloc.cashneeded", nullptr, 1300),
                            total("assetalloc.finalcash", nullptr, 1300)};
    blockTrading.showPeriod = false;
    // M-1 owns 120.00 shares worth 120 × $49.00 = $5,880.00, below its target of 5 percent of
    // $200,000.00. The total trade equals M-1's own 100.00 shares and $5,000.00, so M-2 and M-3
    // trade nothing. The cash left adds up as $89,120.00 + $1,000.00 + $500.00 = $90,620.00.
    checks.append({"managerial/block-trading.report", CheckItems::ManagerialToday,
                   {"XYZ at $49.00 to attain 5.00% of total portfolio", "M-1", "Dana Client", "$200,000.00", "120.00",
                    "$5,880.00", "100.00", "$5,000.00", "$89,120.00", "M-2", "$11,000.00", "$1,000.00", "M-3",
                    "Lee Client", "$5,500.00", "$500.00", "Total Trade", "100.00", "$5,000.00", "$90,620.00"},
                   blockTrading, true});

    LayoutRequest managed = perAccount(102, "Assets Under Management",
                                       "The value of each account at the month end by class: equities, fixed "
                                       "income, cash, direct and other");
    managed.columns << total("managedassets.equity", nullptr, 1300) << total("managedassets.fixed", nullptr, 1200)
                    << total("managedassets.cash", nullptr, 1200) << total("managedassets.direct", nullptr, 1100)
                    << total("managedassets.other", nullptr, 1100) << total("managedassets.total", nullptr, 1350);
    // Each line adds across to its account: $205,700.00 + $2,120.00 + $24,180.00 = $232,000.00 for
    // M-1. The office's line adds $210,300.00, $9,270.00 and $40,430.00 to $260,000.00, the same
    // ending value the value changes report expects for these accounts.
    checks.append({"managerial/assets-under-management.report", CheckItems::ManagerialYear,
                   {"As of Tuesday, December 31, 2024", "M-1", "$205,700.00", "$2,120.00", "$24,180.00",
                    "$232,000.00", "M-2", "$7,150.00", "$15,250.00", "$22,400.00", "M-3", "$4,600.00", "$1,000.00",
                    "$5,600.00", "Grand Total", "$210,300.00", "$9,270.00", "$40,430.00", "$260,000.00"},
                   managed, true});

    LayoutRequest externalFlows = perAccount(103, "Cash, External Flows",
                                             "The value of each account at the two month ends and the money that "
                                             "came in or went out between them");
    externalFlows.columns << total("valuechanges.start_value", "Starting Value", 1400)
                          << total("valuechanges.deposits_withdrawals", nullptr, 2000)
                          << total("valuechanges.net_flow", nullptr, 1400) << total("valuechanges.end_value", nullptr, 1400);
    // The net flow repeats the deposits and withdrawals of the year: $30,000.00 for M-1 and $0.00
    // for M-2. Because the order is checked, the $30,000.00 must stand twice on M-1's line, once
    // in each column.
    checks.append({"managerial/cash-external-flows.report", CheckItems::ManagerialYear,
                   {"From Sunday, December 31, 2023 To Tuesday, December 31, 2024", "M-1", "$190,000.00",
                    "$30,000.00", "$30,000.00", "$232,000.00", "M-2", "$20,000.00", "$0.00", "$22,400.00", "M-3",
                    "Grand Total", "$215,000.00", "$30,000.00", "$30,000.00", "$260,000.00"},
                   externalFlows, true});

    LayoutRequest significant = perAccount(104, "Cash Flow Exceeding Threshold of 10%",
                                           "The days an account's money in or out exceeded a tenth of its value at "
                                           "the month end before");
    significant.sortFields << QStringLiteral("sigflow.transdate");
    // Index 1 is the title that perAccount() leaves without a width. It is fixed here so that the
    // six columns appended next fit. The type column gets 4300 because it also carries the
    // sentence printed for an account without any significant flow.
    significant.columns[1].width = 1300;
    significant.columns << column("sigflow.transdate", 1000) << column("sigflow.transtype", 4300)
                        << column("sigflow.dollar", 1400, "Amount") << column("sigflow.threshamount", 1400, "Threshold")
                        << column("sigflow.marketval", 1400) << column("sigflow.valuedate", 1100, "Valued");
    // The threshold is a tenth of the month end before the flow: 10 percent of the $194,000.00 of
    // 4/30/2024 is $19,400.00, and the $30,000.00 of 5/14/2024 exceeds it. M-2 and M-3 have no
    // such day and still get a line that says so.
    checks.append({"managerial/significant-flows.report", CheckItems::ManagerialYear,
                   {"From Monday, January 1, 2024 To Tuesday, December 31, 2024", "M-1", "5/14/2024", "Net In",
                    "$30,000.00", "$19,400.00", "$194,000.00", "4/30/2024", "M-2",
                    "There were no significant flows for this account", "M-3"},
                   significant, true});

    LayoutRequest sources = perAccount(105, "Cash, Sources and Uses",
                                       "The cash of each account at the two month ends, where it came from and "
                                       "where it went");
    sources.columns << total("srcanduse.start_value", nullptr, 1300) << total("srcanduse.deposits", nullptr, 1200)
                    << total("srcanduse.income", nullptr, 1200) << total("srcanduse.sales", nullptr, 1200)
                    << total("srcanduse.withdrawals", nullptr, 1200) << total("srcanduse.expenses", nullptr, 1200)
                    << total("srcanduse.purchases", nullptr, 1300) << total("srcanduse.end_value", nullptr, 1300);
    sources.orientation = LayoutOrientation::Landscape;
    // Cash at the start plus sources less uses gives the cash at the end. For M-1, $100,000.00 +
    // $30,000.00 + $60.00 - $105,880.00 = $24,180.00. For the office, $131,000.00 + $30,000.00 +
    // $60.00 + $2,250.00 - $122,880.00 = $40,430.00.
    checks.append({"managerial/cash-sources-uses.report", CheckItems::ManagerialYear,
                   {"From Sunday, December 31, 2023 To Tuesday, December 31, 2024", "M-1", "$100,000.00",
                    "$30,000.00", "$60.00", "$105,880.00", "$24,180.00", "M-2", "$25,000.00", "$2,250.00",
                    "$12,000.00", "$15,250.00", "M-3", "$6,000.00", "$5,000.00", "$1,000.00", "Grand Total",
                    "$131,000.00", "$30,000.00", "$60.00", "$2,250.00", "$122,880.00", "$40,430.00"},
                   sources, true});

    LayoutRequest acquired = managerialReport(107, "Holdings Acquired...",
                                              "The lots acquired before the chosen day that each account still "
                                              "holds, with their cost and value");
    // The outer group holds the phrase with the chosen day, "Holdings Acquired before 4/1/2024",
    // so the day is printed from the data and the title can stay general. That is also why the
    // period line is switched off below.
    acquired.groupFields = {QStringLiteral("heldbefore.whenheld"), QStringLiteral("accounts.accnum")};
    acquired.groupShows = {{}, {QStringLiteral("accounts.accnum"), QStringLiteral("accounts.Title")}};
    acquired.sortFields = {QStringLiteral("products.symbol"), QStringLiteral("heldbefore.TransDate")};
    acquired.totalCaptions = {QStringLiteral("Total"), QStringLiteral("Account Total")};
    acquired.columns = {column("products.symbol", 900, "Symbol"), column("products.secname", 0, "Title"),
                        column("heldbefore.TransDate", 1100, "Acquired"),
                        column("heldbefore.fDispQuant", 1300, "Remaining"), total("heldbefore.fBasisCost", nullptr, 1400),
                        total("heldbefore.fMarketVal", "Current Value", 1400)};
    acquired.showPeriod = false;
    // M-1's two lots give $100,000.00 + $5,880.00 = $105,880.00, and with M-3's $5,000.00 the
    // office has $110,880.00. That leaves nothing for M-2, whose early purchase is no longer held.
    checks.append({"managerial/holdings-acquired.report", CheckItems::ManagerialToday,
                   {"Holdings Acquired before 4/1/2024", "M-1", "Family Trust", "BROAD", "Broad Index Fund",
                    "1/5/2024", "1,000.00", "$100,000.00", "XYZ", "120.00", "$5,880.00", "Account Total",
                    "$105,880.00", "M-3", "HARB", "1/10/2024", "200.00", "$5,000.00", "Grand Total", "$110,880.00"},
                   acquired, true});

    LayoutRequest master = managerialReport(108, "Master Transaction Summary",
                                            "Every trade of the accounts in the period, by account and date: contact, "
                                            "product, type, quantity and amount");
    master.groupFields = {QStringLiteral("accounts.accnum")};
    master.groupShows = {{QStringLiteral("accounts.accnum"), QStringLiteral("accounts.Title")}};
    master.sortFields = {QStringLiteral("openpos.TransDate")};
    master.totalCaptions = {QStringLiteral("Account Total")};
    master.columns = {column("openpos.TransDate", 1100, "Date"), column("clients.Name", 2000, "Contact"),
                      column("products.symbol", 1000, "Symbol"), column("products.secname", 0, "Product"),
                      column("openpos.nTypeOfTrans", 2400, "Transaction"), column("openpos.fDispQuant", 1300, "Quantity"),
                      total("openpos.fBasisCost", "Amount", 1500)};
    master.orientation = LayoutOrientation::Landscape;
    // The amounts are added without regard to direction: purchases, sales, deposits and income all
    // count as positive. M-1 has $5,880.00 + $100,000.00 + $30,000.00 + $60.00 = $135,940.00, and
    // M-2 has $2,000.00 + $10,000.00 + $2,250.00 = $14,250.00. The grand total is a volume of
    // trades, not a value held.
    checks.append({"managerial/master-transaction-summary.report", CheckItems::ManagerialToday,
                   {"M-1", "Family Trust", "1/5/2024", "Dana Client", "XYZ", "120.00", "$5,880.00", "BROAD",
                    "$100,000.00", "5/14/2024", "$30,000.00", "6/28/2024", "$60.00", "Account Total", "$135,940.00",
                    "M-2", "2/1/2024", "$2,000.00", "5/1/2024", "CALLN", "6/3/2024", "$2,250.00", "$14,250.00", "M-3",
                    "1/10/2024", "Lee Client", "HARB", "$5,000.00", "Grand Total", "$155,190.00"},
                   master, true});

    // The expiration alerts: by how far the date is, nearest first, then by product.
    const auto alerts = [&](int type, const char* title, const char* description, bool callDates) {
        LayoutRequest r = managerialReport(type, title, description);
        r.groupFields = {QStringLiteral("matexp.expperiod"), QStringLiteral("products.symbol")};
        r.groupShows = {{}, {QStringLiteral("products.symbol"), QStringLiteral("products.secname")}};
        r.sortFields = {QStringLiteral("accounts.accnum")};
        r.totalCaptions = {QStringLiteral("Total"), QStringLiteral("Product Total")};
        r.columns = {column("accounts.accnum", 900, "Account"), column("clients.Name", 0, "Contact")};
        // The call date gets a column of its own in the first report alone. With it beside the
        // other date, the expiration date is headed "Maturity". Without it, the heading is
        // "Expires". The flag changes nothing but the columns, while the sorting into periods
        // follows from the report's type.
        if (callDates)
            r.columns << column("products.bnd_call_date", 1100, "Call Date");
        r.columns << column("products.expiration_date", 1100, callDates ? "Maturity" : "Expires");
        LayoutColumn quantity = total("matexp.fDispQuant", "Quantity", 1300);
        quantity.groupsOnly = true;
        r.columns << quantity << total("matexp.fMarketVal", "Value", 1400);
        r.showPeriod = false;
        return r;
    };
    // The same note falls into different periods in the two alerts. Here its call date counts and
    // puts it "Within 3 Months". In the next report its maturity counts and puts it "Within 10
    // Years". HARB has expired in both, and both total $5,000.00 + $10,000.00 = $15,000.00.
    checks.append({"managerial/expiration-call-dates.report", CheckItems::ManagerialToday,
                   {"Already Expired", "HARB", "Harbor Preferred", "M-3", "Lee Client", "3/1/2024", "200.00",
                    "$5,000.00", "Within 3 Months", "CALLN", "Callable Corporate Note", "M-2", "Dana Client",
                    day(test::FactoryManagerial::callDate()), day(test::FactoryManagerial::noteMatures()),
                    "10,000.00", "$10,000.00", "Grand Total", "$15,000.00"},
                   alerts(109, "Maturity and Expiration on Put/Call Dates",
                          "The holdings of bonds, notes and preferreds by how soon they can be called, else mature",
                          true),
                   true});
    checks.append({"managerial/expiration.report", CheckItems::ManagerialToday,
                   {"Already Expired", "HARB", "3/1/2024", "$5,000.00", "Within 10 Years", "CALLN",
                    day(test::FactoryManagerial::noteMatures()), "10,000.00", "$10,000.00", "Grand Total",
                    "$15,000.00"},
                   alerts(110, "Maturity and Expiration",
                          "The holdings of every product with an expiration date, by how soon it expires", false),
                   true});

    LayoutRequest composite = managerialReport(111, "Performance, Group Composite",
                                               "The accounts taken together, year by year: the quarters, the year and "
                                               "the cumulative return, the account values and their spread");
    // There is no group and one line per calendar year, so the year 2024 gives a single line. None
    // of the columns is totalled, as percentages, averages and a spread cannot be added.
    composite.sortFields = {QStringLiteral("grpperf.year")};
    composite.columns = {column("grpperf.year", 600), column("grpperf.firstqtr", 800, "Q1 %"),
                         column("grpperf.secondqtr", 800, "Q2 %"), column("grpperf.thirdqtr", 800, "Q3 %"),
                         column("grpperf.fourthqtr", 800, "Q4 %"), column("grpperf.yearperf", 800, "Year %"),
                         column("grpperf.cumperf", 900, "Cum. %"), column("grpperf.avgaccount", 1300, "Average"),
                         column("grpperf.lowaccount", 1300, "Low"), column("grpperf.highaccount", 1300, "High"),
                         column("grpperf.medianaccount", 1300, "Median"), column("grpperf.numaccounts", 900, "Accounts"),
                         column("grpperf.stddev", 900, "Std. Dev.")};
    composite.orientation = LayoutOrientation::Landscape;
    composite.isDefault = true;
    // The quarters are linked, not added: 1.0174 × 1.0165 × 1.0149 × 1.0146 is about 1.0649, so
    // 6.49 for the year. The account figures come from the opening values $190,000.00, $20,000.00
    // and $5,000.00: their average is $71,666.67 and their median $20,000.00.
    checks.append({"managerial/group-composite.report", CheckItems::ManagerialYear,
                   {"From Monday, January 1, 2024 To Tuesday, December 31, 2024", "2024", "1.74", "1.65", "1.49",
                    "1.46", "6.49", "6.49", "$71,666.67", "$5,000.00", "$190,000.00", "$20,000.00", "3", "0.04"},
                   composite, true});
    return checks;
}

/// The performance and model reports of group 6 (Portfolio), on the review account over 2024.
QList<FactoryCheck> performanceChecks()
{
    QList<FactoryCheck> checks;

    LayoutRequest monthly = layout(ReportGroupKind::Portfolio, 6, "Performance - Monthly IRR",
                                   "Each month end of the period: the ending value, the month's profit, average "
                                   "capital and return, the cumulative return and the primary index's, with a chart "
                                   "of the cumulative return");
    monthly.sortFields = {QStringLiteral("perfmonthlyirr.end_date")};
    // The month end as wide as "30 Sep 2025" in the C locale's form; the
    // cumulative return gives the room (its figures are a few digits).
    monthly.columns = {column("perfmonthlyirr.end_date", 1100, "Month End"),
                       column("perfmonthlyirr.period_value", 1300, "Ending Value"),
                       total("perfmonthlyirr.period_profit", "Profit", 1200),
                       column("perfmonthlyirr.avg_capital", 1500, "Average Capital"),
                       column("perfmonthlyirr.period_irr", 1000, "Period IRR"),
                       column("perfmonthlyirr.cum_twr", 1500, "Cumulative TWR"),
                       column("perfmonthlyirr.compindex_irr", 1000, "Index IRR"),
                       column("perfmonthlyirr.compindex_twr", 1000, "Index TWR")};
    // The index is drawn as a second line over the same month ends. The point count below is 12,
    // one per month of 2024, so the extra series adds no points to it.
    monthly.chart = LayoutChart{.kind = ReportChartKind::Line, .field = QStringLiteral("perfmonthlyirr.cum_twr"),
                                .label = QStringLiteral("perfmonthlyirr.end_date"), .width = 10400, .height = 4800,
                                .series = {QStringLiteral("perfmonthlyirr.compindex_twr")}};
    // December: a loss of 650.00 over 81,050.00 less the 400.00 withdrawn on the
    // 20th for its eleven days left (80,908.06); the year linked to -0.971 %.
    checks.append({"portfolio/performance-monthly-irr.report", CheckItems::Review,
                   {"1/31/2024", "$81,200.00", "$1,200.00", "$80,000.00", "1.500", "1.000", "9/30/2024", "7.946",
                    "12/31/2024", "$80,000.00", "($650.00)", "$80,908.06", "-0.803", "-0.971", "1.852", "10.000",
                    "Grand Total", "($400.00)"},
                   monthly, true, {12}});

    // Written by hand: a statement of the period, and a line per asset class.
    // The ending value is the start, the flows, income, fees and gains; net of
    // the 200.00 of fees the return is -1.209 %, gross -0.971 %.
    checks.append({"portfolio/performance-net-of-fees.report", CheckItems::Review,
                   {"Robin Review", "R-1", "Quarterly Review", "$80,000.00", "$10,000.00", "($9,400.00)", "$600.00",
                    "($200.00)", "$1,000.00", "($2,000.00)", "Ending Value", "($600.00)", "-1.209", "$87,196.51",
                    "1.000 Years", "IDX", "10.000"}});
    // The same statement without the fees. The gain is $600.00 + $1,000.00 - $2,000.00 = -$400.00
    // here, against -$600.00 once the $200.00 of fees are taken off. The two reports must differ
    // by exactly that line and by the return that follows from it.
    checks.append({"portfolio/performance-gross-of-fees.report", CheckItems::Review,
                   {"Robin Review", "R-1", "$80,000.00", "$10,000.00", "($9,400.00)", "$600.00", "$1,000.00",
                    "($2,000.00)", "Ending Value", "($400.00)", "-0.971", "IDX", "10.000"}});
    // Each class adds across its row to its ending value. Equity has $40,000.00 - $9,000.00 +
    // $600.00 + $1,000.00 - $2,600.00 = $30,000.00. The fee stands in the cash row as ($200.00),
    // so the returns of the two invested classes do not contain it.
    checks.append({"portfolio/performance-asset-class-net.report", CheckItems::Review,
                   {"Robin Review", "R-1", "Equity", "$40,000.00", "($9,000.00)", "$600.00", "$1,000.00", "($2,600.00)",
                    "$30,000.00", "-6.030", "Fixed Income", "$10,000.00", "$50,000.00", "-0.056", "Cash", "($200.00)",
                    "Total", "$80,000.00", "-1.209", "IDX", "10.000"},
                   std::nullopt, true});
    // The classes return the same -6.030 and -0.056 as in the net table, because the fee belongs
    // to cash. Only the total differs, -0.971 in place of -1.209, so a class return that changes
    // between the two reports points to a fee charged to the wrong row.
    checks.append({"portfolio/performance-asset-class-gross.report", CheckItems::Review,
                   {"Robin Review", "R-1", "Equity", "$40,000.00", "-6.030", "Fixed Income", "-0.056", "Total",
                    "$80,000.00", "-0.971", "IDX", "10.000"},
                   std::nullopt, true});

    LayoutRequest bySecurity = layout(ReportGroupKind::Portfolio, 75, "Performance by Security",
                                      "Each security of each account over the period: its starting and ending value, "
                                      "purchases and sales, income, gains and time-weighted return");
    // Here the group and caption lists are filled by hand instead of by portfolioByAccount(),
    // which would also set the sort order. Both captions and both lists of shown fields again
    // follow the order contact, account.
    bySecurity.groupFields = {QStringLiteral("clients.Name"), QStringLiteral("accounts.accnum")};
    bySecurity.groupShows = {{}, {QStringLiteral("accounts.accnum"), QStringLiteral("accounts.Title")}};
    bySecurity.totalCaptions = {QStringLiteral("Contact Total"), QStringLiteral("Account Total")};
    bySecurity.sortFields = {QStringLiteral("products.symbol")};
    bySecurity.columns = {column("products.symbol", 800, "Symbol"), column("products.secname", 1560, "Title"),
                          total("perfsecy.start_value", "Starting Value", 1260),
                          total("perfsecy.contributions", nullptr, 1780), total("perfsecy.withdrawals_sales", "Withdrawals/Sales", 1640),
                          total("perfsecy.div_int_income", nullptr, 1640), total("perfsecy.real_gl", "Realized G/L", 1260),
                          total("perfsecy.unreal_gl", "Unrealized G/L", 1320), total("perfsecy.end_value", "Ending Value", 1260),
                          column("perfsecy.twr", 800, "TWR")};
    bySecurity.orientation = LayoutOrientation::Landscape;
    // CITY opens with $40,000.00, takes $10,000.00 of purchases and ends at $50,000.00. VISTA's
    // sales print as a plain $9,000.00 in this report, while the asset-class table shows the same
    // money as ($9,000.00), so the sign has to be minded when the two are compared.
    checks.append({"portfolio/performance-by-security.report", CheckItems::Review,
                   {"Robin Review", "R-1", "Quarterly Review", "CITY", "City Bond Fund", "$40,000.00", "$10,000.00",
                    "$50,000.00", "-0.056", "VISTA", "$9,000.00", "$600.00", "$1,000.00", "($2,600.00)", "$30,000.00",
                    "-6.030", "Account Total", "$80,000.00"},
                   bySecurity, true});

    // The model reports: the run's accounts as one portfolio against the model of its objective.
    const auto model = [&](int type, const char* title, const char* description, const char* group) {
        LayoutRequest r = layout(ReportGroupKind::Portfolio, type, title, description);
        const QString entry = QString::fromLatin1(group);
        // The objective is the outer group, which makes the accounts of the run one portfolio
        // under it. The inner group is the kind of entry the model is made of, given by the caller
        // as a field name.
        r.groupFields = {QStringLiteral("model.inv_obj"), entry};
        r.totalCaptions = {QStringLiteral("Portfolio Total"), QStringLiteral("Held")};
        r.sortFields = {QStringLiteral("products.symbol"), QStringLiteral("accounts.accnum")};
        LayoutColumn held = total("model.fMarketVal", "Held Value", 1400);
        // Each holding is also shown as a share of the whole. With $80,000.00 held in all, VISTA's
        // $30,000.00 prints as 37.50 and CITY's $50,000.00 as 62.50.
        held.percent = true;
        held.percentHeading = QStringLiteral("% Held");
        // Each line shows its entry's target and the money to move to reach it.
        r.columns = {column("products.symbol", 900, "Symbol"), column("products.secname", 0, "Title"),
                     column("accounts.accnum", 1000, "Account"), column("model.fDispQuant", 1100, "Quantity"), held,
                     column("model.target", 1000, "Target %"), column("model.cash_needed", 1400, "Cash Needed")};
        return r;
    };
    // A total of 80,000.00: 25 % of it is 20,000.00 for what the classes leave
    // ("Unspecified", nothing held) and for equity, which holds 30,000.00.
    checks.append({"portfolio/model-asset-class.report", CheckItems::Review,
                   {"Balanced", "Unspecified", "25.00", "$20,000.00", "Equity", "VISTA", "400.00", "$30,000.00", "37.50",
                    "25.00", "($10,000.00)", "Fixed", "CITY", "5,000.00", "$50,000.00", "62.50", "50.00",
                    "($10,000.00)", "Cash", "Portfolio Total", "$80,000.00", "100.00"},
                   model(76, "Model by Asset Class",
                         "The holdings of the accounts against the model of their objective by asset class: "
                         "value held, share, target and the cash needed to reach it",
                         "products.prod_cat_asset"),
                   true});
    // The cash needed is the target's value less what is held. For these entries it is the whole
    // holding with its sign turned, ($30,000.00) and ($50,000.00), which is what a target of
    // nothing gives: all of it would be sold.
    checks.append({"portfolio/model-product-type.report", CheckItems::Review,
                   {"Balanced", "VISTA", "$30,000.00", "37.50", "($30,000.00)", "CITY", "$50,000.00", "62.50",
                    "($50,000.00)", "Cash", "100.00", "Portfolio Total", "$80,000.00"},
                   model(77, "Model by Product Type",
                         "The holdings of the accounts against the model of their objective by product type: "
                         "value held, share, target and the cash needed to reach it",
                         "products.prod_cat_sectype"),
                   true});
    LayoutRequest bySecurityModel = model(78, "Model by Security",
                                          "The holdings of the accounts against the model of their objective by "
                                          "security: value held, share, target and the cash needed to reach it",
                                          "products.prod_cat_sectype");
    bySecurityModel.totalCaptions = {QStringLiteral("Portfolio Total"), QStringLiteral("Product Type Total")};
    // Index 5 is the target and index 6 the cash needed, in the column list of the lambda above.
    // They are summed in this report because each line is an entry of its own. In the other two a
    // line repeats the target of its class, and a sum would count it once per holding.
    bySecurityModel.columns[5].total = true;
    // NOPE and VISTA share a product type, so its total is $8,000.00 - $30,000.00 = ($22,000.00).
    // With "Unspecified" at $72,000.00 and CITY at ($50,000.00) the portfolio comes to $0.00: what
    // is sold pays for what is bought. The targets add up to 90.00 + 10.00 = 100.00.
    bySecurityModel.columns[6].total = true;
    // The product nobody holds on a line of its own: 10 % of 80,000.00 to buy.
    checks.append({"portfolio/model-security.report", CheckItems::Review,
                   {"Balanced", "Unspecified", "90.00", "$72,000.00", "NOPE", "Nope Realty Trust", "10.00", "$8,000.00",
                    "VISTA", "($30,000.00)", "($22,000.00)", "CITY", "($50,000.00)", "Portfolio Total", "$80,000.00",
                    "100.00", "$0.00"},
                   bySecurityModel, true});
    return checks;
}

/// The reports of group 6 on income, capital, maturities, cash accounting,
/// distributions and transactions: the accounts of the income fixture.
QList<FactoryCheck> incomeChecks()
{
    QList<FactoryCheck> checks;
    const auto byAccount = portfolioByAccount;
    // By contact, account and product, each product's rows in date order.
    const auto byProduct = [&](int type, const char* title, const char* description, const char* dateField) {
        // Adds the product as a third level below contact and account. The group field, its shown
        // fields and its caption are appended together, because the three lists are matched by
        // position.
        LayoutRequest r = byAccount(type, title, description);
        r.groupFields << QStringLiteral("products.symbol");
        r.groupShows << QStringList{QStringLiteral("products.symbol"), QStringLiteral("products.secname")};
        r.sortFields = {QString::fromLatin1(dateField)};
        r.totalCaptions << QStringLiteral("Product Total");
        // Each payment or trade on its own line.
        r.display = PortfolioDisplayKind::TaxLots;
        return r;
    };

    LayoutRequest actual = byProduct(51, "Income - Actual",
                                     "The dividends and interest each account received in the period, by product, "
                                     "totalled per product and account",
                                     "incomepos.TransDate");
    actual.columns = {column("incomepos.TransDate", 1400, "Date"), total("incomepos.fMarketVal", "Amount", 1600)};
    // The fixture's period starts in July when the check runs in December.
    const QDate start = test::factoryIncomeStart();
    // Turns a month offset and a day of the month into the text the report prints. The period's
    // start moves with the current date, so no fixed date would do. With a start on 1 July, on(1,
    // 15) is 15 August: one month on, then fourteen days.
    const auto on = [&](int month, int day) {
        return FormatFieldValue(QVariant(QDateTime(start.addMonths(month).addDays(day - 1), QTime(0, 0))), FieldType::Date,
                                0, true);
    };
    // DIVCO pays $50.00 twice, which makes $100.00, and with $40.00 from NOTE1 and $60.00 from
    // NOTE2 the account has $200.00. The same sum is expected again as the grand total, so no
    // other account of the fixture adds income here.
    checks.append({"portfolio/income-actual.report", CheckItems::Income,
                   {"Ivy Investor", "I-1", "DIVCO", on(0, 15), "$50.00", on(3, 15), "$50.00", "Product Total", "$100.00",
                    "NOTE1", on(1, 15), "$40.00", "NOTE2", on(2, 15), "$60.00", "Account Total", "$200.00", "Grand Total",
                    "$200.00"},
                   actual, true});

    LayoutRequest gains = byProduct(49, "Capital Gains Distributions",
                                    "The capital gains each account's products distributed in the period, by product",
                                    "capitalpos.TransDate");
    gains.columns = {column("capitalpos.TransDate", 1400, "Date"), total("capitalpos.fBasisCost", "Amount", 1600)};
    checks.append({"portfolio/capital-gains-distributions.report", CheckItems::Income,
                   {"I-1", "HGRO", on(1, 20), "$25.00", "Grand Total", "$25.00"}, gains, true});

    LayoutRequest returns = byProduct(50, "Capital Returns",
                                      "The capital each account's products returned in the period, by product",
                                      "capitalpos.TransDate");
    // Both reports read the capitalpos alias through the same columns. The report's type separates
    // distributed gains from returned capital, so the two rows expect different dates and amounts
    // for the same product: $25.00 and $30.30.
    returns.columns = gains.columns;
    checks.append({"portfolio/capital-returns.report", CheckItems::Income,
                   {"I-1", "HGRO", on(2, 20), "$30.30", "Grand Total", "$30.30"}, returns, true});

    LayoutRequest projection = byAccount(57, "Income - Monthly Projection",
                                         "The income each position of each account is expected to pay in each month "
                                         "of the coming year, and in the year");
    // Twelve months fill the landscape page: the symbol gives the months
    // room for an account's total of a month ("$123,456.78") in 8 points,
    // keeping what "Account Total" needs before them.
    projection.columns = {column("products.symbol", 1060, "Symbol")};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The months are the fields afIncome0 to afIncome11, counted from 0 as the names are. The
    // width of 900 for each of the twelve goes with the text size of 8 set below and with the
    // landscape page.
    for (int m = 0; m < 12; ++m)
        projection.columns << total(QStringLiteral("openpos.afIncome%1").arg(m).toLatin1().constData(), months[m], 900);
    // The thirteenth field is the year's sum. For I-1 it adds $279.00 from cash, $200.00 from
    // DIVCO's four payments and $400.00 from the notes to $879.00, the same as its twelve monthly
    // totals together.
    projection.columns << total("openpos.afIncome12", "Annual", 960);
    projection.orientation = LayoutOrientation::Landscape;
    projection.textSize = 8;
    // The twelve months of each account side by side in its footer.
    QStringList twelve;
    for (int m = 0; m < 12; ++m)
        twelve << QStringLiteral("openpos.afIncome%1").arg(m);
    // This chart names a list of columns and no field. Each of the twelve monthly totals becomes a
    // point, so an account has 12 points however many products it holds. I-2 gets its chart as
    // well, although it adds nothing to the grand total.
    projection.chart = LayoutChart{.kind = ReportChartKind::Columns, .width = 12000, .height = 2600, .columns = twelve};
    // Cash at 4 % a year, the stock's quarterly dividend, the notes' half-yearly coupons: the twelve
    // months of I-1 add up to its annual income.
    checks.append({"portfolio/income-monthly-projection.report", CheckItems::Income,
                   {"I-1", "Cash", "$23.25", "$279.00", "DIVCO", "$50.00", "$200.00", "NOTE3", "$100.00", "$200.00",
                    "Account Total", "$23.25", "$23.25", "$73.25", "$23.25", "$23.25", "$273.25", "$23.25", "$23.25",
                    "$73.25", "$23.25", "$23.25", "$273.25", "$879.00", "I-2", "Grand Total", "$879.00"},
                   projection, true, {12, 12}});

    // Written by hand: the value column's heading is the maturity year, and
    // the run copies both, and the account's sum, into one column per year;
    // the contacts' footers sum nothing, since only one sum is copied.
    const int year = QDate::currentDate().year();
    // The years are counted from the current one, since the notes fall due one, two and three
    // years from now. The amounts are checked as a diagonal: $2,000.00, $3,000.00 and $5,000.00,
    // each note in its own year's column, then the three sums in the same order. The one chart has
    // a point per year.
    checks.append({"portfolio/maturity-schedule.report", CheckItems::Income,
                   {QString::number(year + 1), QString::number(year + 2), QString::number(year + 3), "Ivy Investor", "I-1",
                    "Income", "NOTE1", "$2,000.00", "NOTE2", "$3,000.00", "NOTE3", "$5,000.00", "Account Total", "$2,000.00",
                    "$3,000.00", "$5,000.00"},
                   std::nullopt, true, {3}});

    LayoutRequest cash = byAccount(53, "Cash Accounting",
                                   "Each position's gain or loss with its income reinvested, seen from the money first "
                                   "put in and from its tax cost");
    // The fields whose names speak of quantities carry money in this report: fSoldQuant the sales
    // of the original stake, fStartQuant the reinvested income and fEndQuant the sales of what was
    // reinvested. The headings say what is printed, and the names alone would mislead.
    cash.columns = {column("products.symbol", 1300, "Symbol"), total("cashaccounting.fBasisCost", "Original Cost", 1150),
                    total("cashaccounting.fSoldQuant", "Orig. Sells", 1050),
                    total("cashaccounting.fStartQuant", "Div. Reinv.", 1050),
                    total("cashaccounting.fEndQuant", "Reinv. Sells", 1050),
                    total("cashaccounting.fMarketVal", "Market Value", 1150),
                    total("cashaccounting.fGainLoss", "Orig. G/L", 1300), column("cashaccounting.fPercentGL", 800, "%"),
                    total("cashaccounting.fTaxCost", "Tax Cost", 1150), total("cashaccounting.fTaxGL", "Tax G/L", 1300),
                    column("cashaccounting.fPercentTaxGL", 800, "%")};
    // HGRO shows the two views side by side. From the money first put in, $2,525.00 less $1,970.00
    // is $555.00 or 28.17 percent. With the reinvested $24.70 the tax cost is $1,994.70, and the
    // gain falls to $530.30 or 26.59 percent.
    cash.orientation = LayoutOrientation::Landscape;
    // The reinvested distribution is gain in the original view and cost in the tax view.
    checks.append({"portfolio/cash-accounting.report", CheckItems::Income,
                   {"I-1", "DIVCO", "$5,000.00", "$5,500.00", "$500.00", "10.00", "HGRO", "$1,970.00", "$24.70",
                    "$2,525.00", "$555.00", "28.17", "$1,994.70", "$530.30", "26.59", "I-2", "$4,000.00", "$5,000.00",
                    "$1,000.00", "25.00"},
                   cash, true});

    const auto distribution = [&](int type, const char* title, const char* what, const char* codeField,
                                  const char* targetField) {
        LayoutRequest r = byAccount(type, title, "");
        r.description = QStringLiteral("The market value of each account by %1, with each position's and each %1's "
                                       "share of the account, the account's target, and a chart of the shares")
                            .arg(QString::fromLatin1(what));
        r.groupShows[1] << QStringLiteral("accounts.market_val");
        // Adds the category as a third group below the account. The shown fields stay at two
        // entries, so the category's heading is the group field itself, such as "Equity". The
        // caption list does get its third entry.
        r.groupFields << QString::fromLatin1(codeField);
        r.totalCaptions << QStringLiteral("Total");
        // The share is measured against the account's value at every level. DIVCO's $5,500.00 of
        // $25,000.00 is 22.00, and the equity line's $8,025.00 is 32.10. The target is one
        // percentage per category and is not summed.
        LayoutColumn share = total("openpos.fMarketVal");
        share.percent = true;
        share.percentOf = QStringLiteral("accounts.market_val");
        share.percentHeading = QStringLiteral("% of Acct");
        r.columns = {column("products.symbol", 900, "Symbol"), column("products.secname", 0, "Title"), share,
                     column(targetField, 1100, "Target %")};
        // With withinGroup, the slices are the groups inside the account, not its products. I-1
        // therefore has 3 points for its classes, although it holds five products and cash.
        r.chart = LayoutChart{.kind = ReportChartKind::Pie, .field = QStringLiteral("openpos.fMarketVal"), .width = 5400,
                              .height = 2600, .withinGroup = true};
        return r;
    };
    // The shares of I-1 add up to 100.00: 22.00 + 10.10 + 8.00 + 12.00 + 20.00 + 27.90.
    checks.append({"portfolio/asset-distribution.report", CheckItems::Income,
                   {"I-1", "$25,000.00", "Equity", "DIVCO", "$5,500.00", "22.00", "50.00", "HGRO", "$2,525.00", "10.10",
                    "$8,025.00", "32.10", "Fixed", "NOTE1", "$2,000.00", "8.00", "40.00", "NOTE2", "12.00", "NOTE3",
                    "20.00", "$10,000.00", "40.00", "Cash", "$6,975.00", "27.90", "10.00", "$6,975.00", "27.90", "I-2",
                    "$5,000.00", "100.00"},
                   distribution(55, "Asset Distribution", "asset class", "products.prod_cat_asset", "products.asset_target"),
                   true, {3, 2}}); // I-2: equity and its own cash (none)
    // The same money as in the asset distribution, cut by risk. Group B takes the notes, 8.00 +
    // 12.00 + 20.00 = 40.00, group C the equities, 22.00 + 10.10 = 32.10, and group A the cash at
    // 27.90. The three make 100.00 again.
    checks.append({"portfolio/risk-distribution.report", CheckItems::Income,
                   {"I-1", "Risk Group A", "Cash", "27.90", "Risk Group B", "NOTE1", "8.00", "40.00", "NOTE2", "12.00",
                    "NOTE3", "20.00", "$10,000.00", "40.00", "Risk Group C", "DIVCO", "22.00", "50.00", "HGRO", "10.10",
                    "$8,025.00", "32.10", "I-2", "100.00"},
                   distribution(56, "Risk Distribution", "risk category", "products.risk_cat", "products.risk_target"),
                   true, {3, 2}}); // I-2: group C and its own cash (none) in group A

    LayoutRequest summary = byProduct(69, "Transaction Summary",
                                      "The trades of each account in the period, by product", "openpos.TransDate");
    // The type's name ("Deliver Out from Client") takes room of its own.
    summary.columns = {column("openpos.TransDate", 1300, "Date"), column("openpos.nTypeOfTrans", 2800, "Type"),
                       column("openpos.fBuySellQuant", 1600, "Quantity"), column("openpos.fUnitPrice", 1600),
                       column("openpos.fBasisCost", 1800, "Net Amount")};
    // Cash movements appear under the symbol ***FUNDS*** and are expected before the products. The
    // same days and amounts as in the income and capital reports return here as trades: HGRO's
    // $25.00 and $30.30, and the interest of the two notes.
    checks.append({"portfolio/transaction-summary.report", CheckItems::Income,
                   {"I-1", "***FUNDS***", on(2, 5), "1,500.00", "$1,500.00", on(3, 5), "1,000.00", "DIVCO", on(0, 15),
                    "$50.00", "HGRO", on(1, 20), "$25.00", on(2, 20), "202.00", "$30.30", "NOTE1", on(1, 15), "$40.00",
                    "NOTE2", "$60.00"},
                   summary, true});

    LayoutRequest capital = byAccount(70, "Capital Transactions",
                                      "The purchases, sales and returns of capital of each account in the period, by "
                                      "type of transaction");
    // The type of transaction becomes a third level below the account. The chart set up below
    // draws its columns from these groups, so removing this level would leave it nothing to divide
    // the account by.
    capital.groupFields << QStringLiteral("openpos.nTypeOfTrans");
    capital.totalCaptions << QStringLiteral("Type Total");
    capital.sortFields = {QStringLiteral("openpos.TransDate"), QStringLiteral("products.symbol")};
    capital.display = PortfolioDisplayKind::TaxLots;
    capital.chart = LayoutChart{.kind = ReportChartKind::Columns, .field = QStringLiteral("openpos.fBasisCost"),
                                .width = 6400, .height = 2600, .withinGroup = true};
    capital.columns = {column("openpos.TransDate", 1200, "Date"), column("products.symbol", 900, "Symbol"),
                       column("products.secname", 0, "Title"), column("openpos.fBuySellQuant", 1300, "Quantity"),
                       total("openpos.fBasisCost", "Amount", 1500)};
    // I-1 has two types of transaction, a purchase of $25.00 and a return of $30.30, which add up
    // to $55.30. That gives its chart two points. One chart is expected in all, so I-2 must not
    // draw an empty one.
    checks.append({"portfolio/capital-transactions.report", CheckItems::Income,
                   {"I-1", on(1, 20), "HGRO", "2.00", "$25.00", on(2, 20), "202.00", "$30.30", "Account Total", "$55.30"},
                   capital, true, {2}});

    // Measured by security over all the report's accounts: a list of the securities, not of the accounts.
    LayoutRequest reconciliation = layout(ReportGroupKind::Portfolio, 74, "Asset Reconciliation",
                                          "Each security's value at the start of the period, what came in and went "
                                          "out, its income and gains, and its value at the end");
    // Without any group the report is one list of securities. It reads the same alias as the
    // performance by security, which splits its lines by contact and account.
    reconciliation.sortFields = {QStringLiteral("products.symbol")};
    reconciliation.columns = {column("products.symbol", 900, "Symbol"), column("products.secname", 0, "Title"), total("perfsecy.start_value", "Start Value", 1250),
                              total("perfsecy.contributions", "Deposits", 1150),
                              total("perfsecy.withdrawals_sales", "Withdrawals", 1150),
                              total("perfsecy.div_int_income", "Income", 1100),
                              total("perfsecy.real_gl", "Realized G/L", 1150),
                              total("perfsecy.unreal_gl", "Unrealized G/L", 1300),
                              total("perfsecy.end_value", "End Value", 1250)};
    reconciliation.orientation = LayoutOrientation::Landscape;
    // A stock's line reconciles: 5,200.00 + 100.00 income + 200.00 unrealised = 5,500.00; the fund's
    // 7,500.00 + 25.00 bought - 30.30 returned + 30.30 = 7,525.00.
    checks.append({"portfolio/asset-reconciliation.report", CheckItems::Income,
                   {"DIVCO", "$5,200.00", "$0.00", "$0.00", "$100.00", "$0.00", "$200.00", "$5,500.00", "HGRO",
                    "$7,500.00", "$25.00", "$30.30", "$0.00", "$0.00", "$30.30", "$7,525.00"},
                   reconciliation, true});
    return checks;
}

QList<FactoryCheck> factoryChecks()
{
    // Collects the rows the main test walks through. Each row stands for itself, so their order
    // has no effect on the result. The reports of Portfolio and Managerial come from functions of
    // their own and are appended at the end.
    QList<FactoryCheck> checks;

    LayoutRequest directory = layout(ReportGroupKind::Contact, 0, "Contact Directory",
                                     "Names, companies, addresses, phones and e-mail of the contacts, by last name");
    // The list is sorted by surname and first name while the printed column holds the full name.
    // The fixture gives both contacts the same surname, so it is the first name that puts one
    // before the other.
    directory.sortFields = {QStringLiteral("clientswithaddresses.Surname"), QStringLiteral("clientswithaddresses.FirstNme")};
    directory.columns = {column("clientswithaddresses.Name", 0, "Name"), column("clientswithaddresses.Field1", 1800),
                         column("clientswithaddresses.addresscombo", 0, "Address"),
                         column("clientswithaddresses.citystatezip", 1800, "City, State Zip"),
                         column("clientswithaddresses.PHome", 1250, "Home Phone"),
                         column("clientswithaddresses.POffice", 1250, "Office Phone"),
                         column("clientswithaddresses.EMail", 3000)};
    directory.showPeriod = false;
    directory.isDefault = true;
    // The last value is a deliberately long e-mail address. It has to come out in one piece,
    // because the search looks for the whole text, and so it tests the width of 3000 given to that
    // column.
    checks.append({"contact/contact-directory.report", CheckItems::Contacts,
                   {"Pat Client", "Acme Advisers", "12 Elm Street", "Springfield, IL 62701",
                    "555-0100", "pat@example.com", "Sam Client", "samantha.richardson@example.com"},
                   directory});

    LayoutRequest history = layout(ReportGroupKind::Contact, 1, "Contact History",
                                   "The history of each contact: date, type, text and employee");
    history.groupFields = {QStringLiteral("clients.Name")};
    // Day and time are two fields of the history, so both are needed to bring the entries of one
    // day into order.
    history.sortFields = {QStringLiteral("history.theDay"), QStringLiteral("history.theTime")};
    history.columns = {column("history.theDay"), column("history.theTime"), column("history.Type"),
                       column("history.theText"), column("history.userid", 1800)};
    checks.append({"contact/contact-history.report", CheckItems::Contacts,
                   {"Pat Client", "Called about the review", "3/4/2024", "Pat", "Sam Client", "Sent the statement"},
                   history});

    LayoutRequest commitments = layout(ReportGroupKind::Contact, 2, "Contact Commitments",
                                       "The open commitments of each contact: date, time, type, text, priority and "
                                       "percent completed");
    commitments.groupFields = {QStringLiteral("clients.Name")};
    commitments.sortFields = {QStringLiteral("reminder.StartD"), QStringLiteral("reminder.StartT")};
    commitments.columns = {column("reminder.StartD"), column("reminder.StartT"), column("reminder.Type"),
                           column("reminder.theText"), column("reminder.Priority", 900),
                           column("reminder.status", 0, "Completed")};
    // Stored codes come out as words and formats: priority 1 as "Top" and 2 as "High", a status of
    // 50 as "50.00", and the start time as "09:00 AM". The fixture's finished commitment, at 100
    // percent, is not among the expected values.
    checks.append({"contact/contact-commitments.report", CheckItems::Contacts,
                   {"Pat Client", "Prepare the annual review", "5/6/2024", "09:00 AM", "Top", "50.00", "Sam Client", "High"}, commitments});

    // Projects.
    LayoutRequest projects = layout(ReportGroupKind::Project, 10, "Project Summary",
                                    "The projects of each client: number, title, class, type, status and dates");
    // Grouped by the contact who owns the projects. The title column counts its entries where a
    // money column would sum them, and that count is what the caption "Projects" introduces in
    // each footer.
    projects.groupFields = {QStringLiteral("clients.Name")};
    projects.sortFields = {QStringLiteral("projects.accnum")};
    projects.columns = {column("projects.accnum", 1200, "Number"),
                        {.field = QStringLiteral("projects.Title"), .heading = QStringLiteral("Title"), .count = true},
                        column("projects.Type", 1300, "Class"), column("projects.subType", 1300, "Type"),
                        column("projects.Status", 1100), column("projects.DateOpen", 0, "Opened"),
                        column("projects.DateClose", 0, "Closed")};
    projects.totalCaptions = {QStringLiteral("Projects")};
    projects.showPeriod = false;
    projects.isDefault = true;
    // Two projects belong to the first contact and one to the second, so the footers show 2 and 1
    // and the end of the report 3. The fixture inserts P-101 after P-200, so the expected order
    // comes from the sort by number and not from the order of entry.
    checks.append({"project/project-summary.report", CheckItems::Projects,
                   {"Pat Client", "P-100", "Estate plan", "Open", "2/1/2024", "P-101", "Gifts to the children", "Projects",
                    "2", "Sam Client", "P-200", "Projects", "1", "Grand Total", "3"},
                   projects, true});

    // The order matters most here. The fixture enters the later phase first, so "Discovery" before
    // "Implementation" shows that the phases follow their dates in the plan, and each activity
    // must appear under its own phase.
    checks.append({"project/project-plan.report", CheckItems::Projects,
                   {"P-100", "Discovery", "Gather the statements", "Pat", "Implementation", "Open the accounts"},
                   planLayout(ReportGroupKind::Project, 11, "Project Plan", "project", "projects.accnum", "projschedule"),
                   true});

    checks.append({"project/project-documents.report", CheckItems::Projects,
                   {"P-100", "estate-plan.pdf", "The signed estate plan", "P-200", "trust-deed.pdf"},
                   relatedDocuments(ReportGroupKind::Project, 12, "Project Documents", "projects")});
    checks.append({"project/project-contacts.report", CheckItems::Projects, {"P-100", "Sam Client", "Reviews the plan"},
                   relatedContacts(ReportGroupKind::Project, 13, "Project Contacts", "projects", "relppleprojects")});

    // Investment accounts.
    checks.append({"account/account-documents.report", CheckItems::Accounts,
                   {"P-1", "new-account.pdf", "The account application"},
                   relatedDocuments(ReportGroupKind::Account, 18, "Account Documents", "accounts")});
    // Uses the same layout function as the project contacts, with the accounts' alias and map.
    // Only the owner's group field and the map's prefix change, so a change to that function
    // alters both shipped reports.
    checks.append({"account/account-contacts.report", CheckItems::Accounts, {"P-1", "Sam Client", "Second signer"},
                   relatedContacts(ReportGroupKind::Account, 19, "Account Contacts", "accounts", "relppleaccounts")});

    LayoutRequest accounts = layout(ReportGroupKind::Account, 15, "Account Summary",
                                    "The investment accounts of each contact with their market values, totalled");
    accounts.groupFields = {QStringLiteral("clients.Name")};
    accounts.sortFields = {QStringLiteral("accounts.accnum")};
    // The market value is summed and also given as a percentage of its contact's total, not of the
    // whole report. That is the difference between percentOfGroup and the shares of an account
    // used by the portfolio reports.
    accounts.columns = {column("accounts.accnum", 1300, "Account"), column("accounts.Title", 0, "Title"),
                        column("accounts.Type", 1400, "Type"), column("accounts.investobj", 1900, "Objective"),
                        column("accounts.DateOpen", 0, "Opened"),
                        {.field = QStringLiteral("accounts.market_val"), .width = 1600, .total = true, .percent = true,
                         .percentOfGroup = true}};
    accounts.showPeriod = false;
    accounts.isDefault = true;
    // For the first contact, $13,000.00 of $15,345.67 is 84.71 percent and $2,345.67 is 15.29. For
    // the second, $5,000.00 of $6,000.00 is 83.33. The percentages start anew with every contact,
    // while the money runs on to $21,345.67.
    checks.append({"account/account-summary.report", CheckItems::Accounts,
                   {"Pat Client", "P-1", "Retirement", "$13,000.00", "84.71", "P-2", "$2,345.67", "15.29", "$15,345.67",
                    "Sam Client", "S-1", "$5,000.00", "83.33", "S-2", "$1,000.00", "16.67", "$6,000.00", "$21,345.67"},
                   accounts, true});

    LayoutRequest balances = layout(ReportGroupKind::Account, 17, "Balance History",
                                    "The month-end values of each account and the flows of each month, totalled");
    // An account's whole and each of its classes apart: the classes are parts of the whole.
    balances.groupFields = {QStringLiteral("accounts.accnum"), QStringLiteral("balance.bal_type")};
    balances.sortFields = {QStringLiteral("balance.end_date")};
    // The empty first caption goes with the account level, which prints no total. The second names
    // the total of each balance type.
    balances.totalCaptions = {QString(), QStringLiteral("Total")};
    // Sums stay at the innermost group. The row for the whole account already contains its
    // classes, so a total per account would count the same money twice.
    balances.innermostTotalsOnly = true;
    balances.columns = {column("balance.end_date", 0, "Month End"), column("balance.bal_type", 0, "Type"),
                        column("balance.market_val", 0, "Market Value"),
                        column("balance.cash_balance"), total("balance.Contributions", "Contributions"),
                        total("balance.Withdrawals", "Withdrawals"), total("balance.Fees", "Fees"),
                        total("balance.monthly_interest", "Interest"), total("balance.monthly_dividend", "Dividends")};
    // The $3,500.00 is P-1's total of contributions over its four month ends: $1,000.00 +
    // $2,000.00 + $0.00 + $500.00. Market value and cash are balances at a date and are not summed
    // over the months.
    checks.append({"account/balance-history.report", CheckItems::Accounts,
                   {"P-1", "1/31/2024", "$12,500.00", "$1,000.00", "$3,500.00", "P-2", "S-1", "S-2"}, balances});

    // Products.
    LayoutRequest products = layout(ReportGroupKind::Product, 14, "Product List",
                                    "The products of each type: symbol, title, asset class, risk, price and dividend");
    products.groupFields = {QStringLiteral("products.prod_cat_sectype")};
    products.sortFields = {QStringLiteral("products.symbol")};
    products.columns = {column("products.symbol", 1100, "Symbol"), column("products.secname", 0, "Title"),
                        column("products.prod_cat_asset", 1200), column("products.risk_cat", 1300, "Risk"),
                        column("products.price", 1200), column("products.price_date", 1100),
                        column("products.stk_current_dividend", 0, "Dividend")};
    products.showPeriod = false;
    products.isDefault = true;
    // The amounts show the two kinds of money: prices print with three decimals, "$12.500", and
    // dividends with two, "$0.40". The fixture stores that dividend as a raw 4000, in
    // ten-thousandths.
    checks.append({"product/product-list.report", CheckItems::Products, {"ACME", "Acme Widgets", "Fixed", "$12.500", "$0.40", "BETA", "Beta Bonds"},
                   products});

    LayoutRequest splits = layout(ReportGroupKind::Product, 20, "Split History",
                                  "The splits of each product: date, ratio, factor, rounding and decimals");
    splits.groupFields = {QStringLiteral("products.symbol")};
    splits.sortFields = {QStringLiteral("split.split_date")};
    splits.columns = {column("split.split_date"), column("split.quantfactor", 1400), column("split.basisfactor", 1400),
                      column("split.rounding", 1200), column("split.decimals", 1200)};
    splits.showPeriod = false;
    // The fixture's split doubles the quantity and halves the basis, so the two factors print as
    // 2.00 and 0.50, and its rounding flag prints as "Yes".
    checks.append({"product/split-history.report", CheckItems::Products, {"ACME", "6/3/2024", "2.00", "0.50", "Yes"}, splits});

    LayoutRequest prices = layout(ReportGroupKind::Product, 21, "Price History",
                                  "The prices of each product by date, with a chart of the price");
    prices.groupFields = {QStringLiteral("products.symbol")};
    prices.sortFields = {QStringLiteral("price.price_date")};
    prices.columns = {column("price.price_date", 1600), column("price.price", 1600), column("price.factor", 1600)};
    // The chart is given no width or height and takes the defaults. Each product draws a line of
    // its own prices: ACME has 2 in the fixture and BETA 3, which is what the points in the row
    // below say.
    prices.chart = LayoutChart{.kind = ReportChartKind::Line, .field = QStringLiteral("price.price"),
                               .label = QStringLiteral("price.price_date")};
    prices.showPeriod = false;
    checks.append({"product/price-history.report", CheckItems::Products,
                   {"ACME", "1/31/2024", "$11.25", "2/29/2024", "$12.50", "BETA", "3/29/2024", "$22.50"}, prices, true,
                   {2, 3}});

    // Billing: the ledgers, income and budgets, and the charges of the billing accounts.
    const auto amount = [](const char* field, const char* heading = nullptr, qint32 width = 0) {
        // Builds a summed column for the billing reports, with the arguments in the order of
        // total(): heading, then width. The members are named in the order in which the type
        // declares them, as C++ requires of designated initialisers.
        return LayoutColumn{.field = QString::fromLatin1(field), .width = width, .total = true,
                            .heading = heading ? QString::fromUtf8(heading) : QString()};
    };
    const auto byBillingAccount = [](LayoutRequest& r) {
        // Prepends, so that the billing account becomes the outermost group whatever is set
        // already. The shown fields are prepended in the same step to keep both lists aligned.
        // Callers that want the bill or the payment below the account append it afterwards.
        r.groupFields.prepend(QStringLiteral("billing.accnum"));
        r.groupShows.prepend({QStringLiteral("billing.accnum"), QStringLiteral("clients.Name")});
    };
    LayoutRequest billingSummary = layout(ReportGroupKind::Billing, 7, "Billing Account Summary",
                                          "The billing accounts of each contact with their receivable and retainer balances");
    billingSummary.groupFields = {QStringLiteral("clients.Name")};
    billingSummary.sortFields = {QStringLiteral("billing.accnum")};
    billingSummary.columns = {column("billing.accnum", 1500, "Account"), column("billing.Title", 0, "Title"),
                              amount("billing.balance"), column("billing.Type", 2000, "Retainer Book"),
                              amount("billing.fundsbal", "Retainer Balance")};
    billingSummary.showPeriod = false;
    // The first contact's two accounts owe $300.01 + $50.00 = $350.01, and with $1,234.56 the
    // office has $1,584.57 outstanding. The retainers add up the same way, $674.75 + $1,000.00 =
    // $1,674.75. Receivable and retainer are separate sums and are never offset against each
    // other.
    checks.append({"billing/billing-account-summary.report", CheckItems::BillingAccounts,
                   {"Pat Client", "B-100", "General", "$300.01", "Unspecified", "$674.75", "B-101", "$350.01",
                    "Sam Client", "B-200", "$1,234.56", "$1,584.57", "$1,674.75"}, billingSummary, true});

    LayoutRequest openInvoices = layout(ReportGroupKind::Billing, 44, "Open Invoices",
                                        "The bills of each billing account with anything left to pay");
    byBillingAccount(openInvoices);
    openInvoices.sortFields = {QStringLiteral("openinvoices.Date")};
    openInvoices.columns = {column("openinvoices.INumber", 1400), column("openinvoices.Date"),
                            column("openinvoices.duedate"), amount("openinvoices.Total"),
                            amount("openinvoices.paid", "Paid to Date"), amount("openinvoices.balancedue")};
    openInvoices.isDefault = true;
    // INV-1001 is the edge case: $100.00 less $99.99 leaves one cent, and a bill with a cent to
    // pay is still open. Over the office, $1,714.56 billed less $129.99 paid is $1,584.57, the
    // receivable of the account summary.
    checks.append({"billing/open-invoices.report", CheckItems::BillingAccounts,
                   {"B-100", "INV-1001", "2/1/2024", "3/2/2024", "$100.00", "$99.99", "$0.01", "INV-1002", "$300.00",
                    "$400.00", "$300.01", "B-101", "INV-1101", "$50.00", "B-200", "$1,234.56", "$1,714.56", "$129.99",
                    "$1,584.57"}, openInvoices, true});

    LayoutRequest invoices = layout(ReportGroupKind::Billing, 36, "Invoice List",
                                    "The bills of each billing account: number, date, type, tax, total and new balance");
    byBillingAccount(invoices);
    invoices.sortFields = {QStringLiteral("invoice.Date")};
    // The new balance is the account's standing when the bill was written, so it is listed and not
    // summed. For INV-1002 it is $300.01, the bill's $300.00 and the cent still open on the one
    // before.
    invoices.columns = {column("invoice.INumber", 1400), column("invoice.Date"), column("invoice.Type", 1800),
                        amount("invoice.totaltax"), amount("invoice.Total"), column("invoice.balatinv")};
    checks.append({"billing/invoice-list.report", CheckItems::BillingAccounts,
                   {"B-100", "INV-1001", "Invoice", "$2.00", "$100.00", "INV-1002", "$300.01", "$400.00", "B-101",
                    "B-200", "$1,234.56", "$1,714.56"}, invoices, true});

    LayoutRequest receivable = layout(ReportGroupKind::Billing, 46, "A/R Transactions List",
                                      "The receivable of each billing account: bills, payments and adjustments, signed");
    byBillingAccount(receivable);
    receivable.sortFields = {QStringLiteral("billtrans.Date")};
    receivable.columns = {column("billtrans.Date"), column("billtrans.Type", 2000), column("billtrans.INumber", 1400),
                          column("billtrans.thetext"), amount("billtrans.Total")};
    // The entries are signed, so a column adds up to what is owed: $100.00 - $100.00 + $300.00 =
    // $300.00 for B-100. The office comes to $1,584.56, a cent below the open invoices, because
    // the full payment of $100.00 counts here while $99.99 of it was applied to the bill.
    checks.append({"billing/ar-transactions.report", CheckItems::BillingAccounts,
                   {"B-100", "INV-1001", "$100.00", "Payment", "PAY-1", "Check 1234", "($100.00)", "INV-1002", "$300.00",
                    "B-101", "PAY-2", "($30.00)", "$50.00", "B-200", "$1,234.56", "$1,584.56"}, receivable, true});

    LayoutRequest payments = layout(ReportGroupKind::Billing, 47, "Payments List",
                                    "The payments of each billing account: date, number, method, memo and amount");
    byBillingAccount(payments);
    payments.sortFields = {QStringLiteral("payments.Date")};
    payments.columns = {column("payments.Date"), column("payments.INumber", 1400), column("payments.howpaid", 1800),
                        column("payments.thetext"), amount("payments.Total")};
    // Payments are listed at the amount received, $100.00 and $30.00, which makes $130.00. The
    // distribution that follows lists what was applied to bills and comes to $129.99, so the two
    // totals are not meant to agree.
    checks.append({"billing/payments-list.report", CheckItems::BillingAccounts,
                   {"B-100", "2/15/2024", "PAY-1", "Check", "Check 1234", "$100.00", "B-101", "PAY-2", "Wire", "$30.00",
                    "$130.00"}, payments, true});

    LayoutRequest distribution = layout(ReportGroupKind::Billing, 48, "Payments Distribution",
                                        "How each payment was applied to the bills: services, expenses and interest");
    byBillingAccount(distribution);
    // Adds the payment as a group below the account, with its date and total in the heading. One
    // payment can be spread over several bills, and each bill is then a line under it.
    distribution.groupFields << QStringLiteral("payments.INumber");
    distribution.groupShows << QStringList{QStringLiteral("payments.INumber"), QStringLiteral("payments.Date"),
                                           QStringLiteral("payments.Total")};
    distribution.sortFields = {QStringLiteral("disburse.invoiceid")};
    distribution.columns = {column("disburse.invoiceid", 2900, "Invoice"), amount("disburse.servpaid", nullptr, 1650),
                            amount("disburse.exppaid", nullptr, 1650), amount("disburse.intpaid", nullptr, 1650),
                            amount("disburse.totalpaid", nullptr, 1650)};
    // The parts of a line add up to its last column: $79.99 for services, $20.00 for expenses and
    // $0.00 for interest make $99.99. With the $30.00 of the second payment the report ends at
    // $129.99.
    checks.append({"billing/payments-distribution.report", CheckItems::BillingAccounts,
                   {"B-100", "PAY-1", "INV-1001", "$79.99", "$20.00", "$0.00", "$99.99", "B-101", "PAY-2", "INV-1101",
                    "$30.00", "$129.99"}, distribution, true});

    LayoutRequest ledger = layout(ReportGroupKind::Billing, 26, "Retainer Ledger",
                                  "The retainer entries of each billing account, signed, with the balance per account");
    byBillingAccount(ledger);
    ledger.sortFields = {QStringLiteral("retainer.theDate")};
    ledger.columns = {column("retainer.theDate"), column("retainer.type", 2400), column("retainer.theText"),
                      amount("retainer.Amount")};
    // The withdrawal prints as ($75.25), and the account's sum is its balance: $500.00 + $250.00 -
    // $75.25 = $674.75. This is the same figure the billing account summary reads from the stored
    // balance.
    checks.append({"billing/retainer-ledger.report", CheckItems::BillingAccounts,
                   {"B-100", "Opening Balance", "Opening balance", "$500.00", "Deposit", "$250.00", "Withdrawal",
                    "($75.25)", "$674.75", "B-200", "$1,000.00", "$1,674.75"}, ledger, true});

    LayoutRequest income = layout(ReportGroupKind::Billing, 8, "Income Allocation",
                                  "The services paid on each bill and their allocation to the employees");
    byBillingAccount(income);
    income.sortFields = {QStringLiteral("feeallocation.Date")};
    income.columns = {column("feeallocation.INumber", 950, "Bill"), column("feeallocation.Date", 900),
                      amount("feeallocation.services", "Services", 1050),
                      amount("feeallocation.totservpaid", "Paid", 1050)};
    // The allocation has three numbered slots, each with an employee, a percentage and an amount.
    // The loop builds the field names from the digit: alloc1, percent1, feetotal1 and so on. The
    // byte arrays joined here live until the statement ends, and the column functions copy them
    // before that.
    for (const char* n : {"1", "2", "3"}) {
        const QByteArray slot(n);
        income.columns << column(("feeallocation.alloc" + slot).constData(), 1060, ("Employee " + slot).constData())
                       << column(("feeallocation.percent" + slot).constData(), 590, "%")
                       << amount(("feeallocation.feetotal" + slot).constData(), ("Amount " + slot).constData(), 950);
    }
    income.columns << amount("feeallocation.unspecifiedamount", "Unspecified", 1050);
    income.orientation = LayoutOrientation::Landscape;
    // Of the $79.99 paid for services, 60 percent is $47.99, and the remaining $32.00 goes to the
    // unspecified column. With the other bill's $30.00 the first amount column totals $77.99.
    // Shares are taken of what was paid, $79.99, not of the $80.00 billed.
    checks.append({"billing/income-allocation.report", CheckItems::BillingAccounts,
                   {"B-100", "INV-1001", "$80.00", "$79.99", "Pat", "60.00", "$47.99", "None", "$32.00", "B-101",
                    "INV-1101", "$30.00", "$77.99"}, income, true});

    LayoutRequest budgets = layout(ReportGroupKind::Billing, 25, "Budget Analysis",
                                   "The budget of each billing account against its charges: target, actual and difference");
    byBillingAccount(budgets);
    budgets.sortFields = {QStringLiteral("accbudgets.start")};
    budgets.columns = {column("accbudgets.start", 950, "Start"), column("accbudgets.end", 950, "End")};
    // Three sets of columns with the same pattern. The digit joins them: for "0" the actual is the
    // field 00 and the difference BD00, beside the target tottot. The words serve the headings
    // alone.
    for (const auto& [target, kind, word] : {std::tuple{"tottot", "0", "Total"}, std::tuple{"totserv", "1", "Serv."},
                                             std::tuple{"totexp", "2", "Exp."}}) {
        const QByteArray w(word);
        budgets.columns << amount((QByteArray("accbudgets.") + target).constData(), (w + " Target").constData(), 1200)
                        << amount((QByteArray("accbudgets.0") + kind).constData(), (w + " Actual").constData(), 1200)
                        << amount((QByteArray("accbudgets.BD0") + kind).constData(), (w + " Diff.").constData(), 1200);
    }
    budgets.orientation = LayoutOrientation::Landscape;
    // The difference is the actual less the target, so staying under budget prints in parentheses:
    // $442.34 - $600.00 = ($157.66). The total is made of the other two sets: $410.00 for services
    // and $32.34 for expenses give $442.34.
    checks.append({"billing/budget-analysis.report", CheckItems::BillingAccounts,
                   {"B-100", "1/1/2024", "12/31/2024", "$600.00", "$442.34", "($157.66)", "$450.00", "$410.00", "($40.00)",
                    "$150.00", "$32.34", "($117.66)"}, budgets, true});

    // The charges reports: billed ones by bill within the account, pending ones oldest first.
    const auto charges = [&](int type, const char* title, const char* description, bool billed) {
        LayoutRequest r = layout(ReportGroupKind::Billing, type, title, description);
        byBillingAccount(r);
        // Billed charges get the bill as a second group, with its number and date in the heading.
        // Pending charges have no bill yet, so they stay directly under the account in date order.
        if (billed) {
            r.groupFields << QStringLiteral("chargesinvoice.INumber");
            r.groupShows << QStringList{QStringLiteral("chargesinvoice.INumber"), QStringLiteral("chargesinvoice.Date")};
        }
        r.sortFields = {QStringLiteral("charges.Date")};
        r.columns = {column("charges.Date"), column("charges.Code", 1000, "Code"), column("charges.Descrip"),
                     column("charges.userid", 900, "Employee"), column("charges.Quantity", 1100),
                     column("charges.Cost", 900), amount("charges.chargetotal", "Total", 1100)};
        // The billable column goes in at index 6, just before the total, and pushes the total to
        // the end. Index 6 follows from the seven columns above, so adding one there moves the
        // place. The report of billed charges does without it.
        if (!billed)
            r.columns.insert(6, column("charges.billable", 1000));
        return r;
    };
    LayoutRequest detail = charges(35, "Charges Detail", "Every charge of each billing account, by bill", true);
    // The detail report is built as a billed one, to get the groups by bill, but it also lists
    // charges not yet billed. It therefore needs the billable column that the lambda adds to
    // pending reports alone.
    detail.columns.insert(6, column("charges.billable", 1000));
    // This report is the sum of two others: $600.00 of billed charges and $132.34 of pending ones
    // make $732.34. For B-100 that is $400.00 + $32.34 = $432.34. Charges marked "No Charge" or
    // "Do Not Bill" are listed and add nothing to the totals.
    checks.append({"billing/charges-detail.report", CheckItems::BillingAccounts,
                   {"B-100", "Mileage to the client", "Courtesy call - No Charge", "No Charge", "$0.00", "INV-1001", "CONSULT",
                    "Plan review", "Pat", "$80.00", "$432.34", "B-101", "$80.00", "B-200", "Letter of wishes", "Do Not Bill",
                    "$220.00", "$732.34"},
                   detail, true});
    LayoutRequest billedCharges = charges(40, "Billed Charges", "The billed charges of each billing account, by bill", true);
    // The chart has a column per billing account, the outermost group, and not per bill. That
    // gives 3 points: $400.00, $80.00 and $120.00, together the $600.00 of the report.
    billedCharges.chart = LayoutChart{.kind = ReportChartKind::Columns, .field = QStringLiteral("charges.chargetotal")};
    checks.append({"billing/billed-charges.report", CheckItems::BillingAccounts,
                   {"B-100", "INV-1001", "Plan review", "$80.00", "Courier to the bank", "$20.00", "INV-1002",
                    "Annual review", "$300.00", "$400.00", "B-101", "INV-1101", "Share of the recovery", "$80.00",
                    "B-200", "INV-2001", "Estate meeting", "$120.00", "$600.00"}, billedCharges, true, {3}});
    // The services are the billed charges without the expenses: $600.00 less the courier's $20.00
    // leaves $580.00. The report type, 38 here and 37 for the expenses, makes the selection, while
    // the layout stays the same.
    checks.append({"billing/billed-services.report", CheckItems::BillingAccounts,
                   {"B-100", "INV-1001", "Plan review", "$80.00", "Annual review", "$380.00", "B-200", "$580.00"},
                   charges(38, "Billed Products/Services", "The billed products and services of each billing account, by bill", true),
                   true});
    checks.append({"billing/billed-expenses.report", CheckItems::BillingAccounts,
                   {"B-100", "INV-1001", "Courier to the bank", "$20.00"},
                   charges(37, "Billed Expenses", "The billed expenses of each billing account, by bill", true)});
    checks.append({"billing/pending-charges.report", CheckItems::BillingAccounts,
                   {"B-100", "Mileage to the client", "$12.34", "Courtesy call - No Charge", "No Charge", "$0.00",
                    "Phone call", "$20.00", "$32.34", "B-200", "Share of the settlement", "$100.00", "Letter of wishes",
                    "Do Not Bill", "$132.34"},
                   charges(43, "Pending Charges", "The charges of each billing account not yet billed, oldest first", false),
                   true});
    // Pending services are the $20.00 call and the $100.00 settlement share, so $120.00. With the
    // $12.34 of mileage in the next report this gives the $132.34 of all pending charges.
    checks.append({"billing/pending-services.report", CheckItems::BillingAccounts,
                   {"B-100", "Courtesy call - No Charge", "$0.00", "Phone call", "$20.00", "B-200", "$120.00"},
                   charges(42, "Pending Products/Services", "The products and services of each billing account not yet "
                           "billed, oldest first", false), true});
    checks.append({"billing/pending-expenses.report", CheckItems::BillingAccounts,
                   {"B-100", "Mileage to the client", "$12.34"},
                   charges(41, "Pending Expenses", "The expenses of each billing account not yet billed, oldest first",
                           false)});

    // To-do list, daily schedule, list plan, the employee reports, retainer books and the trade blotter.
    LayoutRequest todo = layout(ReportGroupKind::ToDo, 32, "To-Do List",
                                "The to-do items by due date, overdue ones first: type, priority, text, contact with "
                                "phones, project, employee and percent completed");
    // The due date comes first, which puts overdue items at the top without a group for them, and
    // the priority decides among items of one day. The expected values follow this order from
    // 4/22/2024 to 5/9/2024.
    todo.sortFields = {QStringLiteral("schedule.StartD"), QStringLiteral("schedule.Priority")};
    todo.columns = {column("schedule.StartD", 1100, "Due"), column("schedule.Type", 500, "Type"),
                    column("schedule.Priority", 900), column("schedule.theText", 0, "To-Do"),
                    column("schedule.clientname", 1900, "Contact"), column("schedule.clientphone", 1700, "Phone"),
                    column("schedule.projectname", 1300, "Project"), column("schedule.userid", 1300, "Employee"),
                    column("schedule.status", 1100, "Completed")};
    todo.orientation = LayoutOrientation::Landscape;
    todo.textSize = 10;
    todo.isDefault = true;
    checks.append({"todo/todo-list.report", CheckItems::ToDo,
                   {"4/22/2024", "Send Sam the fee schedule", "5/2/2024", "File the signed application", "Pat Client",
                    "Home: 555-0100", "Office: 555-0101", "5/6/2024", "Call Pat about the transfer form", "5/9/2024",
                    "Order the year-end letters"},
                   todo, true});

    LayoutRequest daily = layout(ReportGroupKind::Daily, 33, "Daily Schedule",
                                 "The schedule of each day as a day planner: each slot's times, text, contact with "
                                 "phones and project, the open slots left blank");
    // Days are grouped by the stored start date, which sorts correctly, while the heading shows
    // the long form, such as "Monday, May 6, 2024". Grouping by the long text would order the days
    // by the name of the weekday.
    daily.groupFields = {QStringLiteral("schedule.StartD")};
    daily.groupShows = {{QStringLiteral("schedule.longstartd")}};
    daily.sortFields = {QStringLiteral("schedule.StartT")};
    daily.columns = {column("schedule.StartT", 1100, "Start"), column("schedule.EndT", 1100, "End"),
                     column("schedule.theText", 0, "Commitment"), column("schedule.clientname", 2000, "Contact"),
                     column("schedule.clientphone", 1700, "Phone"), column("schedule.projectname", 1300, "Project")};
    daily.orientation = LayoutOrientation::Landscape;
    daily.textSize = 10;
    daily.isDefault = true;
    // An item without a time stands before the first slot. The open slots are expected as bare
    // times between the commitments. One value holds a start and an end with three spaces between
    // them, so it depends on how the text tool sets out two neighbouring columns.
    checks.append({"daily/daily-schedule.report", CheckItems::Daily,
                   {"Monday, May 6, 2024", "Call Pat about the transfer form", "08:00 AM", "08:30 AM   09:30 AM",
                    "Review the portfolio with Pat", "Home: 555-0100", "P-100", "Office: 555-0101", "09:30 AM",
                    "Weekly desk meeting", "10:00 AM", "Rebalance Sam's accounts", "10:30 AM", "11:00 AM", "11:30 AM",
                    "Lunch with the custodian"},
                   daily, true});

    // The project plan's layout again, with the list's name as the outer group and the activities
    // of lists below the phases. No period is printed, since the plan is not limited to one.
    const LayoutRequest listPlan =
        planLayout(ReportGroupKind::Other, 34, "List Plan", "list", "lists.ListName", "listschedule");
    checks.append({"other/list-plan.report", CheckItems::ListPlan,
                   {"Seminar", "Invitations", "Print the invitations", "Sam", "75.00", "Follow-up", "Call those who came"},
                   listPlan, true});

    LayoutRequest allocation = layout(ReportGroupKind::Other, 23, "Employee Income Allocation",
                                      "Each employee's share of the services paid on each bill, totalled per employee "
                                      "and in all, with a chart of the amount per employee");
    allocation.groupFields = {QStringLiteral("empfeeallocation.empalloc")};
    allocation.sortFields = {QStringLiteral("billing.accnum"), QStringLiteral("empfeeallocation.INumber")};
    allocation.columns = {column("billing.accnum", 1800, "Billing Account"), column("empfeeallocation.INumber", 1000, "Bill"),
                          column("empfeeallocation.Date"), column("empfeeallocation.totservpaid", 1600, "Services Paid"),
                          column("empfeeallocation.emppercent", 1000, "Percent"),
                          {.field = QStringLiteral("empfeeallocation.empfeetotal"), .width = 1600, .total = true,
                           .heading = QStringLiteral("Amount")}};
    allocation.chart = LayoutChart{.kind = ReportChartKind::Columns, .field = QStringLiteral("empfeeallocation.empfeetotal")};
    allocation.isDefault = true;
    // This run belongs to a single employee, the one set as its user in parametersFor(), and so
    // the chart has one point. Half of the $333.33 paid is $166.67 after rounding, and it is the
    // grand total as well.
    checks.append({"other/employee-income-allocation.report", CheckItems::EmployeeShares,
                   {"Sam", "B-200", "1002", "3/1/2024", "$333.33", "50.00", "$166.67", "Grand Total", "$166.67"},
                   allocation, true, {1}});

    LayoutRequest employeeBudgets = layout(ReportGroupKind::Other, 22, "Employee Budget Analysis",
                                           "Each employee's budgets: the target, actual and difference of the total charges, "
                                           "the products/services and the expenses");
    employeeBudgets.groupFields = {QStringLiteral("empbudgets.Employee")};
    employeeBudgets.sortFields = {QStringLiteral("empbudgets.start")};
    employeeBudgets.columns = {column("empbudgets.start", 1100, "Start"), column("empbudgets.end", 1100, "End")};
    // The same three-part pattern as in the budget analysis of the billing accounts, on the
    // employees' alias. The columns are not summed here, because budgets of one employee may cover
    // periods that overlap.
    for (const auto& [target, kind, words] : {std::tuple{"tottot", "0", "Chg"}, std::tuple{"totserv", "1", "P/S"},
                                              std::tuple{"totexp", "2", "Exp"}}) {
        const QString w = QString::fromLatin1(words);
        employeeBudgets.columns << LayoutColumn{.field = QStringLiteral("empbudgets.") + QLatin1String(target), .width = 1150,
                                        .heading = w + QStringLiteral(" Target")}
                        << LayoutColumn{.field = QStringLiteral("empbudgets.0") + QLatin1String(kind), .width = 1150,
                                        .heading = w + QStringLiteral(" Actual")}
                        << LayoutColumn{.field = QStringLiteral("empbudgets.BD0") + QLatin1String(kind), .width = 1150,
                                        .heading = w + QStringLiteral(" Diff.")};
    }
    employeeBudgets.orientation = LayoutOrientation::Landscape;
    employeeBudgets.showPeriod = false;
    checks.append({"other/employee-budget-analysis.report", CheckItems::Employees,
                   // Pat's charges of the period are the billing accounts' too.
                   {"Pat", "1/1/2024", "6/30/2024", "$500.00", "$1,327.44", "$827.44", "Sam", "$300.00", "$125.00",
                    "($175.00)"},
                   employeeBudgets, true});

    LayoutRequest books = layout(ReportGroupKind::Other, 45, "Retainer Book",
                                 "The billing accounts of each retainer book with their retainer balances, totalled");
    books.groupFields = {QStringLiteral("billing.Type")};
    books.sortFields = {QStringLiteral("billing.accnum")};
    books.columns = {column("billing.accnum", 2400, "Billing Account"), column("billing.Title", 0, "Title"),
                     {.field = QStringLiteral("billing.fundsbal"), .width = 2000, .total = true,
                      .heading = QStringLiteral("Retainer Balance")}};
    books.showPeriod = false;
    // The accounts are collected under their retainer book instead of their contact. The first
    // book holds $1,500.25 + $99.99 = $1,600.24, and with $250.50 in the second the office has
    // $1,850.74.
    checks.append({"other/retainer-book.report", CheckItems::RetainerBooks,
                   {"Planning Book", "B-100", "$1,500.25", "B-101", "$99.99", "$1,600.24", "Advice Book", "B-200",
                    "$250.50", "Grand Total", "$1,850.74"},
                   books, true});

    LayoutRequest blotter = layout(ReportGroupKind::TradeBlotter, 60, "Trade Blotter",
                                   "The trades of each account: date, type, product, quantity, price, net amount, "
                                   "date entered and flags");
    blotter.groupFields = {QStringLiteral("tradeblotter.acc_id")};
    // The trades of an account are ordered by trade date and not by the date they were entered,
    // which has a column of its own. The expected values are checked in that order.
    blotter.sortFields = {QStringLiteral("tradeblotter.transdate")};
    blotter.columns = {column("tradeblotter.transdate", 1300), column("tradeblotter.typeoftrans", 2200),
                       column("tradeblotter.prod_id", 1800), column("tradeblotter.bsquant", 1500),
                       column("tradeblotter.unitprice", 1500), column("tradeblotter.netprice", 1800, "Net Amount"),
                       column("tradeblotter.dateentered", 1500), column("tradeblotter.flags", 1800)};
    blotter.orientation = LayoutOrientation::Landscape;
    blotter.isDefault = true;
    checks.append({"blotter/trade-blotter.report", CheckItems::Trades,
                   {"P-1", "1/2/2024", "$100.00", "T-1", "2/14/2024", "$12.75", "$51.00", "T-2", "4/2/2024", "20.00",
                    "$255.00"},
                   blotter, true});
    // The client forms: invoice, estimate, timesheet, receipt and retainer receipt.
    checks.append({"forms/invoice.report", CheckItems::Invoice,
                   {"Invoice No.", "1001", "5/31/2024", "6/30/2024", "Pat Client", "B-100", "12 Elm Street", "Suite 4",
                    "Springfield, IL 62701", "Plan review meeting", "$90.00", "Tax document preparation", "$25.00",
                    "Courier", "$8.45", "Subtotal", "$123.45", "Sales Tax", "$10.18", "Total", "$133.63",
                    "Previous Balance", "$250.00", "New Balance", "$233.63", "Account Activity", "Payment - Cheque 1234",
                    "($100.00)", "Payment from Retainer", "May", "($50.00)"},
                   std::nullopt, true});
    // The form is checked in order because the same amount serves twice: the tax of $41.25 must
    // appear as its own line and again as the total tax. $500.00 + $41.25 = $541.25.
    checks.append({"forms/estimate.report", CheckItems::Estimate,
                   {"Estimate No.", "E-17", "6/3/2024", "Pat Client", "Springfield, IL 62701", "Estate plan drafting",
                    "$500.00", "Subtotal", "$41.25", "Total Tax", "$41.25", "Total", "$541.25"},
                   std::nullopt, true});
    // Both lines follow the same rate. From 09:00 AM to 10:30 AM is an hour and a half for
    // $150.00, and 3.00 gives $300.00, so $100.00 an hour.
    checks.append({"forms/timesheet.report", CheckItems::Timesheet,
                   {"T-5", "Pat Client", "Springfield, IL 62701", "6/4/2024", "09:00 AM", "10:30 AM",
                    "Portfolio review", "$150.00", "Client call", "3.00", "$300.00"},
                   std::nullopt, true});
    // The new balance is the one the invoice reaches: $250.00 before, less $100.00 and $50.00
    // received, plus $133.63 billed, gives $233.63. Both forms are written by the same fixture, so
    // a change of one amount there touches both rows.
    checks.append({"forms/receipt.report", CheckItems::Receipt,
                   {"S-7", "6/12/2024", "Pat Client", "Springfield, IL 62701", "Received from", "Payment Method", "Visa card",
                    "Paid by card",
                    "$60.00", "New Balance", "$233.63"},
                   std::nullopt, true});
    checks.append({"forms/retainer-receipt.report", CheckItems::RetainerDeposit,
                   {"6/10/2024", "B-100", "Pat Client", "Springfield, IL 62701", "Received from", "Deposit",
                    "Retainer for the estate plan", "$500.00", "Retainer Balance", "$450.00"},
                   std::nullopt, true});
    // Portfolio.
    checks.append(portfolioChecks());
    // Portfolio: income, capital, maturities, cash accounting, distributions and transactions.
    checks.append(incomeChecks());
    // The performance rows need the review account with its models, and the managerial rows the
    // three M accounts. Each row carries its own choice of records, so the lists can be joined
    // without further preparation.
    checks.append(performanceChecks());
    checks.append(managerialChecks());
    return checks;
}

/// Every "alias.field" a definition names, with where it stands.
QList<std::pair<QString, QString>> namedFields(const ReportDefinition& d)
{
    QList<std::pair<QString, QString>> named;
    // Finds the fields inside a formula. The captured part leaves out the braces, so
    // "{price.price}" yields "price.price", and a formula with several fields yields one match for
    // each.
    static const QRegularExpression braced(QStringLiteral("\\{([^}]+)\\}"));
    // A header section carries its group's field in Data. The description is filled along with it,
    // so an empty one marks a header that belongs to no group, such as that of the page, and is
    // passed over.
    for (const ReportSection& s : d.sections)
        if (s.Name.contains(QStringLiteral("Header")) && !s.DataDesc.isEmpty())
            named.append({s.Data, s.Name});
    for (const catalog::SortDescriptor& s : d.sortLevels)
        if (!s.SortField.isEmpty())
            named.append({s.SortField, QStringLiteral("a sort level")});
    for (const ReportControl& c : d.controls) {
        // value() returns an empty section for an index out of range, so a control with a wrong
        // container is still reported, with a blank in place of the section's name.
        const QString where = QStringLiteral("a control of ") + d.sections.value(c.ContainerIndex).Name;
        switch (c.ControlType) {
        case ReportControlKind::DataField:
            named.append({c.Data, where});
            break;
        case ReportControlKind::ReportField:
            // A report field is stored as its bare name. The alias is put in front so that the
            // caller can split every entry in the same way.
            named.append({QStringLiteral("reportfields.") + c.Data, where});
            break;
        case ReportControlKind::Summary:
        case ReportControlKind::Chart:
            for (const QRegularExpressionMatch& m : braced.globalMatch(c.Data))
                named.append({m.captured(1), where});
            // A chart names fields in two places: in braces within its formula, handled together
            // with the summaries, and plainly in the field it is grouped by.
            if (c.ControlType == ReportControlKind::Chart && !c.ChartGroup.isEmpty())
                named.append({c.ChartGroup, where});
            break;
        // The remaining kinds of control, labels among them, name no field and add nothing.
        default:
            break;
        }
    }
    return named;
}

/// Draws charts as the program does, keeping how many points each drawing had.
class CountingChartDrawer : public ReportChartPlacer {
public:
    // The program's own drawer goes first, because it sets the chart's painter. That painter is
    // then wrapped, so drawing is unchanged and is counted on the way. Wrapping before the call
    // would leave the counter without a painter to pass on to.
    void placeChart(ActiveReport1& report, const ReportControl& row,
                    const std::shared_ptr<ReportChartData>& chart) const override
    {
        m_drawer.placeChart(report, row, chart);
        chart->painter = std::make_shared<Counting>(chart->painter, points);
    }
    // Shared between the drawer and the painters it hands out, since a painter belongs to its
    // chart and may be kept longer than the drawer. The shared pointer also lets the const methods
    // add to the list.
    std::shared_ptr<QList<int>> points = std::make_shared<QList<int>>();

private:
    // A painter around a painter: it notes the number of points and leaves the drawing to the
    // inner one.
    struct Counting : ReportChartPainter {
        Counting(std::shared_ptr<const ReportChartPainter> inner, std::shared_ptr<QList<int>> points)
            : inner(std::move(inner)), points(std::move(points))
        {
        }
        // One entry is added per drawing, in the order in which the charts are drawn. A chart
        // painted twice would leave two entries, which the comparison of whole lists would notice.
        QPicture picture(const ReportChartData& chart, const ChartValues& values, QSize size) const override
        {
            points->append(values.pointCount());
            return inner->picture(chart, values, size);
        }
        std::shared_ptr<const ReportChartPainter> inner;
        std::shared_ptr<QList<int>> points;
    };
    ReportChartDrawer m_drawer;
};

bool textOverlaps(const PageItem& a, const PageItem& b)
{
    // Left plus width is used in place of QRect::right(), which is one less for historical
    // reasons. The comparisons are strict, so boxes that merely touch do not overlap: a box from 0
    // with a width of 100 and one that starts at 100 are fine side by side.
    return a.box.left() < b.box.left() + b.box.width() && b.box.left() < a.box.left() + a.box.width()
        && a.box.top() < b.box.top() + b.box.height() && b.box.top() < a.box.top() + a.box.height();
}

// Fills one office with the records behind all the rows of the check and offers the pieces a run
// is started from: loadStoredReport() for the definition, parametersFor() for the records and
// period, and checkServices() for the services. The records are shared, so an addition for one
// report can change the totals another row expects.
class FactoryReportsCheck : public test::ReportRunFixture {
protected:
    void SetUp() override
    {
        ReportRunFixture::SetUp();
        // A skip or a fatal failure in the base class returns from the base's SetUp() alone.
        // Without this test the statements below would go on and use a database that may not be
        // open.
        if (IsSkipped() || HasFatalFailure())
            return;
        db().Execute("UPDATE clients SET Surname = 'Client', FirstNme = 'Pat', Field1 = 'Acme Advisers', "
                     "HAddress = '12 Elm Street', HApt = 'Suite 4', HCity = 'Springfield', HState = 'IL', "
                     "HZip = '62701', PHome = '555-0100', POffice = '555-0101', EMail = 'pat@example.com' WHERE id = ?",
                     {contactPat});
        // The second contact has the same surname as the first, so sorting by name depends on the
        // first name. The long e-mail address tries the width of the directory's column.
        db().Execute("UPDATE clients SET Surname = 'Client', FirstNme = 'Sam', HCity = 'Dayton', HState = 'OH', "
                     "HZip = '45402', EMail = 'samantha.richardson@example.com' WHERE id = ?",
                     {contactSam});
        const auto history = [&](qint32 contact, const QDate& day, const char* text, int type) {
            // Day and time go into separate columns. The time is stored as a date-time on 30
            // December 1899, the zero day of this kind of date value, so that it stands for a time
            // without a date.
            db().Execute("INSERT INTO history (client_id, theText, Type, theDay, theTime, duration, userid) "
                         "VALUES (?, ?, ?, ?, ?, 15, 7)",
                         {contact, QString::fromUtf8(text), type, QDateTime(day, QTime(0, 0)),
                          QDateTime(QDate(1899, 12, 30), QTime(10, 30))});
        };
        history(contactPat, QDate(2024, 3, 4), "Called about the review", 1);
        history(contactPat, QDate(2024, 3, 9), "Met at the office to go through the plan", 6);
        history(contactSam, QDate(2024, 4, 1), "Sent the statement", 2);
        const auto commitment = [&](qint32 contact, const QDate& day, const char* text, int priority, int status) {
            // Stores the time of 9:00 in the same way as the history above. Priority and status
            // are the codes that the commitments report turns into "Top" or "High" and into a
            // percentage.
            db().Execute("INSERT INTO reminder (client_id, theText, StartD, StartT, Type, Priority, status, userid) "
                         "VALUES (?, ?, ?, ?, 5, ?, ?, 7)",
                         {contact, QString::fromUtf8(text), QDateTime(day, QTime(0, 0)),
                          QDateTime(QDate(1899, 12, 30), QTime(9, 0)), priority, status});
        };
        // Projects of both contacts with their documents and related contacts.
        const auto project = [&](qint32 owner, const char* number, const char* title) {
            // Projects and investment accounts share the files table and are told apart by intype,
            // which is 1 here and 2 for the accounts added below. The new row's key is returned
            // because documents, contacts and plan rows refer to it.
            return qint32(db().insertReturningKey(
                "INSERT INTO files (intype, ownerid, accnum, Title, Status, DateOpen) VALUES (1, ?, ?, ?, 'Open', ?)",
                {owner, QString::fromLatin1(number), QString::fromLatin1(title), QDateTime(QDate(2024, 2, 1), QTime(0, 0))}));
        };
        projectPat = project(contactPat, "P-100", "Estate plan");
        projectSam = project(contactSam, "P-200", "Trust");
        // Entered after the other contact's project, so that the order of the keys differs from
        // the order of the numbers within a contact.
        projectPat2 = project(contactPat, "P-101", "Gifts to the children");
        // A document belongs to a row of files, and so the same statement serves projects and
        // accounts. The owner's key decides in which of the two document reports it appears.
        const auto document = [&](qint32 owner, const char* name, const char* text) {
            db().Execute("INSERT INTO reldocs (accid, attach, thetext) VALUES (?, ?, ?)",
                         {owner, QString::fromLatin1(name), QString::fromLatin1(text)});
        };
        document(projectPat, "estate-plan.pdf", "The signed estate plan");
        document(projectSam, "trust-deed.pdf", "The deed of trust");
        document(accountPat, "new-account.pdf", "The account application");
        const auto related = [&](qint32 owner, qint32 contact, const char* text) {
            db().Execute("INSERT INTO relpple (accid, clientid, relation, thetext) VALUES (?, ?, 1, ?)",
                         {owner, contact, QString::fromLatin1(text)});
        };
        related(projectPat, contactSam, "Reviews the plan");
        related(accountPat, contactSam, "Second signer");
        // Takes cents and stores ten-thousandths, which is the raw unit of Currency, so
        // money(1300000) is $13,000.00. Passing units in place of cents would make every amount a
        // hundred times too small.
        const auto money = [](qint64 cents) { return QVariant::fromValue(Currency::fromRaw(cents * 100)); };
        db().Execute("UPDATE files SET Title = 'Retirement', DateOpen = ?, market_val = ? WHERE id = ?",
                     {QDateTime(QDate(2023, 6, 1), QTime(0, 0)), money(1300000), accountPat});
        db().Execute("UPDATE files SET Title = 'Brokerage', market_val = ? WHERE id = ?", {money(500000), accountSam});
        // A second account for the same contact, so that the account summary has shares to work
        // out: its $2,345.67 stands against $13,000.00 in the first.
        accountPat2 = qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, accnum, Title, Type, market_val) VALUES (2, ?, 'P-2', 'College', 3, ?)",
            {contactPat, money(234567)}));
        product2 = qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, secname, prod_cat_sectype, price, factor, price_date) VALUES ('BETA', "
            "'Beta Bonds', 1, ?, 1, ?)",
            {QVariant::fromValue(*Price::parse(QStringLiteral("22.5"))), QDateTime(QDate(2024, 3, 29), QTime(0, 0))}));
        // Three prices for the second product and two for the first give the two lines of the
        // price history different numbers of points. The last price here agrees with the one
        // stored on the product itself.
        for (const auto& [day, price] : {std::pair{QDate(2024, 1, 31), "20"}, std::pair{QDate(2024, 2, 29), "21"},
                                         std::pair{QDate(2024, 3, 29), "22.5"}})
            db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                         {product2, QDateTime(day, QTime(0, 0)), QVariant::fromValue(*Price::parse(QString::fromLatin1(price)))});
        db().Execute("UPDATE products SET secname = 'Acme Widgets', prod_cat_asset = 1, stk_current_dividend = ? WHERE id = ?",
                     {QVariant::fromValue(Currency::fromRaw(4000)), product});
        // A plan of two phases, the later one entered first, an activity below each.
        const auto planRow = [&](bool phase, qint32 parent, const QDate& day, const char* text, int status) {
            // Phases and activities are rows of the same table. A phase has isphase set and no
            // parent, while an activity names the key of its phase in projpar. The phases must
            // therefore be inserted before their activities.
            return qint32(db().insertReturningKey(
                "INSERT INTO reminder (accid, isphase, projpar, StartD, theText, status, userid, Type) "
                "VALUES (?, ?, ?, ?, ?, ?, 7, 8)",
                {projectPat, phase ? 1 : 0, parent, QDateTime(day, QTime(0, 0)), QString::fromLatin1(text), status}));
        };
        // The phase that starts in April gets the lower key and the one of February the higher. A
        // plan sorted by key would come out the wrong way round, which the check of the project
        // plan would show.
        const qint32 later = planRow(true, 0, QDate(2024, 4, 1), "Implementation", 10);
        const qint32 earlier = planRow(true, 0, QDate(2024, 2, 15), "Discovery", 100);
        planRow(false, later, QDate(2024, 4, 5), "Open the accounts", 25);
        planRow(false, earlier, QDate(2024, 2, 20), "Gather the statements", 100);
        // Month ends of both accounts.
        const auto monthEnd = [&](qint32 account, const QDate& day, qint64 value, qint64 in, qint64 out) {
            // Each month end gets a tenth of its value as cash and the same fees, interest and
            // dividends: $25.00, $10.00 and $15.00. Value, contributions and withdrawals differ
            // from call to call.
            db().Execute("INSERT INTO balance (accid, end_date, bal_type, market_val, cash_balance, Contributions, "
                         "Withdrawals, Fees, interest_paid, dividends_paid) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?)",
                         {account, QDateTime(day, QTime(0, 0)), money(value), money(value / 10), money(in), money(out),
                          money(2500), money(1000), money(1500)});
        };
        // Twelve month ends over four accounts.
        accountSam2 = qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, accnum, Title, Type, market_val) VALUES (2, ?, 'S-2', 'Savings', 3, ?)",
            {contactSam, money(100000)}));
        // The contributions of these four months, $1,000.00, $2,000.00, nothing and $500.00, make
        // the $3,500.00 that the balance history expects. Changing one of them changes that total.
        monthEnd(accountPat, QDate(2024, 1, 31), 1250000, 100000, 0);
        monthEnd(accountPat, QDate(2024, 2, 29), 1300000, 200000, 50000);
        monthEnd(accountPat, QDate(2024, 3, 31), 1310000, 0, 0);
        monthEnd(accountPat, QDate(2024, 4, 30), 1300000, 50000, 0);
        for (const QDate& day : {QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 31)})
            monthEnd(accountPat2, day, 234567, 10000, 0);
        monthEnd(accountSam, QDate(2024, 1, 31), 500000, 0, 0);
        monthEnd(accountSam, QDate(2024, 2, 29), 510000, 0, 0);
        monthEnd(accountSam, QDate(2024, 3, 31), 520000, 25000, 0);
        monthEnd(accountSam2, QDate(2024, 2, 29), 100000, 100000, 0);
        monthEnd(accountSam2, QDate(2024, 3, 31), 100000, 0, 0);
        // The product's prices and a split.
        db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1), (?, ?, ?, 1)",
                     {product, QDateTime(QDate(2024, 1, 31), QTime(0, 0)), QVariant::fromValue(*Price::parse(QStringLiteral("11.25"))),
                      product, QDateTime(QDate(2024, 2, 29), QTime(0, 0)), QVariant::fromValue(*Price::parse(QStringLiteral("12.5")))});
        // Two for one: the quantity is doubled and the basis per share halved, so the value of a
        // holding stays the same.
        db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals) "
                     "VALUES (?, ?, 2, 0.5, ?, 0)",
                     {product, QDateTime(QDate(2024, 6, 3), QTime(0, 0)), true});
        // One open commitment for the first contact, and for the second one open and one finished
        // at 100 percent, since the report is described as listing the open ones.
        commitment(contactPat, QDate(2024, 5, 6), "Prepare the annual review", 1, 50);
        commitment(contactSam, QDate(2024, 5, 7), "Call back about the transfer", 2, 0);
        commitment(contactSam, QDate(2024, 5, 8), "Done already", 2, 100);
        billing.write(db(), contactPat, contactSam);
        // This needs the keys of the project, the accounts and the product written above, so it
        // cannot move further up. The other fixtures that follow add records of their own to the
        // same database.
        schedules = test::AddScheduleCheckRecords(db(), contactPat, contactSam, projectPat, accountPat, accountSam, product);
        income = test::addFactoryIncome(db());
        forms.write(db(), contactPat);
        review = test::addFactoryPerformance(db(), *choices);
        // The gatherer keeps a plain pointer to the choices, which the fixture owns. They have to
        // live as long as the gatherers are used, and both are members of the fixture.
        analysis::addModelGatherers(gatherers, {.userId = [] { return qint32(5); }, .choices = choices.get()});
        // Answers the question for the objective with the one the performance fixture has just
        // created. It can be set only after that call, and the model reports depend on it.
        objectiveAnswer = review.objective;
        portfolio = test::addFactoryPortfolio(db(), *choices, product, accountPat, accountPat2, accountSam);
        managerial = test::addFactoryManagerial(db(), *choices);
        // Wraps a set of criteria as the answer of a dialog. The flag is read when a report asks
        // and not here, so a test can set it after SetUp() and make every one of these dialogs
        // behave as cancelled.
        const auto answer = [this](auto criteria) { return cancelCriteria ? std::nullopt : std::optional(criteria); };
        analysis::addManagerialGatherers(
            gatherers, {.blockTrade = [this, answer] { return answer(managerial.blockTrade()); },
                                  .crossReference = [this, answer] { return answer(managerial.screening()); },
                                  .holdings = [answer] { return answer(test::FactoryManagerial::holdings()); }});
    }

    test::FormsFixture forms;

    // The keys are 0 until SetUp() has inserted the rows. They are filled in by the database and
    // may differ between engines, so nothing here relies on fixed values.
    qint32 projectPat = 0;
    qint32 projectSam = 0;
    qint32 projectPat2 = 0;
    qint32 accountPat2 = 0;
    qint32 accountSam2 = 0;
    qint32 product2 = 0;
    test::FactoryFixtureBilling billing;
    test::ScheduleCheckRecords schedules;

    /// Writes the factory set and keeps its "Daily Schedule" read back as a run reads it; its id, 0 when missing.
    qint32 storedDailySchedule()
    {
        // The office has to be given the set before a report can be looked up in it. The daily
        // schedule tests share this step, because they start from the stored report and not from
        // the set in memory.
        writeFactoryReports(db(), factoryReportSet());
        return loadStoredReport(QStringLiteral("Daily Schedule"), ReportGroupKind::Daily);
    }

    /// The id of the office's report `name` of `group`, its definition loaded
    /// for a run (0 when the office has none).
    qint32 loadStoredReport(const QString& name, ReportGroupKind group)
    {
        // Looked up by name and group together, since a name is unique within a group at most. The
        // key is the one the office gave the report when the set was written.
        const qint32 id = db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = ? AND RptGroup = ?"),
                                      {name, code(group)})
                              .toInt();
        if (id <= 0)
            return 0;
        auto def = std::make_unique<ReportDef>(db());
        def->Load(*db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id}));
        // The fixture takes over the definition, so it stays valid after this function returns,
        // for as long as a run may need it.
        definitions.push_back(std::move(def));
        return id;
    }

    /// The run parameters of a check: the schedules' as the planner prints them, the blotter's as it prints.
    shell::ReportParameters parametersFor(CheckItems items) const
    {
        shell::ReportParameters p;
        if (items == CheckItems::ToDo || items == CheckItems::Daily) {
            // The to-do list covers a week, the check day and six more, which is 6 to 12 May 2024.
            // The daily schedule covers the one day. Items overdue on the check day are expected
            // in the to-do list although they lie before this range.
            const QDate last = items == CheckItems::ToDo ? test::ScheduleCheckDay.addDays(6) : test::ScheduleCheckDay;
            const QStringList names = test::ScheduleCheckRecords::print(test::ScheduleCheckDay, last,
                                                                        items == CheckItems::ToDo).toItems();
            // The schedule travels as named items and not as record keys. The numbers have to
            // match the names in count, so the list is filled with as many zeros.
            p.SetItems(names, QList<int>(names.size(), 0));
            return p;
        }
        if (items == CheckItems::Trades)
            return blotterItems({.firstDay = QDate(2024, 1, 1), .lastDay = QDate(2024, 12, 31)});
        // The managerial fixture supplies its own year, which starts on the last day of the year
        // before: the value reports print it as "From Sunday, December 31, 2023".
        if (items == CheckItems::ManagerialYear)
            return parameters(managerial.accounts, test::FactoryManagerial::yearStart, test::FactoryManagerial::yearEnd);
        // The review account is measured over exactly the calendar year 2024, with both ends
        // given, because its returns and its twelve month ends depend on them.
        if (items == CheckItems::Review)
            return parameters(itemsFor(items), QDate(2024, 1, 1), QDate(2024, 12, 31));
        // The other runs get a start and no end, so the default end of the parameters applies. The
        // income fixture brings its own start, as its payments are placed relative to the current
        // date.
        p = parameters(itemsFor(items), items == CheckItems::Income ? income.start : QDate(2024, 1, 1));
        // The income allocation is one employee's, the run's: Sam owns Sam Client.
        p.UserID = items == CheckItems::EmployeeShares ? 9 : p.UserID;
        return p;
    }
    test::FactoryPortfolio portfolio;
    test::FactoryIncome income;
    test::FactoryPerformance review;
    test::FactoryManagerial managerial;
    /// The model reports compare with the logged-on user's model of the objective chosen; the managerial
    /// reports' criteria are answered.
    ReportGatherers gatherers;
    // Read by the answers set up in SetUp() and by the composite's criteria below, at the moment a
    // report asks for them.
    bool cancelCriteria = false;  ///< the managerial reports' criteria dialogs are cancelled

    /// The services of a run, with the managerial reports' criteria answered.
    ReportRunServices checkServices()
    {
        ReportRunServices s = services();
        // The services hold a pointer to the fixture's gatherers, not a copy. The returned object
        // may be copied freely, but it must not be used after the fixture is gone.
        s.gatherers = &gatherers;
        // The composite's criteria come through the services, apart from the other three, which
        // the gatherers ask for. Answered, they are the default criteria. Cancelled, there is no
        // value, and the run is expected to stop.
        s.compositeCriteria = [this] {
            return cancelCriteria ? std::nullopt : std::optional(performance::CompositeCriteria{});
        };
        return s;
    }

    // Translates the kind of check into the keys of the fixture's records. An order given here is
    // an order of selection: the printed order comes from each report's groups and sort fields.
    QList<int> itemsFor(CheckItems items) const
    {
        // The switch has no default, so a compiler that warns of missing cases points out a new
        // value. Should one slip through, the run gets the empty list returned at the end.
        switch (items) {
        case CheckItems::Contacts:
            return {contactPat, contactSam};
        case CheckItems::Projects:
            return {projectPat, projectPat2, projectSam};
        case CheckItems::Accounts:
            return {accountPat, accountPat2, accountSam, accountSam2};
        case CheckItems::Products:
            return {product, product2};
        case CheckItems::BillingAccounts:
            return billing.accounts();
        case CheckItems::ListPlan:
            return {schedules.list};
        case CheckItems::Employees:
        case CheckItems::EmployeeShares:
            // The two employees of the fixture, 7 and 9. The income allocation uses the same pair,
            // and parametersFor() makes 9 the user of that run.
            return {7, 9};
        case CheckItems::RetainerBooks:
            return {1, 2};
        case CheckItems::ToDo:
        case CheckItems::Daily:
        // These three take their items from parametersFor(), which returns before asking for keys.
        // They are listed to keep the switch complete.
        case CheckItems::Trades:
            break;
        case CheckItems::Invoice:
            return {forms.invoice};
        case CheckItems::Estimate:
            return {forms.estimate};
        case CheckItems::Timesheet:
            return {forms.timesheet};
        case CheckItems::Receipt:
            return {forms.sale};
        case CheckItems::RetainerDeposit:
            return {forms.deposit};
        case CheckItems::Portfolio:
            return {accountPat, accountPat2, accountSam};
        case CheckItems::ManagerialToday:
        case CheckItems::ManagerialYear:
            return managerial.accounts;
        case CheckItems::Review:
            return {review.account};
        case CheckItems::Income:
            return income.accounts();
        }
        return {};
    }
};

} // namespace

// Takes every row through the same path: find the shipped text, compare it with its generated
// form, check the fields it names, run the report from the office's table, measure its pages,
// count its charts and read its PDF. An ASSERT ends the whole test at the first broken row, while
// an EXPECT lets it go on to the next one, so failures of layout and content are collected over
// all the reports.
TEST_P(FactoryReportsCheck, EveryFactoryReportRunsAndPrintsWithinThePage)
{
    test::ScriptedMessages messages;
    const FactoryReportSet& set = factoryReportSet();
    // The set is written once for all the rows. Each report is then read back from the database,
    // so the path through the tables is tested along with the text.
    writeFactoryReports(db(), set);
    const QString out = qEnvironmentVariable("TAVRELL_FACTORY_REPORTS_OUT");
    const bool havePdfText = test::havePdfText();
    QTemporaryDir dir;

    for (const FactoryCheck& check : factoryChecks()) {
        // The same relative path serves for the lookup and for the output below. The trace names
        // the row in every failure message until the loop's next turn.
        const QString file = QString::fromLatin1(check.file);
        SCOPED_TRACE(check.file);
        // The text loads (the set read it).
        const auto at = std::find_if(set.files.cbegin(), set.files.cend(),
                                     [&](const QString& path) { return path.endsWith(u'/' + file); });
        // The position in the list of files is the position in the list of reports, since the two
        // are parallel. A file that is not in the set gives a null pointer, which is reported
        // further down, after the generated text has been written.
        const ReportDefinition* found = at == set.files.cend() ? nullptr : &set.reports[int(at - set.files.cbegin())];
        if (check.layout) {
            const QString generated = ReportDefinitionText::write(GenerateReportLayout(*check.layout, maps));
            // Written before the comparison and before the test for a missing file. This is how a
            // new report gets its first text: the row fails, but the text is there to be copied.
            if (!out.isEmpty()) {
                QDir(out).mkpath(QFileInfo(file).path());
                QFile written(QDir(out).filePath(file));
                ASSERT_TRUE(written.open(QIODevice::WriteOnly));
                written.write(generated.toUtf8());
            }
            // The comparison is between two texts from the same writer, so spacing in the shipped
            // file does not matter and differences of content do. The pointer is tested first, so
            // a missing file fails here without being read.
            EXPECT_TRUE(found && ReportDefinitionText::write(*found) == generated)
                << "the text differs from what its description generates; run with TAVRELL_FACTORY_REPORTS_OUT";
        }
        // Ends the test, because everything below needs the definition.
        ASSERT_TRUE(found) << "the factory set has no " << check.file;
        const ReportDefinition& d = *found;

        // Every field it names is one of its type's.
        const QStringList offered = ReportTypeMapKeys(d.RptType);
        for (const auto& [field, where] : namedFields(d)) {
            // Splits at the first dot: "accbudgets.BD00" gives the alias "accbudgets" and the name
            // "BD00". Anything after a further dot would stay part of the name.
            const QString alias = field.section(u'.', 0, 0);
            const QString name = field.section(u'.', 1);
            // The report's own fields, such as its title, are open to every type. Other aliases
            // have to be offered by the type of this report, whatever the case of their letters.
            const bool ofType = alias == QLatin1String("reportfields")
                                || offered.contains(alias, Qt::CaseInsensitive);
            const catalog::FieldMap* map = maps.map(alias);
            // The map is tested before it is asked for the field, so an alias nobody knows fails
            // with a message and not with a crash.
            EXPECT_TRUE(ofType && map && map->GetField(name)) << field.toStdString() << " of " << where.toStdString();
        }

        // It runs to at least one page, leaving nothing out.
        const qint32 id = db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = ? AND RptGroup = ?"),
                                      {d.Name, code(d.RptGroup)})
                              .toInt();
        ASSERT_GT(id, 0) << "a new office holds the report";
        auto def = std::make_unique<ReportDef>(db());
        auto header = db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id});
        def->Load(*header);
        definitions.push_back(std::move(def));
        ReportRunServices s = checkServices();
        s.runInfo.companyName = QStringLiteral("Fixture Advisers");
        s.employeeName = [this](int id) {
            for (const auto& user : office.sources.visibleUsers)
                if (user.id == id)
                    return user.name;
            return QString();
        };
        test::FormsFixture::companyTexts(s.runInfo);
        // A new drawer for each row, so that its list of points starts empty. It is declared
        // before the run and is therefore destroyed after it, which the pointer in the services
        // requires.
        const CountingChartDrawer drawer;
        s.charts = &drawer;
        s.schedule = schedules.services();
        s.employeeName = schedules.employeeNames();
        ReportRun run(s);
        ASSERT_TRUE(run.Start(code(d.RptGroup), id, parametersFor(check.items)));
        ReportPaginator paginator(*run.ARReport());
        // Errors are not to open a message. They are read from errorText() and become part of the
        // failure below.
        paginator.setShowErrors(false);
        ASSERT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
        // The run notes what it had to leave out. A factory report should have nothing of the kind
        // on the fixture's records, so any note fails the row.
        EXPECT_TRUE(run.ARReport()->notes().isEmpty()) << run.ARReport()->notes().join(u'\n').toStdString();
        const std::vector<ReportPage>& pages = paginator.pages();
        ASSERT_GE(pages.size(), 1u);

        // Within the printable width of A4 and Letter, no two texts of a line overlapping.
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const PageSetup& paper = pages[p].paper;
            // The orientation is read from the page itself, by comparing its sides. The widths are
            // those the generator lays out for, and they apply to reports written by hand too.
            const qint32 width = paper.width > paper.height ? GeneratedPage::LandscapeWidth : GeneratedPage::PortraitWidth;
            // Blank texts are left out. An empty field prints nothing, so its box may lie over
            // another without harm.
            std::vector<const PageItem*> texts;
            for (const PageItem& item : pages[p].items)
                if (item.kind == PageItemKind::Text && !item.text.trimmed().isEmpty())
                    texts.push_back(&item);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const PageItem& a = *texts[i];
                EXPECT_GE(a.box.left(), paper.leftMargin) << "page " << p + 1 << ": " << a.text.toStdString();
                // Measured on the box and not on the characters in it. A wide box with a short
                // text fails as well, because another record could fill it.
                EXPECT_LE(a.box.left() + a.box.width(), paper.leftMargin + width)
                    << "page " << p + 1 << ": " << a.text.toStdString() << " reaches beyond the printable width";
                // Starting at i + 1 compares each pair once and never a text with itself. Texts on
                // different lines are compared too, so a line that grows into the next one is
                // found.
                for (std::size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(textOverlaps(a, *texts[j]))
                        << "page " << p + 1 << ": " << a.text.toStdString() << " overlaps " << texts[j]->text.toStdString();
                // A text that does not wrap (a heading, a caption) shows whole in its box.
                if (!a.wrap && a.counter == PageCounter::None) {
                    // Compares the width of the text in the page's font with the box that has to
                    // hold it. Texts that wrap are exempt, since they continue on another line,
                    // and so are page counters.
                    EXPECT_LE(QFontMetricsF(pageFont(a.font)).horizontalAdvance(a.text), a.box.width())
                        << "page " << p + 1 << ": " << a.text.toStdString() << " is cut at the edge of its box, " << a.box.width() << " twips wide";
                }
            }
        }

        // Each chart it places is drawn.
        const bool hasChart = std::any_of(d.controls.cbegin(), d.controls.cend(),
                                          [](const ReportControl& c) { return c.ControlType == ReportControlKind::Chart; });
        int charts = 0;
        for (const ReportPage& page : pages)
            for (const PageItem& item : page.items)
                charts += item.kind == PageItemKind::Chart ? 1 : 0;
        // Works in both directions: a report with a chart control must draw at least one, and a
        // report without must draw none. The number of charts is left to the list of points in the
        // next check.
        EXPECT_EQ(charts > 0, hasChart) << charts << " charts drawn";
        // Compared before the PDF is written, so it covers the drawings made while the pages were
        // laid out. A row whose report has no chart expects the empty list.
        EXPECT_EQ(*drawer.points, check.chartPoints) << "the points of each chart drawn";

        // Its PDF shows its title, headings and values.
        const QString pdf = out.isEmpty() ? dir.filePath(QStringLiteral("report.pdf"))
                                          : QDir(out).filePath(file + QStringLiteral(".pdf"));
        if (!out.isEmpty())
            QDir(out).mkpath(QFileInfo(file).path());  // a hand-made report's folder too
        QString error;
        ASSERT_TRUE(PagePainter::writePdf(pages, pdf, d.Name, &error)) << error.toStdString();
        // Without the tool that reads PDF text, the checks of fields, layout and charts above
        // still count, and only the reading of the content is left out.
        if (!havePdfText)
            continue;
        const QString text = test::pdfText(pdf);
        // Any run of white space between the words will do, because the tool may set the parts of
        // the page number apart. The last number has to be the page count of this very run.
        const QRegularExpression pageOfPages(QStringLiteral("Page\\s+1\\s+of\\s+%1").arg(pages.size()));
        EXPECT_TRUE(text.contains(pageOfPages)) << "\"Page 1 of n\" is not in\n" << text.toStdString();
        QStringList expected{d.Name, QStringLiteral("Fixture Advisers")};
        // The labels of the page header are the headings of the columns, and they are taken from
        // the definition itself. A heading broken over two lines would not be found as one text.
        for (const ReportControl& c : d.controls)
            if (c.ControlType == ReportControlKind::Label && d.sections.value(c.ContainerIndex).Name == QLatin1String("PageHeader"))
                expected << c.Data;
        for (const QString& e : expected)
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << " is not in\n" << text.toStdString();
        qsizetype from = 0;
        for (const QString& e : check.shows) {
            const qsizetype at = text.indexOf(e, check.inOrder ? from : 0);
            EXPECT_GE(at, 0) << e.toStdString() << (check.inOrder ? " is not in its place in\n" : " is not in\n")
                             << text.toStdString();
            // The next search starts behind this match, so a repeated amount needs a second
            // occurrence. After a miss the position stays where it was: one missing value is
            // reported once and does not make the values behind it fail too.
            from = at < 0 ? from : at + e.size();
        }
        run.End();
    }
}

// Also covers the cases of this suite further down, since gtest pairs cases with parameters when
// the program starts and not in the order of the source.
TAVRELL_BOTH_ENGINES(FactoryReportsCheck);

// The managerial reports that ask their criteria first stop when the dialog
// is cancelled, so the report window shows no tab for them.
TEST_P(FactoryReportsCheck, CancelledManagerialCriteriaLeaveNoReport)
{
    test::ScriptedMessages messages;
    writeFactoryReports(db(), factoryReportSet());
    // Set after SetUp() has installed the answers. That works because they look at the flag when
    // they are asked.
    cancelCriteria = true;
    // The titles must match the stored names to the letter, the three dots included, because the
    // lookup is by name.
    for (const char* title : {"Asset Allocation/Block Trading", "Cross Reference Screening", "Holdings Acquired...",
                              "Performance, Group Composite"}) {
        SCOPED_TRACE(title);
        const qint32 id = loadStoredReport(QString::fromLatin1(title), ReportGroupKind::Managerial);
        ASSERT_GT(id, 0);
        ReportRun run(checkServices());
        // Start() reports the cancelled dialog by returning false. Three of these reports ask
        // through the gatherers and the composite through the services, so both ways are covered.
        EXPECT_FALSE(run.Start(code(ReportGroupKind::Managerial), id, parametersFor(CheckItems::ManagerialYear)));
    }
    // Cancelling is the user's own choice and no error, so none of the four may show a message.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

namespace {

/// The cents of a printed amount ("$1,200.00", "($200.00)"); nullopt for any other text.
std::optional<qint64> printedCents(const QString& text)
{
    // The whole text must be an amount with exactly two decimals. "$1,200.00" gives 120000 and
    // "($200.00)" gives -20000, while a price such as "$12.500" or a return such as "-1.209" is no
    // match and yields nothing.
    static const QRegularExpression amount(QStringLiteral("^(\\()?(-)?\\$([0-9,]+)\\.([0-9]{2})\\)?$"));
    const QRegularExpressionMatch m = amount.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // Whole cents in an integer keep the sums exact, so the test can ask for equality. The
    // thousands separators have to go first, or the conversion would fail and return 0.
    const qint64 cents = QString(m.captured(3)).remove(u',').toLongLong() * 100 + m.captured(4).toLongLong();
    // Either sign makes the amount negative: the opening parenthesis or a minus before the dollar
    // sign.
    return m.hasCaptured(1) || m.hasCaptured(2) ? -cents : cents;
}

} // namespace

// A reader adds a performance summary's lines up to its Ending Value: the
// statements down their column of amounts, the asset-class tables across each
// class's row and the whole account's. A layout that leaves a line out (the
// fees of a gross report, the accrued interest) prints a column that does not
// add up, though every figure is right.
TEST_P(FactoryReportsCheck, ThePrintedLinesOfEveryPerformanceSummaryAddUpToTheEndingValue)
{
    test::ScriptedMessages messages;
    const FactoryReportSet& set = factoryReportSet();
    writeFactoryReports(db(), set);
    // The bond fund's interest accrued at the opening and the closing month
    // end, in its market value as the month-end save keeps it: the lines of
    // the prior and the closing accrued interest are not zero.
    for (const auto& [end, accrued] : {std::pair{QDate(2023, 12, 31), 50}, std::pair{QDate(2024, 12, 31), 125}}) {
        const QVariant amount = QVariant::fromValue(Currency::fromUnits(accrued));
        // The market value rises together with the accrued interest, because the interest is meant
        // to be part of it. Both balance types are changed by the same amount, so that the account
        // and its part stay in step and the sums can still come out.
        db().Execute("UPDATE balance SET accrued_int = ?, market_val = market_val + ? "
                     "WHERE accid = ? AND end_date = ? AND bal_type IN (0, 2)",
                     {amount, amount, review.account, QDateTime(end, QTime(0, 0))});
    }
    // The number of lines is checked beside the sum. A line that is missing but zero would leave
    // the sum right, and the count is what finds it.
    struct Summary { const char* name; int lines; };
    // The lines down a statement, or the rows of a table (three classes and the total).
    const Summary summaries[] = {{"Performance - Net of Fees", 10}, {"Performance - Gross of Fees", 10},
                                 {"Performance by Asset Class - Net of Fees", 4},
                                 {"Performance by Asset Class - Gross of Fees", 4}};
    for (const Summary& summary : summaries) {
        SCOPED_TRACE(summary.name);
        const qint32 id = loadStoredReport(QString::fromLatin1(summary.name), ReportGroupKind::Portfolio);
        ASSERT_GT(id, 0);
        ReportRun run(checkServices());
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), id, parametersFor(CheckItems::Review)));
        ReportPaginator paginator(*run.ARReport());
        paginator.setShowErrors(false);
        ASSERT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
        // The code below reads the first page alone, so a second page would hide lines from it.
        // This ends the test in that case.
        ASSERT_EQ(paginator.pages().size(), 1u) << "the review account's summary is one page";
        std::vector<const PageItem*> texts;
        // The detail section holds the statement or the table. Leaving out headers and footers
        // keeps amounts printed there from entering the sums.
        for (const PageItem& item : paginator.pages().front().items)
            if (item.kind == PageItemKind::Text && item.section == Section::Detail && !item.text.trimmed().isEmpty())
                texts.push_back(&item);
        // Returns the printed amounts that meet a condition, from top to bottom and, on one line,
        // from left to right. The condition is asked only for texts that are amounts, so labels
        // and percentages never reach it. The callers rely on the order when they take the last
        // item of a row.
        const auto amountsOf = [&](const auto& where) {
            std::vector<const PageItem*> found;
            for (const PageItem* item : texts)
                if (printedCents(item->text) && where(*item))
                    found.push_back(item);
            std::sort(found.begin(), found.end(), [](const PageItem* a, const PageItem* b) {
                return std::pair(a->box.top(), a->box.left()) < std::pair(b->box.top(), b->box.left());
            });
            return found;
        };
        const auto addsUp = [](const std::vector<const PageItem*>& lines, const PageItem& ending) {
            qint64 sum = 0;
            QStringList shown;
            for (const PageItem* line : lines) {
                // Every item comes from amountsOf(), which keeps only texts that can be read as an
                // amount, so there is a value to take here.
                sum += *printedCents(line->text);
                shown << line->text;
            }
            EXPECT_EQ(sum, *printedCents(ending.text))
                << shown.join(QStringLiteral(" + ")).toStdString() << " against " << ending.text.toStdString();
        };
        // Tells the two layouts apart. A statement has "Ending Value" as a label among its detail
        // lines. Where no detail text reads so, the page is taken for a table, whose ending values
        // are the last amounts of its rows.
        const auto endingLabel = std::find_if(texts.cbegin(), texts.cend(), [](const PageItem* item) {
            return item->text == QLatin1String("Ending Value");
        });
        if (endingLabel != texts.cend()) {
            // A statement: the amounts above the Ending Value in its column.
            const int top = (*endingLabel)->box.top();
            // The amount on the label's line, found by an equal top edge. Exactly one is accepted,
            // since it defines the column to add up.
            const auto ending = amountsOf([&](const PageItem& i) { return i.box.top() == top; });
            ASSERT_EQ(ending.size(), 1u) << "the Ending Value's amount on its line";
            const QRect column = ending.front()->box;
            // The same left edge and width and a higher position make a line part of the column.
            // Amounts printed elsewhere in the statement, such as the average capital, stand in
            // other boxes and stay out.
            const auto lines = amountsOf([&](const PageItem& i) {
                return i.box.left() == column.left() && i.box.width() == column.width() && i.box.top() < top;
            });
            EXPECT_EQ(int(lines.size()), summary.lines);
            addsUp(lines, *ending.front());
        } else {
            // A table: across each row, the amounts before the last, the Ending Value.
            std::map<int, std::vector<const PageItem*>> rows;
            // Rows are formed by equal top edges, so the cells of a row have to be aligned
            // exactly. The amounts arrive sorted, and each row keeps its order from left to right.
            for (const PageItem* item : amountsOf([](const PageItem&) { return true; }))
                rows[item->box.top()].push_back(item);
            EXPECT_EQ(int(rows.size()), summary.lines);
            for (const auto& [top, row] : rows) {
                SCOPED_TRACE(std::to_string(top));
                ASSERT_GE(row.size(), 2u);
                // Adds everything but the last amount and compares the sum with it. For equity the
                // terms are 40,000.00, -9,000.00, 600.00, 1,000.00 and -2,600.00, and the row must
                // end at 30,000.00.
                addsUp({row.cbegin(), row.cend() - 1}, *row.back());
            }
        }
        run.End();
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// A day whose lines run over several pages names itself on each of them:
// the day's heading stands again at the top of every page it continues on.
TEST_P(FactoryReportsCheck, DailyScheduleNamesItsDayOnEveryPage)
{
    const qint32 id = storedDailySchedule();
    ASSERT_GT(id, 0);
    ReportRunServices s = services();
    s.schedule = schedules.services();
    // Five-minute slots from seven to seven: each day fills several pages.
    s.schedule.settings.dayStart = QTime(7, 0);
    // Twelve hours in slots of five minutes are 144 slots for a day, more than a page can hold, so
    // each day has to continue on further pages.
    s.schedule.settings.dayEnd = QTime(19, 0);
    s.schedule.settings.slotMinutes = 5;
    shell::ReportParameters p = parametersFor(CheckItems::Daily);
    // Two days are printed, the check day and the next one. The names replace those that
    // parametersFor() put in for a single day.
    const QStringList names =
        test::ScheduleCheckRecords::print(test::ScheduleCheckDay, test::ScheduleCheckDay.addDays(1), false).toItems();
    p.SetItems(names, QList<int>(names.size(), 0));
    ReportRun run(s);
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Daily), id, p));
    ReportPaginator paginator(*run.ARReport());
    paginator.setShowErrors(false);
    ASSERT_TRUE(paginator.runToEnd());
    const std::vector<ReportPage>& pages = paginator.pages();
    // At least two pages for each day. With fewer, the heading would not have to be repeated, and
    // the test would prove nothing.
    ASSERT_GE(pages.size(), 4u) << "two days over several pages each";
    // The texts expected in the headings, in the order of the days, so that a position in this
    // list tells which day a page belongs to.
    const QStringList days{FormatLongDate(test::ScheduleCheckDay), FormatLongDate(test::ScheduleCheckDay.addDays(1))};
    int shownDay = 0;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        // The first line under the page's headings names the day the page lists.
        const PageItem* first = nullptr;
        const PageItem* firstLine = nullptr;
        for (const PageItem& item : pages[page].items) {
            // Lines, boxes and empty texts say nothing about the day and are skipped.
            if (item.kind != PageItemKind::Text || item.text.isEmpty())
                continue;
            // Keeps the highest heading of the group on the page. A page may hold more than one,
            // when a day ends and the next begins, and the topmost is the one that names the lines
            // at the head of the page.
            if (item.section == Section::GroupHeader1 && (!first || item.box.top() < first->box.top()))
                first = &item;
            if (item.section == Section::Detail && (!firstLine || item.box.top() < firstLine->box.top()))
                firstLine = &item;
        }
        // Ends the test, as the heading is read in the lines that follow.
        ASSERT_NE(first, nullptr) << "page " << page + 1 << " of " << pages.size() << " names no day";
        EXPECT_TRUE(days.contains(first->text)) << first->text.toStdString();
        // A page may hold a heading and no detail line, and then there is nothing to compare.
        // Otherwise the heading must stand strictly above the first line.
        if (firstLine) {
            EXPECT_LT(first->box.top(), firstLine->box.top()) << "page " << page + 1 << ": the day heads the page";
        }
        // Remembers the latest day seen at the head of a page. A heading that is no known day
        // gives -1 and leaves the value as it is. At the end, 1 means that the second day headed a
        // page of its own.
        shownDay = std::max(shownDay, int(days.indexOf(first->text)));
    }
    EXPECT_EQ(shownDay, 1) << "the second day has pages of its own";
    run.End();
}

// The planner's print carries its days as ISO dates: a day-first office
// prints the same day, with the same commitments and slots in order.
TEST_P(FactoryReportsCheck, DailyScheduleOfTheSameDayInADayFirstLocale)
{
    // The comparison is made on the text of the PDFs and has no substance without the tool that
    // reads it, so the test is skipped and not passed.
    if (!test::havePdfText())
        GTEST_SKIP() << "pdftotext is not installed";
    const qint32 id = storedDailySchedule();
    ASSERT_GT(id, 0);
    QTemporaryDir dir;
    const auto print = [&](const QLocale& locale, std::size_t* pageCount) {
        // Set before the services, the run and the pages are made, since the default applies to
        // locale objects constructed afterwards. The run is thereby done as in an office of that
        // country.
        QLocale::setDefault(locale);
        ReportRunServices s = services();
        s.schedule = schedules.services();
        ReportRun run(s);
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT may only be used
        // where nothing is returned.
        EXPECT_TRUE(run.Start(code(ReportGroupKind::Daily), id, parametersFor(CheckItems::Daily)));
        ReportPaginator paginator(*run.ARReport());
        paginator.setShowErrors(false);
        EXPECT_TRUE(paginator.runToEnd());
        *pageCount = paginator.pages().size();
        // The file is named after the locale, so the second print does not overwrite the first.
        const QString pdf = dir.filePath(locale.name() + QStringLiteral(".pdf"));
        EXPECT_TRUE(PagePainter::writePdf(paginator.pages(), pdf, QStringLiteral("Daily Schedule"), nullptr));
        run.End();
        return test::pdfText(pdf);
    };
    std::size_t usPages = 0;
    std::size_t dayFirstPages = 0;
    const QString us = print(QLocale(QLocale::English, QLocale::UnitedStates), &usPages);
    const QString dayFirst = print(QLocale(QLocale::English, QLocale::UnitedKingdom), &dayFirstPages);
    EXPECT_EQ(dayFirstPages, usPages);
    // Compares with the long form of the date as it is formatted under the locale in force here,
    // the one set by the second print. A day and month exchanged on the way would print another
    // date.
    EXPECT_TRUE(dayFirst.contains(FormatLongDate(test::ScheduleCheckDay))) << dayFirst.toStdString();
    // The day's commitments in the order of their times, the one without a time first. Both prints
    // are searched for the same list.
    const QStringList commitments{"Call Pat about the transfer form", "Review the portfolio with Pat", "Weekly desk meeting",
                                  "Rebalance Sam's accounts", "Lunch with the custodian"};
    for (const QString* text : {&us, &dayFirst}) {
        qsizetype from = 0;
        for (const QString& c : commitments) {
            const qsizetype at = text->indexOf(c, from);
            EXPECT_GE(at, 0) << c.toStdString() << " is not in its place in\n" << text->toStdString();
            // Moves behind the match, so the commitments must follow each other. After a miss the
            // position is kept, and the rest can still be found.
            from = at < 0 ? from : at + c.size();
        }
    }
    // The empty slots are the lines holding a time alone.
    const auto openSlots = [](const QString& text) {
        // The whole line must be a time in twelve-hour form. A slot with a commitment has more on
        // its line and does not match, so what remains are the open slots.
        static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d [AP]M$"));
        QStringList found;
        for (const QString& line : text.split(u'\n'))
            if (time.match(line.trimmed()).hasMatch())
                found << line.trimmed();
        return found;
    };
    // These are the half hours no commitment fills: 08:30 and 09:30 are taken, as are 10:00 and
    // 11:30. The same texts are expected of both prints, so the form of a time does not depend on
    // the locale either.
    const QStringList open{"08:00 AM", "10:30 AM", "11:00 AM", "12:00 PM"};
    EXPECT_EQ(openSlots(us), open) << us.toStdString();
    EXPECT_EQ(openSlots(dayFirst), open) << dayFirst.toStdString();
}
