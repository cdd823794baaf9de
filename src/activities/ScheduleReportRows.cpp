/*
 * Turns a list of activities into rows of a report container. The names and phone numbers the rows
 * need are read first, with one batched pass each over contacts, projects and lists, so filling a
 * row runs no query for them. The filling then works from those lookups, adding one container row
 * per activity in list order, series rows included if the list holds them. Database and catalog
 * errors end the run with a message and a false result.
 */
#include "activities/ScheduleReportRows.h"

#include "catalog/CatalogError.h"
#include "catalog/RptContainer.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/Session.h"
#include "foundation/UserFilter.h"

#include <QSet>
#include <QSqlQuery>
#include <QStringList>

namespace tavrell::activities {

namespace {

// Databases limit how many bound parameters one statement may take, so long id sets are split:
// 1200 ids run as statements of 500, 500 and 200.
constexpr int ReportIdChunk = 500;

/// Runs `select` ("... WHERE id IN (%1)") over the distinct ids, in chunks.
template <typename Fn>
void readByIds(DBase& db, const QSet<int>& ids, const QString& select, Fn&& row)
{
    // A QSet has no fixed order, so rows arrive in no useful order and the callbacks must file
    // them by id. An empty set runs no query at all.
    const QList<int> all(ids.cbegin(), ids.cend());
    for (qsizetype at = 0; at < all.size(); at += ReportIdChunk) {
        const QList<int> part = all.mid(at, ReportIdChunk);
        QStringList marks;
        QVariantList params;
        for (int id : part) {
            marks << QStringLiteral("?");
            params << id;
        }
        QSqlQuery q = db.run(select.arg(marks.join(u',')), params, true);
        while (q.next())
            row(q);
    }
}

// Null and empty text come out the same, so callers need only test isEmpty().
QString text(const QSqlQuery& q, int column)
{
    const QVariant v = q.value(column);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

ScheduleReportLookups::ScheduleReportLookups(DBase& db, const Session& session, const QList<ReminderRec>& items)
    : m_session(session)
{
    // An id of 0 means the activity has no such link and is not looked up; sets keep a contact
    // shared by many activities from being read more than once.
    QSet<int> contacts, projects, lists;
    for (const ReminderRec& rec : items) {
        if (rec.client_id != 0)
            contacts.insert(rec.client_id);
        if (rec.accid != 0)
            projects.insert(rec.accid);
        if (rec.listid != 0)
            lists.insert(rec.listid);
    }
    // The numbers are result columns of the contacts SELECT below, where 0 is id and 1 is Name;
    // reordering that SELECT means renumbering here.
    static const std::pair<int, const char*> phoneLabels[] = {
        {2, "Home: "}, {3, "Office: "}, {4, "Fax: "}, {5, "Cellular: "}, {6, "Beeper: "}, {7, "Other: "},
    };
    readByIds(db, contacts,
              QStringLiteral("SELECT id, Name, PHome, POffice, PFax, PCell, PBeeper, POther FROM clients WHERE id IN (%1)"),
              [&](const QSqlQuery& q) {
                  Contact c;
                  c.name = text(q, 1);
                  QStringList lines;
                  for (const auto& [column, label] : phoneLabels) {
                      const QString number = text(q, column);
                      if (!number.isEmpty())
                          lines << QString::fromLatin1(label) + number;
                  }
                  // Numbers left blank take no line, so a contact with only a home and a cellular
                  // number gets two lines, parted by a bare carriage return.
                  c.phones = lines.join(u'\r');
                  m_contacts.insert(q.value(0).toInt(), c);
              });
    readByIds(db, projects, QStringLiteral("SELECT id, accnum, Type, subType FROM files WHERE id IN (%1)"),
              [&](const QSqlQuery& q) {
                  m_projects.insert(q.value(0).toInt(), Project{text(q, 1), q.value(2).toInt(), text(q, 3)});
              });
    readByIds(db, lists, QStringLiteral("SELECT id, ListName FROM lists WHERE id IN (%1)"),
              [&](const QSqlQuery& q) { m_lists.insert(q.value(0).toInt(), text(q, 1)); });
}

// Null when the id was not among the items or its row was not found. The pointer leads into the
// lookups' own storage, so it must not outlive them.
const ScheduleReportLookups::Contact* ScheduleReportLookups::contact(int id) const
{
    const auto it = m_contacts.constFind(id);
    return it == m_contacts.cend() ? nullptr : &*it;
}

const ScheduleReportLookups::Project* ScheduleReportLookups::project(int id) const
{
    const auto it = m_projects.constFind(id);
    return it == m_projects.cend() ? nullptr : &*it;
}

QString ScheduleReportLookups::ownerName(int id) const
{
    return GetEmployeeName(m_session, id);
}

// Fills the container's current row, so the caller must have called AddNew first.
void FillScheduleReportRow(catalog::RptContainer& container, const ReminderRec& rec, const ScheduleReportLookups& lookups)
{
    auto put = [&](const char* column, const QVariant& value) {
        try {
            container.setCols(QStringLiteral("schedule.") + QString::fromLatin1(column), value);
        } catch (const catalog::CatalogError& e) {
            // A container made for a report without this column: go on with the next.
            if (e.kind() != catalog::CatalogError::Kind::OutOfRange)
                throw;
        }
    };
    const QVariant day = rec.StartD.isValid() ? QVariant(QDateTime(rec.StartD, QTime(0, 0))) : QVariant();
    put("StartD", day);
    put("id", rec.id);
    put("longstartd", day.isValid() ? FormatFieldValue(day, FieldType::LongDateReport) : QString());
    // A missing time is written as empty text, whereas a missing day above is written as Null.
    put("StartT", rec.StartT.isValid() ? QVariant(rec.StartT) : QVariant(QString()));
    put("EndT", rec.EndT.isValid() ? QVariant(rec.EndT) : QVariant(QString()));
    put("Type", rec.Type);
    // Without a project the three project columns are not written; a project id that was not found
    // writes blanks and type 0.
    if (rec.accid != 0) {
        const ScheduleReportLookups::Project* project = lookups.project(rec.accid);
        put("projectname", project ? project->accNum : QString());
        put("projecttype", project ? project->type : 0);
        put("projectsubtype", project ? project->subType : QString());
    }
    const ScheduleReportLookups::Contact* contact = rec.client_id != 0 ? lookups.contact(rec.client_id) : nullptr;
    put("clientname", contact ? contact->name : QString());
    // The blank lines follow even when a contact has no numbers; only a missing contact gives
    // empty text.
    put("clientphone", contact ? contact->phones + QStringLiteral("\r\n\r\n") : QString());
    put("listname", rec.listid != 0 ? lookups.listName(rec.listid) : QString());
    put("theText", rec.theText);
    put("Priority", rec.Priority);
    put("status", rec.status);
    put("IsTask", rec.IsTask);
    put("Attachment", rec.attachment);
    // This column receives the owner's name, not the number its name suggests.
    put("userid", lookups.ownerName(rec.userid));
}

// The lookups are built before the first AddNew, so a failed read there adds no row. An error
// during filling leaves the rows added so far in the container, so on false the caller must not
// take it as complete.
bool FillScheduleReportRows(DBase& db, const Session& session, catalog::RptContainer& container, const QList<ReminderRec>& items)
{
    try {
        const ScheduleReportLookups lookups(db, session, items);
        for (const ReminderRec& rec : items) {
            container.AddNew();
            FillScheduleReportRow(container, rec, lookups);
        }
    } catch (const DbError& e) {
        AppMsgBox(e.text());
        return false;
    } catch (const catalog::CatalogError& e) {
        AppMsgBox(e.text());
        return false;
    }
    return true;
}

} // namespace tavrell::activities
