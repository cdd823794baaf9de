#pragma once

#include "foundation/Visibility.h"
#include "performance/GroupComposite.h"
#include "reports/model/ReportKinds.h"
#include "reports/render/ActiveReport1.h"
#include "reports/render/PerformanceReports.h"
#include "reports/render/ReportGatherers.h"
#include "reports/render/ScheduleLoaders.h"
#include "shell/ReportParameters.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace tavrell {
class ChoiceCache;
class DBase;
class OptionsStore;
}
namespace tavrell::catalog {
class RptContainer;
}
namespace tavrell::positions {
class GetPortData;
class MissingPriceList;
struct SetupRequest;
}
namespace tavrell::trading {
struct TradeBlotterFilter;
}

namespace tavrell::reports {

class ReportChartPlacer;
class ReportDef;
class ReportFieldMaps;

/// What a report run reads and asks beside its definition. Everything named
/// must outlive the run.
struct ReportRunServices {
    DBase* db = nullptr;
    /// The report field catalogue, built (`BuildReportFieldMaps`).
    const ReportFieldMaps* maps = nullptr;
    /// The catalogue as the run-time report sees it.
    const ReportFieldSource* fields = nullptr;
    /// Whose records the user may see: the trade blotter and the position
    /// engine read only those.
    Visibility visibility;
    /// Product types for the position engine; null: the engine's own read.
    const ChoiceCache* choices = nullptr;
    /// The office's shared settings the engine reads its rates from (their
    /// shared row afresh at each set-up); null: defaults.
    OptionsStore* options = nullptr;
    /// The stored definition of a report of a group; throws ReportError when
    /// the group does not hold it.
    std::function<ReportDef&(ReportGroupKind group, qint32 reportId)> definition;
    /// The investment objective of a model report, the default preselected
    /// (-1 none); -1 when the user cancels. Null: no choice can be made, and
    /// the run stops as if cancelled.
    std::function<int(int defaultObjective)> selectObjective;
    /// The group composite's screening, asked before it runs; nullopt when
    /// the user cancels, which stops the run. Null: nothing can be asked,
    /// and the run stops as if cancelled.
    performance::CompositeCriteriaAsk compositeCriteria;
    /// Draws the charts placed on reports; null leaves them undrawn.
    const ReportChartPlacer* charts = nullptr;
    /// The name of a user as record reports show it ("All Users" for 0,
    /// empty for a user not visible); null: the session's.
    std::function<QString(int userId)> employeeName;
    /// The session's and the company's texts every run shows.
    ReportRunInfo runInfo;
    /// Shows the products a performance run found without a month-end
    /// price, or a positions, maturity or model run without a
    /// price on its past end, modally; null: the list is not shown.
    std::function<void(const positions::MissingPriceList& list)> showMissingPrices;
    /// What the to-do list and the daily schedule read with: the session
    /// (null: those reports cannot run), the user's options, the daily
    /// schedule's options dialog.
    ScheduleRunServices schedule;
    /// The report kinds a subsystem above the run gathers (the portfolio
    /// analysis fills the program's); null, or a kind it lacks: those
    /// kinds show their layout and no rows, and say so.
    const ReportGatherers* gatherers = nullptr;
};

/// What one report of a report window hands the next one of the same kind
/// (through the run parameters' `DataObj`): its result table, or between
/// portfolio reports its loaded position engine. Shared: whichever report
/// lets go last frees it.
struct ReportSharedData {
    std::shared_ptr<catalog::RptContainer> container;
    std::shared_ptr<positions::GetPortData> engine;
    bool isEmpty() const { return !container && !engine; }
};

/// One run of a stored report, from its definition to a run-time report
/// whose `ReportData` is filled and sorted, ready to be paginated: the
/// `Reports` control's logic without its window.
///
/// `Start` builds the layout (`BuildReportLayout`) and gathers the data
/// (`GatherReportData`); `Restart` does both again from the definition as it
/// now stands, with the same parameters and, for a portfolio report, the
/// engine already loaded (what-if trades included); `End` lets everything go.
///
/// Nothing here traps errors: the layout's, the loaders' and the engine's
/// errors (DbError, ReportError, CatalogError, std::bad_alloc) reach the
/// caller, which reports them.
class ReportRun {
public:
    explicit ReportRun(ReportRunServices services);
    ~ReportRun();
    /// What the run reads with (its database and the user's visibility).
    const ReportRunServices& services() const { return m_services; }
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    /// Runs report `reportId` of `group` with `parameters`. True when the
    /// report is ready to be shown; false when the run stopped early (the
    /// objective choice of a model report or a managerial report's criteria
    /// were cancelled, the maturity schedule's layout was refused), so that
    /// the caller drops it. Throws
    /// ReportError for a group outside 0 to 16 or a report it does not hold.
    bool Start(int group, qint32 reportId, const shell::ReportParameters& parameters);
    /// Builds the current report again; the same answer as `Start`.
    bool Restart();
    /// Lets the run-time report, the data and the engine go. Safe to call twice.
    void End();

    /// Shares another report's data (its container, or for a portfolio report its engine).
    void SetData(const ReportSharedData& data);
    /// What this report shares: the engine of a portfolio report, else the container.
    ReportSharedData GetData() const;

    bool running() const { return m_report != nullptr; }
    ReportKind ReportType() const;
    ReportGroupKind ReportGroup() const { return m_group; }
    qint32 ReportID() const { return m_reportId; }
    ActiveReport1* ARReport() const { return m_report.get(); }
    /// The definition the report was last laid out from, which its group
    /// keeps also once deleted; null before a start.
    const ReportDef* definition() const { return m_definition; }
    const std::shared_ptr<catalog::RptContainer>& ReportData() const { return m_data; }
    positions::GetPortData* engine() const { return m_engine.get(); }
    bool portDataLoaded() const { return m_portDataLoaded; }
    bool dataShared() const { return m_dataShared; }
    /// The run's parameters, with the dates the data gathering wrote back.
    const shell::ReportParameters& parameters() const { return m_parameters; }
    /// Why the last gathering added no rows when that was not the data's
    /// doing (a report kind without a data source yet, an engine set-up
    /// that found nothing); empty otherwise.
    const QString& noRowsReason() const { return m_noRowsReason; }

private:
    bool run(ReportDef& definition);
    bool GatherReportData(ReportDef& definition);
    void addSortKeys(const ReportDef& definition);
    /// The data source of the report's kind; false when the run stops.
    bool dispatch(ReportDef& definition, const QList<int>& ids, const QStringList& names);
    /// Fills the container from the record loader of `kind`; false when the kind has none.
    RecordLoaderContext loaderContext();
    bool records(int kind, const QList<int>& ids);
    bool schedule(const ReportDef& definition, int kind, const QStringList& names);
    bool portfolio(ReportDef& definition, const QList<int>& ids);
    /// The maturity schedule: the held lots that mature, one year column
    /// each from the first year to the last; false when the layout is refused.
    bool maturitySchedule(const QList<int>& ids);
    /// Holdings (all, or fixed income only): each purchase with its sales and capital returns.
    bool holdings(const QList<int>& ids, bool fixedOnly);
    /// The account performance reports: the selector, its messages, then the
    /// monthly or the summary rows, and the period the run measured.
    bool accountPerformance(const PerformanceKind& kind, const QList<int>& ids);
    /// The performance by security (75) and the asset reconciliation (74):
    /// the selector, its messages and missing prices, then one row per
    /// security and the period the kind shows.
    bool securityPerformance(int kind, const QList<int>& ids);
    /// Shows the missing-prices list of a run that went through, modally.
    void showMissingPrices(bool runCompleted);
    /// Shows `list` modally when it has lines.
    void showMissingPrices(const positions::MissingPriceList& list);
    /// Whether the engine's last selection failed; when it did, its reason
    /// is shown and the run notes that the report has no rows.
    bool selectionFailed();
    /// Sets the engine up over the report's accounts and period once; false,
    /// with the reason shown, when it could not be. `nothingHeldIsAnAnswer`
    /// keeps an engine whose accounts traded nothing up to the end, whose
    /// values are all 0 (it is made again on a reload and never shared).
    bool setUpEngine(const QList<int>& ids, bool nothingHeldIsAnAnswer = false);
    std::shared_ptr<positions::GetPortData> newEngine() const;
    /// Lets go of an engine handed over by another report of the window
    /// when it was set up for another period than `request`'s.
    void dropSharedEngineOfAnotherPeriod(const positions::SetupRequest& request);
    /// The set-up of the report's accounts and period, whose accounts the user may see.
    positions::SetupRequest engineRequest(const QList<int>& ids) const;
    /// The reports of the saved account history on the light set-up:
    /// assets under management, sources and uses of cash, changes in market
    /// value and significant flows.
    static constexpr int ManagedAssetsKind = 102;
    static constexpr int SourcesAndUsesKind = 105;
    static constexpr int ValueChangesKind = 100;
    static constexpr int ExternalFlowsKind = 103;
    static constexpr int SignificantFlowsKind = 104;
    static bool isAccountHistoryKind(int kind);
    bool accountHistory(int kind, const QList<int>& ids);
    /// The group composite: the light set-up, the criteria, one row per year.
    bool groupComposite(const QList<int>& ids);
    /// The engine with the light set-up over the report's accounts and
    /// period, made once and kept for reloads (never handed to another
    /// report: it has no products of its own); null, with the report's
    /// note saying why, when none of the accounts could be loaded.
    positions::GetPortData* lightEngine(const QList<int>& ids);
    /// A kind served by the gatherers of the services.
    bool gathered(const ReportGatherer& gatherer, ReportDef& definition, const QList<int>& ids);
    int investmentObjective(const QList<int>& ids) const;
    void noRows(const QString& reason);
    void writeDates();

    ReportRunServices m_services;
    std::unique_ptr<ActiveReport1> m_report;
    std::shared_ptr<catalog::RptContainer> m_data;
    std::shared_ptr<positions::GetPortData> m_engine;
    bool m_portDataLoaded = false;
    bool m_dataShared = false;
    /// The engine handed over was found set up for this run's period.
    bool m_sharedEngineTaken = false;
    shell::ReportParameters m_parameters;
    ReportGroupKind m_group = ReportGroupKind::Internal;
    qint32 m_reportId = 0;
    /// The kind of the definition last run: the report stays that kind
    /// when its definition is deleted while its pages are shown.
    ReportKind m_type{-1};
    /// The definition last run, held by its group also once deleted.
    ReportDef* m_definition = nullptr;
    QString m_noRowsReason;
    /// The days a daily schedule's options chose, which its heading names;
    /// the run's parameters keep the planner's.
    SchedulePeriod m_printedDays;
};

/// Fills `rc` with the trades `filter` chooses among those of the accounts
/// `visibility` lets the user see, one row per trade through the catalogue's
/// "tradeblotter" map, oldest first. The condition is bound values only. A
/// container that caches the blotter's rows already (a report of the same
/// window read them) is filled from them without a new query. Returns
/// whether rows were added. Throws DbError, CatalogError and ReportError.
bool LoadTradeBlotterData(catalog::RptContainer& rc, DBase& db, const ReportFieldMaps& maps,
                          const trading::TradeBlotterFilter& filter, const Visibility& visibility);

/// `ReportSharedData` as the run parameters carry it in `DataObj`; an empty
/// value gives (and is given by) no data.
QVariant toDataObj(const ReportSharedData& data);
ReportSharedData fromDataObj(const QVariant& dataObj);

} // namespace tavrell::reports

Q_DECLARE_METATYPE(tavrell::reports::ReportSharedData)
