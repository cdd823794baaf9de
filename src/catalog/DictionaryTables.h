#pragma once

#include <climits>
#include <span>

namespace tavrell::catalog::dictionary {

/// Where a field's value list comes from when the dictionary is built.
enum class ValueSource {
    None,
    CodeList,       ///< the code list of `tag` in table choices
    VisibleUsers,   ///< the users the logged-on user may see, the logged-on user first
    ActivityTypes,  ///< the activity type names, with the activity pictures
    Priorities,     ///< InitPriorities
    AssetClasses,   ///< the five asset class names and "Unspecified"
    RiskGroups,     ///< "Risk Group A" to "Risk Group H" and "Unassigned"
    TransTypes,     ///< the transaction type names, first 35 codes
    Terms,          ///< the eight holding terms of a position
    Taxable,        ///< "Taxable", "Non-Taxable"
};

enum FieldFlag : unsigned {
    IsDefault = 1,
    IsLink = 2,
    IsMemo = 4,
};

/// One field of a fixed map, in the map's order. Captions may hold the
/// terms set at start-up: {S} is the plural project term less its last
/// character, {C} the class term.
struct FieldRow {
    const char* name;
    const char* caption;
    int type;
    unsigned flags = 0;
    int decimals = 2;
    ValueSource values = ValueSource::None;
    const char* tag = nullptr;   ///< the code list, for ValueSource::CodeList
    const char* needs = nullptr; ///< the one column the field depends on
};

constexpr int NotSet = INT_MIN;

/// The header of a map. Null texts and NotSet numbers leave the map's
/// value as it was created. TableDesc may hold {S}, {P} (the singular
/// project term) and {F} (the financial term).
struct MapHeader {
    const char* tableName;
    const char* alias;
    const char* description;
    int recordType;
    int subType;
    const char* filter;
};

struct MapTable {
    MapHeader header;
    std::span<const FieldRow> fields;
};

/// The nine fixed maps in build order, the user-field maps between the
/// position map (index 7) and the library map (index 8).
extern const MapTable ContactMap;
extern const MapTable ProjectMap;
extern const MapTable BillingMap;
extern const MapTable PlannerMap;
extern const MapTable HistoryMap;
extern const MapTable AccountMap;
extern const MapTable ProductMap;
extern const MapTable PositionMap;
extern const MapTable LibraryMap;

/// The five user-field maps in build order: table and description.
struct UserFieldMapRow {
    const char* tableName;
    const char* description;
};
extern const std::span<const UserFieldMapRow> UserFieldMaps;

} // namespace tavrell::catalog::dictionary
