/*
 * Saves lists, reads them back and fills them with members. The row in lists holds a list's SQL
 * text, listflds its output columns and the fields of its conditions, and listmmbr the ids of its
 * members. Loading works from the stored text: ReadListSql splits it, each condition is tied to a
 * field of the dictionary, and Holdings conditions are added from listflds. RunListQuery turns a
 * definition into a query, through the holdings engine where needed, and insertMembers writes the
 * keys it finds. Saving, refilling and deleting a list each run in one transaction.
 */
#include "catalog/ListStore.h"

#include "catalog/DataDictionary.h"
#include "catalog/ListMembership.h"
#include "catalog/ListSqlReader.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

#include <QHash>

#include <optional>

namespace tavrell::catalog {

namespace {

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QString kValue = SqlDialect::identifier(QStringLiteral("Value"));

void showInsertFailed(const QString& text)
{
    AppMsgBox(QStringLiteral("Insert failed: ") + text, vbExclamation);
}

// The rows of `def`'s query as members of `listId`, each record once.
void insertMembers(DBase& db, qint32 listId, const ListQuery& result)
{
    // An empty query adds nothing, so a caller that has already deleted the old members leaves the
    // list empty.
    if (result.empty || result.sql.isEmpty())
        return;
    // The list id goes first, because its placeholder stands in the outer SELECT, ahead of those
    // in the inner query.
    QVariantList params{listId};
    params += result.params;
    // Null and zero keys are left out. DISTINCT removes repeats within the query, and ON CONFLICT
    // passes over members the list already has, which requires a unique index on ListID and
    // LstMemID.
    db.Execute(QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT DISTINCT CAST(? AS INTEGER), q.")
                   + result.keyColumn + QStringLiteral(", 0 FROM (") + result.unordered() + QStringLiteral(") q WHERE q.")
                   + result.keyColumn + QStringLiteral(" IS NOT NULL AND q.") + result.keyColumn
                   + QStringLiteral(" <> 0 ON CONFLICT (ListID, LstMemID) DO NOTHING"),
               params);
}

} // namespace

// Keys are lower-case aliases, so a look-up must lower its own key too. The result points at the
// dictionary's own maps and holds no copies, so it must not be used after they are gone.
FieldMapsByAlias MapsByAlias(DataDictionary& dd, const FieldMap* accounts)
{
    FieldMapsByAlias maps;
    for (FieldMap* m : {&dd.ContactFieldMap(), &dd.ProjectFieldMap(), &dd.BillingFieldMap(), &dd.PlannerFieldMap(),
                        &dd.HistoryFieldMap(), &dd.AccountFieldMap(), &dd.ProductFieldMap(), &dd.PositionFieldMap(),
                        &dd.ContactUdfFieldMap(), &dd.FinancialUdfFieldMap(), &dd.ProjectUdfFieldMap(),
                        &dd.AccountUdfFieldMap(), &dd.ProductUdfFieldMap(), &dd.LibraryFieldMap()})
        maps.insert(m->TableAlias().toLower(), m);
    // Inserted last, so that the caller's map replaces one already stored under this key.
    if (accounts)
        maps.insert(QStringLiteral("accounts"), accounts);
    return maps;
}

// SaveListDefinition stores the text and a list type but not the table flags, so they are worked
// out again from the text here.
int FlagsFromListSql(const QString& sql, bool* contactsOnly)
{
    // Only the head and the FROM part name tables: values of the conditions
    // may hold any word.
    const StoredListHead stored = ReadListHead(sql);
    const QString& text = stored.head;
    int flags = qtClients | qtClntUdf | qtClntUdf2;
    // The order matters when a text names several tables. One with reflib is a library list
    // whatever else it names, products counts only without clients, and the file kind goes before
    // reminder and history. With no match the contact flags stay.
    if (text.contains(QLatin1String("reflib")))
        flags = qtLibrary;
    else if (text.contains(QLatin1String("products")) && !text.contains(QLatin1String("clients")))
        flags = qtProducts | qtProdUdf;
    else if (stored.recordKind == RecordKind::BillingAccount)
        flags = 0x65;
    else if (stored.recordKind == RecordKind::Project)
        flags = 0xE3;
    else if (stored.recordKind == RecordKind::Account)
        flags = 0x361;
    else if (text.contains(QLatin1String("reminder")))
        flags = 0x71;
    else if (text.contains(QLatin1String("history")))
        flags = 0x69;
    // Set on each call that passes the pointer. It becomes true only when the flags include
    // projects, billing or accounts and the text starts with SELECT DISTINCT; for a plain contact
    // list it is false.
    if (contactsOnly)
        *contactsOnly = (flags & (qtProjects | qtBilling | qtAccounts))
                        && sql.trimmed().startsWith(QLatin1String("SELECT DISTINCT"), Qt::CaseInsensitive);
    return flags;
}

// Gives the fields of out the types the catalogue holds now. Items count from 1. A field whose map
// or entry cannot be found keeps the type it came with.
void ResolveFieldTypes(FieldMap& out, DataDictionary& dd, const FieldMapsByAlias& maps)
{
    for (int i = 1; i <= out.ItemCount(); ++i) {
        const auto field = out.GetField(i);
        FieldMap* own = dd.GetFieldMap(field->TableName, RecordKind(field->SubType));
        if (!own)
            own = dd.GetFieldMap(field->TableName.toLower(), RecordKind(field->SubType));
        // A map the caller passed under the same alias goes before the dictionary's own, which
        // serves as the fallback.
        const FieldMap* source = own ? maps.value(own->TableAlias().toLower(), own) : nullptr;
        if (!source || !source->GetField(field->FieldName))
            continue;
        const int type = source->FieldType(field->FieldName);
        out.SetFieldType(i, type);
        // For the three code types the values are taken from the same source as the type, so that
        // the two fit together.
        if (type == FieldType::ListCode || type == FieldType::FixedListCode || type == FieldType::IconCode)
            field->SetValues(source->GetMapValues(field->FieldName));
    }
}

// Counts in the database without fetching the rows. An empty query gives 0 and is not sent at all.
int CountListQuery(DBase& db, const ListQuery& query)
{
    if (query.empty || query.sql.isEmpty())
        return 0;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + query.unordered() + QStringLiteral(") q"), query.params).toInt();
}

// The columns shown for a list that has no stored ones; LoadListColumns falls back on them.
void AddDefaultContactColumns(FieldMap& map)
{
    const FieldOptions o{.table = QStringLiteral("clients"), .subType = map.SubType};
    map.AddField(QStringLiteral("Surname"), QStringLiteral("Last Name"), FieldType::Text, o);
    map.AddField(QStringLiteral("Name"), QStringLiteral("Contact's Full Name"), FieldType::Text, o);
    map.AddField(QStringLiteral("PHome"), QStringLiteral("Home Phone"), FieldType::Text, o);
}

namespace {

// The program-wide holdings engine lives in this function's static, created empty at the first
// call. Setter and getter both work on the reference returned here.
std::shared_ptr<HoldingsScreen>& programScreen()
{
    static std::shared_ptr<HoldingsScreen> screen;
    return screen;
}

} // namespace

// A store picks its engine when it is constructed, so a screen set here reaches only the stores
// built afterwards.
void ListStore::setHoldingsScreen(std::shared_ptr<HoldingsScreen> screen)
{
    programScreen() = std::move(screen);
}

// Null until a screen has been set. Ownership stays with the shared pointer, so the caller must
// not delete the result.
HoldingsScreen* ListStore::holdingsScreen()
{
    return programScreen().get();
}

// An engine handed in goes before the program-wide one. Both may be missing, which matters only
// once a list with a Holdings condition is run.
ListStore::ListStore(DBase& db, DataDictionary& dictionary, Visibility visibility, HoldingsScreen* engine)
    : m_db(db), m_dictionary(dictionary), m_visibility(std::move(visibility)),
      m_engine(engine ? engine : holdingsScreen()), m_builder(dictionary, db.schema(), db.engine())
{
}

// Has three outcomes: no conditions give an empty run, ordinary conditions are rendered straight
// to SQL, and a Holdings condition sends the work through the engine. Throws ListError when that
// engine is needed and there is none.
ListRun ListStore::RunListQuery(ListDefinition& def)
{
    ListRun run;
    // Without conditions the run is marked empty, so that it does not stand for every record.
    if (def.conditions.isEmpty()) {
        run.query.empty = true;
        return run;
    }
    run.built = m_builder.BuildCriteriaSQL(def);
    if (run.built.holdingsCode < 0) {
        run.query = m_builder.render(def, m_visibility);
        return run;
    }
    if (!m_engine)
        throw ListError(holdingsUnavailableMessage());
    std::optional<ListQuery> others;
    // The ordinary conditions next to the Holdings ones get a query of their own, rendered with
    // contactsOnly off so that it can be combined with accounts. The change is made on a copy,
    // because def goes on to ApplyHoldingsConditions with its own setting. With Holdings
    // conditions alone, others stays unset and a null pointer is passed.
    if (run.built.conditionCount > 0) {
        ListDefinition accounts = def;
        accounts.contactsOnly = false;
        others = m_builder.render(accounts, m_visibility);
    }
    // Each holdings condition is screened with its own code, product and
    // period, and their accounts combined as their bindings say.
    ApplyHoldingsConditions(m_db, m_builder, def, run.query, others ? &*others : nullptr,
                            HoldingsTerms(def.conditions, m_dictionary), *m_engine);
    return run;
}

int ListStore::memberCount(qint32 listId)
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?"), {listId}).toInt();
}

// Writes the keys of a query as members and returns how many the list has afterwards, not how many
// were added. With replace the old ones are deleted first, in the same transaction; otherwise the
// new ones join them.
int ListStore::StoreListMembers(qint32 listId, const ListQuery& result, bool replace)
{
    try {
        DBase::Transaction t(m_db);
        if (replace)
            DeleteListMembers(listId);
        insertMembers(m_db, listId, result);
        const int count = memberCount(listId);
        t.commit();
        return count;
    } catch (const DbError& e) {
        // The transaction object ended with the try block, without a commit, so the count below is
        // taken outside it.
        showInsertFailed(e.text());
        return memberCount(listId);
    }
}

void ListStore::DeleteListMembers(qint32 listId)
{
    m_db.Execute(QStringLiteral("DELETE FROM listmmbr WHERE ListID = ?"), {listId});
}

void ListStore::DeleteListFields(qint32 listId)
{
    m_db.Execute(QStringLiteral("DELETE FROM listflds WHERE ListId = ?"), {listId});
}

void ListStore::DeleteList(qint32 listId)
{
    DBase::Transaction t(m_db);
    // The list's row first: an activity being added to its plan (which holds
    // the row while it writes) lands before the plan is deleted and goes with it.
    if (m_db.engine() == Engine::PostgreSQL)
        m_db.scalar(QStringLiteral("SELECT id FROM lists WHERE id = ? FOR UPDATE"), {listId});
    // The list's marketing plan goes with it, as a project's plan goes with the project.
    m_db.Execute(QStringLiteral("DELETE FROM reminder WHERE listid = ?"), {listId});
    // Here the list's own id is the key, while the other dependent tables refer to it through a
    // list id column.
    m_db.Execute(QStringLiteral("DELETE FROM listudf WHERE id = ?"), {listId});
    DeleteListMembers(listId);
    DeleteListFields(listId);
    // The list's row goes last, after the rows that refer to it.
    m_db.Execute(QStringLiteral("DELETE FROM lists WHERE id = ?"), {listId});
    t.commit();
}

// Creates a list when listId is 0 and otherwise overwrites an existing one, returning its id. A
// database error shows a message and gives 0, so 0 must not be used as an id. A list that is gone
// raises ListError before anything is written.
qint32 ListStore::SaveListDefinition(qint32 listId, const QString& name, ListDefinition& def, qint32 ownerId,
                                     const ListQuery* members)
{
    const BuiltListSql built = m_builder.BuildCriteriaSQL(def);
    try {
        DBase::Transaction t(m_db);
        // A list deleted meanwhile (another window, another workstation) is
        // not made again under its old definition; its row is held until
        // the save ends, so that a delete cannot come between.
        if (listId != 0 && m_db.engine() == Engine::PostgreSQL)
            m_db.scalar(QStringLiteral("SELECT id FROM lists WHERE id = ? FOR UPDATE"), {listId});
        // For a new list this finds no row and serves only as the recordset that AddNew adds to.
        auto row = m_db.OpenRecordset(QStringLiteral("SELECT * FROM lists WHERE id = ?"), {listId});
        if (listId != 0 && row->eof())
            throw ListError(QStringLiteral("The list no longer exists."));
        if (listId == 0) {
            row->AddNew();
            row->setCols(QStringLiteral("Total"), 0);
        } else {
            row->Edit();
        }
        row->setCols(QStringLiteral("sql"), built.sql);
        row->setCols(QStringLiteral("ListName"), name);
        row->setCols(QStringLiteral("numtabls"), built.tableCount);
        row->setCols(QStringLiteral("ListType"), def.contactsOnly ? int(ltContacts) : ListTypeFromFlags(def.tableFlags));
        row->setCols(QStringLiteral("UserID"), ownerId);
        row->Update();
        // An existing list keeps its id as long as the row reports no new key; a new one takes the
        // key its insert was given.
        const qint32 id = listId != 0 && row->newKey() == 0 ? listId : static_cast<qint32>(row->newKey());
        // Without members the stored membership and Total stay as they are. With them, the count
        // is taken after the insert, so Total also reflects the keys insertMembers passed over.
        if (members) {
            DeleteListMembers(id);
            insertMembers(m_db, id, *members);
            m_db.Execute(QStringLiteral("UPDATE lists SET Total = ? WHERE id = ?"), {memberCount(id), id});
        }

        // The field rows are written anew at each save, so the old ones have to go first or they
        // would appear twice.
        DeleteListFields(id);
        // The definition's rows go in set-wise, in this transaction.
        QList<QVariantList> rows;
        const FieldMap& out = def.outputFields;
        // Output columns are stored with lstfdtyp 1 and their position in idx, by which
        // LoadListColumns orders them. Each row has 13 values in the order of the column names
        // given to bulkInsert, so the two must be changed together.
        for (int i = 1; i <= out.ItemCount(); ++i) {
            const auto f = out.GetField(i);
            rows.append({id, 1, i, f->TableName, f->FieldName, f->SubType, f->FieldDesc, f->DataType(),
                         QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        }
        // Conditions are stored with lstfdtyp 0 and no idx; LoadListCriteria reads them in the
        // order of their row ids.
        for (const ListCondition& c : def.conditions) {
            const auto& f = c.field;
            QVariantList values{id, 0, QVariant(), f->TableName, f->FieldName, f->SubType, f->FieldDesc, f->DataType()};
            // Holdings conditions are read back from these rows, so operator, product id and
            // binding must be stored here. The dates are written only for the operator that covers
            // a period. LoadListCriteria uses the same two tests to find the rows again.
            if (same(f->FieldDesc, QLatin1String("Holdings")) && f->DataType() == FieldType::HoldingsCondition) {
                const bool period = GetOperatorCode(c.op) == hcHeldBetweenDates;
                values << c.op << c.valueId << c.binding
                       << (period ? QVariant(c.startDate.startOfDay()) : QVariant())
                       << (period ? QVariant(c.endDate.startOfDay()) : QVariant());
            } else {
                // An ordinary condition is read back from the SQL text. Its row serves to keep the
                // caption of the field, so the five condition columns stay null.
                values << QVariant() << QVariant() << QVariant() << QVariant() << QVariant();
            }
            rows.append(values);
        }
        m_db.bulkInsert(QStringLiteral("listflds"),
                        {QStringLiteral("ListId"), QStringLiteral("lstfdtyp"), QStringLiteral("idx"), QStringLiteral("TablName"),
                         QStringLiteral("FldName"), QStringLiteral("SubType"), QStringLiteral("flddesc"),
                         QStringLiteral("fldtype"), QStringLiteral("opsym"), QStringLiteral("Value"),
                         QStringLiteral("Binding"), QStringLiteral("StartDate"), QStringLiteral("EndDate")},
                        rows);
        t.commit();
        return id;
    } catch (const DbError& e) {
        showInsertFailed(e.text());
        return 0;
    }
}

// Finds the field map for a table qualifier. The qualifier "files" stands for several kinds of
// rows, so the list type decides if it names a file kind, and otherwise recordKind. Other
// qualifiers are tried as written and then in lower case. The result may be null.
FieldMap* ListStore::mapOf(const QString& qualifier, ListTypeCode listType, RecordKind recordKind) const
{
    if (same(qualifier, QLatin1String("files")))
        return m_dictionary.GetFieldMap(QStringLiteral("files"), IsFileRecordKind(listType) ? RecordKind(int(listType)) : recordKind);
    FieldMap* map = m_dictionary.GetFieldMap(qualifier);
    return map ? map : m_dictionary.GetFieldMap(qualifier.toLower());
}

// Rebuilds the definition of a list from its stored text and field rows. A condition whose field
// is gone from the catalogue is skipped and named in dropped; without dropped it raises ListError,
// so that a caller who cannot report it does not run the list with a condition less.
LoadedList ListStore::LoadListCriteria(qint32 listId, const FieldMapsByAlias& maps, QStringList* dropped)
{
    auto row = m_db.OpenRecordset(QStringLiteral("SELECT * FROM lists WHERE id = ?"), {listId});
    if (row->eof())
        throw ListError(QStringLiteral("The list no longer exists."));
    LoadedList out;
    out.ownerId = row->Cols(QStringLiteral("UserID")).toInt();
    out.listType = ListTypeCode(row->Cols(QStringLiteral("ListType")).toInt());
    out.tableCount = row->Cols(QStringLiteral("numtabls")).toInt();
    const QString sql = row->Cols(QStringLiteral("sql")).toString();
    out.tableFlags = FlagsFromListSql(sql, &out.contactsOnly);
    const StoredListSql stored = ReadListSql(sql);

    std::optional<QHash<QString, QString>> captions;
    for (const StoredCondition& s : stored.conditions) {
        FieldMap* map = mapOf(s.qualifier, out.listType, stored.recordKind);
        const auto field = map ? map->GetField(s.fieldName) : nullptr;
        if (!field && dropped) {
            // A user field deleted since keeps its caption in the list's own rows.
            if (!captions) {
                captions.emplace();
                auto rows = m_db.OpenRecordset(
                    QStringLiteral("SELECT TablName, FldName, flddesc FROM listflds WHERE lstfdtyp = 0 AND ListId = ?"), {listId});
                for (; !rows->eof(); rows->MoveNext())
                    captions->insert((rows->Cols(QStringLiteral("TablName")).toString() + u'.'
                                      + rows->Cols(QStringLiteral("FldName")).toString())
                                         .toLower(),
                                     rows->Cols(QStringLiteral("flddesc")).toString());
            }
            const QString name = s.qualifier + u'.' + s.fieldName;
            const QString caption = captions->value(name.toLower()).trimmed();
            dropped->append(caption.isEmpty() ? name : caption);
            continue;
        }
        if (!field)
            throw ListError(QStringLiteral("The field \"%1.%2\" of a condition of this list is no longer in the field catalogue.")
                                .arg(s.qualifier, s.fieldName));
        ListCondition c;
        c.field = field;
        c.binding = s.binding;
        const int type = field->DataType();
        const QString op = s.op.toUpper();
        // A choice condition may hold several LIKE parts in one text, so it is parsed as a whole
        // and not from the operator and value that splitCondition found.
        if ((type == FieldType::SingleChoice || type == FieldType::MultipleChoice) && IsStoredChoiceCondition(s.text)) {
            ParseMultiChoiceCondition(c, s.text);
        } else if (op == QLatin1String("IS")) {
            // The splitter leaves NOT in the value text, so "IS NOT NULL" and "IS NULL" both
            // arrive with the operator IS and are told apart here.
            c.op = s.valueText.contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive) ? QStringLiteral("FULL")
                                                                                         : QStringLiteral("NONE");
        } else {
            c.op = s.op;
            c.value = ParseStoredValue(s.valueText);
            // An amount comes back as money wrote it: read as a double, a
            // large one lost its last digits and then found no record, or
            // stopped the search past the largest amount money holds.
            if (type == FieldType::Currency
                && (c.value.typeId() == QMetaType::Double || c.value.typeId() == QMetaType::LongLong))
                if (const std::optional<Currency> amount = Currency::parse(s.valueText.trimmed()))
                    c.value = QVariant::fromValue(*amount);
            // A Holdings condition refers to its product by id, so the number read from the text
            // goes into valueId.
            if (type == FieldType::HoldingsCondition) {
                c.valueId = c.value.toInt();
            } else if (op == QLatin1String("=") && c.value.isNull()) {
                c.op = QStringLiteral("LIKE");
            } else if (op == QLatin1String("LIKE") && type != FieldType::SingleChoice && type != FieldType::MultipleChoice
                       && c.value.typeId() == QMetaType::QString) {
                const QString v = c.value.toString();
                // A LIKE with one star at each end is turned back into ANY with the bare text:
                // "*bank*" becomes ANY bank. A star inside, as in "*a*b*", or at one end only
                // keeps it a LIKE, since the pattern would otherwise lose its meaning.
                if (v.size() >= 2 && v.startsWith(u'*') && v.endsWith(u'*') && !v.mid(1, v.size() - 2).contains(u'*')) {
                    c.op = QStringLiteral("ANY");
                    c.value = v.mid(1, v.size() - 2);
                }
            }
        }
        out.conditions.append(c);
    }
    // When the text could not be read, the result has no conditions, and neither the sort nor the
    // Holdings rows are added.
    if (!stored.complete)
        return out;

    // Up to three sort items are taken over and further ones are ignored. A qualifier without a
    // map is kept as it was stored.
    for (int slot = 0; slot < 3 && slot < stored.sort.size(); ++slot) {
        const StoredSortItem& s = stored.sort.at(slot);
        FieldMap* map = mapOf(s.qualifier, out.listType, stored.recordKind);
        out.sort[slot].tableName = map ? map->TableAlias() : s.qualifier;
        out.sort[slot].fieldName = s.fieldName;
        out.sort[slot].descending = s.descending;
    }

    // Holdings conditions come after those of the text, in the order they were saved.
    auto rows = m_db.OpenRecordset(QStringLiteral("SELECT * FROM listflds WHERE lstfdtyp = 0 AND ListId = ? ORDER BY id"), {listId});
    const FieldMap* accounts = maps.value(QStringLiteral("accounts"));
    for (; !rows->eof(); rows->MoveNext()) {
        if (!same(rows->Cols(QStringLiteral("flddesc")).toString(), QLatin1String("Holdings"))
            || rows->Cols(QStringLiteral("fldtype")).toInt() != FieldType::HoldingsCondition)
            continue;
        ListCondition c;
        const QString name = accounts ? accounts->FieldName(QStringLiteral("Holdings")) : QString();
        // The field of the accounts map is preferred when the caller passed one that has Holdings;
        // otherwise a field is made for the purpose.
        c.field = name.isEmpty() ? MakeHoldingsField() : accounts->GetField(name);
        c.binding = rows->Cols(QStringLiteral("Binding")).toString();
        c.op = rows->Cols(QStringLiteral("opsym")).toString();
        c.valueId = rows->Cols(QStringLiteral("Value")).toInt();
        // Only the product's id is stored, so its symbol is looked up at each load and follows a
        // change in products.
        c.value = m_db.scalar(QStringLiteral("SELECT symbol FROM products WHERE id = ?"), {c.valueId}).toString();
        if (GetOperatorCode(c.op) == hcHeldBetweenDates) {
            c.startDate = rows->Cols(QStringLiteral("StartDate")).toDateTime().date();
            c.endDate = rows->Cols(QStringLiteral("EndDate")).toDateTime().date();
        }
        out.conditions.append(c);
        out.hasHoldings = true;
    }
    return out;
}

// Adds the stored output columns of a list to out, in their saved order, without clearing what out
// already holds.
void ListStore::LoadListColumns(FieldMap& out, qint32 listId, const FieldMapsByAlias& maps, QStringList* dropped)
{
    auto rows = m_db.OpenRecordset(QStringLiteral("SELECT * FROM listflds WHERE lstfdtyp = 1 AND ListId = ? ORDER BY idx"),
                                   {listId});
    // A list without column rows gets the default contact columns, whose types are already set, so
    // the type look-up at the end is not needed.
    if (rows->eof()) {
        AddDefaultContactColumns(out);
        return;
    }
    for (; !rows->eof(); rows->MoveNext()) {
        const QString table = rows->Cols(QStringLiteral("TablName")).toString();
        const QString name = rows->Cols(QStringLiteral("FldName")).toString();
        const int subType = rows->Cols(QStringLiteral("SubType")).toInt();
        // The stored sub type is passed as list type and as record kind, because for a files
        // column it alone tells which map is meant.
        FieldMap* dictMap = mapOf(table, ListTypeCode(subType), RecordKind(subType));
        const FieldMap* map = dictMap ? maps.value(dictMap->TableAlias().toLower(), dictMap) : nullptr;
        const QString desc = map ? map->FieldDesc(name) : QString();
        // The heading comes from the catalogue and not from the stored flddesc. An empty one means
        // that the field is no longer known, so the column is left out and named in dropped if the
        // caller asked for it.
        if (desc.isEmpty()) {
            if (dropped)
                dropped->append(table + u'.' + name);
            continue;
        }
        out.AddField(name, desc, rows->Cols(QStringLiteral("fldtype")).toInt(),
                     {.table = table, .subType = subType, .useDefaultIndex = true, .listType = -1});
    }
    // A column shows its field as the catalogue holds it now: a user field
    // reclassed since the list was saved is shown by its new type.
    ResolveFieldTypes(out, m_dictionary, maps);
}

// Collects what is needed to show the stored members: type, flags and sort order. The fields of
// the conditions are not looked up, so one missing from the catalogue does not raise an error here
// as it does in LoadListCriteria.
ListMembersRequest ListStore::MembersRequest(qint32 listId)
{
    auto row = m_db.OpenRecordset(QStringLiteral("SELECT ListType, sql FROM lists WHERE id = ?"), {listId});
    if (row->eof())
        throw ListError(QStringLiteral("The list no longer exists."));
    ListMembersRequest request;
    request.listId = listId;
    request.listType = ListTypeCode(row->Cols(QStringLiteral("ListType")).toInt());
    const QString sql = row->Cols(QStringLiteral("sql")).toString();
    request.tableFlags = FlagsFromListSql(sql, &request.contactsOnly);
    const StoredListSql stored = ReadListSql(sql);
    for (int slot = 0; slot < 3 && slot < stored.sort.size(); ++slot) {
        const StoredSortItem& s = stored.sort.at(slot);
        FieldMap* map = mapOf(s.qualifier, request.listType, stored.recordKind);
        request.sort[slot] = {s.fieldName, map ? map->TableAlias() : s.qualifier, s.descending};
    }
    return request;
}

// Runs the stored criteria of a list again and does not read listmmbr, so the result follows the
// data as it is now. No dropped list is passed, so a condition on a missing field raises
// ListError.
ListRun ListStore::OpenListMembers(qint32 listId)
{
    const LoadedList loaded = LoadListCriteria(listId, MapsByAlias(m_dictionary));
    // A list without tables or conditions has nothing to run and gives an empty result.
    if (loaded.tableCount == 0 || loaded.conditions.isEmpty()) {
        ListRun none;
        none.query.empty = true;
        return none;
    }
    ListDefinition def;
    def.conditions = loaded.conditions;
    def.sort = loaded.sort;
    def.tableFlags = loaded.tableFlags;
    def.contactsOnly = loaded.contactsOnly;
    return RunListQuery(def);
}

// Fills a list again from its own criteria and returns its member count. With replace the old
// members go; otherwise newly matching records are added and no member is removed. Database errors
// are not caught here, unlike in StoreListMembers, and reach the caller.
int ListStore::RepopulateList(qint32 listId, bool replace)
{
    const LoadedList loaded = LoadListCriteria(listId, MapsByAlias(m_dictionary));
    int total = 0;
    DBase::Transaction t(m_db);
    // Without criteria there is nothing to add. Adding leaves the members alone and returns their
    // count, while replacing empties the list and goes on to the totals.
    if (loaded.tableCount == 0 || loaded.conditions.isEmpty()) {
        if (!replace) {
            t.commit();
            return memberCount(listId);
        }
        DeleteListMembers(listId);
    } else {
        // The query is prepared before the old members are deleted, so an error in the criteria
        // arises while they are still in place.
        const ListRun run = OpenListMembers(listId);
        if (replace)
            DeleteListMembers(listId);
        insertMembers(m_db, listId, run.query);
    }
    // Runs after the members have changed and before the commit, so that the totals belong to the
    // same transaction.
    CountListTotals(m_db, {listId});
    total = memberCount(listId);
    t.commit();
    return total;
}

} // namespace tavrell::catalog
