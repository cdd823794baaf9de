/*
 * Holds one contact list under edit: its conditions, sort levels, output columns and the table
 * flags that tie them together. An edit starts with startNew or load; each condition added or
 * removed then updates the flags, and the flags decide which columns and sort levels may stay.
 * populate runs the definition and keeps the query it found, and save writes the definition with
 * that query, with an empty one, or with no members at all. m_changed tells save whether there is
 * anything to write, while m_searched and m_resultLoaded together tell it what the last populate
 * found.
 */
#include "lists/ListWizard.h"

#include "catalog/ListHoldings.h"
#include "foundation/BusyRetry.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "foundation/Rights.h"
#include "foundation/SortKey.h"
#include "foundation/TypedEntries.h"

#include <cmath>

namespace tavrell::lists {

using namespace catalog;

namespace {

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Fields of these types carry a value list, which has to be copied separately when a column is
// made from one of them.
bool isCoded(int type)
{
    return type == FieldType::ListCode || type == FieldType::FixedListCode || type == FieldType::IconCode;
}

/// The coded fields whose column holds the entry's id rather than its text.
bool storesEntryId(int type)
{
    return type == FieldType::FixedListCode || type == FieldType::IconCode;
}

// Both the description and the type must match. Such a condition keeps a product id in valueId, is
// never an output column, and shares one operator with the other holdings conditions.
bool isHoldingsField(const DataField& field)
{
    return sameText(field.FieldDesc, QLatin1String("Holdings")) && field.DataType() == FieldType::HoldingsCondition;
}

bool hasWildcards(const QString& text)
{
    return text.contains(u'*') || text.contains(u'?');
}

// The Fields-menu groups in menu order: alias, table flag, right (none: none needed).
struct GroupRow {
    const char* alias;
    int flag;
    std::optional<Right> right;
};
// The order matters: FieldGroupAliases returns its aliases in it, and mapOfGroup takes the last
// match in it.
constexpr GroupRow wizardGroups[] = {
    {"clients", qtClients, Right::Contacts},   {"clntudf", qtClntUdf, Right::Contacts},
    {"clntudf2", qtClntUdf2, Right::Contacts}, {"projects", qtProjects, Right::Projects},
    {"projudf", qtProjUdf, Right::Projects},   {"billing", qtBilling, Right::BillingAccounts},
    {"history", qtHistory, Right::Contacts},   {"reminder", qtReminder, Right::Contacts},
    {"library", qtLibrary, std::nullopt},                  {"accounts", qtAccounts, Right::Accounts},
    {"acctudf", qtAcctUdf, Right::Accounts},   {"products", qtProducts, Right::Products},
    {"produdf", qtProdUdf, Right::Products},
};

// The wizard's alias of a table name: rows stored under the physical table
// files name their kind by their sub-type.
QString aliasOf(const QString& table, int subType)
{
    // "files" with sub-type 2 becomes "accounts". With an unknown sub-type it stays "files", which
    // has no row in wizardGroups, so tableBit gives 0 for it.
    if (!sameText(table, QLatin1String("files")))
        return table.toLower();
    switch (subType) {
    case 1: return QStringLiteral("projects");
    case 2: return QStringLiteral("accounts");
    case 3: return QStringLiteral("billing");
    default: return table.toLower();
    }
}

// An unknown table gives 0, which no flag test passes, so its sort level or output column is
// dropped as stale.
int tableBit(const QString& table)
{
    for (const GroupRow& g : wizardGroups)
        if (sameText(table, QLatin1String(g.alias)))
            return g.flag;
    return 0;
}

// Stands in for table flags of 0, so that a list without conditions restricts nothing instead of
// refusing every table.
constexpr int AllTables = 0x2FFF;

} // namespace

// ---- free rules -----------------------------------------------------------------------------------

QList<ListKindChoice> ListKindChoices(const RightCheck& hasRight, const QString& projectsTerm)
{
    QList<ListKindChoice> out;
    out.append({QStringLiteral("Contacts"), ltContacts, 0x61});
    if (hasRight(Right::Accounts))
        out.append({QStringLiteral("Accounts/Contacts including Holdings"), ltAccounts, 0x361});
    if (hasRight(Right::Projects))
        out.append({projectsTerm + QStringLiteral("/Contacts"), ltProjects, 0xE3});
    if (hasRight(Right::BillingAccounts))
        out.append({QStringLiteral("Billing Accounts/Contacts"), ltBillingAccounts, 0x65});
    if (hasRight(Right::Products))
        out.append({QStringLiteral("Products"), ltProducts, 0xC00});
    if (hasRight(Right::PlannerAndScheduling))
        out.append({QStringLiteral("Contacts by Commitment"), 100, 0x71});
    out.append({QStringLiteral("Contacts by History Log"), 101, 0x69});
    if (hasRight(Right::Library))
        out.append({QStringLiteral("Library Documents"), ltLibrary, 0x2000});
    return out;
}

// Codes 100 and 101 are answered here before ListKindFlags is asked. Their flags must stay equal
// to those ListKindChoices offers, or a stored list would open with other tables than it was made
// with.
int StoredKindFlags(int listType)
{
    switch (listType) {
    case 100: return 0x71;
    case 101: return 0x69;
    default: return ListKindFlags(listType);
    }
}

// Gives the flags a condition on this table adds, and whether it opens the contacts-only box. The
// flags of several conditions are joined by OR: contacts (0x61) with accounts (0x361) give 0x361,
// and with projects (0xE3) give 0xE3.
ConditionTable ConditionTableFlags(const QString& table, int subType)
{
    const auto is = [&table](const char* name) { return sameText(table, QLatin1String(name)); };
    if (is("clients") || is("clntudf") || is("clntudf2"))
        return {0x61, false};
    if (is("accounts") || is("acctudf"))
        return {0x361, true};
    if (is("billing"))
        return {0x65, true};
    if (is("projects") || is("projudf"))
        return {0xE3, true};
    // Reached when a field names the physical table instead of an alias, as rebuildFlags passes it
    // for a field without a map. The sub-type then picks the same flags as the alias would.
    if (is("files"))
        return {subType == 1 ? 0xE3 : subType == 2 ? 0x361 : subType == 3 ? 0x65 : 0, true};
    if (is("history"))
        return {0x69, false};
    if (is("reminder"))
        return {0x71, false};
    if (is("products") || is("produdf"))
        return {0xC00, false};
    if (is("library"))
        return {0x2000, false};
    return {};
}

// A group is offered when its flag is set, the user holds its right, if it needs one, and its map
// is present. Flags of 0 mean that no kind is settled yet and open every group in AllTables.
QStringList FieldGroupAliases(int flags, const FieldMapsByAlias& maps, const RightCheck& hasRight)
{
    if (flags == 0)
        flags = AllTables;
    QStringList out;
    for (const GroupRow& g : wizardGroups) {
        const QString alias = QString::fromLatin1(g.alias);
        if ((flags & g.flag) && (!g.right || hasRight(*g.right)) && maps.contains(alias))
            out << alias;
    }
    return out;
}

// Unlike in FieldGroupAliases, flags of 0 give an empty tree here, and rights are not asked. The
// udf rows test the flag of their main table, so they come and go with it.
QStringList FieldTreeAliases(int flags, bool contactsOnly, const FieldMapsByAlias& maps)
{
    struct TreeRow {
        const char* alias;
        int flag;
        bool fileTable;
        int subType;
    };
    static constexpr TreeRow rows[] = {
        {"clients", qtClients, false, 0},    {"clntudf", qtClients, false, 0},  {"clntudf2", qtClients, false, 0},
        {"projects", qtProjects, true, 1},   {"projudf", qtProjects, true, 0},  {"accounts", qtAccounts, true, 2},
        {"acctudf", qtAccounts, true, 0},    {"billing", qtBilling, true, 3},   {"products", qtProducts, false, 0},
        {"produdf", qtProducts, false, 0},   {"library", qtLibrary, false, 0},
    };
    QStringList out;
    for (const TreeRow& r : rows) {
        const QString alias = QString::fromLatin1(r.alias);
        const FieldMap* map = maps.value(alias);
        if (!(flags & r.flag) || !map || (r.fileTable && contactsOnly))
            continue;
        // A row with sub-type 0 takes the map as it is; the others need the map's own sub-type to
        // agree, so "accounts" appears only with a map of sub-type 2.
        if (r.subType != 0 && map->SubType != r.subType)
            continue;
        out << alias;
    }
    return out;
}

QStringList InitialOperators()
{
    return {QStringLiteral("equal to"),
            QStringLiteral("less than"),
            QStringLiteral("less than or equal to"),
            QStringLiteral("greater than"),
            QStringLiteral("greater than or equal to"),
            QStringLiteral("not equal to "),
            QStringLiteral("that are empty"),
            QStringLiteral("that are not empty")};
}

QString ConditionRefusedTitle()
{
    return QStringLiteral("Error! Cannot build criteria!");
}

QString ConditionLine(const QString& binding, const QString& fieldDesc, const QString& operatorText, const QString& valueText)
{
    // leftJustified pads a short description to 30 characters but does not cut a longer one, so
    // the tabs are what separates the parts reliably.
    return binding + u'\t' + fieldDesc.leftJustified(30, u' ') + u'\t' + operatorText + u'\t' + valueText;
}

// ---- the wizard -----------------------------------------------------------------------------------

ListWizard::ListWizard(DBase& db, ListStore& store, FieldMapsByAlias maps, RightCheck hasRight)
    : m_db(db), m_store(store), m_maps(std::move(maps)), m_hasRight(std::move(hasRight))
{
}

ListWizard::~ListWizard() = default;

// The definition is cleared before the default columns are set, because those are worked out from
// its flags and conditions. The type stays -1 until chooseKind, and the id stays 0 until a save
// returns one.
void ListWizard::startNew(qint32 ownerId)
{
    m_def = {};
    m_lines.clear();
    m_result.reset();
    m_droppedConditions.clear();
    m_isNew = true;
    m_listId = 0;
    m_listType = -1;
    m_ownerId = ownerId;
    m_name = QStringLiteral("New List");
    // Lets the first populate with conditions replace these columns by the defaults that fit the
    // conditions.
    m_resetOutput = true;
    m_resultLoaded = m_searched = m_notPopulated = false;
    SetDefaultOutputFields(false);
    m_changed = true;
}

// Everything is read into locals inside the transaction, and the wizard's own state changes only
// after the commit. A list that is locked or cannot be read therefore leaves the wizard as it was.
void ListWizard::load(qint32 listId)
{
    LoadedList loaded;
    FieldMap columns;
    QString name;
    QStringList dropped;
    try {
        // Reading the list takes its row's lock for a moment, so that a list
        // another workstation is writing is refused rather than read half-way.
        DBase::Transaction t(m_db);
        // NOWAIT makes PostgreSQL fail at once when another session holds the row, instead of
        // waiting for it. That error is turned into ListLocked below.
        if (m_db.engine() == Engine::PostgreSQL)
            m_db.scalar(QStringLiteral("SELECT id FROM lists WHERE id = ? FOR UPDATE NOWAIT"), {listId});
        loaded = m_store.LoadListCriteria(listId, m_maps, &dropped);
        m_store.LoadListColumns(columns, listId, m_maps);
        name = m_db.scalar(QStringLiteral("SELECT ListName FROM lists WHERE id = ?"), {listId}).toString();
        t.commit();
    } catch (const DbError& e) {
        if (isBusy(e))
            throw ListLocked();
        throw;
    }
    m_def = {};
    m_result.reset();
    m_isNew = false;
    m_listId = listId;
    m_listType = loaded.listType;
    m_ownerId = loaded.ownerId;
    m_name = name;
    m_resultLoaded = m_searched = m_notPopulated = m_resetOutput = false;
    // A condition on a field the user's maps no longer hold cannot be shown.
    for (const ListCondition& c : std::as_const(loaded.conditions)) {
        const FieldMap* map = c.field ? m_maps.value(c.field->TableName.toLower()) : nullptr;
        // A holdings field needs only its table's map; its name is not looked up there as the
        // names of other fields are.
        if (map && (isHoldingsField(*c.field) || !map->FieldDesc(c.field->FieldName).isEmpty()))
            m_def.conditions.append(c);
    }
    // The first condition has nothing before it to be joined to, so its and/or word must go if the
    // conditions ahead of it were left out.
    if (!m_def.conditions.isEmpty())
        m_def.conditions.first().binding.clear();
    m_def.sort = loaded.sort;
    m_def.outputFields = columns;
    // The order of the next steps counts: the conditions give the flags, the stored kind supplies
    // them when no condition is left, and only then can the columns be filtered by them.
    rebuildFlags();
    if (m_def.conditions.isEmpty())
        m_def.tableFlags = StoredKindFlags(m_listType);
    FilterOutputFields();
    // A list of contacts whose conditions reach into projects, billing or accounts opens as
    // contacts-only even if it was not stored so, since its members are the contacts and not those
    // records.
    m_def.contactsOnly = loaded.contactsOnly
                         || (m_listType == ltContacts
                             && (m_def.tableFlags & (qtProjects | qtBilling | qtProjUdf | qtAccounts | qtAcctUdf)));
    if (m_def.contactsOnly)
        m_notPopulated = true;
    // The list opens without the conditions it can no longer search, so that
    // it can be put right; a save stores it so, the members staying as they are.
    m_droppedConditions = dropped;
    m_changed = !dropped.isEmpty();
}

void ListWizard::chooseKind(const ListKindChoice& choice)
{
    m_def.tableFlags = choice.tableFlags;
    // A stored list keeps the type it was loaded with; only its table flags follow the choice.
    if (m_isNew)
        m_listType = choice.code;
}

// Finds the map by the description shown in the menu, trimmed and without regard to case. The loop
// does not stop at a match, so the last map in menu order wins if two share a description.
const FieldMap* ListWizard::mapOfGroup(const QString& group) const
{
    const FieldMap* found = nullptr;
    for (const GroupRow& g : wizardGroups) {
        const FieldMap* map = m_maps.value(QString::fromLatin1(g.alias));
        if (map && sameText(map->TableDesc.trimmed(), group.trimmed()))
            found = map;
    }
    return found;
}

// Null when the group is unknown, the description is empty or the map has no field of that
// description. addCondition reports each of these as a missing field.
std::shared_ptr<DataField> ListWizard::fieldOf(const QString& group, const QString& fieldDesc) const
{
    const FieldMap* map = mapOfGroup(group);
    if (!map || fieldDesc.isEmpty())
        return nullptr;
    const QString name = map->FieldName(fieldDesc);
    return name.isEmpty() ? nullptr : map->GetField(name);
}

// Empty when no condition is on holdings. Since operatorsFor offers nothing but this symbol once
// it is in use, it does not matter which holdings condition supplies it.
QString ListWizard::holdingsSymbolInUse() const
{
    QString symbol;
    for (const ListCondition& c : m_def.conditions)
        if (c.field && isHoldingsField(*c.field))
            symbol = c.op;
    return symbol;
}

QList<OfferedOperator> ListWizard::operatorsFor(const DataField& field) const
{
    QStringList descriptions, symbols;
    const int n = field.GetFieldOperators(descriptions, symbols);
    const QString only = isHoldingsField(field) ? holdingsSymbolInUse() : QString();
    QList<OfferedOperator> out;
    // The position handed out is the one in the full operator list, because addCondition looks it
    // up there. If only the third operator is left for a holdings field, its position is still 2.
    for (int i = 0; i < n; ++i)
        if (only.isEmpty() || symbols.at(i) == only)
            out.append({descriptions.at(i), symbols.at(i), i});
    return out;
}

// Checks the entry step by step and builds the condition aside; the definition is touched only
// after the last check, so a refused entry adds no condition. The text is turned into the type the
// field is searched by: choices, amount, number, date, time, entry id or plain text.
AddOutcome ListWizard::addCondition(const ConditionEntry& entry, const QString& andOr)
{
    // Refusals for a missing field, a missing operator or a misplaced wildcard still mark the list
    // as changed and not populated, unlike the value refusals further down.
    const auto refuse = [this](AddRefusal why, const QString& text) {
        m_changed = m_notPopulated = true;
        return AddOutcome{why, text};
    };
    if (entry.fieldDesc.trimmed().isEmpty())
        return refuse(AddRefusal::NoField, QStringLiteral("A Field must be selected for all query criteria"));
    const std::shared_ptr<DataField> field = fieldOf(entry.group, entry.fieldDesc);
    if (!field)
        return refuse(AddRefusal::NoField, QStringLiteral("A Field must be selected for all query criteria"));
    QStringList descriptions, symbols;
    const int operatorCount = field->GetFieldOperators(descriptions, symbols);
    if (entry.operatorPosition < 0 || entry.operatorPosition >= operatorCount)
        return refuse(AddRefusal::NoOperator, QStringLiteral("An Operator must be selected for all query criteria"));
    const int type = field->DataType();
    const QString text = entry.valueText.trimmed();
    // A day or a time of day matches a pattern only with the first operator;
    // a number or an amount never does, whatever the operator.
    const bool patternOperator = entry.firstOperator && type != FieldType::Number && type != FieldType::Currency;
    // "1*" on a number field is refused with any operator, while on a date field it passes this
    // test when firstOperator is set. Fields of other types are not tested here.
    if (!patternOperator
        && (type == FieldType::Number || type == FieldType::Currency || type == FieldType::Date || type == FieldType::PriceDate
            || type == FieldType::Time)
        && hasWildcards(text))
        return refuse(AddRefusal::Wildcards, QStringLiteral("Wildcards are not valid for this query operation!"));

    ListCondition c;
    c.field = field;
    c.op = symbols.at(entry.operatorPosition);
    const QString noValue = QStringLiteral("A Value must be specified for all query criteria");
    // Value refusals leave the entry as the user typed it and mark nothing.
    if (isHoldingsField(*field)) {
        // The product id is what a holdings condition is about; the text is kept beside it for the
        // line shown to the user.
        if (entry.productId <= 0)
            return AddOutcome{AddRefusal::NoValue, noValue};
        c.valueId = entry.productId;
        c.value = text;
    } else if (field->UsesValue(c.op)) {
        // An operator that uses no value skips this whole block, including checkValue, and
        // whatever was typed beside it is ignored.
        if (text.isEmpty())
            return AddOutcome{AddRefusal::NoValue, noValue};
        if (IsMultiChoiceOperator(type, c.op)) {
            // SkipEmptyParts removes parts with nothing between the commas, and the test on the
            // trimmed part removes those of blanks only: "a,, ,b" gives the choices "a" and "b".
            for (const QString& part : text.split(u',', Qt::SkipEmptyParts))
                if (!part.trimmed().isEmpty())
                    c.choices << part.trimmed();
        } else if (IsNumericFieldType(type)) {
            const AddOutcome notNumber{AddRefusal::NotNumber, QStringLiteral("The Value entered must be a number.")};
            const auto number = DecimalNumber::parse(text);
            if (!number)
                return notNumber;
            if (type == FieldType::Currency) {
                // An amount money cannot hold (too large, too many decimals) is refused by the field's name.
                TypedEntries typed;
                const Currency amount = typed.amount(field->FieldDesc, number->toPlain());
                if (const auto& refused = typed.refusal())
                    return AddOutcome{AddRefusal::BadValue, refused->text};
                c.value = QVariant::fromValue(amount);
            } else {
                // A number past what a double holds ("1e400") read as infinity:
                // a line with no value and a search that found nothing.
                bool read = false;
                const double value = number->toPlain().toDouble(&read);
                if (!read || !std::isfinite(value))
                    return notNumber;
                c.value = value;
            }
        } else if (type == FieldType::Date || type == FieldType::PriceDate || type == FieldType::Time) {
            QString typed = text;
            // Dashes are taken as slashes before anything is read, so "3-5-2020" is handled as
            // "3/5/2020", also inside a pattern.
            typed.replace(u'-', u'/');
            if (hasWildcards(typed)) {
                // Times are matched on the 24-hour clock: a pattern with AM or PM
                // whose hour is a wildcard names hours no one pattern there does.
                if (type == FieldType::Time && !TimePatternKey(typed))
                    return AddOutcome{AddRefusal::BadValue,
                                      QStringLiteral("Type the hour of a time with wildcards and AM or PM in digits, as in 1:* PM, "
                                                     "or type the time on the 24-hour clock, as in 1?:*.")};
                c.value = typed;
            } else if (type == FieldType::Time) {
                const auto time = ReadTimeText(typed);
                if (!time)
                    return AddOutcome{AddRefusal::NoValue, noValue};
                c.value = *time;
            } else {
                const auto date = ReadDateTimeText(typed);
                if (!date)
                    return AddOutcome{AddRefusal::NoValue, noValue};
                // Only the day is kept; a time typed after the date is dropped.
                c.value = date->date();
            }
        } else if (storesEntryId(type)) {
            // A field coded by id keeps the id of its entry (a text list code
            // such as Person Type stores the entry's text, so keeps the text);
            // a text that names no entry is refused by the check below.
            const ValueList values = field->GetValues();
            // The text is stored first and replaced by the id of the first entry that matches it
            // without regard to case. valueText later tells the two apart by the type of the
            // stored value.
            c.value = text;
            for (int i = 0; i < values.count(); ++i)
                if (sameText(values.texts.value(i), text)) {
                    c.value = values.ids.at(i);
                    break;
                }
        } else {
            // A yes/no column holds only the two answers: a text naming
            // neither is refused here rather than searched for as yes.
            const FieldMap* map = mapOfGroup(entry.group);
            // Fields of a map marked IsUDF are exempt and go on to checkValue with their text as
            // typed.
            if (type == FieldType::YesNo && map && !map->IsUDF && !YesNoOfText(text))
                return AddOutcome{AddRefusal::BadValue,
                                  QStringLiteral("\"%1\" is not one of the values of %2.").arg(text, field->FieldDesc)};
            c.value = text;
        }
        try {
            // A ListError thrown here becomes an ordinary refusal, and the definition has not been
            // touched yet.
            ListQueryBuilder::checkValue(c);
        } catch (const ListError& e) {
            return AddOutcome{AddRefusal::BadValue, e.text()};
        }
    }

    // Until the first condition the flags come from the chosen kind; from then on they must follow
    // the conditions alone. The library kind keeps its flag.
    if (m_def.conditions.isEmpty() && m_def.tableFlags != qtLibrary)
        m_def.tableFlags = 0;
    c.binding = m_def.conditions.isEmpty() ? QString() : andOr;
    m_def.conditions.append(c);
    const FieldMap* map = mapOfGroup(entry.group);
    // The map cannot be null here: fieldOf found the field through the same group.
    registerTable(map->TableAlias(), map->SubType);
    // m_lines runs parallel to the conditions, so both must grow together; rebuildFlags makes the
    // lines anew after a removal.
    m_lines.append(lineOf(c));
    m_changed = m_notPopulated = true;
    return {};
}

// The way back from addCondition: turns a stored condition into what the user would have entered.
// An index out of range gives an entry with its defaults.
ConditionEntry ListWizard::entryOf(int index) const
{
    ConditionEntry e;
    if (index < 0 || index >= m_def.conditions.size())
        return e;
    const ListCondition& c = m_def.conditions.at(index);
    const FieldMap* map = m_maps.value(c.field->TableName.toLower());
    e.group = map ? map->TableDesc.trimmed() : QString();
    e.fieldDesc = c.field->FieldDesc;
    QStringList descriptions, symbols;
    const int n = c.field->GetFieldOperators(descriptions, symbols);
    // A symbol the field no longer offers falls back to the first operator.
    e.operatorPosition = 0;
    for (int i = 0; i < n; ++i)
        if (sameText(symbols.at(i), c.op)) {
            e.operatorPosition = i;
            break;
        }
    e.firstOperator = e.operatorPosition == 0;
    e.valueText = c.field->UsesValue(c.op) ? valueText(c) : QString();
    e.productId = c.valueId;
    return e;
}

// Takes a condition out and returns it as an entry, or nothing for an index out of range. The
// entry has to be made before the removal, while the index still points at the condition.
std::optional<ConditionEntry> ListWizard::removeCondition(int index)
{
    if (index < 0 || index >= m_def.conditions.size())
        return std::nullopt;
    ConditionEntry entry = entryOf(index);
    m_def.conditions.removeAt(index);
    if (!m_def.conditions.isEmpty())
        m_def.conditions.first().binding.clear();
    // Flags joined by OR cannot be taken back one at a time, so they are gathered again from what
    // is left. Removing the accounts condition beside a contacts one brings 0x361 back to 0x61.
    // Columns and sort levels are checked afterwards, against the new flags.
    rebuildFlags();
    // With no condition left, the next populate that has conditions again starts from the default
    // columns for them.
    if (m_def.conditions.isEmpty())
        m_resetOutput = true;
    FilterOutputFields();
    m_droppedSort += dropStaleSortLevels();
    m_changed = m_notPopulated = true;
    return entry;
}

QString ListWizard::valueText(const ListCondition& c) const
{
    // A multiple-choice condition keeps its values in choices and leaves value unset, so the
    // choices are looked at first.
    if (!c.choices.isEmpty())
        return c.choices.join(QStringLiteral(", "));
    if (!c.value.isValid() || c.value.isNull())
        return {};
    const int type = c.field ? c.field->DataType() : 0;
    // A coded value that is not text is an entry id and is shown by the entry's text, or as the
    // bare id when the list has no such entry.
    if (c.field && isCoded(type) && c.value.typeId() != QMetaType::QString) {
        const QString text = c.field->GetValueByID(c.value.toInt());
        return text.isEmpty() ? VariantText(c.value) : text;
    }
    switch (c.value.typeId()) {
    case QMetaType::QDate: return FormatShortDate(c.value.toDate());
    case QMetaType::QDateTime: return FormatShortDate(c.value.toDateTime().date());
    case QMetaType::QTime: return FormatMediumTime(c.value.toTime());
    default: return VariantText(c.value);
    }
}

// A value is shown in single quotes; an operator without a value, or an empty value, leaves that
// part of the line blank.
QString ListWizard::lineOf(const ListCondition& c) const
{
    const QVariant description = c.field->GetOperatorDescription(c.op);
    const QString value = c.field->UsesValue(c.op) ? valueText(c) : QString();
    return ConditionLine(c.binding, c.field->FieldDesc, description.isValid() ? description.toString() : c.op,
                         value.isEmpty() ? QString() : u'\'' + value + u'\'');
}

void ListWizard::registerTable(const QString& tableName, int subType)
{
    const ConditionTable t = ConditionTableFlags(tableName, subType);
    m_def.tableFlags |= t.flags;
    // The box follows the last table registered.
    m_contactsOnlyAllowed = t.allowsContactsOnly;
    // When the last table closes the box, a contacts-only setting survives only if the flags
    // gathered so far still take in projects, billing or accounts.
    if (!m_contactsOnlyAllowed)
        m_def.contactsOnly = m_def.contactsOnly && (m_def.tableFlags & (qtProjects | qtBilling | qtAccounts));
}

// Works through the conditions in their order, because registerTable lets the last one decide
// whether the contacts-only box is open.
void ListWizard::rebuildFlags()
{
    m_def.tableFlags = 0;
    m_contactsOnlyAllowed = false;
    m_lines.clear();
    for (const ListCondition& c : std::as_const(m_def.conditions)) {
        const FieldMap* map = m_maps.value(c.field->TableName.toLower());
        // Without a map the field's own table and sub-type are used, which may be the physical
        // "files" table.
        registerTable(map ? map->TableAlias() : c.field->TableName, map ? map->SubType : c.field->SubType);
        m_lines.append(lineOf(c));
    }
}

// Marks the result as out of date even if the setting is the same as before. The output columns
// are not touched here.
void ListWizard::setContactsOnly(bool on)
{
    m_def.contactsOnly = on;
    m_notPopulated = true;
    m_changed = true;
}

void ListWizard::setName(const QString& name)
{
    // A blank name becomes "List"; any other name is kept as given, with its outer blanks.
    const QString given = name.trimmed().isEmpty() ? QStringLiteral("List") : name;
    if (given != m_name)
        m_changed = true;
    m_name = given;
}

void ListWizard::setOwnerId(qint32 id)
{
    if (id != m_ownerId)
        m_changed = true;
    m_ownerId = id;
}

// ---- sort levels and output columns ------------------------------------------------------------

QString ListWizard::sortDescription(int level) const
{
    // There are three levels, 0 to 2, and one with an empty field name is unused. Both a bad level
    // and an unused one give an empty text.
    if (level < 0 || level > 2)
        return {};
    const ListSortField& s = m_def.sort[size_t(level)];
    if (s.fieldName.isEmpty())
        return {};
    const FieldMap* map = m_maps.value(s.tableName.toLower());
    const QString desc = map ? map->FieldDesc(s.fieldName) : QString();
    return desc.isEmpty() ? s.fieldName : desc;
}

// Leaves the direction of the level as it was. Changing the sort marks the list as changed but not
// as in need of a new populate.
void ListWizard::setSortLevel(int level, const QString& alias, const QString& fieldName)
{
    if (level < 0 || level > 2)
        return;
    ListSortField& s = m_def.sort[size_t(level)];
    s.tableName = alias;
    s.fieldName = fieldName;
    m_changed = true;
}

void ListWizard::setSortDescending(int level, bool descending)
{
    if (level < 0 || level > 2)
        return;
    m_def.sort[size_t(level)].descending = descending;
    m_changed = true;
}

// Removes the sort levels whose table the flags no longer take in and returns their descriptions.
// Callers add these to m_droppedSort.
QStringList ListWizard::dropStaleSortLevels()
{
    const int flags = m_def.tableFlags ? m_def.tableFlags : AllTables;
    QStringList dropped;
    std::array<ListSortField, 3> kept{};
    size_t next = 0;
    for (int level = 0; level < 3; ++level) {
        const ListSortField& s = m_def.sort[size_t(level)];
        if (s.fieldName.isEmpty())
            continue;
        if (!(flags & tableBit(s.tableName))) {
            // The description is read from m_def.sort, so it has to be taken before the kept
            // levels replace it.
            dropped << sortDescription(level);
            continue;
        }
        // Kept levels move up with their direction. If level 1 is dropped, the field at level 2
        // becomes the second sort level and the last one is left unused.
        kept[next++] = s;
    }
    // When nothing was dropped the levels stay exactly where they are, even with an unused one
    // between two others.
    if (!dropped.isEmpty()) {
        m_def.sort = kept;
        m_changed = true;
    }
    return dropped;
}

bool ListWizard::addOutputField(const QString& alias, const QString& fieldName)
{
    const FieldMap* map = m_maps.value(alias.toLower());
    const auto field = map ? map->GetField(fieldName) : nullptr;
    if (!field || isHoldingsField(*field))
        return false;
    const FieldMap& out = m_def.outputFields;
    for (int i = 1; i <= out.ItemCount(); ++i) {
        const auto f = out.GetField(i);
        // Columns may carry the physical table name, so they are brought to their alias before the
        // comparison. Otherwise the same account column under "files" and under "accounts" would
        // be added twice.
        if (sameText(aliasOf(f->TableName, f->SubType), map->TableAlias()) && sameText(f->FieldName, field->FieldName))
            return false;
    }
    auto added = m_def.outputFields.AddField(field->FieldName, field->FieldDesc, field->DataType(),
                                             {.table = map->TableAlias(), .subType = map->SubType, .useDefaultIndex = true,
                                              .listType = -1});
    // AddField is given only name, description and type, so a coded column gets its value list
    // separately.
    if (isCoded(field->DataType()))
        added->SetValues(field->GetValues());
    m_changed = true;
    return true;
}

bool ListWizard::removeOutputField(int position)
{
    // Positions count from 1, and the last remaining column cannot be removed.
    if (m_def.outputFields.ItemCount() <= 1 || position < 1 || position > m_def.outputFields.ItemCount())
        return false;
    m_def.outputFields.RemoveField(position);
    m_changed = true;
    return true;
}

// Swaps the column with the one `step` places away and refuses a move past either end. Position 3
// with step -1 swaps list indexes 2 and 1.
bool ListWizard::moveOutputField(int position, int step)
{
    const FieldMap& out = m_def.outputFields;
    const int target = position + step;
    if (position < 1 || position > out.ItemCount() || target < 1 || target > out.ItemCount())
        return false;
    QList<std::shared_ptr<DataField>> fields;
    for (int i = 1; i <= out.ItemCount(); ++i)
        fields << out.GetField(i);
    fields.swapItemsAt(position - 1, target - 1);
    // The new order is built in a separate map, since `out` refers to the one being replaced. The
    // field objects themselves are added again, not rebuilt from their names as elsewhere.
    FieldMap moved;
    for (const auto& f : std::as_const(fields))
        moved.AddFieldReference(f, /*byIndex*/ true);
    m_def.outputFields = moved;
    m_changed = true;
    return true;
}


// Replaces all columns: first the fixed ones for the list type the flags give, then one for each
// condition's field that can be shown. With contactsOnly the record number columns are left out.
void ListWizard::SetDefaultOutputFields(bool contactsOnly)
{
    FieldMap out;
    const auto fixed = [&out](const char* name, const QString& desc, const char* table) {
        out.AddField(QString::fromLatin1(name), desc, FieldType::Text,
                     {.table = QString::fromLatin1(table), .subType = -1, .useDefaultIndex = true, .listType = -1});
    };
    const QString contactName = QStringLiteral("Contact's Full Name");
    switch (ListTypeFromFlags(m_def.tableFlags)) {
    case ltContacts: fixed("Name", contactName, "clients"); break;
    case ltProjects:
        fixed("Name", contactName, "clients");
        if (!contactsOnly)
            fixed("accnum", QStringLiteral("Project Number"), "projects");
        break;
    case ltAccounts:
        fixed("Name", contactName, "clients");
        if (!contactsOnly)
            fixed("accnum", QStringLiteral("Account Number"), "accounts");
        break;
    case ltBillingAccounts:
        fixed("Name", contactName, "clients");
        if (!contactsOnly)
            fixed("accnum", QStringLiteral("Billing Account Name/#"), "billing");
        break;
    case ltProducts: fixed("symbol", QStringLiteral("Product Symbol"), "products"); break;
    case ltLibrary:
        fixed("title", QStringLiteral("Title"), "library");
        fixed("doctitle", QStringLiteral("Document name"), "library");
        break;
    default: break;
    }
    for (const ListCondition& c : std::as_const(m_def.conditions)) {
        const DataField& f = *c.field;
        const QString table = f.TableName;
        // Skipped are fields already in the map, holdings, reminder and history fields, and, with
        // contactsOnly, whatever is not in the clients table itself.
        if (out.FieldInMap(f.FieldDesc, {}, table, true) || isHoldingsField(f) || sameText(table, QLatin1String("reminder"))
            || sameText(table, QLatin1String("history")) || (contactsOnly && !sameText(table, QLatin1String("clients"))))
            continue;
        auto added = out.AddField(f.FieldName, f.FieldDesc, f.DataType(),
                                  {.table = table, .subType = -1, .useDefaultIndex = true, .listType = -1});
        if (isCoded(f.DataType()))
            added->SetValues(f.GetValues());
    }
    m_def.outputFields = out;
}

// Rebuilds the columns, keeping those whose table the flags take in and whose field the user's map
// still has. The flags must be up to date before this is called.
void ListWizard::FilterOutputFields()
{
    const int flags = m_def.tableFlags ? m_def.tableFlags : AllTables;
    FieldMap kept;
    const FieldMap& out = m_def.outputFields;
    for (int i = 1; i <= out.ItemCount(); ++i) {
        const auto f = out.GetField(i);
        const QString alias = aliasOf(f->TableName, f->SubType);
        const FieldMap* map = m_maps.value(alias);
        if (!(flags & tableBit(alias)) || !map || map->FieldDesc(f->FieldName).isEmpty())
            continue;
        // The kept column is stored under the map's alias, even if it came in under the physical
        // table name.
        auto added = kept.AddField(f->FieldName, f->FieldDesc, f->DataType(),
                                   {.table = map->TableAlias(), .subType = f->SubType, .useDefaultIndex = true,
                                    .listType = -1});
        if (isCoded(f->DataType()))
            added->SetValues(f->GetValues());
    }
    m_def.outputFields = kept;
}

// ---- populate and save --------------------------------------------------------------------------

MemberPageQuery ListWizard::populate(int firstPage)
{
    // Done once for a new set of conditions, so columns the user picks afterwards survive later
    // runs. m_resetOutput is set again when the last condition is removed.
    if (m_resetOutput && !m_def.conditions.isEmpty()) {
        SetDefaultOutputFields(m_def.contactsOnly);
        m_resetOutput = false;
    }
    m_droppedSort += dropStaleSortLevels();
    // The store is handed a copy, so the run leaves the wizard's own definition alone.
    ListDefinition def = m_def;
    // A run that fails throws before anything below: the last result stays,
    // and a save keeps the members it would have replaced.
    const ListRun run = m_store.RunListQuery(def);
    MemberPageQuery found;
    if (!m_def.conditions.isEmpty() && !run.query.empty)
        found = OpenQueryPages(m_db, run.query, firstPage);
    m_result.reset();
    m_resultLoaded = false;
    m_searched = true;
    m_changed = true;
    m_notPopulated = false;
    // A run without conditions counts as one that found nothing: m_searched is set but no result
    // is kept, and the next save passes an empty query.
    if (m_def.conditions.isEmpty() || run.query.empty || found.count <= 0)
        return {};
    m_result = run.query;
    m_resultLoaded = true;
    return found;
}

// Writes the definition and, on success, turns a new list into a stored one. The right is asked
// only for a new list, and before the test for changes. A ListError becomes the error text; other
// exceptions pass through to the caller.
bool ListWizard::save(QString* error)
{
    error->clear();
    if (m_isNew && !m_hasRight(Right::CreateDeleteLists)) {
        *error = QStringLiteral("You do not have the proper access for requested operation (Create/Delete Lists).");
        return false;
    }
    if (!m_changed)
        return true;
    // Checked again here because a sort level can be set after the last populate.
    m_droppedSort += dropStaleSortLevels();
    ListDefinition def = m_def;
    // The default columns go into the copy to be stored; the wizard's own column list stays empty.
    if (def.outputFields.ItemCount() == 0)
        AddDefaultContactColumns(def.outputFields);
    // A populate that found nothing empties a stored list; without one its
    // members stay as they are.
    ListQuery none;
    none.empty = true;
    // Three cases: the query of a successful populate, an empty query after one that found
    // nothing, or null when none has been run since the list was opened.
    const ListQuery* members = m_resultLoaded ? &*m_result : (m_searched ? &none : nullptr);
    qint32 id = 0;
    try {
        id = m_store.SaveListDefinition(m_listId, m_name, def, m_ownerId, members);
    } catch (const ListError& e) {
        *error = e.text();
        return false;
    }
    if (id == 0)
        return false;  // the engine has told the user; nothing was written
    // Keeping the returned id makes the next save write to the same list instead of creating a
    // second one.
    m_listId = id;
    m_isNew = false;
    m_changed = false;
    return true;
}

} // namespace tavrell::lists
