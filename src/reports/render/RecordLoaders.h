#pragma once

#include "foundation/Currency.h"
#include "foundation/Visibility.h"

#include <QDate>
#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::catalog {
class FieldMap;
class RptContainer;
}

namespace tavrell::reports {

class ReportFieldMaps;

/// What every record loader of a report run reads with.
struct RecordLoaderContext {
    DBase* db = nullptr;
    const ReportFieldMaps* maps = nullptr;
    /// Whose records the logged-on user may see.
    Visibility visibility;
    /// The run's user: only that user's records (when visible); 0 every
    /// user whose records the logged-on user may see.
    qint32 userId = 0;
    /// "All Users" for 0, a visible user's name, else empty. Null: the session's.
    std::function<QString(int userId)> employeeName;
    /// Receives, once per column and run, why a column could not be made.
    std::function<void(const QString& message)> note;
};

// The record loaders fill `rc` with one row per record of their query, in
// the order the database returns them (the run sorts afterwards). `ids` are
// the chosen items (none: no restriction by item); every value is bound.
// Records belong to their contact's owner: only those the context lets the
// user see are read. A container that already caches the kind's cursors (a
// report of the same kind in the same window read them) is filled from them
// without a query. Each answers whether rows were added; DbError,
// CatalogError and ReportError reach the caller.

/// "Contact Information": contacts with both user-field tables (blocks udfs1, udfs2).
bool LoadContactsData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context);
/// "Billing Account Information", or with `byType` the "Retainer Book": the ids are then book codes.
bool LoadBillingAccountsData(catalog::RptContainer& rc, const QList<qint32>& ids, bool byType,
                             const RecordLoaderContext& context);
/// "Account Information": investment accounts with their contact and user fields.
bool LoadAccountsData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context);
/// Projects with their contact and user fields.
bool LoadProjectsData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context);
/// "Product Information": products of every user, with their user fields.
bool LoadProductsData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context);
/// "Split History" (`table` "split") or "Price History" ("price"): every row
/// of the products' history, the product's columns on each.
bool LoadProductDetailData(catalog::RptContainer& rc, const QList<qint32>& ids, const QString& table,
                           const RecordLoaderContext& context);
/// "History List": history entries of the chosen contacts.
bool LoadHistoryData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context);
/// "Commitments List": activities below status 100 of the chosen contacts.
bool LoadRemindersData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context);
/// Related documents or contacts of projects or accounts (`ownerAlias`
/// "projects" or "accounts"; `relatedAlias` "reldocs", "relppleprojects" or
/// "relppleaccounts"); the ids are the owners'.
bool LoadRelatedData(catalog::RptContainer& rc, const QList<qint32>& ids, const QString& ownerAlias,
                     const QString& relatedAlias, const RecordLoaderContext& context);
/// The audit trail of accounts: every transaction of the chosen accounts.
bool LoadAuditTrailData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context);
/// "Balance History": the month-end history rows of the chosen accounts.
bool LoadBalanceHistoryData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context);

/// A loader of the rows of several tables joined, run by the common frame
/// (owners, chosen items, look-ups, the kept cursor): what makes it particular.
struct JoinedRecordQuery {
    QString cacheAlias;      ///< the cursor is kept in the container under this alias
    QStringList keyColumns;  ///< registered before the query (unique, not grouping)
    QStringList maps;        ///< select lists and copies, in this order
    QString from;            ///< the FROM text, without WHERE
    QString trailing;        ///< select items after the maps' lists
    QString itemsAlias;      ///< the chosen ids restrict this alias's id ...
    QString itemsField;      ///< ... on this column (empty: id)
    QString ownerAlias;      ///< whose userid decides
    /// Once, with the cursor, before its rows are copied.
    std::function<void(RecSet& rows)> beforeRows;
    /// Whether a row of the cursor becomes a row of the report; null: every row.
    std::function<bool(const RecSet& row)> rowWanted;
    /// For each row, after the maps' columns were copied: the loader's own columns.
    std::function<void(catalog::RptContainer& rc, const RecSet& row)> eachRow;
};
bool LoadJoinedRecords(catalog::RptContainer& rc, const QList<qint32>& ids, const JoinedRecordQuery& query,
                       const RecordLoaderContext& context);

/// Writes every user field of `udfMap` of the cursor's current row as one
/// text block ("Description:  value" lines, values shown by their field
/// type) into the column `ownerAlias`.udfs`block` of the current row (no
/// number for `block` <= 0). Without `rs` (the record has no user-field
/// row) the block is empty. A container without that column is left alone.
void AssignUDFsToContainer(const catalog::FieldMap& udfMap, catalog::RptContainer& rc, const RecSet* rs,
                           const QString& ownerAlias, int block);

/// One column of the rows of `ids` in `table`, by id, under `condition`;
/// bound ids, a few hundred a statement.
QHash<qint32, QVariant> ReadNamesById(DBase& db, const QString& table, const QString& column,
                                      const QSet<qint32>& ids, const Visibility::Condition& condition);

/// `RecordObjects::budgetSum` over the office's charges (`SumCharges`),
/// each sum read once for as long as the function is kept.
std::function<std::optional<Currency>(int code, const QString& field, qint32 parentId, const QDate& from,
                                      const QDate& to)>
ChargeBudgetSums(DBase& db);

/// The distinct account numbers of the cursor's rows (columns of alias
/// "accounts"), each with its title: "number,title" and CR LF per account,
/// in the order first met. The cursor is left on the row where it was.
QString GetAccountDescriptions(RecSet& rs);

} // namespace tavrell::reports
