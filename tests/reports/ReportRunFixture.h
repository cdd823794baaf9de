/*
 * Builds the database rows and helper objects that report runs borrow, so that a test only has to
 * describe a report and a period. SetUp inserts clients before accounts and accounts before
 * trades, because each row needs the key of the one before. A definition passed to stored() is
 * saved, read back and kept, and the lookup inside services() finds it there by group and id. The
 * services point into the fixture and its lambdas capture it, so a run must end before the fixture
 * does. The remaining helpers build run parameters and turn result rows into text that tests can
 * compare.
 */
#pragma once

// An office with two employees' clients, their investment accounts, one
// product and a few trades, the report catalogue built over it, and stored
// report definitions that runs look up by group and id.
#include "OfficeDictionary.h"
#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/CatalogueFieldSource.h"
#include "reports/render/ReportRun.h"
#include "support/DbFixture.h"
#include "trading/TradeBlotterFilter.h"

#include <QLocale>
#include <memory>
#include <vector>

namespace tavrell::test {

/// A stored report's rows: its sections, its detail fields and its sort levels.
struct RunDefinition {
    // Tests fill this struct with designated initialisers, which C++20 accepts only in declaration
    // order, so moving a member breaks them. Members left out keep the defaults given here.
    reports::ReportGroupKind group = reports::ReportGroupKind::TradeBlotter;
    int type = 60;
    QStringList detailFields;                     ///< "alias.field" shown in the detail
    QString groupHeader;                          ///< "alias.field" of GroupHeader1; empty for none
    QStringList groupSummaries;                   ///< summary expressions in GroupFooter1 (with a group header)
    QList<catalog::SortDescriptor> sortLevels;    ///< up to three
    reports::PortfolioDisplayKind display = reports::PortfolioDisplayKind::AggregatesByProduct;
};

/// Stores a definition named `name` for user `userId` and reads it back as
/// a run reads it.
inline std::unique_ptr<reports::ReportDef> StoreRunDefinition(DBase& db, const RunDefinition& d, const QString& name,
                                                             const QString& userId)
{
    // This object only writes. The one returned is a second object loaded from the table, so a
    // value that Save failed to store is missing in the run as well.
    reports::ReportDef def(db);
    def.setName(name);
    def.setUserID(userId);
    def.setReportGroup(d.group);
    def.setReportType(reports::ReportKind{d.type});
    def.PortfolioDisplay = d.display;
    def.Orientation = 1;
    def.LeftMargin = def.RightMargin = def.TopMargin = def.BottomMargin = 0.5;
    def.SortFields = d.sortLevels;
    QList<reports::ReportSection> sections;
    // Adds one section to the list. Without data it gets the plain text "Section"; only the group
    // header passes a field to group by.
    auto section = [&](const char* name, qint32 height, const QString& data = {}, const QString& desc = {}) {
        reports::ReportSection s;
        s.Name = QString::fromLatin1(name);
        s.Height = height;
        s.Data = data.isEmpty() ? QStringLiteral("Section") : data;
        s.DataDesc = desc;
        s.BackColor = 16777215;
        sections << s;
    };
    // The order of these calls fixes the section indexes that the controls below refer to, so a
    // section added or moved here changes the index of those after it.
    section("ReportHeader", 0);
    section("PageHeader", 0);
    if (!d.groupHeader.isEmpty())
        section("GroupHeader1", 0, d.groupHeader, QStringLiteral("Group"));
    section("Detail", 250);
    if (!d.groupHeader.isEmpty())
        section("GroupFooter1", 0);
    section("ReportFooter", 0);
    section("PageFooter", 0);
    for (const reports::ReportSection& s : sections) {
        int at = -1;
        def.AddSection(s, at);
    }
    // ReportHeader is 0 and PageHeader 1, so the detail is 2, or 3 when GroupHeader1 comes before
    // it. The group footer directly follows the detail, hence detail + 1 for the summaries.
    const int detail = d.groupHeader.isEmpty() ? 2 : 3;
    QList<reports::ReportControl> controls;
    // One column of fields across a section, each 1400 twips wide.
    const auto addColumns = [&controls](const QStringList& fields, const QString& name,
                                        reports::ReportControlKind kind, int section) {
        for (int i = 0; i < fields.size(); ++i) {
            reports::ReportControl c;
            c.Name = name;
            c.ControlType = kind;
            c.ContainerIndex = section;
            c.Data = fields[i];
            c.DataDesc = fields[i];
            // Columns start 1500 apart and are 1400 wide, which leaves a gap of 100: the third
            // field begins at 3000 and ends at 4400.
            c.RelLeft = 1500 * i;
            c.Width = 1400;
            c.Height = 250;
            c.BackColor = 16777215;
            c.FontName = QStringLiteral("Arial");
            c.FontSize = 9;
            controls << c;
        }
    };
    addColumns(d.detailFields, QStringLiteral("c"), reports::ReportControlKind::DataField, detail);
    // Summaries are placed only with a group header; without one there is no GroupFooter1, and
    // detail + 1 would be the report footer.
    if (!d.groupHeader.isEmpty())
        addColumns(d.groupSummaries, QStringLiteral("s"), reports::ReportControlKind::Summary, detail + 1);
    // EXPECT, not ASSERT: the fatal macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_TRUE(def.Save(true, controls));
    auto loaded = std::make_unique<reports::ReportDef>(db);
    auto header = db.OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {def.id()});
    loaded->Load(*header);
    return loaded;
}

class ReportRunFixture : public DbTest {
protected:
    bench::OfficeDictionary office;
    // Declared before fields, which is built from it. Members are destroyed in reverse order, so
    // the maps outlive the field source.
    reports::ReportFieldMaps maps;
    std::unique_ptr<reports::CatalogueFieldSource> fields;
    std::unique_ptr<ChoiceCache> choices;
    // Held by pointer because the lookup in services() hands out references: the vector may
    // reallocate when another definition is stored, but the definitions themselves stay where they
    // are.
    std::vector<std::unique_ptr<reports::ReportDef>> definitions;
    qint32 contactPat = 0;   ///< of employee 5
    qint32 contactSam = 0;   ///< of employee 9
    qint32 accountPat = 0;   ///< investment objective 4
    qint32 accountSam = 0;
    qint32 product = 0;
    // Stays at -2 until a run asks for an objective, so a test can tell whether the question was
    // put at all.
    int objectiveAsked = -2; ///< the default the last objective choice was given
    int objectiveAnswer = -1;
    QLocale savedLocale;

    void SetUp() override
    {
        // The base must come first, since it provides the database. A skip or fatal failure there
        // returns only from the base's SetUp, so it has to be checked again before any row is
        // inserted.
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Dates and amounts are compared as text, such as 12/31/2023 and $180,000.00, so the
        // locale is fixed to give the same result on every machine.
        savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The current user is employee 5, who owns Pat's client row; Sam belongs to employee 9.
        // This makes the two distinguishable when visibility is narrowed.
        db().setCurrentUserId(5);
        // The maps have to be filled before the field source is made from them.
        maps.build(office.dd, office.sources);
        fields = std::make_unique<reports::CatalogueFieldSource>(maps);
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Stock', 1, 1)");
        // Created after the row above, so the product type is already in the table whenever the
        // cache reads it.
        choices = std::make_unique<ChoiceCache>(db());
        contactPat = key("INSERT INTO clients (userid, Name) VALUES (5, 'Pat Client')");
        contactSam = key("INSERT INTO clients (userid, Name) VALUES (9, 'Sam Client')");
        accountPat = qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, accnum, Type, investobj) VALUES (2, ?, 'P-1', 3, 4)", {contactPat}));
        accountSam = qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, accnum, Type, investobj) VALUES (2, ?, 'S-1', 3, 2)", {contactSam}));
        // The product carries a price of 12.5 dated today, different from the trade price of 10,
        // so a test can tell which of the two a valuation used.
        product = qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, prod_cat_sectype, price, factor, price_date) VALUES ('ACME', 1, ?, 1, ?)",
            {QVariant::fromValue(*Price::parse(QStringLiteral("12.5"))), QDateTime(QDate::currentDate(), QTime(0, 0))}));
        // Pat holds 10 units from 2 January and 11 from 30 June; Sam holds 5 from 5 March. The
        // last trade is at 23:30, so an end date of 30 June that stopped at midnight would miss
        // it.
        trade(accountPat, QDateTime(QDate(2024, 1, 2), QTime(10, 0)), 10);
        trade(accountSam, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), 5);
        trade(accountPat, QDateTime(QDate(2024, 6, 30), QTime(23, 30)), 1);
    }
    void TearDown() override
    {
        // Also correct when SetUp returned early: a default-constructed QLocale takes the current
        // default, so the member then puts back what was already set.
        QLocale::setDefault(savedLocale);
        DbTest::TearDown();
    }

    qint32 key(const char* sql) { return qint32(db().insertReturningKey(QString::fromLatin1(sql), {})); }
    // Records a purchase at 10.00 with the whole quantity still on hand and factors of 1, so its
    // cost is simply ten times the quantity: 10 units cost 100.
    void trade(qint32 account, const QDateTime& when, int quantity)
    {
        const QVariant price = QVariant::fromValue(*Price::parse(QStringLiteral("10")));
        db().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, "
                     "unitprice, carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
                     "VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
                     {account, product, when, when, quantity, quantity, price, price, price, price});
    }

    /// The services of a run by a user who sees what `visibility` lets through.
    reports::ReportRunServices services(const Visibility& visibility = Visibility::everyone())
    {
        // Returned by value, so a test can replace or add hooks for its own run without affecting
        // others. The composite criteria and missing price hooks are left unset here.
        reports::ReportRunServices s;
        s.db = &db();
        s.maps = &maps;
        s.fields = fields.get();
        s.visibility = visibility;
        s.choices = choices.get();
        s.definition = [this](reports::ReportGroupKind group, qint32 id) -> reports::ReportDef& {
            // Both id and group must match. A right id under the wrong group throws like an
            // unknown one, because the reference returned cannot stand for "not found".
            for (const auto& d : definitions)
                if (d->id() == id && d->ReportGroup() == group)
                    return *d;
            throw reports::ReportError(QStringLiteral("Report %1 is not in its group.").arg(id));
        };
        // Notes the preset that the run offered and gives back whatever objectiveAnswer holds at
        // the time of the call, so a test may set the answer after building the services.
        s.selectObjective = [this](int preset) {
            objectiveAsked = preset;
            return objectiveAnswer;
        };
        return s;
    }

    /// Stores a definition and keeps it read back as a run reads it; returns its id.
    qint32 stored(const RunDefinition& d)
    {
        // The number comes from the count before insertion, giving "Run 1", "Run 2" and so on, so
        // names stay distinct within a test. The user id matches the current user set in SetUp.
        definitions.push_back(
            StoreRunDefinition(db(), d, QStringLiteral("Run %1").arg(definitions.size() + 1), QStringLiteral("5")));
        return definitions.back()->id();
    }

    /// Run parameters over `ids` (none: ByUser) for a period.
    static shell::ReportParameters parameters(const QList<int>& ids, const QDate& start = QDate(2024, 1, 1),
                                              const QDate& end = QDate::currentDate())
    {
        shell::ReportParameters p;
        // An invalid QDate is passed on as a null start, which is how a test asks for an open
        // period.
        p.StartDate = start.isValid() ? start.startOfDay() : QDateTime();
        p.EndDate = end.startOfDay();
        // An empty id list is not an empty report: it switches the run to select by user.
        p.ByUser = ids.isEmpty();
        QStringList names;
        // The names are just the ids as text. SetItems keeps only complete pairs, so there must be
        // one name for each id.
        for (int id : ids)
            names << QString::number(id);
        p.SetItems(names, ids);
        return p;
    }

    /// The blotter's items for a filter.
    static shell::ReportParameters blotterItems(const trading::TradeBlotterFilter& filter)
    {
        shell::ReportParameters p;
        QStringList names;
        QList<int> ids;
        filter.toReportItems(names, ids);
        p.SetItems(names, ids);
        return p;
    }

    /// The rows of the container as "column|column|..." over `columns`, in container order.
    static QStringList rowsOf(catalog::RptContainer& rc, const QStringList& columns)
    {
        QStringList rows;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            QStringList cells;
            for (const QString& c : columns)
                cells << rc.Cols(c).toString();
            rows << cells.join(u'|');
        }
        // Back to the first row, so the caller can go on reading the container as if it had not
        // been walked through.
        rc.MoveFirst();
        return rows;
    }
};

} // namespace tavrell::test
