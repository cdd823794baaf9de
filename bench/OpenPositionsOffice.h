/*
 * Sets up a report benchmark on the portfolio office. The fixture builds the field maps, picks the
 * accounts and stores a report definition inside a transaction it does not commit. A benchmark
 * takes services() and parameters() from it and starts a run, which toFirstPage times until a page
 * shows. The run looks up its definition through a callback into the fixture, and the services
 * hold plain pointers to the fixture's members, so the fixture must outlive the run.
 */
#pragma once

// The portfolio office with stored "Open Positions" definitions (grouped by
// account, one line per position) over its first 200 accounts, as the report
// benchmarks run them.
#include "OfficeDictionary.h"
#include "PortfolioReadOffice.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/CatalogueFieldSource.h"
#include "reports/render/ReportRun.h"
#include "reports/render/ui/ReportViewer.h"
#include "reports/render/ui/Reports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <QSqlQuery>
#include <memory>
#include <vector>

namespace tavrell::bench {

inline constexpr int OpenPositionsAccounts = 200;
inline const QDate OpenPositionsMonthEnd(2024, 6, 30);

/// The office with one stored "Open Positions" definition (grouped by
/// account, one line per position), written inside a transaction that is
/// rolled back with the fixture, so the cached office stays as it was.
struct OpenPositionsOffice : PortfolioReadOffice {
    OfficeDictionary office;
    reports::ReportFieldMaps maps;
    std::unique_ptr<reports::CatalogueFieldSource> fields;
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<DBase::Transaction> scratch;
    std::unique_ptr<reports::ReportDef> definition;
    std::vector<std::unique_ptr<reports::ReportDef>> more;  ///< further definitions a benchmark stores
    QList<int> accounts;

    explicit OpenPositionsOffice(Engine engine) : PortfolioReadOffice(engine)
    {
        // An office that is not ready leaves the pointers null and the account list empty, so
        // ready has to be checked before a run is started.
        if (!ready)
            return;
        maps.build(office.dd, office.sources);
        fields = std::make_unique<reports::CatalogueFieldSource>(maps);
        choices = std::make_unique<ChoiceCache>(db);
        // PortfolioOfficeData::fill writes its accounts with intype 2. Reading stops at 200 ids or
        // at the last row, whichever comes first.
        db.readRows(QStringLiteral("SELECT id FROM files WHERE intype = 2 ORDER BY id"), {}, [&](QSqlQuery& q) {
            while (q.next() && accounts.size() < OpenPositionsAccounts)
                accounts << q.value(0).toInt();
        });
        // Must begin before store(), so that the definition's rows fall inside the transaction.
        scratch = std::make_unique<DBase::Transaction>(db);
        definition = store();
    }
    ~OpenPositionsOffice()
    {
        // The definitions go first, while the transaction that holds their rows is still open. The
        // base class is destroyed after this body, so its db is still there for the rollback.
        more.clear();
        definition.reset();
        scratch.reset();
        choices.reset();
    }

    // Saves a definition and reads it back, so a report runs from the stored form and not from the
    // object built here. Returns null when saving fails. The caller owns the result and keeps it
    // in `more` if find() is to see it.
    std::unique_ptr<reports::ReportDef> store(const QString& name = QStringLiteral("Open Positions"))
    {
        reports::ReportDef def(db);
        def.setName(name);
        def.setUserID(QStringLiteral("0"));
        def.setReportGroup(reports::ReportGroupKind::Portfolio);
        def.setReportType(reports::ReportKind{3});
        def.PortfolioDisplay = reports::PortfolioDisplayKind::TaxLots;
        def.Orientation = 1;
        def.LeftMargin = def.RightMargin = def.TopMargin = def.BottomMargin = 0.5;
        // The place in this list is the number the controls use as ContainerIndex: 2 is the
        // account header, 3 the position line and 4 the account footer.
        const QList<std::pair<const char*, QString>> sections = {
            {"ReportHeader", {}}, {"PageHeader", {}}, {"GroupHeader1", QStringLiteral("accounts.accnum")},
            {"Detail", {}}, {"GroupFooter1", {}}, {"ReportFooter", {}}, {"PageFooter", {}}};
        // `name` is the section's here and hides the parameter, which has been used by now.
        for (const auto& [name, data] : sections) {
            reports::ReportSection s;
            s.Name = QString::fromLatin1(name);
            s.Height = 250;
            s.Data = data.isEmpty() ? QStringLiteral("Section") : data;
            s.DataDesc = data.isEmpty() ? QString() : QStringLiteral("Account");
            s.BackColor = 16777215;
            int at = -1;
            def.AddSection(s, at);
        }
        QList<reports::ReportControl> controls;
        auto field = [&](int section, const char* data, int left) {
            reports::ReportControl c;
            c.Name = QStringLiteral("c");
            c.ControlType = reports::ReportControlKind::DataField;
            c.ContainerIndex = section;
            c.Data = QString::fromLatin1(data);
            c.DataDesc = c.Data;
            c.RelLeft = left;
            c.Width = 1400;
            c.Height = 250;
            c.BackColor = 16777215;
            c.FontName = QStringLiteral("Arial");
            c.FontSize = 8;
            controls << c;
        };
        field(2, "clients.Name", 0);
        field(2, "accounts.accnum", 3000);
        field(3, "products.symbol", 0);
        field(3, "openpos.fQuanOnHand", 1500);
        field(3, "openpos.fBasisCost", 3000);
        field(3, "openpos.fMarketVal", 4500);
        field(3, "openpos.fGainLoss", 6000);
        field(3, "openpos.TransDate", 7500);
        reports::ReportControl total;
        total.Name = QStringLiteral("c");
        total.ControlType = reports::ReportControlKind::Summary;
        total.ContainerIndex = 4;
        // Sums the market value per account number. RelLeft is 4500, as for openpos.fMarketVal in
        // the detail line, so the total stands under its column.
        total.Data = QStringLiteral("SUM({openpos.fMarketVal},{accounts.accnum})");
        total.DataDesc = QStringLiteral("Total");
        total.RelLeft = 4500;
        total.Width = 1400;
        total.Height = 250;
        total.FontName = QStringLiteral("Arial");
        total.FontSize = 8;
        controls << total;
        if (!def.Save(true, controls))
            return nullptr;
        auto loaded = std::make_unique<reports::ReportDef>(db);
        auto header = db.OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {def.id()});
        loaded->Load(*header);
        return loaded;
    }

    reports::ReportDef* find(qint32 id) const
    {
        if (definition && definition->id() == id)
            return definition.get();
        // Entries are dereferenced unchecked, so a null result of store() must not be put into
        // `more`.
        for (const auto& d : more)
            if (d->id() == id)
                return d.get();
        return nullptr;
    }

    reports::ReportRunServices services()
    {
        reports::ReportRunServices s;
        s.db = &db;
        s.maps = &maps;
        s.fields = fields.get();
        s.visibility = Visibility::everyone();
        s.choices = choices.get();
        // The id alone decides; the group kind is ignored. The callback returns a reference and so
        // has no way to report a miss except by throwing.
        s.definition = [this](reports::ReportGroupKind, qint32 id) -> reports::ReportDef& {
            if (reports::ReportDef* found = find(id))
                return *found;
            throw reports::ReportError(QStringLiteral("no such report"));
        };
        return s;
    }

    /// The run over the accounts, as of a past month end (every lot positioned
    /// through its closes) or today (the open lots as posting left them).
    shell::ReportParameters parameters(bool pastEnd) const
    {
        shell::ReportParameters p;
        p.EndDate = (pastEnd ? OpenPositionsMonthEnd : QDate::currentDate()).startOfDay();
        QStringList names;
        for (int id : accounts)
            names << QString::number(id);
        // Names and ids are parallel lists: the name of an item is its account id as text.
        p.SetItems(names, accounts);
        return p;
    }
};

/// Runs `start` and waits for the viewer's first page; the milliseconds it took.
inline double toFirstPage(reports::Reports& tab, const std::function<void()>& start)
{
    bool shown = false;
    // Connected before start() runs, so a page shown during start() itself is noticed too.
    const QMetaObject::Connection seen =
        QObject::connect(tab.viewer(), &reports::ReportViewer::firstPageShown, [&shown] { shown = true; });
    QElapsedTimer clock;
    clock.start();
    start();
    // Also ends when pagination stops without showing a page; the result is then the time up to
    // that point. Pagination must be under way when start() returns, or no events are processed
    // here.
    while (!shown && tab.viewer()->paginating())
        QApplication::processEvents();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // The handler writes to the local `shown`, so it must be gone before this function returns.
    QObject::disconnect(seen);
    return ms;
}

} // namespace tavrell::bench
