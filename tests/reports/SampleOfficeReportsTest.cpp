// Every report of a new office runs on the sample office: the factory set,
// each over items of its kind, to at least one page.
#include "ReportRunFixture.h"
#include "analysis/ManagerialReports.h"
#include "analysis/ModelComparison.h"
#include "foundation/Currency.h"
#include "reports/model/ReportKindRules.h"
#include "reports/render/ReportGatherers.h"
#include "reports/model/ReportDefinition.h"
#include "reports/render/ReportPaginator.h"
#include "reports/render/ReportRun.h"
#include "reports/render/ScheduleLoaders.h"
#include "reports/render/TextMeasure.h"
#include "reports/render/ui/ReportChartDrawer.h"
#include "foundation/Session.h"
#include "setup/SampleOffice.h"
#include "catalog/RptContainer.h"
#include "trading/PortfolioCodes.h"
#include "support/ScriptedMessages.h"
#include "positions/EngineRecords.h"
#include "positions/MissingPriceList.h"

#include <QFontMetricsF>
#include <QSet>
#include <QRegularExpression>
#include <QSqlQuery>
#include <functional>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

class SampleOfficeReportsTest : public test::ReportRunFixture {
protected:
    void SetUp() override
    {
        ReportRunFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setup::SampleOffice().fill(db());
        session.VisibleUsers = {{QStringLiteral("Pat Morgan"), 1, 0, false},
                                {QStringLiteral("Karen Walker"), 2, 0, false},
                                {QStringLiteral("Thomas Hill"), 3, 0, false}};
        session.rights.setLevelRights(QString(245, u'1'));
        // The codes the sample wrote, and the criteria the reports that ask for them are given: the
        // most traded product, the first user's model of the first objective.
        choices = std::make_unique<ChoiceCache>(db());
        const qint32 traded = db().scalar(QStringLiteral("SELECT prod_id FROM trans WHERE typeoftrans BETWEEN 0 AND 5 "
                                                         "GROUP BY prod_id ORDER BY COUNT(*) DESC, prod_id"),
                                          {})
                                  .toInt();
        objectiveAnswer = 1;
        analysis::addModelGatherers(gatherers, {.userId = [] { return qint32(1); }, .choices = choices.get()});
        analysis::addManagerialGatherers(
            gatherers, {.blockTrade = [traded] {
                            performance::BlockTradeCriteria c;
                            c.productId = traded;
                            c.price = *Price::parse(QStringLiteral("50"));
                            c.lotSize = 100;
                            c.percentage = 5;
                            return std::optional(c);
                        },
                        .crossReference = [traded] {
                            performance::CrossReferenceCriteria c;
                            c.products = {traded};
                            return std::optional(c);
                        },
                        .holdings = [] {
                            return std::optional(
                                performance::HoldingsCriteria{.acquiredBefore = setup::sampleDate().startOfDay()});
                        }});
    }

    QList<int> ids(const char* sql, int limit = 6)
    {
        QList<int> out;
        db().readRows(QString::fromLatin1(sql), {}, [&](QSqlQuery& q) {
            while (q.next() && out.size() < limit)
                out << q.value(0).toInt();
        });
        return out;
    }

    /// Items of the report's kind, as the report selection would offer them.
    shell::ReportParameters itemsOf(ReportGroupKind group, ReportKind type)
    {
        const QDate day = setup::sampleDate();
        switch (group) {
        case ReportGroupKind::ToDo:
        case ReportGroupKind::Daily: {
            ScheduleReportParams p;
            p.first = day;
            p.last = group == ReportGroupKind::ToDo ? day.addDays(6) : day;
            p.oldTodos = group == ReportGroupKind::ToDo;
            p.listType = group == ReportGroupKind::ToDo ? 1 : 0;
            p.dayView = group == ReportGroupKind::ToDo ? 0 : -1;
            p.userId = 1;
            shell::ReportParameters r;
            const QStringList names = p.toItems();
            r.SetItems(names, QList<int>(names.size(), 0));
            return r;
        }
        case ReportGroupKind::TradeBlotter:
            return blotterItems({.firstDay = day.addYears(-3), .lastDay = day});
        case ReportGroupKind::Invoice:
            return parameters(ids("SELECT id FROM invoice WHERE type = 0 ORDER BY id"), day.addYears(-3), day);
        case ReportGroupKind::Receipt:
            return parameters(ids("SELECT id FROM invoice WHERE type = 1 ORDER BY id"), day.addYears(-3), day);
        case ReportGroupKind::RetainerReceipt:
            return parameters(ids("SELECT id FROM funds ORDER BY id"), day.addYears(-3), day);
        case ReportGroupKind::Estimate:
        case ReportGroupKind::TimeSheet:
            return parameters(ids("SELECT id FROM invoice ORDER BY id"), day.addYears(-3), day);
        default: break;
        }
        ReportSelection selection;
        GetReportSelectionType(group, type, selection);
        QList<int> items;
        switch (selection.itemKind) {
        case ReportItemKind::Contacts: items = ids("SELECT id FROM clients ORDER BY id DESC"); break;
        case ReportItemKind::Projects: items = ids("SELECT id FROM files WHERE intype = 1 ORDER BY id"); break;
        case ReportItemKind::InvestmentAccounts: items = ids("SELECT id FROM files WHERE intype = 2 ORDER BY id DESC"); break;
        case ReportItemKind::BillingAccounts: items = ids("SELECT id FROM files WHERE intype = 3 ORDER BY id"); break;
        case ReportItemKind::Products: items = ids("SELECT id FROM products ORDER BY id DESC"); break;
        case ReportItemKind::Employees: items = {1, 2, 3}; break;
        case ReportItemKind::MarketingLists: items = ids("SELECT id FROM lists ORDER BY id"); break;
        case ReportItemKind::RetainerBook: items = ids("SELECT DISTINCT accid FROM funds ORDER BY accid"); break;
        }
        shell::ReportParameters p = parameters(items, day.addYears(-1), day);
        p.UserID = 1;
        return p;
    }

    /// The factory report of that name, its definition loaded for a run.
    qint32 factoryReport(const char* name)
    {
        const qint32 id = db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = ?"), {QString::fromLatin1(name)})
                              .toInt();
        auto def = std::make_unique<ReportDef>(db());
        def->Load(*db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id}));
        definitions.push_back(std::move(def));
        return id;
    }

    void runEveryReport(const std::function<void(const QString& report, const std::vector<ReportPage>& pages)>& check);

    Session session;
    test::ScriptedMessages messages;
    reports::ReportGatherers gatherers;
};
TAVRELL_BOTH_ENGINES(SampleOfficeReportsTest);

/// Runs every factory report of the office on it to its end; `check` sees each one's pages.
void SampleOfficeReportsTest::runEveryReport(
    const std::function<void(const QString& report, const std::vector<ReportPage>& pages)>& check)
{
    struct Stored {
        qint32 id;
        ReportGroupKind group;
        ReportKind type;
        QString name;
    };
    QList<Stored> stored;
    db().readRows(QStringLiteral("SELECT id, RptGroup, RptType, Name FROM reports ORDER BY RptGroup, id"), {}, [&](QSqlQuery& q) {
        while (q.next())
            stored.append({q.value(0).toInt(), ReportGroupKind(q.value(1).toInt()), ReportKind(q.value(2).toInt()),
                           q.value(3).toString()});
    });
    ASSERT_GT(stored.size(), 50);
    const ReportChartDrawer charts;
    for (const Stored& r : stored) {
        SCOPED_TRACE(r.name.toStdString());
        auto def = std::make_unique<ReportDef>(db());
        def->Load(*db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {r.id}));
        definitions.push_back(std::move(def));
        ReportRunServices s = services();
        s.charts = &charts;
        s.runInfo.companyName = QStringLiteral("Morgan Advisers");
        s.schedule.session = &session;
        s.schedule.today = setup::sampleDate();
        s.gatherers = &gatherers;
        s.compositeCriteria = [] { return std::optional(performance::CompositeCriteria{}); };
        s.employeeName = [this](int id) {
            for (const VisibleUser& u : session.VisibleUsers)
                if (u.ID == id)
                    return u.Name;
            return QString();
        };
        ReportRun run(s);
        ASSERT_TRUE(run.Start(qint32(r.group), r.id, itemsOf(r.group, r.type))) << messages.texts().join(u'\n').toStdString();
        ReportPaginator paginator(*run.ARReport());
        paginator.setShowErrors(false);
        ASSERT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
        EXPECT_GE(paginator.pages().size(), 1u);
        EXPECT_TRUE(run.ARReport()->notes().isEmpty()) << run.ARReport()->notes().join(u'\n').toStdString();
        if (check)
            check(r.name, paginator.pages());
        run.End();
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
}

TEST_P(SampleOfficeReportsTest, EveryFactoryReportRunsOnIt)
{
    runEveryReport({});
}

// A number that does not fit its column broke where the box ended: the
// quantity of a portfolio fee (the value it is charged on) read "437,376."
// with "00" on the line below in the charge reports, an account's loss
// "($198,105." over "43)" in the positions and cash accounting reports.
// Every amount, quantity and rate a factory report prints on the sample
// office stands on one line, the twelve months of the income projection
// ("$12,444.63" of an account in a month) included.
TEST_P(SampleOfficeReportsTest, EveryNumberAFactoryReportPrintsOnItFitsItsColumn)
{
    const QRegularExpression number(QStringLiteral("^[-(]?\\$?\\d[\\d,]*(\\.\\d+)?\\)?( ?%)?$"));
    QStringList broken;
    runEveryReport([&](const QString& report, const std::vector<ReportPage>& pages) {
        // The engine sets a number wider than its box smaller: at a size the
        // report does not name, the number did not fit.
        QSet<double> designed;
        for (const ReportControl& c : definitionOf(*definitions.back()).controls)
            designed.insert(c.FontSize);
        for (const ReportPage& page : pages)
            for (const PageItem& item : page.items)
                if (item.kind == PageItemKind::Text && number.match(item.text.trimmed()).hasMatch()
                    && (QFontMetricsF(pageFont(item.font)).horizontalAdvance(item.text.trimmed()) > item.box.width()
                        || !designed.contains(item.font.size)))
                    broken << QStringLiteral("%1: %2 in %3 twips").arg(report, item.text).arg(item.box.width());
    });
    broken.removeDuplicates();
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
}

/// An amount of a result row, whichever way the row holds it.
Currency amountOf(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>() : Currency::fromDouble(v.toDouble());
}

TEST_P(SampleOfficeReportsTest, ItsModelsAndAccountsTargetEveryAssetClassAndTheModelReportsSettleToTheCent)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The factory reports as the report selection runs them, over every account the sample made.
    const auto modelRun = [&] {
        ReportRunServices s = services();
        s.gatherers = &gatherers;
        return s;
    };
    const qint32 byClass = factoryReport("Model by Asset Class");
    const qint32 distribution = factoryReport("Asset Distribution");
    QList<int> accounts;
    QHash<QString, int> objectiveOfAccount;
    db().readRows(QStringLiteral("SELECT id, accnum, investobj FROM files WHERE intype = 2 AND id <> ? AND id <> ?"),
                  {accountPat, accountSam}, [&](QSqlQuery& q) {
                      while (q.next()) {
                          accounts << q.value(0).toInt();
                          objectiveOfAccount.insert(q.value(1).toString(), q.value(2).toInt());
                      }
                  });
    ASSERT_GE(accounts.size(), 10);
    const QDate day = setup::sampleDate();
    shell::ReportParameters items = parameters(accounts, day.addYears(-1));
    items.UserID = 1;
    std::map<std::pair<int, int>, double> modelTarget; // objective, asset class
    QList<std::pair<int, QString>> objectives;
    db().readRows(QStringLiteral("SELECT idx, Descrpn FROM choices WHERE tag = 'invobj' ORDER BY idx"), {},
                  [&](QSqlQuery& q) {
                      while (q.next())
                          objectives.append({q.value(0).toInt(), q.value(1).toString()});
                  });
    ASSERT_EQ(objectives.size(), 6);

    for (const auto& [objective, name] : objectives) {
        SCOPED_TRACE(name.toStdString());
        objectiveAnswer = objective;
        ReportRun run(modelRun());
        ASSERT_TRUE(run.Start(qint32(ReportGroupKind::Portfolio), byClass, items));
        catalog::RptContainer& rc = *run.ReportData();
        Currency total;
        std::map<int, Currency> held;
        std::map<int, double> target;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            // Every holding has an asset class the model names, and the
            // classes take the whole: nothing is left to "Unspecified".
            ASSERT_NE(rc.Cols(QStringLiteral("products.secname")).toString(), QStringLiteral("Unspecified"));
            const int assetClass = rc.Cols(QStringLiteral("products.prod_cat_asset")).toInt();
            ASSERT_TRUE(assetClass >= 0 && assetClass < trading::AssetClassCount) << assetClass;
            const Currency value = amountOf(rc.Cols(QStringLiteral("model.fMarketVal")));
            total += value;
            held[assetClass] += value;
            target[assetClass] = rc.Cols(QStringLiteral("model.target")).toDouble();
        }
        double targets = 0;
        for (const auto& [assetClass, t] : target) {
            targets += t;
            modelTarget[{objective, assetClass}] = t;
        }
        EXPECT_DOUBLE_EQ(targets, 100.0);
        ASSERT_GT(total, Currency());
        EXPECT_GT(target[int(trading::AssetClass::Equity)], 0);
        EXPECT_GT(target[int(trading::AssetClass::Fixed)], 0);
        // Each line: its class's share of the whole held less what the class holds, to the cent.
        Currency moved;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            const int assetClass = rc.Cols(QStringLiteral("products.prod_cat_asset")).toInt();
            const Currency expected =
                analysis::targetAmount(analysis::targetPercent(target[assetClass]), total) - held[assetClass];
            EXPECT_EQ(amountOf(rc.Cols(QStringLiteral("model.cash_needed"))), expected)
                << rc.Cols(QStringLiteral("products.symbol")).toString().toStdString();
        }
        for (const auto& [assetClass, value] : held)
            moved += analysis::targetAmount(analysis::targetPercent(target[assetClass]), total) - value;
        EXPECT_LE(std::llabs(moved.raw()), Currency::parse(QStringLiteral("0.05"))->raw()) << "what goes in comes out";
        run.End();
    }

    // Asset Distribution: each line's target is its account's, and that is its objective's model.
    ReportRun run(modelRun());
    ASSERT_TRUE(run.Start(qint32(ReportGroupKind::Portfolio), distribution, items));
    catalog::RptContainer& rc = *run.ReportData();
    int lines = 0;
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
        const int objective = objectiveOfAccount.value(rc.Cols(QStringLiteral("accounts.accnum")).toString());
        const int assetClass = rc.Cols(QStringLiteral("products.prod_cat_asset")).toInt();
        const double wanted = modelTarget[{objective, assetClass}];
        EXPECT_DOUBLE_EQ(rc.Cols(QStringLiteral("products.asset_target")).toDouble(), wanted)
            << rc.Cols(QStringLiteral("accounts.accnum")).toString().toStdString() << " class " << assetClass;
        ++lines;
    }
    EXPECT_GT(lines, 10);
    run.End();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
}

TEST_P(SampleOfficeReportsTest, RiskDistributionSetsEachHoldingAgainstItsAccountsTargetOfItsCategory)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = factoryReport("Risk Distribution");
    QList<int> accounts;
    std::map<QString, std::array<double, trading::RiskCategoryCount>> targetsOf; // by account number
    db().readRows(QStringLiteral("SELECT id, accnum, risk1, risk2, risk3, risk4, risk5, risk6, risk7, risk8 "
                                 "FROM files WHERE intype = 2 AND id <> ? AND id <> ?"),
                  {accountPat, accountSam}, [&](QSqlQuery& q) {
                      while (q.next()) {
                          accounts << q.value(0).toInt();
                          auto& targets = targetsOf[q.value(1).toString()];
                          for (int k = 0; k < trading::RiskCategoryCount; ++k)
                              targets[size_t(k)] = q.value(2 + k).toDouble();
                      }
                  });
    ASSERT_GE(accounts.size(), 10);
    ReportRunServices s = services();
    s.gatherers = &gatherers;
    shell::ReportParameters items = parameters(accounts, QDate(), QDate(2006, 6, 30));
    items.UserID = 1;
    ReportRun run(s);
    ASSERT_TRUE(run.Start(qint32(ReportGroupKind::Portfolio), id, items));
    catalog::RptContainer& rc = *run.ReportData();
    std::map<int, Currency> held; // by category
    double targeted = 0;
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
        const QString symbol = rc.Cols(QStringLiteral("products.symbol")).toString();
        if (symbol == QLatin1String("Cash") || symbol == QLatin1String("Debt") || positions::isPseudoProduct(symbol))
            continue;  // the report's cash and debt positions, under its first account
        const int letter = rc.Cols(QStringLiteral("products.risk_cat")).toInt();
        ASSERT_TRUE(letter >= 'A' && letter <= 'H') << symbol.toStdString() << ": risk category " << letter;
        const QString account = rc.Cols(QStringLiteral("accounts.accnum")).toString();
        ASSERT_TRUE(targetsOf.count(account)) << account.toStdString();
        const double target = rc.Cols(QStringLiteral("products.risk_target")).toDouble();
        EXPECT_DOUBLE_EQ(target, targetsOf[account][size_t(letter - 'A')])
            << account.toStdString() << " " << symbol.toStdString();
        held[letter - 'A'] += amountOf(rc.Cols(QStringLiteral("openpos.fMarketVal")));
        targeted += target;
    }
    EXPECT_GE(held.size(), 6u) << "holdings of most categories";
    for (const auto& [category, value] : held)
        EXPECT_GT(value, Currency()) << "category " << char('A' + category);
    EXPECT_GT(targeted, 0);
    run.End();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
}

TEST_P(SampleOfficeReportsTest, AModelReportOfThePastIsPricedAtItsDayAndListsThePricesItLacks)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The office's prices are its month ends, up to the one before the
    // sample date; a day between month ends has none.
    const qint32 id = factoryReport("Model by Asset Class");
    const QList<int> accounts = ids("SELECT id FROM files WHERE intype = 2 AND accnum NOT IN ('P-1', 'S-1') ORDER BY id", 1000);
    struct Case {
        const char* name;
        QDate end;
        bool priced;
    };
    const Case cases[] = {
        {"the last month end", QDate(2006, 6, 30), true},
        {"the sample date", setup::sampleDate(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<positions::MissingPrice> shown;
        ReportRunServices s = services();
        s.gatherers = &gatherers;
        s.showMissingPrices = [&](const positions::MissingPriceList& list) { shown = list.lines(); };
        shell::ReportParameters items = parameters(accounts, QDate(), c.end);
        items.UserID = 1;
        ReportRun run(s);
        ASSERT_TRUE(run.Start(qint32(ReportGroupKind::Portfolio), id, items));
        catalog::RptContainer& rc = *run.ReportData();
        Currency securities;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
            if (rc.Cols(QStringLiteral("products.prod_cat_asset")).toInt() != int(trading::AssetClass::Cash))
                securities += amountOf(rc.Cols(QStringLiteral("model.fMarketVal")));
        if (c.priced) {
            EXPECT_GT(securities, Currency());
            EXPECT_TRUE(shown.isEmpty()) << shown.size();
        } else {
            EXPECT_EQ(securities, Currency());
            ASSERT_FALSE(shown.isEmpty());
            for (const positions::MissingPrice& m : shown)
                EXPECT_EQ(m.date, c.end) << m.symbol.toStdString();
        }
        run.End();
    }
}

} // namespace
