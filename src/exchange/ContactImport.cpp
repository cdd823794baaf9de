#include "exchange/ContactImport.h"

#include "contacts/ClientRec.h"
#include "contacts/ContactRights.h"
#include "contacts/PersonName.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/DecimalNumber.h"
#include "foundation/Schema.h"
#include "foundation/SortKey.h"
#include "shell/CodeListEdits.h"
#include "shell/TextParsing.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace tavrell::exchange {

namespace {

using contacts::AddressKind;

const QString personTypesTag = QStringLiteral("persontypes");
const QString noValue;
const char* const partNames[] = {"salute", "firstnme", "middle", "surname", "suffix"};
const char* const addressFieldNames[] = {"address", "apt", "city", "state", "zip", "country"};

QString folded(const QString& text)
{
    return text.toCaseFolded();
}

// The field (0-5) of an address column of a block ("hcity" -> 2), and its
// block's letter; -1 for a column that is no address.
int addressField(const QString& column)
{
    if (column.size() < 2 || (column[0] != u'h' && column[0] != u'o' && column[0] != u't'))
        return -1;
    const QStringView rest = QStringView(column).mid(1);
    for (int f = 0; f < 6; ++f)
        if (rest == QLatin1String(addressFieldNames[f]))
            return f;
    return -1;
}

AddressKind kindOfBlockLetter(QChar letter)
{
    return letter == u'h' ? AddressKind::Home : letter == u'o' ? AddressKind::Office : AddressKind::Other;
}

bool isPhoneColumn(const QString& column)
{
    return column.startsWith(u'p') || column.startsWith(QStringLiteral("email"));
}

// The columns of a new contact's row, in insert order.
QStringList newRowColumns()
{
    QStringList c = {QStringLiteral("name"), QStringLiteral("salute"), QStringLiteral("firstnme"), QStringLiteral("middle"),
                     QStringLiteral("surname"), QStringLiteral("suffix"), QStringLiteral("dear")};
    for (const char* block : {"h", "o", "t"})
        for (const char* field : addressFieldNames)
            c.append(QLatin1String(block) + QLatin1String(field));
    c << QStringLiteral("phome") << QStringLiteral("poffice") << QStringLiteral("pfax") << QStringLiteral("pcell")
      << QStringLiteral("pbeeper") << QStringLiteral("pother") << QStringLiteral("email") << QStringLiteral("email2")
      << QStringLiteral("field1") << QStringLiteral("field2") << QStringLiteral("field3") << QStringLiteral("comments")
      << QStringLiteral("perstype") << QStringLiteral("addr_use") << QStringLiteral("phone1") << QStringLiteral("phone2")
      << QStringLiteral("phone3") << QStringLiteral("phone4") << QStringLiteral("userid") << AuditColumns::AddedOn
      << AuditColumns::AddedBy << AuditColumns::LastEdit << AuditColumns::LastModBy << QStringLiteral("id");
    return c;
}

// Rows of `width` for a batch of up to `count`: the rows of the last batch
// are filled over (see BulkRows::rewind).
void refill(BulkRows& rows, qsizetype width, qsizetype count)
{
    if (rows.width() != width)
        rows = BulkRows(int(width));
    rows.rewind();
    rows.reserve(count);
}

// Empties the texts of `rows`, each value keeping its type for the next
// batch to fill it over.
void releaseTexts(BulkRows& rows)
{
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QVariant* const row = rows.row(r);
        for (int c = 0; c < rows.width(); ++c)
            if (row[c].typeId() == QMetaType::QString)
                static_cast<QString*>(row[c].data())->clear();
    }
}

} // namespace

QStringList userFieldColumns(const DBase& db, const QString& table, ImportTargetTable target, const FieldMap& map)
{
    QStringList columns;
    const TableDef* def = db.schema().table(table);
    for (const FieldMapEntry& e : map.entries()) {
        const QString c = e.column.toLower();
        if (!e.mapped() || e.table != qint16(target) || columns.contains(c))
            continue;
        if (!def || !def->column(c) || c == QLatin1String("id"))
            throw DbError(DbError::Kind::MissingObject,
                          QStringLiteral("'%1' is not a column of table %2.").arg(e.column, table));
        columns.append(c);
    }
    return columns;
}

QString userFieldValue(const ValueChecks& checks, const FieldMapEntry& entry, QString value, RecordWarnings& warnings)
{
    // A date is read once: the reading that finds it good also gives its
    // key. A bad one goes through the check, which empties and warns.
    if (entry.kind == FieldType::Date && !value.isEmpty())
        if (const QVariant date = checks.MakeVBDate(value); date.isValid())
            return ToSortKey(date, FieldType::Date);
    checks.Validate(entry, value, 255, warnings);
    // The key of a text is the text itself.
    if (entry.kind == FieldType::Text)
        return value;
    // A number as the checks read it, under the user's settings or with a
    // decimal point: "1234.50" under a decimal comma is 1234.5, not a key
    // made of the text as it stands.
    if (entry.kind == FieldType::Number || entry.kind == FieldType::Currency) {
        // Plain digits, what most files hold, are one number under any
        // settings, and twenty of them at most (below the widest) are the
        // key's own digits: read under the user's settings, they cost a
        // tenth of a large import.
        if (!value.isEmpty() && value.size() <= 20
            && std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return ToSortKey(value, entry.kind);
        const auto n = checks.number(value);
        // The numeric test also passes "nan", "inf" and numbers wider than a
        // key's twenty whole digits: stored, they were a text among the keys
        // or a key longer than the others, which sorted and compared by its
        // first digits (1e25 below 5e19), however long the column. The field
        // cannot hold them.
        static const DecimalNumber widest = *DecimalNumber::parse(QStringLiteral("100000000000000000000"), QLocale::c());
        if ((n && n->abs().compare(widest) >= 0)
            || (!n && entry.kind == FieldType::Number && !value.isEmpty())) {
            value = QStringLiteral("0");
            warnings.clean = false;
            warnings.text += QStringLiteral(" Warning: Invalid Number ") + entry.label;
            return ToSortKey(value, entry.kind);
        }
        if (n)
            return ToSortKey(QVariant::fromValue(*n), entry.kind);
    }
    return ToSortKey(value, entry.kind);
}

ContactImporter::ContactImporter(const ImportOptions& options, ValueChecks checks)
    : m_options(options)
    , m_checks(std::move(checks))
{
}

void ContactImporter::loadRun(DBase& db)
{
    if (m_loaded)
        return;
    if (const TableDef* t = db.schema().table(QStringLiteral("clients")))
        for (const ColumnDef& c : t->columns)
            m_sizes.insert(c.name.toLower(), c.type == ColumnType::Text ? c.size : 0);
    // A type is its text, case included: "client" is another type than
    // "Client", as the code-list editor keeps them.
    m_types.insert(QStringLiteral("Unspecified"), QStringLiteral("Unspecified"));
    int maxCode = 0;
    db.readRows(QStringLiteral("SELECT Descrpn, COALESCE(idx, 0) FROM choices WHERE tag = ? ORDER BY idx"), {personTypesTag},
                [&](QSqlQuery& q) {
                    while (q.next()) {
                        const QString text = q.value(0).toString();
                        m_types.insert(text, text);
                        maxCode = qMax(maxCode, q.value(1).toInt());
                    }
                });
    m_nextTypeCode = maxCode + 1;
    if (!m_options.createNewContact) {
        const Visibility::Condition owners = m_options.visibility.condition(u"userid");
        db.readRows(QStringLiteral("SELECT id, COALESCE(Name, ''), COALESCE(PersType, ''), COALESCE(Addr_Use, 0), "
                                   "COALESCE(Salute, ''), COALESCE(FirstNme, ''), COALESCE(Middle, ''), "
                                   "COALESCE(Surname, ''), COALESCE(Suffix, '') FROM clients")
                        + (owners.all() ? QString() : QStringLiteral(" WHERE ") + owners.sql) + QStringLiteral(" ORDER BY id"),
                    owners.params, [&](QSqlQuery& q) {
                        while (q.next()) {
                            Known k;
                            k.id = q.value(0).toInt();
                            k.persType = q.value(2).toString();
                            k.addrUse = q.value(3).toInt();
                            for (int p = 0; p < 5; ++p)
                                k.parts[p] = q.value(4 + p).toString();
                            m_byName[folded(q.value(1).toString())].append(k);
                        }
                    });
    }
    m_loaded = true;
}

QString ContactImporter::personType(DBase& db, const QString& value)
{
    // Most records of a file spell one of a few types the same way: the
    // text as typed finds it without folding it again.
    if (const auto it = m_typeByText.constFind(value); it != m_typeByText.constEnd())
        return *it;
    const QString type = personTypeOf(db, value);
    m_typeByText.insert(keptValue(value), type);
    return type;
}

QString ContactImporter::personTypeOf(DBase& db, const QString& value)
{
    const QString& key = value;
    if (const auto it = m_types.constFind(key); it != m_types.constEnd())
        return *it;
    if (const auto it = m_pendingTypes.constFind(key); it != m_pendingTypes.constEnd())
        return *it;
    // The code follows what is stored now, not what the run read at its
    // start: on a server the code-list editor of another workstation may
    // have added a type between two batches.
    m_pendingTypeCode = shell::AddChoice(db, personTypesTag, m_pendingTypeCode, value) + 1;
    m_pendingTypes.insert(key, keptValue(value));
    return value;
}

void ContactImporter::keep()
{
    for (auto it = m_pendingTypes.cbegin(); it != m_pendingTypes.cend(); ++it)
        m_types.insert(it.key(), it.value());
    m_pendingTypes.clear();
    m_nextTypeCode = m_pendingTypeCode;
    for (auto it = m_pendingNames.cbegin(); it != m_pendingNames.cend(); ++it)
        m_byName[it.key()] += it.value();
    m_pendingNames.clear();
}

QStringList ContactImporter::write(DBase& db, const QList<ImportRecord>& records, const FieldMap& map)
{
    QStringList lines;
    lines.reserve(records.size());
    QList<ContactOutcome> outcomes = importContacts(db, records, map);
    for (ContactOutcome& o : outcomes)
        lines.append(std::move(o.line));
    keep();
    return lines;
}

QStringList ContactImporter::loadedTables() const
{
    return {QStringLiteral("clients"), QStringLiteral("clntudf"), QStringLiteral("clntudf2")};
}

// One record's contact between the phases: which contact, what is written
// into it, and what is told of it.
struct ContactImporter::Work {
    const ImportRecord* record = nullptr;
    Known base;                          // the contact matched, or a new one's defaults
    bool isNew = true;
    int id = 0;                          // -1: refused
    QString note;
    RecordWarnings warnings;
    // The values written, by the plan's column slot: the record's own
    // while it is worked on (see importContacts), then a known contact's
    // kept for its update; a new contact's are in its row by then.
    std::span<std::optional<QString>> written;
    std::vector<std::optional<QString>> update;
    qsizetype row = -1;                  // a new contact's row of the batch's insert
    QString parts[5];                    // the name's parts as they end up
    QString name;
    QString persType;
    std::span<QString> udf[2];           // by the user-field table's column

    const QString& value(int i) const { return i < record->values.size() ? record->values.at(i) : noValue; }
};

struct ContactImporter::UserFieldTable {
    QString table;
    QStringList columns;
};

// The map's fields and the columns they write, worked out once per batch
// instead of by comparing names for every value.
struct ContactImporter::Plan {
    // What a field of the map does with its value.
    enum class FieldRole : quint8 { None, FullName, PersonType, Address, Column, UserField, NotAColumn };
    // What a column of a new contact's row takes.
    enum class NewRowValue : quint8 { Written, PersonType, AddressUse, PhoneSlot, Owner, Stamp, Key };

    struct Field {
        FieldRole role = FieldRole::None;
        int slot = -1;    // Column: the column written; UserField: the table's column
        int part = -1;    // Column: the name part (0-4) the column is, or -1
        int kind = -1;    // Address: the kind of the block letter
        int field = -1;   // Address: the field (0-5)
        int table = -1;   // UserField: 0 or 1
        int size = 0;     // the column's text size
    };
    QList<Field> fields;               // one per field of the map
    QStringList columns;               // lower case, by slot; the new row's columns first
    QStringList insertColumns;         // the new row's columns
    QList<NewRowValue> insertValues;   // what each of them takes
    QList<int> phoneSlot;              // PhoneSlot columns: which of the defaults
    QList<int> insertSlot;             // Written columns: the slot of the value
    qsizetype keyColumn = -1;          // the new row's key, filled once the batch's keys are taken
    QList<bool> addressOrPhone;        // by slot: written under the right to addresses and phones
    int partSlot[5] = {};
    int partSize[5] = {};
    int dearSlot = -1;
    int nameSlot = -1;
    int persTypeSlot = -1;
    int addressSlot[3][6] = {};        // by block and field
    UserFieldTable udfTables[2];

    int slotOf(const QString& column)
    {
        const qsizetype at = columns.indexOf(column);
        if (at >= 0)
            return int(at);
        columns.append(column);
        addressOrPhone.append(addressField(column) >= 0 || isPhoneColumn(column));
        return int(columns.size() - 1);
    }
};

ContactImporter::Plan ContactImporter::planOf(DBase& db, const FieldMap& map) const
{
    Plan plan;
    plan.udfTables[0] = {QStringLiteral("clntudf"),
                         userFieldColumns(db, QStringLiteral("clntudf"), ImportTargetTable::ContactUserFields, map)};
    plan.udfTables[1] = {QStringLiteral("clntudf2"),
                         userFieldColumns(db, QStringLiteral("clntudf2"), ImportTargetTable::ContactUserFields2, map)};
    plan.insertColumns = newRowColumns();
    for (const QString& c : plan.insertColumns) {
        plan.slotOf(c);
        Plan::NewRowValue v = Plan::NewRowValue::Written;
        int phone = -1;
        if (c == QLatin1String("perstype"))
            v = Plan::NewRowValue::PersonType;
        else if (c == QLatin1String("addr_use"))
            v = Plan::NewRowValue::AddressUse;
        else if (c.startsWith(QStringLiteral("phone"))) {
            v = Plan::NewRowValue::PhoneSlot;
            phone = c.mid(5).toInt() - 1;
        } else if (c == QLatin1String("userid") || c == AuditColumns::AddedBy || c == AuditColumns::LastModBy)
            v = Plan::NewRowValue::Owner;
        else if (c == AuditColumns::AddedOn || c == AuditColumns::LastEdit)
            v = Plan::NewRowValue::Stamp;
        else if (c == QLatin1String("id"))
            v = Plan::NewRowValue::Key;
        plan.insertValues.append(v);
        plan.phoneSlot.append(phone);
    }
    for (int p = 0; p < 5; ++p) {
        plan.partSlot[p] = plan.slotOf(QLatin1String(partNames[p]));
        plan.partSize[p] = m_sizes.value(QLatin1String(partNames[p]));
    }
    plan.dearSlot = plan.slotOf(QStringLiteral("dear"));
    plan.nameSlot = plan.slotOf(QStringLiteral("name"));
    plan.persTypeSlot = plan.slotOf(QStringLiteral("perstype"));
    for (int b = 0; b < 3; ++b)
        for (int f = 0; f < 6; ++f)
            plan.addressSlot[b][f] = plan.slotOf(QLatin1String(contacts::AddressBlockPrefixes[b]).toString().toLower()
                                                 + QLatin1String(addressFieldNames[f]));
    for (int i = 0; i < map.size(); ++i) {
        const FieldMapEntry& e = map.at(i);
        Plan::Field f;
        const QString c = e.column.toLower();
        if (!e.mapped()) {
            // nothing to do
        } else if (e.table == qint16(ImportTargetTable::ContactUserFields)
                   || e.table == qint16(ImportTargetTable::ContactUserFields2)) {
            f.role = Plan::FieldRole::UserField;
            f.table = e.table == qint16(ImportTargetTable::ContactUserFields) ? 0 : 1;
            f.slot = int(plan.udfTables[f.table].columns.indexOf(c));
        } else if (e.table != qint16(ImportTargetTable::Contact)) {
            // another table's field
        } else if (c == QLatin1String("name")) {
            f.role = Plan::FieldRole::FullName;
        } else if (!m_sizes.contains(c)) {
            f.role = Plan::FieldRole::NotAColumn;
        } else if (c == QLatin1String("perstype")) {
            f.role = Plan::FieldRole::PersonType;
        } else if (const int field = addressField(c); field >= 0) {
            f.role = Plan::FieldRole::Address;
            f.kind = int(kindOfBlockLetter(c[0]));
            f.field = field;
            f.size = m_sizes.value(c);
        } else {
            f.role = Plan::FieldRole::Column;
            f.slot = plan.slotOf(c);
            f.size = m_sizes.value(c);
            for (int p = 0; p < 5; ++p)
                if (c == QLatin1String(partNames[p]))
                    f.part = p;
        }
        plan.fields.append(f);
    }
    leaveOutUnwritten(db, plan);
    return plan;
}

void ContactImporter::leaveOutUnwritten(const DBase& db, Plan& plan) const
{
    // The columns some field of the map may write into a new contact: the
    // name always, the parts and the salutation from a full name, and a
    // mapped address field's field of the block that holds its kind under
    // the new contacts' address in use (see applyFields).
    const std::array<AddressKind, 3> blocks =
        contacts::addressBlocks(AddressKind(qBound(0, m_options.defaults.addressUse, 2)));
    std::vector<bool> written(size_t(plan.columns.size()), false);
    written[size_t(plan.nameSlot)] = true;
    for (const Plan::Field& f : std::as_const(plan.fields)) {
        if (f.role == Plan::FieldRole::FullName) {
            for (const int slot : plan.partSlot)
                written[size_t(slot)] = true;
            written[size_t(plan.dearSlot)] = true;
        } else if (f.role == Plan::FieldRole::Column) {
            written[size_t(f.slot)] = true;
        } else if (f.role == Plan::FieldRole::Address) {
            for (int b = 0; b < 3; ++b)
                if (int(blocks[b]) == f.kind)
                    written[size_t(plan.addressSlot[b][f.field])] = true;
        }
    }
    // A column none of them writes stays out of a new contact's row where
    // that stores what a Null given for it would: it takes Null, having no
    // default of its own. Most of a wide row, bound Null row after row.
    const TableDef* table = db.schema().table(QStringLiteral("clients"));
    QStringList columns;
    QList<Plan::NewRowValue> values;
    QList<int> phones;
    for (qsizetype c = 0; c < plan.insertColumns.size(); ++c) {
        if (plan.insertValues[c] == Plan::NewRowValue::Written && !written[size_t(c)]) {
            const ColumnDef* def = table ? table->column(plan.insertColumns[c]) : nullptr;
            if (def && !def->notNull && def->defaultSql.isEmpty())
                continue;
        }
        columns.append(plan.insertColumns[c]);
        values.append(plan.insertValues[c]);
        phones.append(plan.phoneSlot[c]);
        plan.insertSlot.append(int(c));
    }
    plan.insertColumns = columns;
    plan.insertValues = values;
    plan.phoneSlot = phones;
    plan.keyColumn = values.indexOf(Plan::NewRowValue::Key);
}

QList<ContactOutcome> ContactImporter::importContacts(DBase& db, const QList<ImportRecord>& records, const FieldMap& map)
{
    loadRun(db);
    // The types as typed are kept from call to call: cleared and filled
    // again, the table was a new block every batch, for which the allocator
    // swept its small free blocks together. Only after a call whose new
    // types were not kept may some of them name a type not stored.
    if (!m_pendingTypes.isEmpty())
        m_typeByText.clear();
    m_pendingTypes.clear();
    m_pendingNames.clear();
    m_pendingTypeCode = m_nextTypeCode;

    const Plan plan = planOf(db, map);
    const QDateTime now = QDateTime::currentDateTime();
    QList<ContactOutcome> outcomes(records.size());
    QList<Work> work(records.size());
    // The user-field values of all the batch's records in one list of each
    // table, a record's share after the last: a list of its own for every
    // record would be a heap block apiece, which the allocator answers by
    // sweeping its small free blocks together every time.
    const size_t columns = size_t(plan.columns.size());
    const size_t udfColumns[2] = {size_t(plan.udfTables[0].columns.size()), size_t(plan.udfTables[1].columns.size())};
    // They are kept from batch to batch: a large block given back every
    // batch has the allocator sweep its free blocks.
    std::vector<QString>* const udf = m_udf;
    for (int t = 0; t < 2; ++t)
        udf[t].assign(size_t(records.size()) * udfColumns[t], QString());
    // A wide row's values, one record at a time in the same few hundred
    // bytes: a new contact's go into its row of the insert as soon as the
    // record is worked out, only a known contact's are kept for its update.
    // A batch's records side by side took a megabyte and more, filled and
    // read again record after record from beyond the cache.
    std::vector<std::optional<QString>>& written = m_written;
    refill(m_newRows, plan.insertColumns.size(), records.size());
    int newCount = 0;
    // The records from `from` on are written together; the names of the
    // contacts they add, when matching by name.
    qsizetype from = 0;
    QSet<QString> added;
    for (qsizetype r = 0; r < records.size(); ++r) {
        Work& w = work[r];
        w.record = &records[r];
        written.assign(columns, std::nullopt);
        w.written = std::span(written);
        for (int t = 0; t < 2; ++t)
            w.udf[t] = std::span(udf[t]).subspan(size_t(r) * udfColumns[t], udfColumns[t]);
        QString key;
        if (!m_options.createNewContact) {
            key = matchKey(plan, w);
            // A contact an earlier record of the batch adds: the records
            // before this one are written first, so that it finds the
            // contact as a record of a later batch does, not add it again.
            if (added.contains(key)) {
                writeContacts(db, work, from, r, newCount, plan, now, outcomes);
                from = r;
                newCount = 0;
                added.clear();
                refill(m_newRows, plan.insertColumns.size(), records.size() - r);
            }
        }
        matchContact(plan, w, key);
        applyFullName(map, plan, w);
        applyFields(db, map, plan, w);
        if (missingRight(plan, w)) {
            w.id = -1;
            w.written = {};
            outcomes[r].line = refusedRecords({records[r]}, QStringLiteral("You do not have the right to %1 %2.")
                                                                .arg(w.isNew ? QStringLiteral("add") : QStringLiteral("change"), w.name))
                                   .first();
            continue;
        }
        if (w.isNew) {
            ++newCount;
            w.row = m_newRows.size();
            newContactRow(w, plan, now, m_newRows.appendRow());
            w.written = {};
            if (!m_options.createNewContact)
                added.insert(folded(w.name));
        } else {
            w.update.assign(std::make_move_iterator(written.begin()), std::make_move_iterator(written.end()));
            w.written = std::span(w.update);
        }
    }
    writeContacts(db, work, from, records.size(), newCount, plan, now, outcomes);
    return outcomes;
}

QString ContactImporter::matchKey(const Plan& plan, const Work& w) const
{
    QString match;
    QString parts[5];
    for (int i = 0; i < plan.fields.size(); ++i) {
        const Plan::Field& f = plan.fields[i];
        if (f.role == Plan::FieldRole::FullName && match.isEmpty() && !w.value(i).isEmpty())
            match = w.value(i);
        else if (f.role == Plan::FieldRole::Column && f.part >= 0)
            parts[f.part] = w.value(i);
    }
    if (match.isEmpty())
        match = contacts::fullNameFromParts(parts[0], parts[1], parts[2], parts[3], parts[4]);
    return folded(match);
}

void ContactImporter::matchContact(const Plan& plan, Work& w, const QString& key) const
{
    // Which contact: a new one, or the one of that name the user may see.
    if (!m_options.createNewContact) {
        QList<Known> found = m_byName.value(key) + m_pendingNames.value(key);
        if (found.size() == 1) {
            w.base = found.first();
            w.isNew = false;
            w.id = w.base.id;
        } else if (found.size() > 1) {
            w.note = QStringLiteral(" (%1 contacts are named so: a new one was added.)").arg(found.size());
        }
    }
    if (w.isNew) {
        w.base.persType = m_options.defaults.personType;
        w.base.addrUse = m_options.defaults.addressUse;
    }
    for (int p = 0; p < 5; ++p)
        w.parts[p] = w.base.parts[p];
}

void ContactImporter::applyFullName(const FieldMap& map, const Plan& plan, Work& w) const
{
    // The full name first: its parts are the base the mapped parts and
    // the salutation then replace, whatever their order in the file.
    for (int i = 0; i < plan.fields.size(); ++i) {
        if (plan.fields[i].role != Plan::FieldRole::FullName || w.value(i).isEmpty())
            continue;
        shell::NameRec split;
        shell::ParsePersonName(w.value(i), split);
        QString got[5] = {std::move(split.Salute), std::move(split.FirstNme), std::move(split.Middle),
                          std::move(split.Surname), std::move(split.Suffix)};
        for (int p = 0; p < 5; ++p) {
            QString& v = got[p];
            if (ValueChecks::cutToSize(v, plan.partSize[p])) {
                w.warnings.clean = false;
                w.warnings.text += QStringLiteral(" Warning: Truncated Field ") + map.at(i).label;
            }
            w.parts[p] = v;
            w.written[size_t(plan.partSlot[p])] = std::move(v);
        }
        w.written[size_t(plan.dearSlot)] = std::move(split.dear);
    }
}

void ContactImporter::applyFields(DBase& db, const FieldMap& map, const Plan& plan, Work& w)
{
    QString addresses[3][6];
    bool addressMapped[3][6] = {};
    for (int i = 0; i < plan.fields.size(); ++i) {
        const Plan::Field& f = plan.fields[i];
        switch (f.role) {
        case Plan::FieldRole::None:
        case Plan::FieldRole::FullName: continue;
        case Plan::FieldRole::UserField:
            w.udf[f.table][size_t(f.slot)] = userFieldValue(m_checks, map.at(i), w.value(i), w.warnings);
            continue;
        case Plan::FieldRole::NotAColumn:
            throw DbError(DbError::Kind::MissingObject,
                          QStringLiteral("'%1' is not a column of table clients.").arg(map.at(i).column));
        case Plan::FieldRole::PersonType:
            if (const QString& v = w.value(i); !v.isEmpty())
                w.persType = personType(db, v);
            continue;
        case Plan::FieldRole::Address:
        case Plan::FieldRole::Column: break;
        }
        QString v = w.value(i);
        m_checks.Validate(map.at(i), v, f.size, w.warnings);
        if (f.role == Plan::FieldRole::Address) {
            addresses[f.kind][f.field] = std::move(v);
            addressMapped[f.kind][f.field] = true;
            continue;
        }
        if (f.part >= 0)
            w.parts[f.part] = v;
        w.written[size_t(f.slot)] = std::move(v);
    }
    if (!w.persType.isEmpty())
        w.written[size_t(plan.persTypeSlot)] = w.persType;
    // Each address into the block that holds its kind under the contact's address in use.
    const int use = w.base.addrUse >= 0 && w.base.addrUse <= 2 ? w.base.addrUse : m_options.defaults.addressUse;
    const std::array<AddressKind, 3> blocks = contacts::addressBlocks(AddressKind(qBound(0, use, 2)));
    for (int b = 0; b < 3; ++b)
        for (int f = 0; f < 6; ++f)
            if (addressMapped[int(blocks[b])][f])   // each kind's field goes into one block alone
                w.written[size_t(plan.addressSlot[b][f])] = std::move(addresses[int(blocks[b])][f]);
    w.name = contacts::fullNameFromParts(w.parts[0], w.parts[1], w.parts[2], w.parts[3], w.parts[4]);
    w.written[size_t(plan.nameSlot)] = w.name;
}

std::optional<Right> ContactImporter::missingRight(const Plan& plan, const Work& w) const
{
    // The rights of the record's person type.
    const QString type = w.isNew ? (w.persType.isEmpty() ? w.base.persType : w.persType) : w.base.persType;
    if (w.isNew)
        return allowed(contactRight(contacts::ContactRight::CreateDelete, type))
                   ? std::nullopt
                   : std::optional(contactRight(contacts::ContactRight::CreateDelete, type));
    bool names = false, phones = false;
    for (size_t slot = 0; slot < w.written.size(); ++slot) {
        if (!w.written[slot])
            continue;
        if (plan.addressOrPhone[qsizetype(slot)])
            phones = true;
        else
            names = true;
    }
    if (names && !allowed(contactRight(contacts::ContactRight::Name, type)))
        return contactRight(contacts::ContactRight::Name, type);
    if (phones && !allowed(contactRight(contacts::ContactRight::AddressPhones, type)))
        return contactRight(contacts::ContactRight::AddressPhones, type);
    if ((!w.udf[0].empty() || !w.udf[1].empty()) && !allowed(contactRight(contacts::ContactRight::UserFields, type)))
        return contactRight(contacts::ContactRight::UserFields, type);
    return std::nullopt;
}

void ContactImporter::writeContacts(DBase& db, QList<Work>& work, qsizetype from, qsizetype to, int newCount,
                                    const Plan& plan, const QDateTime& now, QList<ContactOutcome>& outcomes)
{
    // New contacts: their keys taken at once, their rows (built already,
    // in the buffers of the run) in one bulk insert.
    const QList<qint64> keys = newCount > 0 ? db.reserveKeys(QStringLiteral("clients"), newCount) : QList<qint64>();
    for (int t = 0; t < 2; ++t)
        refill(m_newUserFieldRows[t], plan.udfTables[t].columns.size() + 1, newCount);
    int nextKey = 0;
    for (qsizetype r = from; r < to; ++r) {
        Work& w = work[r];
        if (w.id < 0)
            continue;
        if (w.isNew) {
            w.id = int(keys.at(nextKey++));
            keyNewContact(w, plan);
            for (int t = 0; t < 2; ++t) {
                QVariant* u = m_newUserFieldRows[t].appendRow();
                (u++)->setValue(w.id);
                for (QString& v : w.udf[t])
                    (u++)->setValue(std::move(v));
            }
        } else {
            updateContact(db, w, plan, now);
        }
        outcomes[r].id = w.id;
        // The line as made, to its size; a note (seldom) after it.
        QString& line = outcomes[r].line;
        line = w.warnings.statusLine(w.record->number, {w.isNew ? u"Importing " : u"Updating ", w.name, u" "});
        line += w.note;
    }
    if (!m_newRows.isEmpty()) {
        db.bulkInsert(QStringLiteral("clients"), plan.insertColumns, m_newRows);
        for (int t = 0; t < 2; ++t)
            db.bulkInsert(plan.udfTables[t].table, QStringList{QStringLiteral("id")} + plan.udfTables[t].columns,
                          m_newUserFieldRows[t]);
        // The texts are let go once stored, while still at hand: kept until
        // the next batch filled the rows over, they held the blocks of two
        // batches' records, given back one by one long out of the cache.
        releaseTexts(m_newRows);
        for (BulkRows& rows : m_newUserFieldRows)
            releaseTexts(rows);
    }
    // The rows' values stay for the next batch to fill over: a batch's texts.
}

void ContactImporter::keyNewContact(Work& w, const Plan& plan)
{
    if (plan.keyColumn >= 0)
        m_newRows.row(w.row)[plan.keyColumn].setValue(w.id);
    // Later records of this run may match the new contact by its name. Its
    // parts are those written (a new contact has no others).
    if (!m_options.createNewContact) {
        Known k;
        k.id = w.id;
        k.persType = w.persType.isEmpty() ? m_options.defaults.personType : w.persType;
        k.addrUse = m_options.defaults.addressUse;
        for (int p = 0; p < 5; ++p)
            k.parts[p] = keptValue(w.parts[p]);
        m_pendingNames[folded(w.name)].append(k);
    }
}

void ContactImporter::newContactRow(Work& w, const Plan& plan, const QDateTime& stamp, QVariant* row)
{
    // The values written go into the row, over what an earlier batch left
    // there (see BulkRows::rewind): the record needs them no more.
    for (qsizetype c = 0; c < plan.insertColumns.size(); ++c) {
        QVariant& value = row[c];
        switch (plan.insertValues[c]) {
        case Plan::NewRowValue::PersonType:
            value.setValue(w.persType.isEmpty() ? m_options.defaults.personType : w.persType);
            break;
        case Plan::NewRowValue::AddressUse: value.setValue(m_options.defaults.addressUse); break;
        case Plan::NewRowValue::PhoneSlot: value.setValue(m_options.defaults.phoneSlots.at(size_t(plan.phoneSlot[c]))); break;
        case Plan::NewRowValue::Owner: value.setValue(m_options.ownerId); break;
        case Plan::NewRowValue::Stamp: value.setValue(stamp); break;
        case Plan::NewRowValue::Key: break;   // see keyNewContact
        case Plan::NewRowValue::Written:
            if (std::optional<QString>& v = w.written[size_t(plan.insertSlot[c])])
                value.setValue(std::move(*v));
            else if (value.isValid())
                value = QVariant();
            break;
        }
    }
}

void ContactImporter::updateContact(DBase& db, const Work& w, const Plan& plan, const QDateTime& now)
{
    QStringList sets;
    QVariantList params;
    for (size_t slot = 0; slot < w.written.size(); ++slot) {
        if (!w.written[slot])
            continue;
        sets.append(plan.columns[qsizetype(slot)] + QStringLiteral(" = ?"));
        params.append(*w.written[slot]);
    }
    sets << AuditColumns::LastEdit + QStringLiteral(" = ?") << AuditColumns::LastModBy + QStringLiteral(" = ?");
    params << now << m_options.ownerId << w.id;
    // The contact was matched by the names read at the run's start; on a
    // server another workstation may have deleted it since. Its user-field
    // rows are not written for a contact that is gone, nor is it said to be
    // updated.
    if (db.Execute(QStringLiteral("UPDATE clients SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ?"),
                   params)
        == 0)
        throw DbError(DbError::Kind::NoCurrentRow, QStringLiteral("%1 has been deleted by another user.").arg(w.name));
    for (int t = 0; t < 2; ++t) {
        const QString& table = plan.udfTables[t].table;
        db.Execute(QStringLiteral("INSERT INTO %1 (id) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE id = ?)").arg(table),
                   {w.id, w.id});
        if (w.udf[t].empty())
            continue;
        QStringList udfSets;
        QVariantList udfParams;
        for (qsizetype k = 0; k < plan.udfTables[t].columns.size(); ++k) {
            udfSets.append(plan.udfTables[t].columns[k] + QStringLiteral(" = ?"));
            udfParams.append(w.udf[t][size_t(k)]);
        }
        udfParams.append(w.id);
        db.Execute(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, udfSets.join(QStringLiteral(", "))), udfParams);
    }
}

} // namespace tavrell::exchange
