/*
 * Fills a report container with rows read from the database. Each public loader describes its
 * query in a LoaderShape and hands it to runLoader, which opens the cursors or takes back those
 * the container kept from an earlier run. RunLookups then walks the main cursor to gather the
 * names that stored ids stand for, and copy plans write one container row per wanted cursor row,
 * followed by that record's user fields. These steps share one moving cursor, so whatever walks it
 * has to bring it back before the next step reads. The context's db and maps pointers are used
 * without a null check, so callers must set both.
 */
#include "reports/render/RecordLoaders.h"

#include "billing/BillingLookups.h"
#include "catalog/CatalogError.h"
#include "catalog/DataField.h"
#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "foundation/UserFilter.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportText.h"
#include "reports/render/LoaderFrame.h"
#include "reports/render/ChosenIds.h"
#include "reports/render/RecordCopy.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <memory>
#include <vector>

namespace tavrell::reports {

namespace {

const catalog::FieldMap& mapOf(const ReportFieldMaps& maps, const QString& alias)
{
    // An alias without a map throws here, so callers can use the reference at once. It points into
    // the maps object, which must outlive it.
    const catalog::FieldMap* map = maps.map(alias);
    if (!map)
        throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                    QStringLiteral("The report tables have no %1.").arg(alias));
    return *map;
}

/// The owner condition of a run: the run's user when visible, else every
/// employee the user may see; none for a user who sees all running for all.
Visibility::Condition ownerCondition(const RecordLoaderContext& context, const QString& alias,
                                     const QString& field = {})
{
    // With alias "clients" and no field given this makes "clients.userid".
    const QString column = alias + u'.' + (field.isEmpty() ? QStringLiteral("userid") : field);
    if (context.userId != 0) {
        if (context.visibility.seesAll() || context.visibility.sees(context.userId))
            return {column + QStringLiteral(" = ?"), {context.userId}};
        // A named user who may not be seen gives a condition no row meets: the report comes out
        // empty instead of falling back to the rows of other employees.
        return {QStringLiteral("1 = 0"), {}};
    }
    return context.visibility.condition(column);
}

QString employeeNameOf(const RecordLoaderContext& context, int userId)
{
    // A name function supplied by the context takes precedence over the general employee look-up.
    return context.employeeName ? context.employeeName(userId) : GetEmployeeName(userId);
}

/// The look-ups the copied columns need, read once for all rows of the run.
class RunLookups {
public:
    // The constructor walks `rs` several times and leaves it on its first row. The container's
    // columns must be complete by now, since they decide which look-ups are read at all.
    RunLookups(const RecordLoaderContext& context, const catalog::RptContainer& rc, const QStringList& aliases,
               RecSet& rs)
        : m_context(context)
    {
        // Alias and field are stored as one text with a tab between them and are split again
        // below, because RecordFieldValue wants the two apart.
        QHash<int, QList<QString>> columnsByCode; // code -> query column names to read
        for (const QString& alias : aliases) {
            const catalog::FieldMap& map = mapOf(*context.maps, alias);
            for (int column = 0; column < rc.FieldCount(); ++column) {
                QString field;
                QString table;
                SplitTableField(rc.fields(column), field, table);
                // A container column counts only under the alias being worked on, and only when
                // that alias's map knows the field. User-field blocks are left out because the
                // copy skips them too.
                const auto f = table == alias ? map.GetField(field) : nullptr;
                if (f && !f->IsUDF)
                    columnsByCode[f->DataType()] << alias + u'\t' + f->FieldName;
            }
        }
        // The account list is one text for the whole run, not a value per row, so it is built once
        // here and repeated in each row that shows it.
        if (columnsByCode.contains(FieldType::AccountList))
            m_accountList = GetAccountDescriptions(rs);
        // These codes are read in bulk by id. Employee names are not among them: they are fetched
        // one at a time in employee() when a row first needs them.
        const int reads[] = {FieldType::ContactName, FieldType::ProductSymbol, FieldType::AccountNumber,
                             FieldType::InvoiceNumber};
        QHash<int, QSet<qint32>> ids;
        for (int code : reads) {
            if (!columnsByCode.contains(code))
                continue;
            QSet<qint32>& wanted = ids[code];
            // One full walk of the cursor for each code in use collects the distinct ids, so a
            // contact repeated on a thousand rows is asked for once.
            for (rs.MoveFirst(); !rs.eof(); rs.MoveNext())
                for (const QString& column : columnsByCode.value(code)) {
                    const qsizetype tab = column.indexOf(u'\t');
                    wanted.insert(RecordFieldValue(rs, column.mid(tab + 1), column.left(tab)).toInt());
                }
            // An empty or missing key also reads as 0, so 0 names no record. made() then finds no
            // entry for it and shows an empty text.
            wanted.remove(0);
        }
        DBase& db = *context.db;
        const Visibility& v = context.visibility;
        // The names are read under the user's visibility, not just by id. A contact the condition
        // excludes has no entry in the result, and its cell shows an empty text rather than the
        // id.
        if (ids.contains(FieldType::ContactName))
            m_names[FieldType::ContactName] =
                ReadNamesById(db, QStringLiteral("clients"), QStringLiteral("Name"), ids[FieldType::ContactName],
                              v.condition(u"userid"));
        // Products carry no owner condition, so each symbol asked for may be read.
        if (ids.contains(FieldType::ProductSymbol))
            m_names[FieldType::ProductSymbol] = ReadNamesById(db, QStringLiteral("products"), QStringLiteral("symbol"),
                                                              ids[FieldType::ProductSymbol], {});
        // Accounts and invoices are limited through the file they belong to: the account's own id
        // here, the invoice's accid below.
        if (ids.contains(FieldType::AccountNumber))
            m_names[FieldType::AccountNumber] = ReadNamesById(db, QStringLiteral("files"), QStringLiteral("accnum"),
                                                              ids[FieldType::AccountNumber], v.fileCondition(u"id"));
        if (ids.contains(FieldType::InvoiceNumber))
            m_names[FieldType::InvoiceNumber] = ReadNamesById(db, QStringLiteral("invoice"), QStringLiteral("INumber"),
                                                              ids[FieldType::InvoiceNumber], v.fileCondition(u"accid"));
        // The walks above end past the last row.
        rs.MoveFirst();

        // This function and `failed` below capture `this`, which is why the class cannot be
        // copied: a copy's functions would still point at the first object.
        m_objects.lookup = [this](const catalog::DataField& field, const QVariant& value) {
            return made(field.DataType(), value);
        };
        // The sums have their own cache, which lives as long as this run's look-ups.
        m_objects.budgetSum = ChargeBudgetSums(db);
        // Having this function set makes RecordCopyPlan::copy carry on after a column fails
        // instead of throwing. A column that fails on ten thousand rows is noted once, with the
        // message of its first failure.
        m_objects.failed = [this](const QString& column, const QString& message) {
            if (m_failed.contains(column))
                return;
            m_failed.insert(column);
            if (m_context.note)
                m_context.note(QStringLiteral("The column %1 could not be filled: %2").arg(column, message));
        };
    }

    RunLookups(const RunLookups&) = delete;
    RunLookups& operator=(const RunLookups&) = delete;

    // The functions inside refer back to this object, so the result must not be used after it is
    // gone.
    const RecordObjects& objects() const { return m_objects; }

private:
    // Gives the shown value for a stored one. An empty optional makes the row copy refuse the
    // column with a ReportError, so a bare id is never printed as if it were a name.
    std::optional<QVariant> made(int code, const QVariant& value)
    {
        const bool empty = value.isNull() || !value.isValid() || value.toString().isEmpty();
        switch (code) {
        case FieldType::ContactName: case FieldType::ProductSymbol: case FieldType::AccountNumber:
        case FieldType::InvoiceNumber:
            // An id without an entry gives an empty text and not an empty optional: the column is
            // made, it just has nothing to show for this row.
            return m_names.value(code).value(value.toInt(), QString());
        case FieldType::EmployeeName:
        case FieldType::BudgetEmployee:
            // For a budget's employee the value passed in is the row's parentid, chosen by the row
            // copy.
            return empty ? QString() : employee(value.toInt());
        case FieldType::EmployeeOrNone:
            // Differs from the case above on 0: a stored 0 shows "None" here, while EmployeeName
            // asks for the name of employee 0.
            return empty || value.toInt() == 0 ? QStringLiteral("None") : employee(value.toInt());
        case FieldType::AccountList:
            return m_accountList;
        default:
            return std::nullopt;
        }
    }
    // Remembers each name by id, so a run with few employees and many rows makes few look-ups. An
    // empty name is remembered as well and not asked for again.
    QString employee(int userId)
    {
        auto it = m_employees.constFind(userId);
        if (it == m_employees.constEnd())
            it = m_employees.insert(userId, employeeNameOf(m_context, userId));
        return *it;
    }

    const RecordLoaderContext& m_context;
    QHash<int, QHash<qint32, QVariant>> m_names;
    QHash<int, QString> m_employees;
    QString m_accountList;
    QSet<QString> m_failed;
    RecordObjects m_objects;
};

/// The user-field rows of one table, found by their record's id without a walk.
class UserFieldRows {
public:
    explicit UserFieldRows(std::shared_ptr<RecSet> rs) : m_rs(std::move(rs))
    {
        // Positions count from 0, as MoveToRow takes them. If an id occurs twice, the later row
        // replaces the earlier one in the index.
        int position = 0;
        for (m_rs->MoveFirst(); !m_rs->eof(); m_rs->MoveNext())
            m_positions.insert(m_rs->Cols(QStringLiteral("id")).toInt(), position++);
    }
    /// The cursor on the record's row; null when the record has none.
    const RecSet* find(qint32 id)
    {
        const auto it = m_positions.constFind(id);
        if (it == m_positions.constEnd())
            return nullptr;
        // All callers share this one cursor, so the row returned is current only until the next
        // find().
        m_rs->MoveToRow(*it);
        return m_rs.get();
    }
    const std::shared_ptr<RecSet>& recordset() const { return m_rs; }

private:
    std::shared_ptr<RecSet> m_rs;
    QHash<qint32, int> m_positions;
};

/// Empties the single user-field columns of `alias` in the current row, for
/// a record without a user-field row: nothing of another record shows there.
void blankColumns(catalog::RptContainer& rc, const QString& alias)
{
    for (int column = 0; column < rc.FieldCount(); ++column) {
        QString field;
        QString table;
        SplitTableField(rc.fields(column), field, table);
        if (table == alias)
            rc.setCols(column, QString());
    }
}

} // namespace

// Builds the select list of one map cut down to what this report uses: the shown fields, what
// those depend on, the fields in `keep`, and those the row conversions read. Names are compared
// without regard to case.
QString ShownSelectList(const catalog::FieldMap& map, catalog::RptContainer& rc, bool cutMemos, const QStringList& keep,
                        const QStringList& drop)
{
    // What the row copy reads besides the shown field itself.
    static const QStringList readByConversions = {
        QStringLiteral("type"), QStringLiteral("total"), QStringLiteral("paid"), QStringLiteral("billable"),
        QStringLiteral("flags"), QStringLiteral("price"), QStringLiteral("factor"), QStringLiteral("haddress"),
        QStringLiteral("hapt"), QStringLiteral("hcity"), QStringLiteral("hstate"), QStringLiteral("hzip"),
        QStringLiteral("parentid"), QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("id")};
    const QString alias = map.TableAlias();
    QSet<QString> wanted;
    // `keep` holds names with their alias, such as "clients.Name"; entries of other aliases are
    // passed over, so one list can serve all maps of a query.
    for (const QString& k : keep) {
        QString field;
        QString table;
        SplitTableField(k, field, table);
        if (table == alias)
            wanted.insert(field.toLower());
    }
    for (int i = 1; i <= map.ItemCount(); ++i) {
        const auto field = map.GetField(i);
        // A field without a column in the container is not shown. It can still be selected as a
        // dependency or for a conversion.
        if (!field || rc.columnIndex(alias + u'.' + field->FieldName) < 0)
            continue;
        wanted.insert(field->FieldName.toLower());
        // A shown field may be made from others that have no column of their own. Without these
        // the cursor would lack them and the value could not be worked out.
        QStringList needs;
        field->GetDependencyFields(needs);
        for (const QString& n : needs)
            wanted.insert(n.toLower());
    }
    // The fields are removed from a copy, because the map belongs to the shared set and other
    // reports read it whole.
    catalog::FieldMap shown;
    CopyFieldMap(shown, map);
    for (int i = map.ItemCount(); i >= 1; --i) {
        const QString name = map.GetField(i)->FieldName;
        const bool dropped = drop.contains(name, Qt::CaseInsensitive);
        // `drop` wins over everything else, even a shown field. Otherwise, in a map of Name, Phone
        // and type where only Name is shown, Phone goes, Name stays as wanted and type stays for
        // the conversions.
        if (dropped || (!wanted.contains(name.toLower()) && !readByConversions.contains(name.toLower())))
            shown.RemoveField(name);
    }
    return shown.AddFieldsFromMap(rc, false, cutMemos);
}

// Returns false when the query gives no rows. True means the cursor had rows, even if rowWanted
// then refused them all.
bool runLoader(catalog::RptContainer& rc, const QList<qint32>& ids, const LoaderShape& shape,
               const RecordLoaderContext& context)
{
    const ReportFieldMaps& maps = *context.maps;
    // The user-field tables are read by their own queries, not the main one.
    QStringList recordMaps = shape.maps;
    // A user-field alias stands in both lists of the shape. Left in recordMaps, its columns would
    // be selected from a table the main query does not join.
    for (const UserFieldTable& table : shape.userFields)
        recordMaps.removeAll(table.alias);
    std::shared_ptr<RecSet> main;
    QList<std::shared_ptr<RecSet>> userFieldCursors;
    // Kept cursors are reused as they are: on that path `ids` and the owner condition are not
    // applied again, so the rows are those of the run that stored them.
    const bool cached = rc.RSCount() > 0 && !shape.cacheAlias.isEmpty();
    if (cached) {
        main = rc.Recordset(shape.cacheAlias);
        for (const UserFieldTable& table : shape.userFields)
            userFieldCursors << rc.Recordset(table.alias);
        // All cursors must be there. A missing user-field cursor would otherwise be walked as a
        // null pointer further down.
        if (!main || userFieldCursors.contains(nullptr))
            throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                        QStringLiteral("The rows of this report were not kept for it."));
    } else {
        rc.AddField(shape.keyColumn, false, true);
        for (const QString& column : shape.extraColumns)
            rc.AddField(column, false, true);
        QStringList select;
        if (!shape.leading.isEmpty())
            select << shape.leading;
        for (const QString& alias : recordMaps) {
            const auto own = shape.selectLists.constFind(alias);
            const bool cut = shape.cutMemos.contains(alias);
            // A list given for the alias comes first, then the cut-down list if the shape asks for
            // shown fields only, then the whole map.
            select << (own != shape.selectLists.constEnd() ? *own
                       : shape.shownOnly ? ShownSelectList(mapOf(maps, alias), rc, cut, shape.keep)
                                         : mapOf(maps, alias).AddFieldsFromMap(rc, false, cut));
        }
        // An empty list would leave a stray comma in the SQL. A null QString equals an empty one,
        // so this removes both.
        select.removeAll(QString());
        if (!shape.trailing.isEmpty())
            select << shape.trailing;

        QString where;
        // Placeholders are filled in the order they stand in the text: those of the select list,
        // then of the from part, then of the conditions in the order they are added. Adding a
        // condition elsewhere means adding its values at the same place.
        QVariantList params = shape.fromParams;
        // The first condition opens with WHERE unless the from part already has one; the rest join
        // with AND.
        auto add = [&](const QString& condition, const QVariantList& values) {
            where += (where.isEmpty() && !shape.hasWhere ? QStringLiteral(" WHERE ") : QStringLiteral(" AND "))
                   + condition;
            params += values;
        };
        // Kept until the user-field rows below have been read too.
        const ChosenIds chosen(*context.db, ids);
        // No ids means no restriction by item: the run covers all records the owner condition
        // admits.
        if (!ids.isEmpty()) {
            SqlCondition among = chosen.condition(shape.itemsAlias, shape.itemsField);
            // SQL's IN never matches NULL, so rows with an empty column need a test of their own
            // when 0 is among the chosen values.
            if (shape.emptyItemIsZero && ids.contains(0))
                among.sql = QStringLiteral("(%1 OR %2.%3 IS NULL)").arg(among.sql, shape.itemsAlias, shape.itemsField);
            add(among.sql, among.params);
        }
        if (!shape.ownerAlias.isEmpty()) {
            const Visibility::Condition owners = ownerCondition(context, shape.ownerAlias, shape.ownerField);
            if (!owners.all())
                add(owners.sql, owners.params);
        }
        main = context.db->OpenRecordset(QStringLiteral("SELECT ") + select.join(u',') + shape.from + where,
                                         shape.selectParams + params);
        // The cursor must know the column types before anything is read from it, or amounts and
        // dates would come out in their stored form.
        for (const QString& alias : recordMaps)
            DeclareMapColumnTypes(*main, mapOf(maps, alias));

        // The same from part and conditions select only the ids, so the user-field rows read are
        // those of the listed records. This query has no select-list placeholders, so it takes
        // `params` without selectParams.
        const QString idQuery = QStringLiteral("SELECT %1.id").arg(shape.recordAlias) + shape.from + where;
        for (const UserFieldTable& table : shape.userFields) {
            userFieldCursors << (shape.wholeUserFieldTables
                                     ? context.db->OpenRecordset(QStringLiteral("SELECT * FROM ") + table.alias)
                                     : context.db->OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE id IN (%2)")
                                                                     .arg(table.alias, idQuery),
                                                                 params));
        }
    }

    main->MoveFirst();
    // Leaves before the cursors are handed to the container, so an empty result is not kept for a
    // later run.
    if (main->eof())
        return false;

    std::vector<UserFieldRows> userFields;
    for (const auto& cursor : userFieldCursors)
        userFields.emplace_back(cursor);
    // Made before the row loop because it walks the whole cursor, and kept alive through it
    // because the copies call its functions.
    RunLookups lookups(context, rc, recordMaps, *main);
    // The hook may walk the cursor freely; it is put back on the first row afterwards.
    if (shape.beforeRows) {
        shape.beforeRows(*main);
        main->MoveFirst();
    }

    // Plans find their container columns once, so they are made after the last AddField and no
    // column may be added from here on.
    std::vector<RecordCopyPlan> plans;
    for (const QString& alias : recordMaps)
        plans.emplace_back(mapOf(maps, alias), rc, alias);
    std::vector<RecordCopyPlan> userFieldPlans;
    for (const UserFieldTable& table : shape.userFields)
        userFieldPlans.emplace_back(mapOf(maps, table.alias), rc, table.alias);

    // The cursor counts the rows it has been over: the last row makes the count whole.
    main->MoveLast();
    // Counts on top of the rows the container already holds. It is an upper limit when rowWanted
    // refuses some.
    rc.reserveRows(rc.RecordCount() + main->RecordCount());
    for (main->MoveFirst(); !main->eof(); main->MoveNext()) {
        // Tested before AddNew, so a refused row leaves no blank row behind.
        if (shape.rowWanted && !shape.rowWanted(*main))
            continue;
        rc.AddNew();
        for (const RecordCopyPlan& plan : plans)
            plan.copy(rc, *main, &lookups.objects());
        // Runs after the copies, so it sees the converted values and can overwrite them.
        if (shape.eachRow)
            shape.eachRow(rc, *main, lookups.objects());
        if (userFields.empty())
            continue;
        // The user-field tables share their ids with the record, so the id under recordAlias finds
        // its row in each of them.
        const qint32 id = RecordFieldValue(*main, QStringLiteral("id"), shape.recordAlias).toInt();
        for (std::size_t i = 0; i < userFields.size(); ++i) {
            const UserFieldTable& table = shape.userFields.at(qsizetype(i));
            const catalog::FieldMap& map = mapOf(maps, table.alias);
            const RecSet* row = userFields[i].find(id);
            // Single user-field columns are copied by their plan, while the block that lists all
            // fields in one text is written by AssignUDFsToContainer below.
            if (row)
                userFieldPlans[i].copy(rc, *row, &lookups.objects());
            else
                blankColumns(rc, table.alias);
            // Called with a null row too, which empties the block for a record that has no user
            // fields.
            AssignUDFsToContainer(map, rc, row, shape.recordAlias, table.block);
        }
    }
    rc.MoveFirst();
    // Stored last, after all rows are copied: a run that throws on the way leaves nothing behind
    // that could pass for a complete result.
    if (!cached && !shape.cacheAlias.isEmpty()) {
        rc.setRecordset(shape.cacheAlias, main);
        for (qsizetype i = 0; i < shape.userFields.size(); ++i)
            rc.setRecordset(shape.userFields.at(i).alias, userFieldCursors.at(i));
    }
    return true;
}

namespace {

/// The shape of the loaders of a table of `files` under its contact.
LoaderShape fileShape(const QString& alias, int intype)
{
    // Projects, accounts and billing accounts are all rows of `files`, told apart by intype (1, 2
    // and 3). For accounts the from part reads "files as accounts" with "accounts.intype = 2", so
    // the alias must be the name the map and the report columns use.
    LoaderShape shape;
    shape.cacheAlias = alias;
    shape.keyColumn = alias + QStringLiteral(".id");
    shape.maps = {QStringLiteral("clients"), alias};
    shape.from = QStringLiteral(" FROM clients, files as %1 WHERE clients.id = %1.OwnerID AND %1.intype = %2")
                     .arg(alias)
                     .arg(intype);
    // The text above already holds a WHERE; without this flag the added conditions would write a
    // second one.
    shape.hasWhere = true;
    shape.itemsAlias = alias;
    shape.ownerAlias = QStringLiteral("clients");
    shape.recordAlias = alias;
    return shape;
}

/// The shape of the loaders of one table listed with its contact (and account).
LoaderShape listedShape(const QString& cacheAlias, const QString& keyColumn, const QStringList& maps,
                        const QString& from, const QString& itemsAlias)
{
    // The `from` passed in must contain a WHERE, since the flag set below makes later conditions
    // start with AND. `itemsAlias` names the table whose ids the caller chooses, which need not be
    // the table being listed.
    LoaderShape shape;
    shape.cacheAlias = cacheAlias;
    shape.keyColumn = keyColumn;
    shape.maps = maps;
    shape.from = from;
    shape.hasWhere = true;
    shape.itemsAlias = itemsAlias;
    shape.ownerAlias = QStringLiteral("clients");
    shape.recordAlias = itemsAlias;
    return shape;
}

} // namespace

bool LoadJoinedRecords(catalog::RptContainer& rc, const QList<qint32>& ids, const JoinedRecordQuery& query,
                       const RecordLoaderContext& context)
{
    LoaderShape shape;
    shape.cacheAlias = query.cacheAlias;
    shape.keyColumn = query.keyColumns.value(0);
    // The frame adds only the first key column, so the others are added here. With kept cursors
    // this is skipped, as the frame skips its own.
    if (rc.RSCount() == 0)
        for (const QString& column : query.keyColumns.mid(1))
            rc.AddField(column, false, true);
    shape.maps = query.maps;
    shape.from = query.from;
    shape.trailing = query.trailing;
    shape.itemsAlias = query.itemsAlias;
    shape.itemsField = query.itemsField;
    shape.ownerAlias = query.ownerAlias;
    shape.recordAlias = query.itemsAlias;
    shape.beforeRows = query.beforeRows;
    shape.rowWanted = query.rowWanted;
    // The query's hook takes no look-ups, so it is wrapped to fit the shape. It is wrapped only
    // when set: a wrapper around an empty function would look set to the frame and throw on the
    // first row.
    if (query.eachRow)
        shape.eachRow = [eachRow = query.eachRow](catalog::RptContainer& rc, const RecSet& rs, const RecordObjects&) {
            eachRow(rc, rs);
        };
    return runLoader(rc, ids, shape, context);
}

// Table and column names go into the SQL as text and must be fixed names, never input. An id that
// is not found, or that the condition excludes, is simply absent from the result.
QHash<qint32, QVariant> ReadNamesById(DBase& db, const QString& table, const QString& column,
                                      const QSet<qint32>& ids, const Visibility::Condition& condition)
{
    constexpr qsizetype Slice = 500;
    QHash<qint32, QVariant> names;
    const QList<qint32> all(ids.begin(), ids.end());
    // Each statement lists at most 500 ids: 1200 ids make three queries of 500, 500 and 200. An
    // empty set makes none.
    for (qsizetype from = 0; from < all.size(); from += Slice) {
        const SqlCondition among = BuildIDInList(all.mid(from, Slice), table);
        QString sql = QStringLiteral("SELECT id, %1 FROM %2 WHERE %3").arg(column, table, among.sql);
        QVariantList params = among.params;
        Visibility::restrict(sql, params, condition);
        db.readRows(sql, params, [&names](QSqlQuery& q) {
            // Values are kept as text whatever the column's type, so an invoice number comes back
            // as its digits.
            while (q.next())
                names.insert(q.value(0).toInt(), q.value(1).toString());
        });
    }
    return names;
}

void AssignUDFsToContainer(const catalog::FieldMap& udfMap, catalog::RptContainer& rc, const RecSet* rs,
                           const QString& ownerAlias, int block)
{
    // Block 2 of "clientswithaddresses" gives "clientswithaddresses.udfs2"; a block of 0 or below
    // gives the plain form, such as "accounts.udfs".
    const QString column = ownerAlias + QStringLiteral(".udfs") + (block > 0 ? QString::number(block) : QString());
    int target = -1;
    for (int c = 0; c < rc.FieldCount() && target < 0; ++c)
        if (rc.fields(c).compare(column, Qt::CaseInsensitive) == 0)
            target = c;
    // A report without this block leaves here, before any field is read or formatted.
    if (target < 0)
        return;
    QString text;
    // Without a row the text stays empty and is still written below, so the cell is cleared.
    if (rs) {
        const QString alias = udfMap.TableAlias();
        for (int i = 1; i <= udfMap.ItemCount(); ++i) {
            const auto field = udfMap.GetField(i);
            const QVariant value = RecordFieldValue(*rs, field->FieldName, alias);
            // Fields without a value keep their line, so each record shows the same list of
            // descriptions. A line reads "Hobby:  Golf".
            text += field->FieldDesc + QStringLiteral(":  ") + FormatFieldValue(value, field->DataType(), -1, true)
                  + QStringLiteral("\r\n");
        }
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
    }
    rc.setCols(target, text.trimmed());
}

std::function<std::optional<Currency>(int code, const QString& field, qint32 parentId, const QDate& from,
                                      const QDate& to)>
ChargeBudgetSums(DBase& db)
{
    // Copies of the returned function share this cache. The function also holds a reference to
    // `db`, which must outlive it.
    auto sums = std::make_shared<QHash<QString, Currency>>();
    return [&db, sums](int code, const QString& field, qint32 parentId, const QDate& from,
                       const QDate& to) -> std::optional<Currency> {
        // Field "12" means status 1 and kind 2. A character that is no digit gives -1 and, like a
        // name of another length, is refused by the range test below.
        const int status = field.size() == 2 ? field.at(0).digitValue() : -1;
        const int kind = field.size() == 2 ? field.at(1).digitValue() : -1;
        if (status < 0 || status > 3 || kind < 0 || kind > 2
            || (code != FieldType::BillingTotal && code != FieldType::BillingTotal2))
            return std::nullopt;
        // All five parts decide the sum, so all are in the key. Code 42, field "12", parent 7 and
        // no bounds give "42|12|7||", since an invalid day writes as an empty text.
        const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                                .arg(code)
                                .arg(field)
                                .arg(parentId)
                                .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
        if (const auto it = sums->constFind(key); it != sums->constEnd())
            return *it;
        billing::ChargeSum sum;
        sum.of = code == FieldType::BillingTotal ? billing::ChargeSum::Of::Account : billing::ChargeSum::Of::Employee;
        sum.id = parentId;
        // The digits are used directly as enum values, so renumbering Kind or Status would change
        // what the field names mean. The range test above must stay ahead of these casts.
        sum.kind = billing::ChargeSum::Kind(kind);
        sum.status = billing::ChargeSum::Status(status);
        sum.from = from;
        sum.to = to;
        const Currency total = billing::SumCharges(db, sum);
        sums->insert(key, total);
        return total;
    };
}

QString GetAccountDescriptions(RecSet& rs)
{
    // The walk moves the caller's cursor, so its row is noted first and restored at the end. A
    // negative position means there is no row to go back to.
    const int position = rs.AbsolutePosition();
    QString text;
    QSet<QString> seen;
    for (rs.MoveFirst(); !rs.eof(); rs.MoveNext()) {
        const QString number = RecordFieldValue(rs, QStringLiteral("accnum"), QStringLiteral("accounts")).toString();
        // A joined query repeats an account on each of its trades or balances. Only the first row
        // of a number is listed, with the title found there.
        if (seen.contains(number))
            continue;
        seen.insert(number);
        text += number + u',' + RecordFieldValue(rs, QStringLiteral("title"), QStringLiteral("accounts")).toString()
              + QStringLiteral("\r\n");
    }
    if (position >= 0)
        rs.MoveToRow(position);
    return text;
}

bool LoadContactsData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context)
{
    // The alias is used for the map, the cache and the SQL alike. The contact is its own owner
    // record here, so the owner condition tests this same table.
    const QString alias = QStringLiteral("clientswithaddresses");
    LoaderShape shape;
    shape.cacheAlias = alias;
    shape.keyColumn = alias + QStringLiteral(".id");
    shape.maps = {alias, QStringLiteral("clntudf"), QStringLiteral("clntudf2")};
    shape.from = QStringLiteral(" FROM clients as clientswithaddresses");
    shape.itemsAlias = alias;
    shape.ownerAlias = alias;
    shape.recordAlias = alias;
    // The two tables feed separate blocks, "udfs1" and "udfs2".
    shape.userFields = {{QStringLiteral("clntudf"), 1}, {QStringLiteral("clntudf2"), 2}};
    return runLoader(rc, ids, shape, context);
}

bool LoadBillingAccountsData(catalog::RptContainer& rc, const QList<qint32>& ids, bool byType,
                             const RecordLoaderContext& context)
{
    LoaderShape shape = fileShape(QStringLiteral("billing"), 3);
    // The view shows an account whose book column is empty as "Unspecified"
    // (code 0): so does the report, in one group with those saved with 0.
    if (byType) {
        // The ids are now values of the type column and no longer record ids, so one of them can
        // select many accounts.
        shape.itemsField = QStringLiteral("type");
        shape.emptyItemIsZero = true;
    }
    // Looked up once before the run. A report that does not show the column needs no hook.
    const int book = rc.columnIndex(QStringLiteral("billing.Type"));
    if (book >= 0)
        shape.eachRow = [book](catalog::RptContainer& rc, const RecSet&, const RecordObjects&) {
            // Works on the copied cell, which is empty for a NULL column. A stored 0 reads as "0"
            // and is left alone.
            if (rc.Cols(book).toString().isEmpty())
                rc.setCols(book, 0);
        };
    return runLoader(rc, ids, shape, context);
}

bool LoadAccountsData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context)
{
    LoaderShape shape = fileShape(QStringLiteral("accounts"), 2);
    shape.leading = QStringLiteral("accounts.OwnerId");
    shape.maps << QStringLiteral("acctudf");
    // The block number -1 selects the unnumbered column, "accounts.udfs".
    shape.userFields = {{QStringLiteral("acctudf"), -1}};
    return runLoader(rc, ids, shape, context);
}

bool LoadProjectsData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context)
{
    LoaderShape shape = fileShape(QStringLiteral("projects"), 1);
    shape.maps << QStringLiteral("projudf");
    shape.userFields = {{QStringLiteral("projudf"), -1}};
    return runLoader(rc, ids, shape, context);
}

bool LoadProductsData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context)
{
    LoaderShape shape;
    shape.cacheAlias = QStringLiteral("products");
    shape.keyColumn = QStringLiteral("products.id");
    shape.maps = {QStringLiteral("products"), QStringLiteral("produdf")};
    // No owner alias is set for this shape, so products are not limited by employee.
    shape.from = QStringLiteral(" FROM products");
    shape.itemsAlias = QStringLiteral("products");
    shape.recordAlias = QStringLiteral("products");
    // Products are shared: the whole (small) user-field table is read once.
    shape.userFields = {{QStringLiteral("produdf"), -1}};
    // Rows of products outside the chosen ids are read too, but never looked up.
    shape.wholeUserFieldTables = true;
    return runLoader(rc, ids, shape, context);
}

bool LoadProductDetailData(catalog::RptContainer& rc, const QList<qint32>& ids, const QString& table,
                           const RecordLoaderContext& context)
{
    // The name goes into the SQL as text and also serves as map and cache alias, so anything but
    // the two known tables is refused before the query is built.
    if (table != QLatin1String("split") && table != QLatin1String("price"))
        throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                    QStringLiteral("There is no product history %1.").arg(table));
    LoaderShape shape;
    shape.cacheAlias = table;
    shape.keyColumn = QStringLiteral("products.id");
    shape.maps = {QStringLiteral("products"), table};
    // The inner join gives one row per history entry, and a product without entries gives none.
    // The ids chosen are still those of products.
    shape.from = QStringLiteral(" FROM products INNER JOIN %1 ON products.id = %1.prod_id").arg(table);
    shape.itemsAlias = QStringLiteral("products");
    shape.recordAlias = QStringLiteral("products");
    return runLoader(rc, ids, shape, context);
}

bool LoadHistoryData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context)
{
    // The ids are contact ids, not history ids: choosing a contact lists all of its entries.
    return runLoader(rc, ids,
                     listedShape(QStringLiteral("history"), QStringLiteral("history.id"),
                                 {QStringLiteral("clients"), QStringLiteral("history")},
                                 QStringLiteral(" FROM clients, history WHERE clients.id = history.client_id "),
                                 QStringLiteral("clients")),
                     context);
}

bool LoadRemindersData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context)
{
    // Chosen by contact as well, and limited to reminders with a status below 100.
    return runLoader(rc, ids,
                     listedShape(QStringLiteral("reminder"), QStringLiteral("reminder.id"),
                                 {QStringLiteral("clients"), QStringLiteral("reminder")},
                                 QStringLiteral(" FROM clients LEFT JOIN reminder ON clients.id = reminder.client_id "
                                                "WHERE reminder.status < 100 "),
                                 QStringLiteral("clients")),
                     context);
}

bool LoadRelatedData(catalog::RptContainer& rc, const QList<qint32>& ids, const QString& ownerAlias,
                     const QString& relatedAlias, const RecordLoaderContext& context)
{
    // Both aliases name tables in the query: only the known pairs are run.
    static const QStringList owners = {QStringLiteral("projects"), QStringLiteral("accounts")};
    static const QStringList related = {QStringLiteral("reldocs"), QStringLiteral("relppleprojects"),
                                        QStringLiteral("relppleaccounts")};
    if (!owners.contains(ownerAlias) || !related.contains(relatedAlias))
        throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                    QStringLiteral("There are no related items %1 of %2.").arg(relatedAlias, ownerAlias));
    // The map gives the real table name, while the query uses the alias so that the report's
    // column names match. An alias without a map throws here.
    const QString table = mapOf(*context.maps, relatedAlias).TableName;
    // Projects and accounts are both rows of files: without their kind, a
    // run over all of one user's accounts would list the projects' items too.
    const int intype = ownerAlias == QLatin1String("projects") ? 1 : 2;
    // The first arg call fills %1 to %3 together, and the second fills %4, the lowest mark left.
    const QString from = QStringLiteral(" FROM clients, files as %1, %2 AS %3 WHERE %1.id = %3.accid AND "
                                        "clients.id = %1.Ownerid AND %1.intype = %4")
                             .arg(ownerAlias, table, relatedAlias)
                             .arg(intype);
    // The ids choose the owning projects or accounts, and each of their related items makes one
    // row.
    return runLoader(rc, ids,
                     listedShape(relatedAlias, relatedAlias + QStringLiteral(".id"),
                                 {QStringLiteral("clients"), ownerAlias, relatedAlias}, from, ownerAlias),
                     context);
}

bool LoadAuditTrailData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context)
{
    // One row per trade, chosen by account. The trailing columns arrive without an alias, and the
    // row copy tries a bare name last, so a column selected under its alias still wins over a
    // trade column of the same name.
    LoaderShape shape = listedShape(
        QStringLiteral("audittrail"), QStringLiteral("accounts.id"),
        {QStringLiteral("clients"), QStringLiteral("accounts"), QStringLiteral("trans")},
        QStringLiteral(" FROM clients, files as accounts, trans WHERE clients.id = accounts.OwnerID AND "
                       "accounts.id = trans.acc_id "),
        QStringLiteral("accounts"));
    // The net amount is computed from the trade's own columns under their own names.
    shape.trailing = QStringLiteral("trans.*");
    return runLoader(rc, ids, shape, context);
}

bool LoadBalanceHistoryData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context)
{
    // One row per stored balance of the chosen accounts; an account without any does not appear.
    return runLoader(rc, ids,
                     listedShape(QStringLiteral("balance"), QStringLiteral("accounts.id"),
                                 {QStringLiteral("clients"), QStringLiteral("accounts"), QStringLiteral("balance")},
                                 QStringLiteral(" FROM clients, files as accounts, balance WHERE clients.id = "
                                                "accounts.OwnerID AND accounts.id = balance.accid "),
                                 QStringLiteral("accounts")),
                     context);
}

} // namespace tavrell::reports
