/*
 * Fills a report container with the rows of a schedule or of a phased plan. The schedule path
 * turns the request's texts into typed parameters, those into an activity filter and a query, and
 * then writes stored activities, open time slots and expanded occurrences as rows. The plan path
 * reads the phases first and joins them in memory to the plan items while those are loaded. Both
 * leave their cursor in the container after a successful first fill, and a later fill of the same
 * container reads that cursor instead of querying again. Columns and settings therefore have to be
 * in place before the first fill.
 */
#include "reports/render/ScheduleLoaders.h"

#include "activities/Recurrence.h"
#include "activities/ReminderRec.h"
#include "activities/ScheduleReportRows.h"
#include "catalog/CatalogError.h"
#include "catalog/DataField.h"
#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportText.h"
#include "reports/render/ChosenIds.h"
#include "reports/render/RecordCopy.h"

#include <QHash>
#include <QSet>
#include <memory>

namespace tavrell::reports {

namespace {

using activities::ReminderRec;

// Serves at once as column prefix, field map name, key of the kept cursor and table alias; the SQL
// text in LoadScheduleData spells the same word out, so the two must change together.
const QString ScheduleAlias = QStringLiteral("schedule");
constexpr int OtherActivityType = 8;

// An index past the end of the list yields an empty text, which does not convert, so short lists
// end in the fallback just as "12a" does.
int intItem(const QStringList& names, int index, int fallback)
{
    bool ok = false;
    const int value = names.value(index).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Accepts "True" in any letter case, "-1" and "1"; other texts, a missing one or "2" included,
// read as false.
bool boolItem(const QStringList& names, int index)
{
    const QString text = names.value(index).trimmed();
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == u"-1" || text == u"1";
}

/// A day of a parameter or of the dialog; a text that is no date (or only a
/// time) is none, never a day of 1899.
QDate dayItem(const QString& text)
{
    const auto value = ReadDateTimeText(text.trimmed());
    if (!value || value->date() == ZeroDate())
        return {};
    return value->date();
}

// Turns a missing map into a CatalogError, so callers can use the reference without a null check.
const catalog::FieldMap& scheduleMapOf(const ReportFieldMaps& maps, const QString& alias)
{
    const catalog::FieldMap* map = maps.map(alias);
    if (!map)
        throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                    QStringLiteral("The report tables have no %1.").arg(alias));
    return *map;
}

/// Writes a cell the report may not show: a container without the column is left alone.
void putColumn(catalog::RptContainer& rc, const QString& column, const QVariant& value)
{
    if (rc.columnIndex(column) >= 0)
        rc.setCols(column, value);
}

/// The looked-up columns of a stored activity, as an occurrence's row has them.
void writeNameColumns(catalog::RptContainer& rc, const ReminderRec& rec,
                      const activities::ScheduleReportLookups& lookups)
{
    const QString prefix = ScheduleAlias + u'.';
    // A record without a start day gives a null value here, and its long date is then written as
    // an empty text.
    const QVariant day = rec.StartD.isValid() ? QVariant(QDateTime(rec.StartD, QTime(0, 0))) : QVariant();
    putColumn(rc, prefix + QStringLiteral("longstartd"),
              day.isValid() ? FormatFieldValue(day, FieldType::LongDateReport) : QString());
    // An id of 0 means no link, so the lookup is skipped. A null result still writes empty texts,
    // which keeps the cells of the row defined.
    const auto* contact = rec.client_id != 0 ? lookups.contact(rec.client_id) : nullptr;
    putColumn(rc, prefix + QStringLiteral("clientname"), contact ? contact->name : QString());
    putColumn(rc, prefix + QStringLiteral("clientphone"),
              contact ? contact->phones + QStringLiteral("\r\n\r\n") : QString());
    const auto* project = rec.accid != 0 ? lookups.project(rec.accid) : nullptr;
    putColumn(rc, prefix + QStringLiteral("projectname"), project ? project->accNum : QString());
    putColumn(rc, prefix + QStringLiteral("projecttype"), project ? QVariant(project->type) : QVariant(QString()));
    putColumn(rc, prefix + QStringLiteral("projectsubtype"), project ? project->subType : QString());
    putColumn(rc, prefix + QStringLiteral("listname"), rec.listid != 0 ? lookups.listName(rec.listid) : QString());
}

// Fills the current row for a free time: the day, the start time and the fixed type. The end time
// and the looked-up columns are written as empty texts, since a slot belongs to no contact,
// project or list.
void writeOpenSlot(catalog::RptContainer& rc, const ReminderRec& slot)
{
    const QString prefix = ScheduleAlias + u'.';
    const QVariant day = QDateTime(slot.StartD, QTime(0, 0));
    putColumn(rc, prefix + QStringLiteral("StartD"), day);
    putColumn(rc, prefix + QStringLiteral("StartT"), slot.StartT);
    putColumn(rc, prefix + QStringLiteral("EndT"), QString());
    putColumn(rc, prefix + QStringLiteral("Type"), OtherActivityType);
    putColumn(rc, prefix + QStringLiteral("longstartd"), FormatFieldValue(day, FieldType::LongDateReport));
    for (const char* column : {"clientname", "clientphone", "projectname", "projecttype", "projectsubtype", "listname"})
        putColumn(rc, prefix + QString::fromLatin1(column), QString());
}

// Translates the parameters into the query's filter. The days and overdue flags come as separate
// arguments because the print options may have replaced those in `p`.
activities::ActivityFilter scheduleFilter(const ScheduleReportParams& p, const QDate& from, const QDate& to,
                                          bool oldTodos, bool oldTimed, bool todo)
{
    activities::ActivityFilter f;
    f.mode = p.whereFrom > 0 ? activities::ListMode::Plan : activities::ListMode::Plain;
    f.oldTasks = oldTodos;
    f.oldTimed = oldTimed;
    // 1 and 2 select one kind of activity; 0 and any other number select both.
    f.taskKind = p.listType == 1   ? activities::TaskKind::TodosOnly
                 : p.listType == 2 ? activities::TaskKind::TimedOnly
                                   : activities::TaskKind::Both;
    f.type = p.type;
    f.showCompleted = p.dayView != 0;
    f.priority = p.priority;
    f.from = from;
    f.to = to;
    f.contactId = p.contactId;
    f.userId = p.userId;
    f.fileId = p.projectId;
    f.listId = p.listId;
    // Values 1 to 6 pass through and anything else becomes -1, so a stray 9 is not cast to an
    // enumerator that does not exist.
    f.tagFilter = activities::TagFilter(p.tagFilter >= 1 && p.tagFilter <= 6 ? p.tagFilter : -1);
    f.order = activities::ActivityOrder::DayAndTime;
    f.carryOverdue = todo;
    return f;
}

} // namespace

// The positions are the format: index 7 is the first day and index 13 the tag filter. toItems
// writes the same order, so a new field has to be added to both at the same place.
ScheduleReportParams ScheduleReportParams::fromItems(const QStringList& names)
{
    ScheduleReportParams p;
    p.whereFrom = intItem(names, 0, 0);
    p.oldTodos = boolItem(names, 1);
    p.oldTimed = boolItem(names, 2);
    p.listType = intItem(names, 3, 0);
    p.type = intItem(names, 4, -1);
    p.dayView = intItem(names, 5, 0);
    p.priority = intItem(names, 6, -1);
    p.first = dayItem(names.value(7));
    p.last = dayItem(names.value(8));
    p.contactId = intItem(names, 9, 0);
    p.userId = intItem(names, 10, 0);
    p.projectId = intItem(names, 11, 0);
    p.listId = intItem(names, 12, 0);
    p.tagFilter = intItem(names, 13, -1);
    return p;
}

// An unset day becomes an empty text, which keeps its place in the list so that the later
// positions do not shift.
QStringList ScheduleReportParams::toItems() const
{
    auto boolText = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // ISO texts: a regional short date would read back as another day in
    // a locale of another order.
    auto dayText = [](const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); };
    return {QString::number(whereFrom), boolText(oldTodos), boolText(oldTimed), QString::number(listType),
            QString::number(type), QString::number(dayView), QString::number(priority), dayText(first),
            dayText(last), QString::number(contactId), QString::number(userId), QString::number(projectId),
            QString::number(listId), QString::number(tagFilter)};
}

// Runs in stages: settle the period, open or reuse the cursor, split its records into single
// activities and series, then write the rows. A false result means cancelled or nothing to show,
// and `cancelled` tells the two apart.
bool LoadScheduleData(catalog::RptContainer& rc, const ScheduleReportParams& params, int reportType,
                      const RecordLoaderContext& records, const ScheduleRunServices& context, bool* cancelled,
                      SchedulePeriod* period)
{
    // Both outputs are reset before anything can throw or return, so the caller does not read
    // values of an earlier run.
    if (cancelled)
        *cancelled = false;
    if (period)
        *period = {};
    // Checked ahead of the cached branch too, because the name lookups further down use the
    // session even when no query is run.
    if (!context.session)
        throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                    QStringLiteral("A schedule report needs a logged-on user."));
    DBase& db = *records.db;
    const QDate today = context.today.isValid() ? context.today : QDate::currentDate();
    const bool todo = reportType == ToDoListKind;
    std::shared_ptr<RecSet> rs;
    const bool cached = rc.RSCount() > 0;
    // A kept cursor is read again without a period: the occurrences then
    // run over the expansion's own window, and no slots are added.
    QDate from;
    QDate to;
    bool oldTodos = false;
    bool oldTimed = false;
    bool emptySlots = false;
    if (cached) {
        rs = rc.Recordset(ScheduleAlias);
        if (!rs)
            throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                        QStringLiteral("The rows of this report were not kept for it."));
    } else {
        from = params.first;
        to = params.last;
        if (todo) {
            oldTodos = params.oldTodos;
            oldTimed = params.oldTimed;
        } else {
            // Without a callback this preset is used as it stands: overdue items are then not
            // carried, whatever the parameters say, and empty slots are printed.
            SchedulePrintOptions preset{.start = params.first, .end = params.last, .overdue = false, .emptySlots = true};
            std::optional<SchedulePrintOptions> chosen = preset;
            if (context.printOptions)
                chosen = context.printOptions(preset);
            if (!chosen) {
                if (cancelled)
                    *cancelled = true;
                return false;
            }
            from = chosen->start;
            to = chosen->end;
            // Both sides must agree: the dialog's single overdue choice can switch the two kinds
            // off, but cannot switch on one that the parameters left out.
            oldTodos = chosen->overdue && params.oldTodos;
            oldTimed = chosen->overdue && params.oldTimed;
            emptySlots = chosen->emptySlots;
        }
        // Without a first day the query would read every activity since
        // 1900; the dialog refuses such a period, and so does the loader.
        // A to-do list of all dates names neither day: it has no window.
        const bool allDates = todo && !from.isValid() && !to.isValid();
        // Equal days pass as a period of one day. A to-do list with just one of the two days is
        // refused, as is a range from the 10th to the 9th.
        if (!allDates && (!from.isValid() || !to.isValid() || from > to))
            throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                        QStringLiteral("The schedule's period is not a valid range of days."));
        // Set after the check, so a refused or cancelled period is not reported.
        if (period)
            *period = {from, to};
        rc.AddField(ScheduleAlias + QStringLiteral(".id"), false, true);
        const activities::ActivityFilter filter = scheduleFilter(params, from, to, oldTodos, oldTimed, todo);
        const activities::ReminderCondition c = activities::BuildReminderWhere(
            *context.session, db.dialect(), filter, context.options, today, ScheduleAlias);
        // The condition was built for the alias passed above, and its values travel separately as
        // parameters.
        rs = db.OpenRecordset(QStringLiteral("SELECT * FROM reminder AS schedule WHERE ") + c.where + c.orderBy,
                              c.params);
    }

    // A kept cursor stands wherever the last fill left it, so it is rewound before the end test.
    rs->MoveFirst();
    // With slots wanted an empty result goes on, so that days without activities still show their
    // free times.
    if (rs->eof() && !emptySlots)
        return false;

    // Which completed occurrences stay: the list's own rules.
    const bool keepCompleted = (!context.options.hideCompletedTodos && params.contactId == 0 && params.whereFrom == 0)
                               || params.whereFrom > 0
                               || (context.options.showCompletedOfContact && params.contactId > 0);
    // The days are invalid when the cursor was kept; the overdue flags are then false as well.
    activities::ExpandRequest request;
    request.from = from;
    request.to = to;
    request.today = today;
    request.oldTimed = oldTimed;
    request.oldTasks = oldTodos;
    request.tagged = params.contactId > 0 || params.projectId > 0 || params.listId > 0;
    request.tasksOnly = params.listType == 1;

    // The records of the run: stored activities (with their cursor rows),
    // then the occurrences of each series in turn, then the open slots.
    QList<ReminderRec> items;
    QList<int> storedRows;
    QList<ReminderRec> occurrences;
    // `row` counts the recurring records too, because it is the cursor position used later by
    // MoveToRow. With a single, a recurring and a single record, storedRows becomes 0, 2 while the
    // matching items stand at 0 and 1.
    for (int row = 0; !rs->eof(); rs->MoveNext(), ++row) {
        ReminderRec rec;
        activities::ReadReminderRec(rec, *rs);
        if (!rec.IsRecurring) {
            items << rec;
            storedRows << row;
            continue;
        }
        // A status of 100 counts as completed; such an occurrence is dropped unless the rules
        // above keep it.
        for (ReminderRec& occurrence : activities::ExpandRecurrence(rec, request))
            if (occurrence.status != 100 || keepCompleted)
                occurrences << std::move(occurrence);
    }
    // Appended after the loop, so the stored activities stay at the front and items.at(i) still
    // belongs to storedRows.at(i). The lookups then cover the occurrences as well.
    items << occurrences;
    const activities::ScheduleReportLookups lookups(db, *context.session, items);

    const catalog::FieldMap& map = scheduleMapOf(*records.maps, ScheduleAlias);
    const RecordCopyPlan plan(map, rc, ScheduleAlias);
    for (qsizetype i = 0; i < storedRows.size(); ++i) {
        rs->MoveToRow(storedRows.at(i));
        rc.AddNew();
        plan.copy(rc, *rs);
        writeNameColumns(rc, items.at(i), lookups);
    }
    if (emptySlots) {
        // A copy, so the slots stay out of `items`. They are added behind the existing entries:
        // with 5 records and 3 slots, the rows written are those from index 5 to 7.
        QList<ReminderRec> withSlots = items;
        const qsizetype before = withSlots.size();
        for (QDate day = from; day.isValid() && day <= to; day = day.addDays(1))
            activities::AddOpenTimeSlots(withSlots, day, context.settings);
        for (qsizetype i = before; i < withSlots.size(); ++i) {
            rc.AddNew();
            writeOpenSlot(rc, withSlots.at(i));
        }
    }
    for (const ReminderRec& occurrence : std::as_const(occurrences)) {
        rc.AddNew();
        activities::FillScheduleReportRow(rc, occurrence, lookups);
    }
    rc.MoveFirst();
    // Done last, so a fill that returned false or threw leaves no cursor behind that a later call
    // would take for a finished one.
    if (!cached)
        rc.setRecordset(ScheduleAlias, rs);
    return true;
}

// Reads the phases into a cursor of their own, indexes them by id, and lets callbacks attach the
// phase columns while LoadJoinedRecords writes the item rows.
bool LoadPhasesData(catalog::RptContainer& rc, const QList<qint32>& ids, int mode, const RecordLoaderContext& context)
{
    if (mode != 1 && mode != 2)
        throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                    QStringLiteral("There is no plan of kind %1.").arg(mode));
    const bool projects = mode == 1;
    const QString itemAlias = projects ? QStringLiteral("projschedule") : QStringLiteral("listschedule");
    const QString parent = projects ? QStringLiteral("projpar") : QStringLiteral("listpar");
    const QString owned = projects ? QStringLiteral("accid") : QStringLiteral("listid");
    const QString phasesAlias = QStringLiteral("phases");

    std::shared_ptr<RecSet> phases;
    const bool cached = rc.RSCount() > 0;
    if (cached) {
        phases = rc.Recordset(phasesAlias);
        if (!phases)
            throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                        QStringLiteral("The rows of this report were not kept for it."));
    } else {
        for (const char* column : {"startd", "theText", "status"})
            rc.AddField(itemAlias + u'.' + QString::fromLatin1(column), false, true);
        rc.AddField(itemAlias + u'.' + parent, false, true);
        // The phases are read only as the visible items name them.
        const ChosenIds chosen(*context.db, ids);
        QString sql = QStringLiteral("SELECT id, startd, thetext, status, %1 FROM reminder AS phases WHERE isphase <> 0")
                          .arg(parent);
        QVariantList values;
        // With no ids the condition is left off, and the phases of all plans are read.
        if (!ids.isEmpty()) {
            const SqlCondition among = chosen.condition(phasesAlias, owned);
            sql += QStringLiteral(" AND ") + among.sql;
            values = among.params;
        }
        phases = context.db->OpenRecordset(sql, values);
    }

    // Phase rows by id, and the phases some row of the plan hangs below.
    QHash<qint32, int> phaseRows;
    // Row numbers start at 0 and follow the cursor, so a phase found by id can be reached with
    // MoveToRow.
    int position = 0;
    for (phases->MoveFirst(); !phases->eof(); phases->MoveNext())
        phaseRows.insert(phases->Cols(QStringLiteral("id")).toInt(), position++);
    auto parents = std::make_shared<QSet<qint32>>();
    const catalog::FieldMap& phaseMap = scheduleMapOf(*context.maps, phasesAlias);
    // Stays empty until beforeRows builds the plan; eachRow dereferences it and so relies on that
    // callback having run first.
    auto phasePlan = std::make_shared<std::optional<RecordCopyPlan>>();
    const QString parentColumn = itemAlias + u'.' + parent;

    auto isPhase = [](const RecSet& row) { return row.Cols(QStringLiteral("isphase")).toInt() != 0; };
    auto itemValue = [itemAlias](const RecSet& row, const QString& field) {
        return RecordFieldValue(row, field, itemAlias).toInt();
    };

    JoinedRecordQuery query;
    query.cacheAlias = itemAlias;
    query.keyColumns = {projects ? QStringLiteral("projects.id") : QStringLiteral("lists.id")};
    query.maps = projects ? QStringList{QStringLiteral("clients"), QStringLiteral("projects"), itemAlias}
                          : QStringList{QStringLiteral("lists"), itemAlias};
    // The inner joins drop items whose project, client or list does not exist.
    query.from = projects ? QStringLiteral(" FROM clients INNER JOIN (files AS projects INNER JOIN reminder AS "
                                           "projschedule ON projects.id = projschedule.accid) ON clients.id = "
                                           "projects.ownerid")
                          : QStringLiteral(" FROM lists INNER JOIN reminder AS listschedule ON lists.id = "
                                           "listschedule.listid");
    // isPhase reads this column by its bare name, so the name given here has to match.
    query.trailing = itemAlias + QStringLiteral(".isphase AS isphase");
    query.itemsAlias = itemAlias;
    query.itemsField = owned;
    query.ownerAlias = projects ? QStringLiteral("clients") : QStringLiteral("lists");
    // Walks all rows once to collect the ids used as parents; rowWanted cannot judge a phase
    // before that set is complete.
    query.beforeRows = [&, parents, phasePlan](RecSet& rows) {
        for (rows.MoveFirst(); !rows.eof(); rows.MoveNext())
            parents->insert(itemValue(rows, parent));
        phasePlan->emplace(phaseMap, rc, phasesAlias);
    };
    // A phase with items (or phases) below it is shown through them.
    query.rowWanted = [&, parents](const RecSet& row) {
        return !isPhase(row) || !parents->contains(itemValue(row, QStringLiteral("id")));
    };
    // An item takes the columns of its parent phase. A phase standing for itself has its item
    // cells blanked and its own id put in the parent column, in that order, since blanking
    // afterwards would clear the id.
    query.eachRow = [&, phasePlan](catalog::RptContainer& container, const RecSet& row) {
        qint32 phaseId = itemValue(row, parent);
        if (isPhase(row)) {
            phaseId = itemValue(row, QStringLiteral("id"));
            container.BlankCurrentRow(itemAlias, true);
            container.setCols(parentColumn, phaseId);
        }
        // Items without a parent, or whose parent is not among the phases read, keep their row but
        // get no phase columns.
        const auto found = phaseRows.constFind(phaseId);
        if (phaseId == 0 || found == phaseRows.constEnd())
            return;
        phases->MoveToRow(*found);
        (*phasePlan)->copy(container, *phases);
    };
    if (!LoadJoinedRecords(rc, ids, query, context))
        return false;
    if (!cached)
        rc.setRecordset(phasesAlias, phases);

    // The order is set on the field of the shared map, not in the container, so it is computed
    // again on each successful fill, a cached one included.
    const QList<qint32> order = BuildTreeOrder(*phases, parent);
    if (const auto field = phaseMap.GetField(QStringLiteral("ID")))
        field->SetSortOrder(order, int(order.size()));
    return true;
}

} // namespace tavrell::reports
