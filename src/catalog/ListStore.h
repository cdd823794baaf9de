#pragma once

#include "catalog/ListHoldings.h"
#include "catalog/ListQuery.h"
#include "foundation/Kinds.h"

#include <QHash>
#include <array>
#include <memory>

namespace tavrell {
class DBase;
}
namespace tavrell::catalog {

class DataDictionary;

/// Field maps keyed by their alias in lower case, as the list wizard offers
/// them (its accounts map carries the holdings field).
using FieldMapsByAlias = QHash<QString, const FieldMap*>;
/// Every map of the dictionary under its alias; `accounts` replaces the
/// dictionary's accounts map when given.
FieldMapsByAlias MapsByAlias(DataDictionary& dictionary, const FieldMap* accounts = nullptr);

/// The outcome of running a list: the text to store and the query that
/// selects its records (bound, with the user filter). The records are not
/// counted here: a caller that reads them knows their number, and one that
/// shows a page of them counts them with it (`CountListQuery`).
struct ListRun {
    BuiltListSql built;
    ListQuery query;
};

/// A stored list read back: its conditions (holdings conditions last), sort
/// slots, owner, kind and the tables its stored text names.
struct LoadedList {
    QList<ListCondition> conditions;
    std::array<ListSortField, 3> sort;
    qint32 ownerId = 0;
    bool hasHoldings = false;
    ListTypeCode listType = ltContacts;
    int tableFlags = 0;
    bool contactsOnly = false;
    int tableCount = 0;  ///< numtabls: 0 for a list without conditions
};

/// The tables a stored list text queries, from its head and FROM part; and
/// whether it keeps only the contacts.
int FlagsFromListSql(const QString& sql, bool* contactsOnly = nullptr);

/// Gives each output field the type (and, for coded types, the value list)
/// of the same field in its own map; fields their map no longer has keep theirs.
void ResolveFieldTypes(FieldMap& outputFields, DataDictionary& dictionary, const FieldMapsByAlias& maps);

/// The number of records a list query selects (0 for an empty query).
/// Throws DbError.
int CountListQuery(DBase& db, const ListQuery& query);

/// The three default output columns of a contacts list: Surname, Name, PHome.
void AddDefaultContactColumns(FieldMap& map);

/// The list engine over tables lists, listflds and listmmbr: runs list
/// queries, stores definitions and members, reads stored lists back.
/// Every operation that writes runs in one transaction: all of it lands or
/// none. Members are stored set-wise, each record once per list.
class ListStore {
public:
    /// `engine` screens holdings conditions; without it the program's
    /// (setHoldingsScreen), and without that a list with one is refused.
    ListStore(DBase& db, DataDictionary& dictionary, Visibility visibility, HoldingsScreen* engine = nullptr);

    /// The program's holdings screen, which every list engine made without
    /// one of its own uses: the portfolio analysis sets it at install.
    /// Null takes it away again.
    static void setHoldingsScreen(std::shared_ptr<HoldingsScreen> screen);
    static HoldingsScreen* holdingsScreen();

    const ListQueryBuilder& builder() const { return m_builder; }
    const Visibility& visibility() const { return m_visibility; }

    /// Builds a list's query, screening its holdings conditions (the only
    /// part that runs here). No conditions: an empty query.
    /// Throws ListError for a list that cannot be run (the message to show).
    ListRun RunListQuery(ListDefinition& definition);

    /// Stores the records of `result` as members of the list (each once; keys
    /// that are Null or 0 are skipped), after removing the old ones with
    /// `replace`. Returns the number of members afterwards.
    int StoreListMembers(qint32 listId, const ListQuery& result, bool replace);
    void DeleteListMembers(qint32 listId);
    void DeleteListFields(qint32 listId);
    /// Deletes the list with its members, definition rows, user-field row and
    /// the activities of its marketing plan.
    void DeleteList(qint32 listId);

    /// Writes a list: a new one when `listId` is 0, else that list's row.
    /// With `members` the list's members become its records and Total their
    /// number. Returns the list's id. A list that no longer exists throws
    /// `ListError` with nothing written.
    qint32 SaveListDefinition(qint32 listId, const QString& name, ListDefinition& definition, qint32 ownerId,
                              const ListQuery* members);

    /// Reads a stored list's conditions, sort and holdings conditions back. A
    /// condition whose field no longer exists (a user field deleted) throws
    /// ListError; with `dropped` it is left out and named there by the
    /// caption the list stored for it ("table.field" without one).
    LoadedList LoadListCriteria(qint32 listId, const FieldMapsByAlias& maps, QStringList* dropped = nullptr);
    /// Adds the list's output columns to `out` (the default contact columns
    /// when the list has none); columns whose field no longer exists are
    /// dropped and, with `dropped`, named there ("table.field").
    void LoadListColumns(FieldMap& out, qint32 listId, const FieldMapsByAlias& maps, QStringList* dropped = nullptr);

    /// What the list shows of its members (`ListQueryBuilder::renderMembers`):
    /// its kind, the joins its stored text names and its stored order, read
    /// from the text and never run. The output columns are left to the caller.
    /// Throws ListError when the list no longer exists.
    ListMembersRequest MembersRequest(qint32 listId);
    /// The records that meet a stored list's conditions now, its holdings
    /// conditions included, each screened with its own code, product and
    /// period: the query that Refresh and Repopulate store. A list without
    /// conditions gives an empty query. Throws ListError as `RunListQuery` and
    /// `LoadListCriteria` do.
    ListRun OpenListMembers(qint32 listId);

    /// Runs a stored list again: with `replace` its members become what the
    /// query finds now (a list without conditions is emptied), without it
    /// new records are added (a list without conditions is left alone).
    /// Sets and returns Total.
    int RepopulateList(qint32 listId, bool replace);

private:
    int memberCount(qint32 listId);
    FieldMap* mapOf(const QString& qualifier, ListTypeCode listType, RecordKind recordKind) const;

    DBase& m_db;
    DataDictionary& m_dictionary;
    Visibility m_visibility;
    HoldingsScreen* m_engine;
    ListQueryBuilder m_builder;
};

} // namespace tavrell::catalog
