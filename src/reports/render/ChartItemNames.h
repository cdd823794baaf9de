#pragma once

#include "reports/model/ReportKinds.h"

#include <QStringList>
#include <QVariantList>

namespace tavrell {
class DBase;
class Visibility;
}

namespace tavrell::reports {

/// The names of the items of an on-the-fly graph, one per key in the keys'
/// order, read set-wise: the account number of accounts and billing accounts
/// (`files.accnum`), the symbol of products. A key that names no row, or an
/// account the viewer may not see, gets "". Other kinds: all "". Throws
/// DbError when the read fails.
QStringList chartItemNames(DBase& db, const Visibility& visibility, ReportItemKind kind, const QVariantList& keys);

} // namespace tavrell::reports
