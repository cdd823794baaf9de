#pragma once

#include "catalog/DataField.h"
#include "catalog/FieldMap.h"
#include "foundation/SqlDialect.h"
#include "foundation/Visibility.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <stdexcept>

namespace tavrell {
class Schema;
}
namespace tavrell::catalog {

class DataDictionary;

/// The tables (field maps) a list query may use; the list wizard sets them
/// from the kind of list and the fields the user picks.
enum QueryTableFlag : int {
    qtClients = 0x1,
    qtProjects = 0x2,
    qtBilling = 0x4,
    qtHistory = 0x8,
    qtReminder = 0x10,
    qtClntUdf = 0x20,
    qtClntUdf2 = 0x40,
    qtProjUdf = 0x80,
    qtAccounts = 0x100,
    qtAcctUdf = 0x200,
    qtProducts = 0x400,
    qtProdUdf = 0x800,
    qtLibrary = 0x2000,
};

/// The kind of a stored list (column ListType of lists).
enum ListTypeCode : int {
    ltContacts = 0,
    ltProjects = 1,
    ltAccounts = 2,
    ltBillingAccounts = 3,
    ltProducts = 4,
    ltLibrary = 6,
};

/// A list that cannot be built or run as asked: a field the catalogue or the
/// database does not know, a value outside a coded field's list, a holdings
/// condition without the portfolio engine. `text()` is fit to show.
class ListError : public std::runtime_error {
public:
    explicit ListError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

/// One condition of a list: a catalogued field, an operator symbol of the
/// field's operator table ("LIKE", "NOT LIKE", "<", "<=", ">", ">=", "ANY",
/// "FULL", "NONE", "=" for an empty value, or a holdings symbol), the word
/// that joins it to the condition before it, and typed values.
///
/// `value` holds a QString, a number, a Currency, a QDate, a QTime or a bool;
/// Null means "no value". A text may hold the user's wildcards "*" and "?".
/// `choices` holds the entries of an "any of", "all of" or "none of"
/// condition on a choice field. Values are never written into SQL that runs:
/// they are bound.
struct ListCondition {
    std::shared_ptr<DataField> field;
    QString op;
    QString binding;
    QVariant value;
    QStringList choices;
    qint32 valueId = 0;   ///< holdings: the product's id
    QDate startDate;      ///< holdings "Held Between Dates" only
    QDate endDate;
};

/// One of the three sort slots; a slot with an empty field name is free.
struct ListSortField {
    QString fieldName;
    QString tableName;    ///< the map alias
    bool descending = false;
};

/// What a list is made of: its conditions, tables, output columns and sort.
struct ListDefinition {
    QList<ListCondition> conditions;
    int tableFlags = 0;
    std::array<ListSortField, 3> sort;
    FieldMap outputFields;
    bool contactsOnly = false;
};

/// The text stored in column sql of lists and what building it found.
struct BuiltListSql {
    QString sql;
    int tableCount = 0;      ///< distinct tables among the conditions
    int conditionCount = 0;  ///< conditions that produced SQL
    int holdingsCode = -1;   ///< -1 when there is no holdings condition
};

/// A list query ready to run: portable SQL with `?` placeholders and the
/// values bound to them, and the column holding each row's record id.
struct ListQuery {
    QString sql;
    QVariantList params;
    QString keyColumn;
    int listType = 0;
    bool empty = false;  ///< known to select nothing (a holdings step that found no account)
    qsizetype orderAt = -1; ///< where the ORDER BY starts in `sql`; -1 for none

    /// The query without its order, for counting and for storing members.
    QString unordered() const { return orderAt < 0 ? sql : sql.left(orderAt); }
};

/// What is shown of a stored list's members: the member grid, the report
/// selection and the merges read them through `renderMembers`.
struct ListMembersRequest {
    qint32 listId = 0;
    ListTypeCode listType = ltContacts;
    int tableFlags = 0;        ///< the tables the stored text joins (`FlagsFromListSql`); 0: the kind's own
    bool contactsOnly = false; ///< a contacts list made from other records (the stored "SELECT DISTINCT")
    FieldMap outputFields;     ///< the columns after the key columns
    std::array<ListSortField, 3> sort;  ///< the stored order
    QList<int> statuses;       ///< only the members with these statuses; empty: every member
};

/// The column of a member query holding each member's status.
inline constexpr const char* MemberStatusColumn = "lmstatus";

/// The column of a member query that holds output field `fieldName` of
/// `map`: the map's alias and the field's name (clientsSurname), the bare
/// name for the files maps of projects, accounts and billing accounts, whose
/// one files table a query joins. An output field named as a key column
/// (clients.id: clientsid) is read from it.
QString MemberColumnName(const FieldMap* map, const QString& fieldName);

/// The members' query and the columns of the request it left out because
/// the database no longer has them (their descriptions), for a note to the user.
struct ListMembersQuery {
    ListQuery query;
    QStringList dropped;
};

/// "column IN (?,...)" with `ids` appended to `params`; "1 = 0" for no ids.
QString IdListCondition(const QString& column, const QList<qint32>& ids, QVariantList& params);

// ---- The stored text (column sql of lists) ----

/// The head of the SELECT by flags.
QString GetSelectClause(int tableFlags, bool contactsOnly);
/// The FROM part of the stored text, ending in " WHERE " or " AND ".
QString GetListFromClause(int tableFlags);
int ListTypeFromFlags(int tableFlags);
/// The alias of a query's key column by list type: "clients", "files",
/// "products", "library"; "" for any other kind.
QString GetListMainTable(int listType);
/// The main-table flag of a list type (0x1, 0x2, 0x100, 0x4, 0x400, 0x2000; 0 otherwise).
int MainTableFlag(int listType);
/// The tables a list of `listType` queries, as the list wizard sets them for its kind.
int ListKindFlags(int listType);
bool IsMultiChoiceOperator(int fieldType, const QString& op);
/// The answer a yes/no condition's text names: "Yes", "Y", "True" or -1 and 1
/// for yes, "No", "N", "False" or 0 for no (case-blind); nullopt for any other.
std::optional<bool> YesNoOfText(const QString& text);
/// The stored text of a choice condition without its parentheses.
QString BuildMultiChoiceCondition(const QString& qualifier, const QString& fieldName, const QString& op,
                                  const QStringList& choices);
/// Reads the operator and the choices of a choice condition's stored text.
void ParseMultiChoiceCondition(ListCondition& condition, const QString& text);
/// True when the stored text of a condition is one that
/// `BuildMultiChoiceCondition` writes ("any of", "all of", "none of"),
/// judged outside its quoted values.
bool IsStoredChoiceCondition(const QString& text);
bool IsFileRecordKind(int subType);

/// A value as the stored text writes it: a quoted text (quotes doubled),
/// CDATE('yyyy-MM-dd') for a date, a plain number, True/False, null.
QString StoredValueText(const QVariant& value);
/// Reads a value of the stored text back (also the older forms: regional
/// dates in CDATE calls, #m/d/yyyy# literals).
QVariant ParseStoredValue(const QString& text);

/// Builds the stored text of a list and renders lists as runnable queries.
/// Field names and table qualifiers come from the data dictionary; every
/// identifier that reaches runnable SQL is checked against the schema.
class ListQueryBuilder {
public:
    /// `engine` decides the stored forms of bound values (Booleans differ).
    ListQueryBuilder(DataDictionary& dictionary, const Schema& schema, Engine engine = Engine::SQLite);

    /// The text kept in column sql: head, columns, FROM, WHERE with the
    /// conditions, ORDER BY; without the user filter. A LIKE condition without
    /// a value becomes "=" on the condition itself.
    BuiltListSql BuildCriteriaSQL(ListDefinition& definition) const;
    /// The SELECT expression of output field `index` (from 1) in the stored text.
    QString GetColumnExpression(const FieldMap& outputFields, int index, bool contactsOnly) const;
    /// The qualifier of a field's table in SQL ("files" for the three kinds of file rows).
    QString qualifier(const QString& tableName) const;

    /// The runnable query of a list, without its holdings conditions, with
    /// the user filter of its record kind. Throws ListError for a field that
    /// the catalogue or the database does not know, or a value that does not
    /// belong to a coded field's list.
    ListQuery render(const ListDefinition& definition, const Visibility& visibility) const;
    /// The list's head and joins narrowed to the rows whose `idColumn`
    /// ("files.id", "clients.id") is one of `ids`; nothing for no ids.
    ListQuery renderForIds(const ListDefinition& definition, const QList<qint32>& ids, const QString& idColumn) const;
    /// The members of a stored list as they are now: its key columns and
    /// output columns, restricted to its rows of listmmbr (with the statuses
    /// asked) and to the records `visibility` lets the user see, in the
    /// stored order. Membership comes from listmmbr alone: no condition runs.
    /// Joins are those of the list's kind and of the tables its columns and
    /// order name; an output column or sort field the database no longer has
    /// is left out and named in `dropped`. Throws ListError for a list of no
    /// known kind.
    ListMembersQuery renderMembers(const ListMembersRequest& request, const Visibility& visibility) const;

    /// Refuses a value that does not belong to a coded field's list
    /// (ListError with the message to show).
    static void checkValue(const ListCondition& condition);

private:
    QString column(const QString& tableName, const QString& fieldName) const;
    /// The schema's column of a field; null when the table or column is not there.
    const ColumnDef* columnDef(const QString& tableName, const QString& fieldName) const;
    /// Whether the field is a column the database has, of a table in `tables`.
    bool hasColumn(const QString& tableName, const QString& fieldName, const QSet<QString>& tables) const;
    /// The tables the joins of `flags` bring in, by their qualifier; `where`
    /// and `params` get the record kind's own conditions and the user filter.
    static QSet<QString> kindTables(int flags, const Visibility& visibility, QStringList& where, QVariantList& params);
    QString conditionSql(const ListCondition& c, QVariantList& params) const;
    /// The head and joins; `groupBy` gets the GROUP BY of a list that keeps each contact once.
    QString selectAndFrom(const ListDefinition& definition, QString* keyColumn, QString* groupBy = nullptr) const;
    static bool oncePerContact(const ListDefinition& definition);
    QString perContactValue(const QString& tableName, const QString& fieldName, const char* aggregate) const;
    QString orderBy(const ListDefinition& definition) const;
    bool isNumberKeyField(const QString& tableName, const QString& fieldName) const;
    QString numberKeyOrder(const QString& key, bool descending) const;
    static QString numberKeyPerContact(const QString& column, bool descending);

    DataDictionary& m_dictionary;
    const Schema& m_schema;
    SqlDialect m_dialect;
};

/// The registry of joins between two tables, kept for the whole run of the
/// program. The builder resets it and takes its FROM parts from
/// `GetListFromClause` alone; the list wizard offers the other two.
class JoinRegistry {
public:
    static JoinRegistry& instance();
    void RegisterJoin(const QString& first, const QString& second, const QString& clause);
    /// The first unused join of the two tables in either order, now used; "" when none.
    QString TakeJoin(const QString& first, const QString& second);
    void ResetJoins();
    int count() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        QString first, second, clause;
        bool used = false;
    };
    QList<Entry> m_entries;
};

/// True for "Holdings" conditions (a field described "Holdings" of a map of table files).
bool IsHoldingsCondition(const ListCondition& condition, DataDictionary& dictionary);

} // namespace tavrell::catalog
