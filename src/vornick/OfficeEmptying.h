#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tavrell {
class DBase;
}

namespace tavrell::vornick {

/// What emptying an office did.
struct EmptiedOffice {
    int tables = 0;           ///< tables emptied
    QStringList missing;      ///< tables of the list this office does not have, skipped
};

/// Emptying an office of its business data (contacts, activities, accounts,
/// trades, billing, lists, products and their prices): for a new office
/// that was tried out with sample data. Users, settings, code lists, the
/// system row and the report definitions stay.
class OfficeEmptying {
public:
    /// The tables emptied, children before their parents.
    static const QStringList& tables();

    /// Empties `tables()` of the office `db` has open, in one transaction:
    /// all of it or nothing. A table this office lacks is skipped and named.
    /// The key generators of the emptied tables start again, so that new
    /// rows are numbered from 1. `progress` is told (tables done, tables)
    /// after each. Refused (OfficeFileError, nothing changed) while sessions
    /// are open (`rts` rows), and for a remote database (a replica), whose
    /// deletes the next synchronization would carry into the master.
    /// `keepGoing` (when given) is asked as the work goes on; once it says
    /// no, the emptying stops and everything is undone (OfficeFileError, or
    /// DbError for a statement the engine interrupted on an office file).
    /// Throws OfficeFileError, DbError.
    static EmptiedOffice empty(DBase& db, const std::function<void(int done, int total)>& progress = {},
                               const std::function<bool()>& keepGoing = {});
};

} // namespace tavrell::vornick
