#pragma once

#include "foundation/DBase.h"

#include <QList>
#include <QString>

namespace tavrell {

/// A set of record ids bound as one value however many there are: an array
/// on PostgreSQL, a JSON array (read by json_each) on SQLite. A mark per id
/// would pass the engines' limits on bound values for a long list and make
/// a new statement for every count of ids.
QString boundIdSet(const DBase& db, const QList<qint32>& ids);

/// The condition "`column` is among the ids" for one mark bound to
/// `boundIdSet` of them.
QString idAmong(const DBase& db, const QString& column);

} // namespace tavrell
