#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace tavrell {
class DBase;
}
namespace tavrell::positions {
class GetPortData;
}

namespace tavrell::analysis {

/// The ids of the products that the trades of the engine's loaded accounts
/// name, among the trades `condition` (" AND ..." over trans columns, bound
/// by `params`) selects; read 500 accounts a statement, in id order.
/// Throws DbError.
QList<qint32> productsTradedBy(const positions::GetPortData& engine, DBase& db, const QString& condition,
                              const QVariantList& params);

} // namespace tavrell::analysis
