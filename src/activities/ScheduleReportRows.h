#pragma once

#include "activities/ReminderRec.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tavrell::catalog {
class RptContainer;
}
namespace tavrell {
class DBase;
class Session;
} // namespace tavrell

namespace tavrell::activities {

/// The names a schedule report shows beside its activities, read once for
/// all the activities of one fill: one query each for the contacts, the
/// projects and the lists named, the owners from the session.
class ScheduleReportLookups {
public:
    /// Reads what `items` name. Throws DbError when a read fails.
    ScheduleReportLookups(DBase& db, const Session& session, const QList<ReminderRec>& items);

    struct Contact {
        QString name;
        QString phones;  ///< "Office: ..." lines joined by carriage returns
    };
    struct Project {
        QString accNum;
        int type = 0;
        QString subType;
    };

    const Contact* contact(int id) const;
    const Project* project(int id) const;
    QString listName(int id) const { return m_lists.value(id); }
    QString ownerName(int id) const;

private:
    const Session& m_session;
    QHash<int, Contact> m_contacts;
    QHash<int, Project> m_projects;
    QHash<int, QString> m_lists;
};

/// Writes `rec` into the current row of `container` under the columns of
/// the "schedule" report map; a column the container lacks is skipped. The
/// project columns are written only for an activity with a project.
void FillScheduleReportRow(catalog::RptContainer& container, const ReminderRec& rec, const ScheduleReportLookups& lookups);

/// Adds one row per activity of `items` to `container` and fills it, with the
/// names read once for all of them. A failed read or write shows its text
/// and ends the fill (false); the rows added so far stay.
bool FillScheduleReportRows(DBase& db, const Session& session, catalog::RptContainer& container,
                            const QList<ReminderRec>& items);

} // namespace tavrell::activities
