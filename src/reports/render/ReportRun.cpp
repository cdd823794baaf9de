#include "reports/render/ReportRun.h"

#include "catalog/CatalogError.h"
#include "catalog/DataField.h"
#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "positions/EngineMessages.h"
#include "positions/GetPortData.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportGroups.h"
#include "reports/model/ReportText.h"
#include "reports/render/EngineRecordColumns.h"
#include "reports/render/InvoiceLoader.h"
#include "reports/render/MaturitySchedule.h"
#include "reports/render/RecordCopy.h"
#include "reports/render/BillingLoaders.h"
#include "reports/render/RecordLoaders.h"
#include "reports/render/ReportLayout.h"
#include "trading/TradeBlotterFilter.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <array>

namespace tavrell::reports {

namespace {

using positions::AppraisalType;
using positions::GetPortData;
using positions::TransactionSelection;

/// What a report kind does with the dates of its run.
enum class RunDates { Kept, StartCleared };

/// How a kind's tax-lot rows are aggregated.
enum class Aggregation { Never, ByDisplay };

/// A portfolio kind the position engine serves: its selector, then its rows.
struct EngineKind {
    QList<int> kinds;
    qint32 (*select)(GetPortData&);
    bool includeCash;
    Aggregation aggregation;
    RunDates dates;
};

const std::array<EngineKind, 16>& engineKinds()
{
    static const std::array<EngineKind, 16> kinds = {{
    {{3, 55, 56, 57}, [](GetPortData& e) { return e.nFirstAppraisal(AppraisalType::AllOpening, false, false); },
     true, Aggregation::ByDisplay, RunDates::StartCleared},
    // The positions with their income show what each has accrued.
    {{61}, [](GetPortData& e) { return e.nFirstAppraisal(AppraisalType::AllOpening, false, true); },
     true, Aggregation::ByDisplay, RunDates::StartCleared},
    {{62}, [](GetPortData& e) { return e.nFirstAppraisal(AppraisalType::AllOpening, true, false); }, true,
     Aggregation::ByDisplay, RunDates::StartCleared},
    {{63}, [](GetPortData& e) { return e.nFirstAppraisal(AppraisalType::Bonds, false, false); }, false,
     Aggregation::ByDisplay, RunDates::StartCleared},
    {{64}, [](GetPortData& e) { return e.nFirstAppraisal(AppraisalType::Stocks, false, false); }, false,
     Aggregation::ByDisplay, RunDates::StartCleared},
    {{65}, [](GetPortData& e) { return e.nFirstAppraisal(AppraisalType::Funds, false, false); }, false,
     Aggregation::ByDisplay, RunDates::StartCleared},
    {{66}, [](GetPortData& e) { return e.nFirstAppraisal(AppraisalType::FixedIncome, false, true); }, false,
     Aggregation::ByDisplay, RunDates::StartCleared},
    {{68}, [](GetPortData& e) { return e.nFirstAppraisal(AppraisalType::FixedIncome, true, false); }, false,
     Aggregation::ByDisplay, RunDates::StartCleared},
    {{4}, [](GetPortData& e) { return e.nFirstClosedRec(false); }, false, Aggregation::Never, RunDates::Kept},
    {{73}, [](GetPortData& e) { return e.nFirstClosedRec(true); }, false, Aggregation::ByDisplay, RunDates::Kept},
    {{49}, [](GetPortData& e) { return e.nFirstCapGainsRec(); }, false, Aggregation::ByDisplay, RunDates::Kept},
    {{50}, [](GetPortData& e) { return e.nFirstCapReturnRec(); }, false, Aggregation::ByDisplay, RunDates::Kept},
    {{51}, [](GetPortData& e) { return e.nFirstIncomeExpense(); }, false, Aggregation::ByDisplay, RunDates::Kept},
    {{69}, [](GetPortData& e) { return e.nFirstTransactions(TransactionSelection::Summary); }, false,
     Aggregation::ByDisplay, RunDates::Kept},
    {{70}, [](GetPortData& e) { return e.nFirstTransactions(TransactionSelection::Capital); }, false,
     Aggregation::ByDisplay, RunDates::Kept},
    {{53}, [](GetPortData& e) { return e.nFirstCashAccounting(); }, false, Aggregation::ByDisplay,
     RunDates::StartCleared},
    }};
    return kinds;
}

const EngineKind* engineKind(int kind)
{
    for (const EngineKind& k : engineKinds())
        if (k.kinds.contains(kind))
            return &k;
    return nullptr;
}

constexpr int TradeBlotterKind = 60;
constexpr int MaturityScheduleKind = 52;
constexpr int HoldingsKind = 54;
constexpr int FixedIncomeHoldingsKind = 67;
constexpr int GroupCompositeKind = 111;

bool isModelKind(int kind) { return kind >= 76 && kind <= 79; }

/// Kinds whose data a subsystem above the report run gathers (portfolio
/// analysis): without their gatherer their reports show their layout and no
/// rows, and say so.
bool waitsForItsSource(int kind)
{
    static const QList<int> gatheredAbove = {
        // models versus holdings
        76, 77, 78, 79,
        // the managerial selections
        101, 106, 107, 108, 109, 110};
    return gatheredAbove.contains(kind);
}

QString setupMessage(positions::SetupResult result)
{
    switch (result) {
    case positions::SetupResult::NoAccount:
        return QStringLiteral("No investment account of this report could be found. The report shows no positions.");
    case positions::SetupResult::NoProduct:
        return QStringLiteral("The accounts of this report hold no products. The report shows no positions.");
    case positions::SetupResult::BlankDate:
        return QStringLiteral("This report needs an end date. The report shows no positions.");
    default:
        return {};
    }
}

QDateTime dayOf(const QString& isoText)
{
    const QDate day = QDate::fromString(isoText, Qt::ISODate);
    return day.isValid() ? day.startOfDay() : QDateTime();
}

/// Whether the container has a column of `alias` whose field in `map` is of `type`.
bool columnUsed(const catalog::RptContainer& rc, const QString& alias, const catalog::FieldMap& map, int type)
{
    for (int column = 0; column < rc.FieldCount(); ++column) {
        QString field;
        QString table;
        SplitTableField(rc.fields(column), field, table);
        if (table.compare(alias, Qt::CaseInsensitive) != 0)
            continue;
        const auto f = map.GetField(field);
        if (f && f->DataType() == type)
            return true;
    }
    return false;
}

} // namespace

QVariant toDataObj(const ReportSharedData& data)
{
    return data.isEmpty() ? QVariant() : QVariant::fromValue(data);
}

ReportSharedData fromDataObj(const QVariant& dataObj)
{
    return dataObj.canConvert<ReportSharedData>() ? dataObj.value<ReportSharedData>() : ReportSharedData{};
}

ReportRun::ReportRun(ReportRunServices services) : m_services(std::move(services)) {}

ReportRun::~ReportRun() = default;

ReportKind ReportRun::ReportType() const
{
    if (m_report && m_report->SourceReport)
        return m_report->SourceReport->ReportType();
    // Before a start there is no report, and no kind.
    return m_reportId == 0 ? ReportKind{-1} : m_type;
}

void ReportRun::SetData(const ReportSharedData& data)
{
    if (m_group == ReportGroupKind::Portfolio) {
        if (!data.engine)
            return;
        m_engine = data.engine;
        m_dataShared = true;
        m_sharedEngineTaken = false;
        m_portDataLoaded = true;
    } else if (data.container) {
        m_data = data.container;
        m_dataShared = true;
    }
}

ReportSharedData ReportRun::GetData() const
{
    if (m_group == ReportGroupKind::Portfolio)
        return {.engine = m_portDataLoaded ? m_engine : nullptr};
    return {.container = m_data};
}

bool ReportRun::Start(int group, qint32 reportId, const shell::ReportParameters& parameters)
{
    if (!isReportGroup(group))
        throw ReportError(QStringLiteral("There is no report group %1.").arg(group));
    ReportDef& definition = m_services.definition(ReportGroupKind(group), reportId);
    m_reportId = reportId;
    m_group = definition.ReportGroup();
    m_type = definition.ReportType();
    m_parameters = parameters;
    const ReportSharedData shared = fromDataObj(parameters.DataObj);
    if (!shared.isEmpty())
        SetData(shared);
    return run(definition);
}

bool ReportRun::Restart()
{
    // The definition may have been edited since: it is looked up again. One
    // deleted since, which its group keeps, lays the report out again as
    // run (on the paper the print chose, say).
    ReportDef* definition = m_definition;
    try {
        definition = &m_services.definition(m_group, m_reportId);
    } catch (const ReportError&) {
        if (!m_definition)
            throw;
    }
    m_type = definition->ReportType();
    return run(*definition);
}

void ReportRun::End()
{
    m_report.reset();
    m_data.reset();
    m_dataShared = false;
    m_sharedEngineTaken = false;
    m_parameters.DataObj = QVariant();
    m_engine.reset();
    m_portDataLoaded = false;
    m_definition = nullptr;
    m_parameters = shell::ReportParameters();
    m_noRowsReason.clear();
}

bool ReportRun::run(ReportDef& definition)
{
    m_definition = &definition;
    m_report = std::make_unique<ActiveReport1>(*m_services.fields);
    m_report->SourceReport = &definition;
    m_report->runInfo = m_services.runInfo;
    ReportLayoutRequest request;
    if (m_dataShared && m_group != ReportGroupKind::Portfolio)
        request.sharedData = m_data;
    request.parameters = &m_parameters;
    request.charts = m_services.charts;
    m_data = BuildReportLayout(definition, *m_report, request);
    return GatherReportData(definition);
}

bool ReportRun::GatherReportData(ReportDef& definition)
{
    m_noRowsReason.clear();
    m_printedDays = {};
    addSortKeys(definition);
    QStringList names;
    QList<int> ids;
    if (!m_parameters.ByUser)
        m_parameters.GetItems(names, ids);
    if (!dispatch(definition, ids, names))
        return false;
    m_report->ReportData = m_data.get();
    m_data->setSortOrderSource(m_services.maps);
    m_data->Sort();
    m_data->MoveFirst();
    writeDates();
    return true;
}

void ReportRun::addSortKeys(const ReportDef& definition)
{
    auto fieldOf = [this](const QString& reference) {
        QString field;
        QString alias;
        SplitTableField(reference, field, alias);
        const catalog::FieldMap* map = m_services.maps->map(alias);
        std::shared_ptr<catalog::DataField> data = map ? map->GetField(field) : nullptr;
        if (!data)
            throw ReportError(QStringLiteral("The report sorts by %1, which the report tables do not have.").arg(reference));
        return std::make_pair(alias, data);
    };
    // Group headers outer to inner, then the sort levels in their order.
    for (int i = 0; i < definition.NumSections(); ++i) {
        const ReportSection& s = definition.Sections(i);
        if (s.DataDesc.isEmpty() || !s.Name.contains(QStringLiteral("Header")))
            continue;
        const auto [alias, field] = fieldOf(s.Data);
        m_data->AddSortField(alias + u'.' + field->FieldName, field->DataType(), true, field->CustomSort);
        m_data->AddField(s.Data, true, true);
    }
    for (const catalog::SortDescriptor& level : definition.SortFields) {
        if (level.SortField.isEmpty())
            continue;
        const auto field = fieldOf(level.SortField).second;
        m_data->AddSortField(level.SortField, level.SortType, level.SortDirection, field->CustomSort);
        m_data->AddField(level.SortField, false, true);
    }
}

bool ReportRun::dispatch(ReportDef& definition, const QList<int>& ids, const QStringList& names)
{
    const int kind = code(definition.ReportType());
    if (kind == TradeBlotterKind) {
        m_parameters.StartDate = dayOf(names.value(1));
        m_parameters.EndDate = dayOf(names.value(2));
        // The blotter's choice travels as values; a first item that does not
        // read as one lists nothing rather than running it as a condition.
        const auto filter = trading::TradeBlotterFilter::fromReportItems(names);
        if (!filter) {
            noRows(QStringLiteral("The trades to list could not be read from the trade blotter; the report shows no rows."));
            return true;
        }
        LoadTradeBlotterData(*m_data, *m_services.db, *m_services.maps, *filter, m_services.visibility);
        return true;
    }
    if (kind == ToDoListKind || kind == DailyScheduleKind)
        return schedule(definition, kind, names);
    if (records(kind, ids))
        return true;
    if (const ReportGatherer* gatherer = m_services.gatherers ? m_services.gatherers->find(kind) : nullptr)
        return gathered(*gatherer, definition, ids);
    if (isModelKind(kind) && investmentObjective(ids) == -1)
        return false;
    if (kind == MaturityScheduleKind)
        return maturitySchedule(ids);
    if (kind == HoldingsKind || kind == FixedIncomeHoldingsKind)
        return holdings(ids, kind == FixedIncomeHoldingsKind);
    if (engineKind(kind))
        return portfolio(definition, ids);
    if (const std::optional<PerformanceKind> performanceRun = performanceKind(kind))
        return accountPerformance(*performanceRun, ids);
    if (isSecurityPerformanceKind(kind))
        return securityPerformance(kind, ids);
    if (kind == GroupCompositeKind)
        return groupComposite(ids);
    if (isAccountHistoryKind(kind))
        return accountHistory(kind, ids);
    if (waitsForItsSource(kind))
        noRows(QStringLiteral("The data of this kind of report cannot be gathered yet; the report shows no rows."));
    // Kinds without a data source keep the layout's columns and show no rows.
    return true;
}

bool ReportRun::gathered(const ReportGatherer& gatherer, ReportDef& definition, const QList<int>& ids)
{
    ReportGathering gathering{.db = *m_services.db,
                              .maps = *m_services.maps,
                              .definition = definition,
                              .data = *m_data,
                              .parameters = m_parameters,
                              .visibility = m_services.visibility,
                              .lightEngine = [this, &ids] { return lightEngine(ids); },
                              .fullEngine = [this, &ids] { return setUpEngine(ids) ? m_engine.get() : nullptr; },
                              .investmentObjective = [this, &ids] { return investmentObjective(ids); },
                              .noRows = [this](const QString& reason) { noRows(reason); }};
    const bool done = gatherer(gathering);
    // The models are compared with the appraisal of the end, priced as the
    // positions' own reports are.
    if (done && m_engine && isModelKind(code(definition.ReportType())))
        showMissingPrices(m_engine->messages().isEmpty());
    return done;
}

RecordLoaderContext ReportRun::loaderContext()
{
    return {.db = m_services.db,
            .maps = m_services.maps,
            .visibility = m_services.visibility,
            .userId = m_parameters.UserID,
            .employeeName = m_services.employeeName,
            .note = [this](const QString& message) { m_report->note(message); }};
}

bool ReportRun::records(int kind, const QList<int>& chosen)
{
    const RecordLoaderContext context = loaderContext();
    const QList<qint32> ids(chosen.begin(), chosen.end());
    catalog::RptContainer& rc = *m_data;
    const QString projects = QStringLiteral("projects");
    const QString accounts = QStringLiteral("accounts");
    if (LoadBillingLedgerData(kind, rc, ids, m_parameters.StartDate, m_parameters.EndDate, context))
        return true;
    switch (kind) {
    case 0: LoadContactsData(rc, ids, context); return true;
    case 1: LoadHistoryData(rc, ids, context); return true;
    case 2: LoadRemindersData(rc, ids, context); return true;
    case 7: LoadBillingAccountsData(rc, ids, false, context); return true;
    case 45: LoadBillingAccountsData(rc, ids, true, context); return true;
    case 10: LoadProjectsData(rc, ids, context); return true;
    case 12: LoadRelatedData(rc, ids, projects, QStringLiteral("reldocs"), context); return true;
    case 13: LoadRelatedData(rc, ids, projects, QStringLiteral("relppleprojects"), context); return true;
    case 14: LoadProductsData(rc, ids, context); return true;
    case 15: LoadAccountsData(rc, ids, context); return true;
    case 16: LoadAuditTrailData(rc, ids, context); return true;
    case 17: LoadBalanceHistoryData(rc, ids, context); return true;
    case 18: LoadRelatedData(rc, ids, accounts, QStringLiteral("reldocs"), context); return true;
    case 19: LoadRelatedData(rc, ids, accounts, QStringLiteral("relppleaccounts"), context); return true;
    case 20: LoadProductDetailData(rc, ids, QStringLiteral("split"), context); return true;
    case 21: LoadProductDetailData(rc, ids, QStringLiteral("price"), context); return true;
    case 11: LoadPhasesData(rc, ids, 1, context); return true;
    case 34: LoadPhasesData(rc, ids, 2, context); return true;
    case 27: case 28: case 29: case 30: LoadInvoiceData(rc, ids, context); return true;
    default: return false;
    }
}

bool ReportRun::schedule(const ReportDef& definition, int kind, const QStringList& names)
{
    const ScheduleReportParams params = ScheduleReportParams::fromItems(names);
    // The period runs open to the list's last day.
    m_parameters.StartDate = QDateTime();
    m_parameters.EndDate = params.last.isValid() ? params.last.startOfDay() : QDateTime();
    m_parameters.ReportGroup = int(definition.ReportGroup());
    const RecordLoaderContext context = loaderContext();
    // A day whose lines run onto another page heads that page too.
    m_report->repeatGroupHeaders = kind == DailyScheduleKind;
    bool cancelled = false;
    SchedulePeriod printed;
    LoadScheduleData(*m_data, params, kind, context, m_services.schedule, &cancelled, &printed);
    if (kind == DailyScheduleKind)
        m_printedDays = printed;
    // A daily schedule whose options were cancelled is not printed.
    return !cancelled;
}

bool ReportRun::portfolio(ReportDef& definition, const QList<int>& ids)
{
    const EngineKind& kind = *engineKind(code(definition.ReportType()));
    if (kind.dates == RunDates::StartCleared)
        m_parameters.StartDate = QDateTime();
    if (!setUpEngine(ids))
        return true;
    // The engine counts a period's trades and income from the first day of
    // its start's month: the heading names that day, so that a statement
    // asked from 31 October does not list the income of 12 October under
    // "From Saturday, 31 October".
    if (kind.dates == RunDates::Kept && m_engine->start().isValid())
        m_parameters.StartDate = m_engine->start().startOfDay();
    // A past end values a product without a price row of that very day at
    // 0; the list says which, so that a report of zeros is not taken for
    // the account's worth. An engine shared from another report of the
    // window may still hold that report's list, which is not this one's.
    m_engine->missingPrices().vClearList();
    kind.select(*m_engine);
    showMissingPrices(m_engine->messages().isEmpty());
    if (selectionFailed())
        return true;
    EngineRecordColumns records(*m_services.db, *m_engine, *m_services.maps);
    const bool aggregate = kind.aggregation == Aggregation::ByDisplay
                        && definition.PortfolioDisplay == PortfolioDisplayKind::AggregatesByProduct;
    m_engine->AssignTaxLotData(*m_data, records,
                               {.reportType = 0, .includeCash = kind.includeCash, .aggregate = aggregate});
    return true;
}

bool ReportRun::maturitySchedule(const QList<int>& ids)
{
    // What is held at the end matures; the start does not count.
    m_parameters.StartDate = QDateTime();
    if (!setUpEngine(ids))
        return true;
    qint32 firstYear = 3000;
    qint32 lastYear = 0;
    m_engine->nFirstMaturityRec(firstYear, lastYear);
    showMissingPrices(m_engine->messages().isEmpty());
    if (!ConfigureForMaturitySchedule(*m_report, *m_data, firstYear, lastYear))
        return false;
    if (selectionFailed())
        return true;
    EngineRecordColumns records(*m_services.db, *m_engine, *m_services.maps);
    // One row per lot: each lot's quantity goes into its own year's column.
    m_engine->AssignTaxLotData(*m_data, records, {.reportType = 0, .includeCash = false, .aggregate = false});
    return true;
}

bool ReportRun::holdings(const QList<int>& ids, bool fixedOnly)
{
    // Held up to the end, whatever the start.
    m_parameters.StartDate = QDateTime();
    if (!setUpEngine(ids))
        return true;
    m_engine->nFirstHoldings(fixedOnly);
    if (selectionFailed())
        return true;
    // The layout sorts holdings by these: purchase by purchase, each
    // followed by its sales and returns in date order.
    for (const char* column : {"sTitleForSort", "holdings.lPurchaseID", "products.secname", "holdings.sDateBought"})
        m_data->AddField(QLatin1String(column), false, true);
    EngineRecordColumns records(*m_services.db, *m_engine, *m_services.maps);
    m_engine->AssignHoldingsData(*m_data, records);
    return true;
}

void ReportRun::dropSharedEngineOfAnotherPeriod(const positions::SetupRequest& request)
{
    // The portfolio reports of a window share one engine, but a kind that
    // reads as of its end sets it up from no start: a report of the period
    // (its trades, its performance) on that engine would count everything
    // since inception. An engine of this run's own set-up is kept for its
    // reloads, what-ifs and all, whatever the run made of its dates; so is
    // a shared one once taken (a performance run writes its measured
    // period into the dates).
    if (!m_dataShared || !m_engine || m_sharedEngineTaken)
        return;
    if (m_engine->givenStart() == request.start && m_engine->end() == request.end) {
        m_sharedEngineTaken = true;
        return;
    }
    m_engine.reset();
    m_portDataLoaded = false;
    m_dataShared = false;
}

std::shared_ptr<positions::GetPortData> ReportRun::newEngine() const
{
    return m_services.choices ? std::make_shared<GetPortData>(*m_services.db, *m_services.choices)
                              : std::make_shared<GetPortData>(*m_services.db);
}

positions::SetupRequest ReportRun::engineRequest(const QList<int>& ids) const
{
    positions::SetupRequest request;
    for (int id : ids)
        request.accounts << qint32(id);
    // The start as chosen: a kind that reads as of its end has cleared it.
    if (!shell::ReportParameters::isBlankStart(m_parameters.StartDate))
        request.start = m_parameters.StartDate.date();
    request.end = m_parameters.EndDate.date();
    // A run for an employee (no items chosen) loads that employee's
    // contacts' accounts; 0 is every employee the user may see. Chosen
    // items come with 0, so the choice alone decides.
    request.userId = m_parameters.ByUser ? qint32(m_parameters.UserID) : 0;
    request.visibility = m_services.visibility;
    request.options = m_services.options;
    return request;
}

bool ReportRun::setUpEngine(const QList<int>& ids, bool nothingHeldIsAnAnswer)
{
    const positions::SetupRequest request = engineRequest(ids);
    dropSharedEngineOfAnotherPeriod(request);
    if (m_portDataLoaded && m_engine)
        return true;
    m_engine = newEngine();
    const positions::SetupResult result = m_engine->SetUp(request);
    if (result == positions::SetupResult::NoProduct && nothingHeldIsAnAnswer)
        return true;
    if (result != positions::SetupResult::SetUp) {
        // Nothing reliable was loaded: the report shows no positions rather
        // than whatever part of the set-up got through.
        m_engine.reset();
        const QString message = setupMessage(result);
        if (!message.isEmpty())
            AppMsgBox(message, vbOKOnly | vbInformation);
        m_noRowsReason = message.isEmpty() ? QStringLiteral("The report could not be prepared.") : message;
        return false;
    }
    m_portDataLoaded = true;
    return true;
}

int ReportRun::investmentObjective(const QList<int>& ids) const
{
    int objective = -1;
    if (!ids.isEmpty()) {
        const auto rs = m_services.db->OpenRecordset(QStringLiteral("SELECT investobj FROM files WHERE id = ?"),
                                                     {ids.first()});
        if (!rs->eof() && !rs->Cols(QStringLiteral("investobj")).isNull())
            objective = rs->Cols(QStringLiteral("investobj")).toInt();
    }
    if (!m_services.selectObjective)
        return -1;
    HourglassOff();
    const int chosen = m_services.selectObjective(objective);
    HourglassOn();
    return chosen;
}

bool ReportRun::selectionFailed()
{
    if (m_engine->messages().isEmpty())
        return false;
    // The engine selected nothing: the user reads its reason, and the
    // report says it shows no rows rather than passing for an empty one.
    HourglassOff();
    positions::showEngineMessages(m_engine->takeMessages());
    HourglassOn();
    noRows(QStringLiteral("The positions of this report could not be selected; the report shows no rows."));
    return true;
}

void ReportRun::noRows(const QString& reason)
{
    m_noRowsReason = reason;
    m_report->note(reason);
}

void ReportRun::writeDates()
{
    m_report->runInfo.startDate = shell::ReportParameters::isBlankStart(m_parameters.StartDate)
                                      ? QDate()
                                      : m_parameters.StartDate.date();
    m_report->runInfo.endDate = m_parameters.EndDate.date();
    // A daily schedule is headed by the days its options chose: "For" one
    // day, "From" and "To" a range, never the planner's day they replaced.
    if (m_printedDays.first.isValid() && m_printedDays.last.isValid()) {
        m_report->runInfo.startDate = m_printedDays.first < m_printedDays.last ? m_printedDays.first : QDate();
        m_report->runInfo.endDate = m_printedDays.last;
    }
}

bool LoadTradeBlotterData(catalog::RptContainer& rc, DBase& db, const ReportFieldMaps& maps,
                          const trading::TradeBlotterFilter& filter, const Visibility& visibility)
{
    const QString alias = QStringLiteral("tradeblotter");
    const catalog::FieldMap* map = maps.map(alias);
    if (!map)
        throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                    QStringLiteral("The report tables have no trade blotter."));
    std::shared_ptr<RecSet> rs = rc.RSCount() > 0 ? rc.Recordset(alias) : nullptr;
    if (!rs) {
        const trading::TradeBlotterFilter::Condition query = filter.query(visibility);
        rs = db.OpenRecordset(query.sql, query.params);
    }
    if (rs->RecordCount() == 0 && rs->eof())
        return false;

    // The account numbers and product symbols the report shows, read for
    // all rows at once.
    QSet<qint32> accounts;
    QSet<qint32> products;
    for (rs->MoveFirst(); !rs->eof(); rs->MoveNext()) {
        accounts.insert(rs->Cols(QStringLiteral("acc_id")).toInt());
        products.insert(rs->Cols(QStringLiteral("prod_id")).toInt());
    }
    const QHash<qint32, QVariant> accountNumbers =
        columnUsed(rc, alias, *map, FieldType::AccountNumber) ? ReadNamesById(db, QStringLiteral("files"), QStringLiteral("accnum"), accounts, {}) : QHash<qint32, QVariant>();
    const QHash<qint32, QVariant> symbols =
        columnUsed(rc, alias, *map, FieldType::ProductSymbol) ? ReadNamesById(db, QStringLiteral("products"), QStringLiteral("symbol"), products, {}) : QHash<qint32, QVariant>();
    RecordObjects lookups;
    lookups.lookup = [&](const catalog::DataField& field, const QVariant& value) -> std::optional<QVariant> {
        if (field.DataType() == FieldType::AccountNumber)
            return accountNumbers.value(value.toInt(), QString());
        if (field.DataType() == FieldType::ProductSymbol)
            return symbols.value(value.toInt(), QString());
        return std::nullopt;
    };

    for (rs->MoveFirst(); !rs->eof(); rs->MoveNext()) {
        rc.AddNew();
        AssignRecordToContainer(*map, rc, *rs, &lookups, alias);
    }
    rc.MoveFirst();
    if (rc.RSCount() == 0)
        rc.setRecordset(alias, rs);
    return true;
}

} // namespace tavrell::reports
