#pragma once

#include "reports/model/ReportText.h"

#include <QList>
#include <QString>

namespace tavrell {
class DBase;
}

namespace tavrell::reports {

/// The items chosen for a run as a condition of its queries. A short list is
/// bound in place (`BuildIDInList`); a long one (a user may choose every
/// contact of the office) would exceed the engines' limits on bound values
/// and cost more to plan than to read, so it is bound as one array on
/// PostgreSQL and loaded into a temporary id table joined in on SQLite. The
/// condition holds for as long as this object lives: keep it until the
/// queries that use it have been read.
class ChosenIds {
public:
    /// Lists up to this many ids are bound in place.
    static constexpr qsizetype InPlaceLimit = 200;

    ChosenIds(DBase& db, const QList<qint32>& ids);
    ~ChosenIds();
    ChosenIds(const ChosenIds&) = delete;
    ChosenIds& operator=(const ChosenIds&) = delete;

    /// "alias.id" (or alias.field) among the chosen ids; nothing matches
    /// when none were chosen.
    SqlCondition condition(const QString& alias, const QString& field = {}) const;

private:
    DBase& m_db;
    QList<qint32> m_ids;
    QString m_array;  ///< PostgreSQL: the ids as one array value
    qint64 m_list = 0; ///< SQLite: the list's key in the temporary table; 0 when not used
};

} // namespace tavrell::reports
