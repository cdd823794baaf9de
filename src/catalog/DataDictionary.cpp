/*
 * Fills the field maps of the catalogue and answers look-ups on them. A fixed map is cleared,
 * given its header from a constant table, then its fields one by one, each with its value list and
 * the column it needs. User-field maps take a second path, from stored definitions through
 * AddUDFsToMap, and get no value lists. BuildFieldMaps runs both paths, while RebuildUserFieldMap
 * and RefreshChoiceMap redo a part later; these three raise m_generation so that holders of copies
 * notice. The free functions at the end turn coded values into text and supply the SQL that reads
 * records by id.
 */
#include "catalog/DataDictionary.h"

#include "catalog/CatalogError.h"
#include "catalog/DictionaryTables.h"
#include "foundation/Currency.h"
#include "foundation/FieldFormat.h"

#include <QRegularExpression>

namespace tavrell::catalog {

using namespace dictionary;

namespace {

// Turns the plural project term into a singular by dropping one character: "Projects" becomes
// "Project". An empty term stays empty.
QString withoutLastCharacter(const QString& text)
{
    return text.isEmpty() ? text : text.chopped(1);
}

/// Fills in the terms that start-up sets.
QString composed(const char* pattern, const DictionarySources& s)
{
    // The terms go in one after another, so text that an earlier term brought in is searched for
    // the later marks too. With "Projects" as the plural term, "{S} Name" becomes "Project Name".
    QString text = QString::fromUtf8(pattern);
    if (!text.contains(u'{'))
        return text;
    text.replace(QLatin1String("{S}"), withoutLastCharacter(s.projectsTerm));
    text.replace(QLatin1String("{C}"), s.classTerm);
    text.replace(QLatin1String("{P}"), s.projectTerm);
    text.replace(QLatin1String("{F}"), s.financialTerm);
    return text;
}

// Makes consecutive ids for lists whose code is the position: idsFrom(0, 6) gives 0 to 5, and a
// count of 0 gives an empty list.
QList<qint32> idsFrom(qint32 first, qsizetype count)
{
    QList<qint32> ids;
    ids.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        ids.append(first + static_cast<qint32>(i));
    return ids;
}

// Keeps the session's order, so the logged-on user stays the first entry. The user's kind is not
// carried over.
ValueList visibleUserList(const DictionarySources& s)
{
    ValueList list;
    for (const DictionaryUser& u : s.visibleUsers) {
        list.texts.append(u.name);
        list.ids.append(u.id);
    }
    return list;
}

// Accepts names such as "udf_1" and refuses "1udf", "a b" and the empty string. The pattern is
// static, so it is built once and reused for each definition.
bool isPlainColumnName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return plain.match(name).hasMatch();
}

[[noreturn]] void notGiven(const QString& what)
{
    throw CatalogError(CatalogError::Kind::NotAvailable, QStringLiteral("The data dictionary needs %1").arg(what));
}

// Gives one field the value list that its row asks for. The field is addressed by name, so it has
// to be in the map already: buildFixedMap calls this after AddField, and RefreshChoiceMap calls it
// again for fields of a finished map.
void attachValues(FieldMap& map, const FieldRow& row, const DictionarySources& s)
{
    const QString name = QString::fromUtf8(row.name);
    switch (row.values) {
    case ValueSource::None:
        return;
    case ValueSource::CodeList:
        if (!s.choices)
            notGiven(QStringLiteral("the code lists"));
        map.AddMapValues(name, s.choices->GetChoiceArrays(QString::fromUtf8(row.tag)));
        return;
    case ValueSource::VisibleUsers:
        map.AddMapValues(name, visibleUserList(s));
        return;
    // The picture count, not the name count, sets the length: 12 pictures give the codes 0 to 11.
    // Without pictures the count is 0 and no code is offered.
    case ValueSource::ActivityTypes: {
        // One entry per picture: the codes are the picture positions.
        const qsizetype n = s.activityImages ? s.activityImages->size() : 0;
        map.AddMapValues(name, s.activityTypeNames, static_cast<int>(n), idsFrom(0, n));
        map.AddMapImages(name, s.activityImages);
        return;
    }
    case ValueSource::Priorities: {
        QStringList texts;
        QList<qint32> ids;
        InitPriorities(texts, ids);
        // The 5 has to match the number of entries InitPriorities fills in.
        map.AddMapValues(name, texts, 5, ids);
        return;
    }
    case ValueSource::AssetClasses: {
        if (s.assetClassNames.size() < 5)
            notGiven(QStringLiteral("the five asset class names"));
        // Cutting the names at five keeps "Unspecified" at code 5 even when the session hands over
        // a longer list.
        const QStringList texts = s.assetClassNames.mid(0, 5) << QStringLiteral("Unspecified");
        map.AddMapValues(name, texts, 6, idsFrom(0, 6));
        return;
    }
    case ValueSource::RiskGroups: {
        QStringList texts;
        QList<qint32> ids;
        // The id of a risk group is the character code of its letter, so "Risk Group A" is 65 and
        // "Risk Group H" is 72. With "Unassigned" at 100 that makes the nine entries passed below.
        for (char letter = 'A'; letter <= 'H'; ++letter) {
            texts.append(QStringLiteral("Risk Group ") + QLatin1Char(letter));
            ids.append(letter);
        }
        texts.append(QStringLiteral("Unassigned"));
        ids.append(100);
        map.AddMapValues(name, texts, 9, ids);
        return;
    }
    case ValueSource::TransTypes: {
        // Only the first 35 transaction types are offered and resolved.
        constexpr int Offered = 35;
        if (s.transTypeNames.size() < Offered)
            notGiven(QStringLiteral("the transaction type names"));
        // Ids are made for every name, but the count limits the list to the codes 0 to 34. A
        // shorter name list has already ended the build above.
        map.AddMapValues(name, s.transTypeNames, Offered, idsFrom(0, s.transTypeNames.size()));
        return;
    }
    // The position in this list is the stored code, from 0 for "Long Term" to 7 for "Capital
    // Return", so reordering or inserting a text changes the meaning of stored values.
    case ValueSource::Terms: {
        const QStringList texts = {
            QStringLiteral("Long Term"), QStringLiteral("Medium Term"), QStringLiteral("Short Term"),
            QStringLiteral("Deliver Out, Long Term"), QStringLiteral("Deliver Out, Medium Term"),
            QStringLiteral("Deliver Out, Short Term"), QStringLiteral("Capital Gains Distribution"),
            QStringLiteral("Capital Return"),
        };
        map.AddMapValues(name, texts, 8, idsFrom(0, 8));
        return;
    }
    // Code 0 means "Taxable" and 1 "Non-Taxable", so the code must not be read as a yes/no flag
    // for taxable.
    case ValueSource::Taxable:
        map.AddMapValues(name, {QStringLiteral("Taxable"), QStringLiteral("Non-Taxable")}, 2, idsFrom(0, 2));
        return;
    }
}

// Refills one map from its constant table. Clearing first lets the same map object be built
// repeatedly. Header entries that are null or NotSet are skipped, which leaves the map with what
// it holds after Clear.
void buildFixedMap(FieldMap& map, const MapTable& table, const DictionarySources& s)
{
    map.Clear();
    const MapHeader& h = table.header;
    map.TableName = QString::fromUtf8(h.tableName);
    if (h.alias)
        map.setTableAlias(QString::fromUtf8(h.alias));
    map.TableDesc = composed(h.description, s);
    if (h.recordType != NotSet)
        map.RecordType = h.recordType;
    if (h.subType != NotSet)
        map.SubType = h.subType;
    if (h.filter)
        map.Filter = QString::fromUtf8(h.filter);

    for (const FieldRow& row : table.fields) {
        FieldOptions options;
        options.isDefault = (row.flags & FieldFlag::IsDefault) != 0;
        options.isMemo = (row.flags & FieldFlag::IsMemo) != 0;
        options.isLink = (row.flags & FieldFlag::IsLink) != 0;
        options.numberDecimals = row.decimals;
        const QString name = QString::fromUtf8(row.name);
        // The field is added before its values and its dependency because both of those find it by
        // name.
        map.AddField(name, composed(row.caption, s), row.type, options);
        attachValues(map, row, s);
        if (row.needs)
            map.AddFieldDependency(name, QString::fromUtf8(row.needs));
    }
}

} // namespace

// Rebuilds the maps in a fixed order and stops at the first source error. Maps before that point
// are then new, while those after it keep their earlier fields.
void DataDictionary::BuildFieldMaps(const DictionarySources& sources)
{
    // Counted first: a build that fails half-way has changed maps too.
    ++m_generation;
    buildFixedMap(m_contact, ContactMap, sources);
    buildFixedMap(m_project, ProjectMap, sources);
    buildFixedMap(m_billing, BillingMap, sources);
    buildFixedMap(m_planner, PlannerMap, sources);
    buildFixedMap(m_history, HistoryMap, sources);
    buildFixedMap(m_account, AccountMap, sources);
    buildFixedMap(m_product, ProductMap, sources);
    buildFixedMap(m_position, PositionMap, sources);
    // Each of these calls raises m_generation again, so one build moves the counter by more than
    // one. Holders should compare for a difference, not count steps.
    for (const UserFieldMapRow& row : UserFieldMaps)
        RebuildUserFieldMap(QString::fromUtf8(row.tableName), sources);
    buildFixedMap(m_library, LibraryMap, sources);
}

// Walks the constant tables again to find the fields that use the tag, and replaces only their
// value lists; captions, order and options stay. The tag is compared without regard to case, but
// the list is then fetched under the spelling in the row.
void DataDictionary::RefreshChoiceMap(const QString& tag, const DictionarySources& sources)
{
    // Pairs each map with the table that BuildFieldMaps fills it from, and the two have to agree:
    // a fixed map added there needs an entry here or its lists go stale. User-field maps are
    // absent because their fields carry no value list.
    const std::pair<FieldMap*, const MapTable*> maps[] = {
        {&m_contact, &ContactMap}, {&m_project, &ProjectMap}, {&m_billing, &BillingMap},
        {&m_planner, &PlannerMap}, {&m_history, &HistoryMap}, {&m_account, &AccountMap},
        {&m_product, &ProductMap}, {&m_position, &PositionMap}, {&m_library, &LibraryMap}};
    bool any = false;
    for (const auto& [map, table] : maps)
        for (const FieldRow& row : table->fields)
            if (row.values == ValueSource::CodeList && row.tag && tag.compare(QLatin1String(row.tag), Qt::CaseInsensitive) == 0) {
                attachValues(*map, row, sources);
                any = true;
            }
    // One refresh counts once, however many fields use the tag. A tag that no field uses leaves
    // the counter alone, so copies stay valid.
    if (any)
        ++m_generation;
}

// RebuildUserFieldMap uses the result without a null check, so every table name in UserFieldMaps
// needs a branch here.
FieldMap* DataDictionary::userFieldMap(const QString& table)
{
    if (table == QLatin1String("clntudf"))
        return &m_contactUdf;
    if (table == QLatin1String("clntudf2"))
        return &m_financialUdf;
    if (table == QLatin1String("projudf"))
        return &m_projectUdf;
    if (table == QLatin1String("acctudf"))
        return &m_accountUdf;
    if (table == QLatin1String("produdf"))
        return &m_productUdf;
    return nullptr;
}

// The constant row supplies only the description; the fields come from the stored definitions. The
// counter goes up before the refill, so a refill that throws is still noticed. An unknown name
// throws before anything changes.
void DataDictionary::RebuildUserFieldMap(const QString& table, const DictionarySources& sources)
{
    for (const UserFieldMapRow& row : UserFieldMaps) {
        if (table == QLatin1String(row.tableName)) {
            ++m_generation;
            AddUDFsToMap(*userFieldMap(table), table, composed(row.description, sources), sources);
            return;
        }
    }
    throw CatalogError(CatalogError::Kind::OutOfRange, QStringLiteral("%1 is not a user-field table").arg(table));
}

// Works on any map the caller passes and, being static, does not touch m_generation;
// RebuildUserFieldMap does that for the dictionary's own maps.
void DataDictionary::AddUDFsToMap(FieldMap& map, const QString& table, const QString& description,
                                  const DictionarySources& sources)
{
    map.Clear();
    map.IsUDF = true;
    map.TableDesc = description;
    map.TableName = table;
    // The check comes after the clearing, so without a source the map is left with its name and
    // description but no fields.
    if (!sources.userFields)
        notGiven(QStringLiteral("the user-field definitions"));
    const int count = sources.userFields->GetNumUDFs(table, sources.currentUserId);
    // Rows count from 1. A row that is skipped leaves no gap in the map, so a field's place there
    // can be lower than its row number.
    for (int row = 1; row <= count; ++row) {
        UserFieldDefinition definition;
        // Only name, caption and type are taken: a choice field gets no
        // value list and a number field the default decimals. An amount
        // shows the decimals its box and cell show.
        if (!sources.userFields->FillUDF(table, sources.currentUserId, row, definition))
            continue;
        // The column comes from stored definitions and ends up in SELECT
        // lists: anything but a plain column name is left out.
        if (!isPlainColumnName(definition.column))
            continue;
        FieldOptions options;
        if (definition.type == FieldType::Currency)
            options.numberDecimals = AmountDecimals(definition.decimals);
        map.AddField(definition.column, definition.description, definition.type, options);
    }
}

// The table "files" holds several record kinds, so its name alone does not pick a map; with the
// default kind, Contact, it gives nullptr. For the other names the kind is ignored.
FieldMap* DataDictionary::GetFieldMap(const QString& tableName, RecordKind kind)
{
    if (tableName == QLatin1String("files")) {
        switch (kind) {
        case RecordKind::Project: return &m_project;
        case RecordKind::Account: return &m_account;
        case RecordKind::BillingAccount: return &m_billing;
        default: return nullptr;
        }
    }
    // Pointers to members let one constant table serve every dictionary; the loop below applies
    // them to this object.
    struct Named { const char* name; FieldMap DataDictionary::*map; };
    static constexpr Named named[] = {
        {"clients", &DataDictionary::m_contact},      {"clntudf", &DataDictionary::m_contactUdf},
        {"clntudf2", &DataDictionary::m_financialUdf}, {"billing", &DataDictionary::m_billing},
        {"projects", &DataDictionary::m_project},     {"reminder", &DataDictionary::m_planner},
        {"history", &DataDictionary::m_history},      {"projudf", &DataDictionary::m_projectUdf},
        {"library", &DataDictionary::m_library},      {"openpos", &DataDictionary::m_position},
        {"accounts", &DataDictionary::m_account},     {"acctudf", &DataDictionary::m_accountUdf},
        {"products", &DataDictionary::m_product},     {"produdf", &DataDictionary::m_productUdf},
    };
    for (const Named& n : named) {
        if (tableName == QLatin1String(n.name))
            return &(this->*n.map);
    }
    return nullptr;
}

QString GetMapValueText(const FieldMap& map, const QVariant& value, const QString& fieldName)
{
    // Fetched before the null check, so a wrong field name raises its error even when the value is
    // Null.
    const ValueList list = map.GetMapValues(fieldName);
    if (!value.isValid() || value.isNull())
        return {};
    double number = 0;
    bool numeric = false;
    QString text;
    if (value.typeId() == qMetaTypeId<Currency>()) {
        const Currency amount = value.value<Currency>();
        number = amount.toDouble();
        numeric = true;
        // A whole amount is written without decimals, so an amount of 3 gives "3" and can equal an
        // entry's text.
        text = amount.rounded(0) == amount ? QString::number(amount.raw() / Currency::Scale) : QString::number(number);
    } else if (value.typeId() == qMetaTypeId<Price>()) {
        const Price price = value.value<Price>();
        number = price.toDouble();
        numeric = true;
        text = price.toPlain();
    } else {
        numeric = variantIsNumeric(value, &number);
        text = value.toString();
    }
    // Id and text are tested together entry by entry, so the earlier entry wins whichever way it
    // matches. In the priority list both 2 and "High" give "High", as does the text "2", while 2.5
    // matches no id.
    for (int i = 0; i < list.count(); ++i) {
        if ((numeric && static_cast<double>(list.ids.at(i)) == number) || list.texts.at(i) == text)
            return list.texts.at(i);
    }
    return {};
}

// The kind picks both the join and the id column. A caller's own FROM text replaces only the join,
// so it has to expose the table that the WHERE names: clients, files, products or library.
QString GetRecordSourceSQL(RecordKind kind, const QString& fromText)
{
    // Left joins keep contacts that have no user-field rows. The project and account joins nest
    // this text and use an inner join to their own user-field table, so a record without a row
    // there is not returned.
    const QString clientsJoin = QStringLiteral(
        "clients left join (clntudf left join clntudf2 on clntudf.id = clntudf2.id) on clients.id = clntudf.id");
    QString join;
    QString where;
    switch (kind) {
    case RecordKind::Contact:
        join = clientsJoin;
        where = QStringLiteral(" WHERE clients.id in (");
        break;
    case RecordKind::Project:
        join = QStringLiteral(" projudf inner join (files left join (") + clientsJoin
             + QStringLiteral(") on clients.id = files.ownerid)  on files.id = projudf.id");
        where = QStringLiteral(" WHERE files.id in (");
        break;
    case RecordKind::Account:
        join = QStringLiteral(" acctudf inner join (files left join (") + clientsJoin
             + QStringLiteral(") on clients.id = files.ownerid)  on files.id = acctudf.id");
        where = QStringLiteral(" WHERE files.id in (");
        break;
    case RecordKind::BillingAccount:
        join = QStringLiteral("files left join (") + clientsJoin + QStringLiteral(") on clients.id = files.ownerid");
        where = QStringLiteral(" WHERE files.id in (");
        break;
    case RecordKind::Product:
        join = QStringLiteral("products left join produdf on products.id = produdf.id");
        where = QStringLiteral(" WHERE products.id in (");
        break;
    case RecordKind::Document:
        join = QStringLiteral("reflib as library");
        where = QStringLiteral(" WHERE library.id in (");
        break;
    // Returns "" even when the caller gave a FROM text, because there is no id column to filter
    // on.
    default:
        return {};
    }
    return (fromText.isEmpty() ? QStringLiteral(" FROM ") + join : fromText) + where;
}

// Replaces whatever both lists held. The ids start at 1, so an id is the position plus one, unlike
// the position-coded lists above.
void InitPriorities(QStringList& texts, QList<qint32>& ids)
{
    texts = {QStringLiteral("Top"), QStringLiteral("High"), QStringLiteral("Normal"), QStringLiteral("Low"),
             QStringLiteral("Someday")};
    ids = {1, 2, 3, 4, 5};
}

} // namespace tavrell::catalog
