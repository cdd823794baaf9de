/*
 * Keeps the stored report definitions in memory, grouped by kind, for the user of the current
 * session. reportGroups() hands out one ReportGroups per database and user, and LoadReportGroup
 * fills a group from the reports table the first time it is asked for, then returns the kept one.
 * Within a group a vector holds the definitions in display order and owns them, while an index
 * finds the same objects by id, so adding and deleting must change both. Deleted definitions and
 * groups replaced by a forced load are set aside rather than destroyed, so references handed out
 * earlier still point to live objects.
 */
#include "reports/model/ReportGroups.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/UserFilter.h"
#include "reports/model/ReportKindRules.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"

#include <QSqlQuery>

#include <algorithm>

namespace tavrell::reports {

namespace {

const QString reportsOptionSection = QStringLiteral("Reports");

} // namespace

// ---- ReportGroup --------------------------------------------------------------

ReportGroup::ReportGroup(ReportGroupKind kind) : m_kind(kind) {}

// Destroying the owned definitions needs the full ReportDef type, which this file includes.
ReportGroup::~ReportGroup() = default;

void ReportGroup::Add(std::unique_ptr<ReportDef> definition)
{
    // The id is read first because the pointer is moved into the vector below.
    const qint32 id = definition->id();
    if (m_index.contains(id))
        throw ReportError(QStringLiteral("The report \"%1\" (id %2) is in its group already.").arg(definition->Name(), QString::number(id)));
    m_index.insert(id, definition.get());
    m_definitions.push_back(std::move(definition));
}

void ReportGroup::Store(std::unique_ptr<ReportDef> stored)
{
    // A report already held is updated in place, so its address, its position and its index entry
    // stay as they were; the passed object is then discarded.
    if (ReportDef* held = m_index.value(stored->id())) {
        held->TakeStored(*stored);
        return;
    }
    Add(std::move(stored));
}

bool ReportGroup::Delete(qint32 reportId)
{
    // An id the group does not hold throws here, before the user is asked anything.
    ReportDef& definition = ItemByID(reportId);
    if (AppMsgBox(QStringLiteral("Are you sure you want to permanently delete ") + definition.Name() + u'?',
                  vbYesNo | vbQuestion)
        != vbYes)
        return false;
    // The stored report goes first: if this throws, the group still holds the definition in both
    // vector and index.
    definition.Delete();
    m_index.remove(reportId);
    const auto held = std::find_if(m_definitions.begin(), m_definitions.end(),
                                   [&](const std::unique_ptr<ReportDef>& d) { return d.get() == &definition; });
    // Ownership moves to m_deleted before the emptied slot is erased, so `definition` and other
    // references to the report outlive the deletion.
    m_deleted.push_back(std::move(*held));
    m_definitions.erase(held);
    return true;
}

ReportDef& ReportGroup::ItemByID(qint32 reportId) const
{
    ReportDef* definition = m_index.value(reportId);
    if (!definition)
        throw ReportError(QStringLiteral("Report %1 is not in this report group.").arg(reportId));
    return *definition;
}

// A value from 1 to Count() is a position, and any other value is an id. In a group of five, 3
// gives the third report even if another report has id 3; use ItemByID where an id is meant.
ReportDef& ReportGroup::Item(int value) const
{
    if (value >= 1 && value <= Count())
        return *m_definitions[std::size_t(value - 1)];
    return ItemByID(value);
}

int ReportGroup::GetDefaults(QList<qint32>& alRptIDs) const
{
    // This early return leaves the caller's list as it was; past this point the list is replaced,
    // even when no default is found.
    if (m_kind == ReportGroupKind::Other || Defaults.isEmpty())
        return 0;
    // With Defaults "12, 40,,x" and a group that holds 12 but not 40, the result is the single id
    // 12. The saved order is kept, and so is an id named twice.
    QList<qint32> ids;
    for (const QString& part : Defaults.split(u',')) {
        bool ok = false;
        const qint32 id = part.trimmed().toInt(&ok);
        // Another workstation may have deleted a default report, and a
        // hand-edited text may hold gaps: the rest of the defaults still run.
        if (ok && contains(id))
            ids << id;
    }
    alRptIDs = ids;
    return int(ids.size());
}

int ReportGroup::GetStandards(QStringList& asNames, QList<qint32>& alRptIDs, int subType) const
{
    (void)subType;
    // Both lists are emptied before the kind is checked, so a group of kind Other yields empty
    // lists. Otherwise they run parallel: the name and the id at one index belong to the same
    // report.
    asNames.clear();
    alRptIDs.clear();
    if (m_kind == ReportGroupKind::Other)
        return 0;
    asNames.reserve(Count());
    alRptIDs.reserve(Count());
    for (const auto& definition : m_definitions) {
        asNames << definition->Name();
        alRptIDs << definition->id();
    }
    return int(alRptIDs.size());
}

// Sorts the definitions by the place of their ids in `ids`. An id not listed ranks as ids.size(),
// behind the listed ones, and the stable sort keeps such reports in their present order: reports
// 3, 5, 7 arranged by {7, 3} become 7, 3, 5. Only the owning pointers move, so the index stays
// valid.
void ReportGroup::Arrange(const QList<qint32>& ids)
{
    QHash<qint32, qsizetype> place;
    place.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        place.insert(ids[i], i);
    std::stable_sort(m_definitions.begin(), m_definitions.end(),
                     [&](const std::unique_ptr<ReportDef>& a, const std::unique_ptr<ReportDef>& b) {
                         return place.value(a->id(), ids.size()) < place.value(b->id(), ids.size());
                     });
}

// ---- ReportGroups -------------------------------------------------------------

ReportGroups::ReportGroups(DBase& db, const Session& session, const OptionsStore& options)
    : m_db(db), m_session(session), m_options(options)
{
}

ReportGroups::~ReportGroups() = default;

ReportRights ReportGroups::rights() const
{
    return ReportRights::of(m_session.rights);
}

bool ReportGroups::isLoaded(ReportGroupKind group) const
{
    // The range check comes first because the code is used as an array index.
    return isReportGroup(code(group)) && m_groups[std::size_t(code(group))] != nullptr;
}

// Unlike a forced load, this destroys the groups, so references to them or their reports must not
// be used afterwards.
void ReportGroups::clear()
{
    for (auto& group : m_groups)
        group.reset();
}

void ReportGroups::Store(std::unique_ptr<ReportDef> stored)
{
    // The kind is taken before `stored` is moved away. Loading the group may already bring in the
    // report's row, in which case the group's Store updates that definition instead of adding a
    // second.
    const ReportGroupKind kind = stored->ReportGroup();
    ReportGroup& group = LoadReportGroup(kind);
    group.Store(std::move(stored));
    // The group was read in the database's order of names, whose collation
    // the program cannot repeat; the same order read again places the
    // stored definition as the next load would.
    QList<qint32> ids;
    ids.reserve(group.Count());
    // No access filter is needed here: ids the group does not hold merely leave gaps in the
    // ranking.
    m_db.readRows(QStringLiteral("SELECT id FROM reports WHERE RptGroup = ? ORDER BY Name"), {code(kind)},
                  [&](QSqlQuery& q) {
                      while (q.next())
                          ids << q.value(0).toInt();
                  });
    group.Arrange(ids);
}

ReportGroup& ReportGroups::LoadReportGroup(ReportGroupKind group, bool force)
{
    const int number = code(group);
    if (!isReportGroup(number))
        throw ReportError(QStringLiteral("There is no report group %1.").arg(number));
    auto& slot = m_groups[std::size_t(number)];
    // Moving the old group out leaves the slot null, so the code below reads the group again.
    if (force && slot)
        m_replaced.push_back(std::move(slot));
    if (slot)
        return *slot;

    WaitCursor wait;
    // The group is built apart and put in its slot only at the end, so a load that throws leaves
    // no half-filled group behind.
    auto loaded = std::make_unique<ReportGroup>(group);
    QString sql = QStringLiteral("SELECT * FROM reports WHERE RptGroup = ?");
    // Shared reports, the user's own and the user's workgroups'; only user
    // ids enter the text, the group is bound.
    AddSharedAccessFilter(m_session, sql, m_session.userId(), false, false, false);
    // The order clause must follow the filter, which extends the WHERE condition.
    sql += QStringLiteral(" ORDER BY Name");
    auto rows = m_db.OpenRecordset(sql, {number});
    const bool byRight = group == ReportGroupKind::Portfolio || group == ReportGroupKind::Managerial;
    const ReportRights userRights = rights();
    QStringList unreadable;
    for (; !rows->eof(); rows->MoveNext()) {
        // Tested before Load, so a report the user may not use is skipped without being read and
        // cannot appear in the message about unreadable ones.
        if (byRight && !CanUseReportType(ReportKind{rows->Cols(QStringLiteral("RptType")).toInt()}, userRights))
            continue;
        auto definition = std::make_unique<ReportDef>(m_db);
        try {
            definition->Load(*rows);
        } catch (const ReportError& e) {
            // One damaged definition must not cost the user the group's others.
            unreadable << e.text();
            continue;
        }
        loaded->Add(std::move(definition));
    }
    rows->CloseRS();
    if (!unreadable.isEmpty())
        AppMsgBox(unreadable.join(u'\n') + QStringLiteral("\n\nThe other reports of the group are loaded; ")
                      + (unreadable.size() == 1 ? QStringLiteral("this one is left out.")
                                                : QStringLiteral("these are left out.")),
                  vbExclamation);
    // The defaults are tried in turn, each only if the one before is empty: the user's, the shared
    // ones, then a lone report. A single report with id 57 gives "57".
    if (loaded->Count() > 0) {
        loaded->Defaults = m_options.GetOption(number, reportsOptionSection, QString()).toString();
        // A user who has not chosen yet runs the office's defaults (the factory ones, in a new office).
        if (loaded->Defaults.isEmpty())
            loaded->Defaults = m_options.GetOption(number, reportsOptionSection, QString(), /*shared*/ true).toString();
        // One report and no saved choice: that report is the default.
        if (loaded->Defaults.isEmpty() && loaded->Count() == 1)
            loaded->Defaults = QString::number(loaded->Item(1).id());
    }
    slot = std::move(loaded);
    return *slot;
}

ReportGroups& reportGroups()
{
    static std::unique_ptr<ReportGroups> groups;
    static DBase* forDatabase = nullptr;
    static int forUser = -1;
    DBase& db = DBase::Current();
    Session& session = currentSession();
    // A change of database or user replaces the whole set, which ends the life of groups obtained
    // from the previous one; callers should ask again rather than keep the reference.
    if (!groups || forDatabase != &db || forUser != session.userId()) {
        groups = std::make_unique<ReportGroups>(db, session, sessionOptions());
        forDatabase = &db;
        forUser = session.userId();
    }
    return *groups;
}

// The order is fixed, and only the third name, at index 2, comes from the caller.
QStringList GetReportGroupNames(const QString& projectTerm)
{
    return {QStringLiteral("Internal"),      QStringLiteral("Contact"),    projectTerm,
            QStringLiteral("Billing"),       QStringLiteral("Other"),      QStringLiteral("Account"),
            QStringLiteral("Portfolio"),     QStringLiteral("Product"),    QStringLiteral("To-Do"),
            QStringLiteral("Daily"),         QStringLiteral("Invoice"),    QStringLiteral("Estimate"),
            QStringLiteral("TimeSheet"),     QStringLiteral("Receipt"),    QStringLiteral("Retainer Rcpt"),
            QStringLiteral("Managerial"),    QStringLiteral("Trade Blotter")};
}

} // namespace tavrell::reports
