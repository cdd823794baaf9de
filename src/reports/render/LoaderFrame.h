#pragma once

#include "reports/render/RecordLoaders.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace tavrell::reports {

struct RecordObjects;

/// A user-field table of a record kind: its map's alias is the table's name.
struct UserFieldTable {
    QString alias;
    int block = 0;
};

/// What makes one record loader what it is; `runLoader` does the rest.
struct LoaderShape {
    QString cacheAlias;         ///< the container keeps the cursor under it; empty: read anew every run
    QString keyColumn;
    QStringList extraColumns;   ///< more columns registered with the key column
    QStringList maps;           ///< copied in this order, each under its own alias
    QStringList cutMemos;       ///< maps whose memo fields are read as their first 255 characters
    /// Select items a loader makes for a map instead of the map's own (empty: none).
    QHash<QString, QString> selectLists;
    QVariantList selectParams;  ///< values bound in the select items, in their order
    QString leading;            ///< select items ahead of the maps' lists
    QString trailing;           ///< select items after them
    QString from;               ///< the FROM text, with its WHERE when `hasWhere`
    QVariantList fromParams;    ///< values bound in `from`
    bool hasWhere = false;
    QString itemsAlias;         ///< the chosen ids restrict this alias ...
    QString itemsField;         ///< ... on this column (empty: id)
    /// An empty (NULL) `itemsField` counts as item 0: a code column whose 0
    /// stands for "none chosen" and that rows written without it leave empty.
    bool emptyItemIsZero = false;
    QString ownerAlias;         ///< whose owner column decides; empty: shared by every user
    QString ownerField;         ///< that column (empty: userid)
    QString recordAlias;        ///< the alias whose id keys the user-field rows
    QList<UserFieldTable> userFields;
    bool wholeUserFieldTables = false;
    /// Select of each map only the fields the report shows, those they are
    /// made from, and `keep` ("alias.field"), not every field of the map.
    bool shownOnly = false;
    QStringList keep;
    /// Runs on the cursor before its rows are copied (a loader's look-ups of them all).
    std::function<void(RecSet& rows)> beforeRows;
    /// Whether a row of the cursor becomes a row of the report; null: every row.
    std::function<bool(const RecSet& row)> rowWanted;
    /// Writes the loader's own columns of the current container row, after the copies.
    std::function<void(catalog::RptContainer& rc, const RecSet& rs, const RecordObjects& objects)> eachRow;
};

/// The select items of `map` under its alias for the fields `rc` has a
/// column of, the fields those are made from, the row's own columns a
/// conversion reads (type, Total, ...) and `keep` ("alias.field"); `drop`
/// names fields left out whatever the report shows.
QString ShownSelectList(const catalog::FieldMap& map, catalog::RptContainer& rc, bool cutMemos,
                        const QStringList& keep = {}, const QStringList& drop = {});

/// The common frame of the record loaders: the cursor kept in the container
/// (a second report of the kind in the window reads no query), the key
/// columns, the SELECT list from the maps, the chosen ids and the owner
/// condition bound, one container row per cursor row in query order, copied
/// map by map. Answers whether rows were added.
bool runLoader(catalog::RptContainer& rc, const QList<qint32>& ids, const LoaderShape& shape,
               const RecordLoaderContext& context);

} // namespace tavrell::reports
