#pragma once

#include "foundation/FieldFormat.h"

#include <QtGlobal>
#include <span>

namespace tavrell::catalog {
class FieldMap;
}

/// The report catalogue as data: the registration table of the maps, in
/// the order `ReportFieldMaps::build` registers them, and each map's own
/// fields. The build is the small program that walks these tables
/// (ReportFieldMaps.cpp); a new map is a new row here.
namespace tavrell::reports::fieldmaps {

enum FieldFlag : unsigned {
    Hidden = 1,      ///< not selected: a loader or the engine writes it
    IsUDF = 2,       ///< names a user-field table, not a column
    CustomSort = 4,  ///< sorts by the order a loader stores on the field
    IsDefault = 8,   ///< the map's default field
};

/// One entry of a value list written out in the table.
struct ValueEntry {
    qint32 id;
    const char* text; ///< may hold {P}
};

/// The computed columns of the billing maps (see ReportFieldSql).
enum class Expression : unsigned char {
    None,
    TotalTax,
    ServicesPaid,
    FeeShare1,
    FeeShare2,
    FeeShare3,
    UnspecifiedFee,
    PaidToDate,
    TotalPaid,
    InterestPaid,
    DividendsPaid,
};

/// One field a map adds of its own, in the map's order. A caption may hold
/// the terms set at start-up ({P} "Project", {C} "Class") or
/// {desc:key}, the description of the data-dictionary map `key`.
struct FieldRow {
    const char* name;
    const char* caption;
    FieldTypeCode type;
    unsigned flags = 0;
    const char* needs = nullptr;           ///< the fields it depends on, blank-separated, in order
    Expression expression = Expression::None;
    std::span<const ValueEntry> values{};  ///< a value list written out
    const char* codeList = nullptr;        ///< a value list from this code list of choices
    bool listKindImages = false;           ///< the list-kind pictures, one per list kind
    int decimals = 2;                      ///< places of numbers, totals and summaries
    bool transTypeNames = false;           ///< a value list of the transaction type names, code 0 first
    /// The order its rows sort and group in, by code, where that is not the
    /// codes' own (a coded field the engine writes in an order of its own).
    std::span<const qint32> sortOrder{};
};

enum class Made : unsigned char {
    DictionaryCopy, ///< a copy of the session's data-dictionary map `source`
    ReportCopy,     ///< a copy of the map registered earlier in this build under `source`
    New,
};

/// One map of the catalogue. Copies share the field objects of their source;
/// a copy whose key differs from its source's alias takes the key as its
/// own alias. The fields it adds (its leading rows, its rows, then the
/// rule-made ones) take the key as their table. Removed fields go before
/// the rows are added, so a row of a removed name replaces that field in
/// this map alone.
struct MapStep {
    const char* key;
    Made made;
    const char* source = nullptr;
    const char* tableName = nullptr;    ///< nullptr: the source's (none for a new map)
    const char* description = nullptr; ///< nullptr: the source's
    std::span<const char* const> removed{};
    std::span<const FieldRow> fields{};
    void (*generated)(catalog::FieldMap& map) = nullptr; ///< rule-made fields after `fields`
    /// Fields a copy puts ahead of the copied ones, added before the copy.
    std::span<const FieldRow> leading{};
};

/// The maps in registration order.
extern const std::span<const MapStep> CatalogueSteps;

/// The four charge groups and three kinds of the budget grid: target column
/// of group g (0 total, 1 billable, 2 non-billable, 3 billed) and kind c
/// (0 all charges, 1 products and services, 2 expenses).
const char* budgetTargetColumn(int group, int kind);

} // namespace tavrell::reports::fieldmaps
