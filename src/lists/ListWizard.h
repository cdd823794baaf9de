#pragma once

#include "catalog/ListQuery.h"
#include "catalog/ListStore.h"
#include "lists/ListCatalogue.h"
#include "lists/ListMemberQuery.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::lists {

/// The most characters a list's name holds (`lists.ListName`).
constexpr int ListNameLength = 255;

/// One answer to "What would you like to search for?": its text, the kind it
/// stands for (100 Contacts by Commitment and 101 Contacts by History Log are
/// stored as contacts lists) and the tables a search of that kind may use.
struct ListKindChoice {
    QString text;
    int code = 0;
    int tableFlags = 0;
};

/// The kinds the user may search for, in the order offered; `projectsTerm`
/// is the office's word for projects ("Projects").
QList<ListKindChoice> ListKindChoices(const RightCheck& hasRight, const QString& projectsTerm = QStringLiteral("Projects"));

/// The tables a stored list without conditions may search, by its stored kind
/// (and the two wizard-only kinds 100 and 101); 0 for any other.
int StoredKindFlags(int listType);

/// The table flags a condition on `tableName` (a map alias; "files" with
/// `subType` 1 to 3) adds, and whether such a condition lets the user keep
/// only the contacts ("Save Only Contact Information").
struct ConditionTable {
    int flags = 0;
    bool allowsContactsOnly = false;
};
ConditionTable ConditionTableFlags(const QString& tableName, int subType);

/// The aliases of the maps whose groups of the Fields menu the flags show
/// (flags 0 count as every table), in menu order, only those the user has
/// the right for and the wizard has a map of.
QStringList FieldGroupAliases(int tableFlags, const catalog::FieldMapsByAlias& maps, const RightCheck& hasRight);

/// The aliases of the maps the field tree of the output columns and the Sort
/// Fields menu offer for the tables in use, in order: never the planner or
/// history maps; with `contactsOnly` not the project, account and billing
/// account ones. A map of another sub-type, or none, is passed over.
QStringList FieldTreeAliases(int tableFlags, bool contactsOnly, const catalog::FieldMapsByAlias& maps);

/// The eight operators offered before a field is picked.
QStringList InitialOperators();

/// One operator offered for a field: its description, symbol and position
/// in the field's operator table.
struct OfferedOperator {
    QString description;
    QString symbol;
    int position = 0;
};

/// What the user has entered for one condition: the group and the field
/// picked from the Fields menu, the operator's position in the field's table,
/// the value box's text, the product picked for a holdings condition.
struct ConditionEntry {
    QString group;        ///< TableDesc of the field's map
    QString fieldDesc;    ///< the picked field's description
    int operatorPosition = -1;
    bool firstOperator = true;  ///< the operator is the first one offered
    QString valueText;
    qint32 productId = 0;
};

/// Why a condition was not added; the text to show is in `AddOutcome::message`.
enum class AddRefusal { None, NoField, NoOperator, Wildcards, NoValue, NotNumber, BadValue };

struct AddOutcome {
    AddRefusal refusal = AddRefusal::None;
    QString message;
    bool added() const { return refusal == AddRefusal::None; }
};

/// The title of the messages of a refused condition.
QString ConditionRefusedTitle();

/// A condition line: binding, TAB, the field description filled to 30, TAB,
/// operator description, TAB, value text.
QString ConditionLine(const QString& binding, const QString& fieldDesc, const QString& operatorText, const QString& valueText);

/// What a wizard's stored list could not be opened for: another workstation
/// is writing it.
class ListLocked : public std::runtime_error {
public:
    ListLocked() : std::runtime_error("list locked") {}
};

/// The List/Search Wizard's state and rules, without its window: the kind of
/// list, the conditions (each a typed `ListCondition`, written into stored
/// and runnable SQL only by the list engine), the tables in use, the output
/// columns and sort, the populate and the save. Nothing is written to the
/// database before `save`, and `save` writes the list, its definition rows
/// and its members in one transaction.
class ListWizard {
public:
    ListWizard(DBase& db, catalog::ListStore& store, catalog::FieldMapsByAlias maps, RightCheck hasRight);
    ~ListWizard();

    // ---- preparing ----
    /// A new list owned by `ownerId`.
    void startNew(qint32 ownerId);
    /// The stored list `listId`. Throws ListLocked when another workstation
    /// holds the list's row, ListError or DbError for a list that cannot be read.
    void load(qint32 listId);
    /// The name page's choice: its tables become the ones in use.
    void chooseKind(const ListKindChoice& choice);

    // ---- conditions ----
    /// The map whose TableDesc is `group` (case-blind; the last of several).
    const catalog::FieldMap* mapOfGroup(const QString& group) const;
    /// The field `fieldDesc` of the group's map; nullptr when there is none.
    std::shared_ptr<catalog::DataField> fieldOf(const QString& group, const QString& fieldDesc) const;
    /// The operators of a field; a holdings field offers only the operator
    /// the list's holdings conditions use once there is one.
    QList<OfferedOperator> operatorsFor(const catalog::DataField& field) const;
    /// Checks and adds a condition; `andOr` is the binding chosen for it
    /// ("And" or "Or"; the first condition has none).
    AddOutcome addCondition(const ConditionEntry& entry, const QString& andOr);
    /// Removes condition `index` and returns what to put back into the entry
    /// controls; nullopt for an index out of range.
    std::optional<ConditionEntry> removeCondition(int index);
    /// What condition `index` shows in the entry controls.
    ConditionEntry entryOf(int index) const;
    const QList<catalog::ListCondition>& conditions() const { return m_def.conditions; }
    int conditionCount() const { return static_cast<int>(m_def.conditions.size()); }
    QStringList conditionLines() const { return m_lines; }
    /// The display text of a condition's value (without quotes); "" for none.
    QString valueText(const catalog::ListCondition& condition) const;

    int tableFlags() const { return m_def.tableFlags; }
    bool contactsOnlyAllowed() const { return m_contactsOnlyAllowed; }
    bool contactsOnly() const { return m_def.contactsOnly; }
    /// Ticks or clears "Save Only Contact Information": the conditions need
    /// populating again.
    void setContactsOnly(bool on);

    // ---- output columns and sort ----
    const catalog::FieldMap& outputFields() const { return m_def.outputFields; }
    /// The default columns of the list's kind and one per condition field.
    void SetDefaultOutputFields(bool contactsOnly);
    /// Keeps only the output columns of tables in use.
    void FilterOutputFields();
    const std::array<catalog::ListSortField, 3>& sort() const { return m_def.sort; }
    /// The description of sort level `level` (0 primary); "" for a free level.
    QString sortDescription(int level) const;
    /// Sorts level `level` by field `fieldName` of the map `alias`.
    void setSortLevel(int level, const QString& alias, const QString& fieldName);
    void setSortDescending(int level, bool descending);
    /// Frees the sort levels whose table the query no longer uses (a
    /// condition removed) and returns their descriptions.
    QStringList dropStaleSortLevels();
    /// The descriptions of the sort levels dropped so far, for a note; emptied by the call.
    QStringList takeDroppedSortLevels() { return std::exchange(m_droppedSort, {}); }
    /// The fields of the conditions `load` left out because they no longer
    /// exist (a user field deleted since), by their captions.
    const QStringList& droppedConditions() const { return m_droppedConditions; }
    /// Adds output column `fieldName` of map `alias` at the end; false when
    /// the list shows it already (same table and field, case-blind) or the
    /// map has no such field.
    bool addOutputField(const QString& alias, const QString& fieldName);
    /// Removes output column `position` (from 1); never the last one.
    bool removeOutputField(int position);
    /// Moves output column `position` (from 1) up (-1) or down (+1).
    bool moveOutputField(int position, int step);

    // ---- populate and save ----
    /// Runs the search: the number of matches and the way to read them a page
    /// at a time, so that the result grid reads only the rows it shows (`open`
    /// unset when there is no condition or nothing matched); the first
    /// `firstPage` rows come with the number (`OpenQueryPages`). Throws
    /// ListError (the message to show) or DbError.
    MemberPageQuery populate(int firstPage = 0);
    /// Writes the list, its definition and (after a populate) its members in
    /// one transaction. False, with nothing written, when the user lacks the
    /// right to create lists (a new list) or the database refused; `error`
    /// gets the message to show.
    bool save(QString* error);

    // ---- the marks ----
    QString name() const { return m_name; }
    /// An empty name becomes "List".
    void setName(const QString& name);
    qint32 ownerId() const { return m_ownerId; }
    void setOwnerId(qint32 id);
    qint32 listId() const { return m_listId; }
    int listType() const { return m_listType; }
    bool isNew() const { return m_isNew; }
    bool changed() const { return m_changed; }
    bool notPopulated() const { return m_notPopulated; }
    bool resultLoaded() const { return m_resultLoaded; }
    bool searched() const { return m_searched; }
    void markChanged() { m_changed = true; }
    const catalog::FieldMapsByAlias& maps() const { return m_maps; }

private:
    void registerTable(const QString& tableName, int subType);
    void rebuildFlags();
    QString lineOf(const catalog::ListCondition& condition) const;
    QString holdingsSymbolInUse() const;

    DBase& m_db;
    catalog::ListStore& m_store;
    catalog::FieldMapsByAlias m_maps;
    RightCheck m_hasRight;
    catalog::ListDefinition m_def;
    QStringList m_lines;
    QStringList m_droppedSort;
    QStringList m_droppedConditions;
    std::optional<catalog::ListQuery> m_result;
    QString m_name = QStringLiteral("New List");
    qint32 m_listId = 0;
    qint32 m_ownerId = 0;
    int m_listType = -1;
    bool m_isNew = true;
    bool m_changed = false;
    bool m_notPopulated = false;
    bool m_resultLoaded = false;
    bool m_searched = false;
    bool m_resetOutput = false;
    bool m_contactsOnlyAllowed = false;
};

} // namespace tavrell::lists
