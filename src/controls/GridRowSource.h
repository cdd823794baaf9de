#pragma once

#include "controls/GridColumn.h"
#include "foundation/Currency.h"
#include "foundation/Visibility.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::controls {


/// A record grid's configuration as its host sets it up: the table and the
/// owner column, the order of the rows, batches and the columns.
struct GridConfig {
    QString table;
    QString ownerColumn;
    int sortColumn = 1;            ///< grid column; orders the query when preSort
    bool sortAscending = false;
    bool preSort = false;
    QString addedSortColumns;      ///< further ORDER BY columns, comma-separated
    /// A condition of the host's own (" WHERE ..." with ? placeholders, or a
    /// single blank for every row) in place of the owner condition; its
    /// values go in `specialFilterParams`.
    QString specialFilter;
    QVariantList specialFilterParams;
    bool useBatching = false;
    int batchSize = 0;
    QString idField = QStringLiteral("id");
    int totalColumn = 0;           ///< 0: none
    QList<GridColumn> columns;
};

struct GridQuery {
    QString sql;
    QVariantList params;
};

/// The query that reads the rows of `ownerId` that `visibility` lets the user
/// see: rows of a table that belongs to a contact (directly or through its
/// project or account) only where that contact's owner is visible; a grid of
/// related people only the visible people. Table and column names are
/// checked against the schema; a name that is no column throws DbError
/// (MissingObject) before anything is run.
GridQuery BuildGridQuery(const GridConfig& config, int ownerId, const Visibility& visibility, const DBase& db);

/// The month's asset-class rows of a month-end value (bal_type other than 0).
GridQuery BalanceClassQuery(const GridConfig& config, int ownerId, const QVariant& endDate);

/// One row of a record grid: the texts of its cells, the whole number some
/// cells keep for sorting, and what is drawn instead of text.
struct GridRow {
    QStringList cells;
    qint64 data = 0;
    int pictureKind = 0;   ///< GridColumnType of a picture cell (13, 25); 0 none
    int pictureColumn = -1;
    int pictureValue = 0;
    int greenColumn = -1;  ///< a cell drawn in dark green (the billable mark)
    /// The dates that date cells show (to the day), by column; a sort reads
    /// them rather than the text.
    QHash<int, QDateTime> dates;
    bool inserted = false; ///< shown by an expansion, not read from the cursor
};

/// The month-end value types 0 to 5; "" for others.
QString BalanceTypeName(int type);

/// Fills grid rows from the cursor's current row by the kind of each
/// column. Lookups of other records (contacts, products, accounts, code
/// lists) are read once per fill and then kept.
class GridCellFiller {
public:
    GridCellFiller(DBase& db, const GridConfig& config);

    void setOwnerId(int ownerId) { m_ownerId = ownerId; }
    /// Whose contacts and accounts the cells may name; others show empty.
    void setVisibility(const Visibility& visibility) { m_visibility = visibility; }
    /// Forgets the kept lookups: a fill from the first row reads them afresh.
    void reset();
    GridRow fillRow(const RecSet& rs);
    /// The text of the key column (the first) of the cursor's row, as `fillRow` gives it.
    QString keyText(const RecSet& rs);
    /// The value of the total column in the cursor's row, exactly.
    Currency totalValue(const RecSet& rs) const;

private:
    QString cellText(const RecSet& rs, const GridColumn& col, int column, GridRow& row);
    QString cached(QHash<int, QString>& cache, int id, const std::function<QString()>& read);
    QString fileRelation(const RecSet& rs);
    QString productSymbol(int id);
    std::optional<int> productType(int id);

    DBase& m_db;
    const GridConfig& m_config;
    int m_ownerId = 0;
    Visibility m_visibility;
    QHash<int, QString> m_contacts, m_products, m_accounts, m_projRelations, m_accRelations, m_employees;
    QHash<int, std::optional<int>> m_productTypes;
};

} // namespace tavrell::controls
