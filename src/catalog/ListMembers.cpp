/*
 * Builds the text grid of a list's members and the query for the contacts behind them.
 * `SetupMemberGrid` lays out the columns, and `FillListMembers` walks one batch of a query result
 * and yields cells in that same order: id, status, output fields. Statuses come from the result
 * when it carries them, else from a per-list cache kept between calls, so the batches of a list
 * belong on one `ListMemberRows`, starting at row 0. `LoadListContacts` works apart from the grid
 * but reads the same status mask.
 */
#include "catalog/ListMembers.h"

#include "catalog/DataDictionary.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "foundation/SortKey.h"

namespace tavrell::catalog {

QStringList InitListStatuses()
{
    // The position is the status code, as in `ListMemberStatus`; `FillListMembers` indexes this
    // list by it, so the order and `ListStatusCount` have to change together with the enum.
    return {QStringLiteral("None"), QStringLiteral("Successful"), QStringLiteral("Responded"),
            QStringLiteral("Inquired"), QStringLiteral("No Interest"), QStringLiteral("Call Back"),
            QStringLiteral("Will Call"), QStringLiteral("Busy")};
}

QList<int> StatusesOfMask(int mask)
{
    QList<int> out;
    // Mask 10 has bits 1 and 3 set and gives 1, 3. Bits from 8 up are ignored, so 256 gives an
    // empty list just as 0 does.
    for (int i = 0; i < ListStatusCount; ++i)
        if (mask & (1 << i))
            out.append(i);
    return out;
}

QString StatusMaskToList(int mask)
{
    QStringList parts;
    for (int status : StatusesOfMask(mask))
        parts << QString::number(status);
    return parts.join(u',');
}

int ColumnWidthForType(int type)
{
    if ((type >= 1 && type <= 4) || type == 54)
        return 850;
    if (type == 7)
        return 700;
    return 1500;
}

int ColumnAlignForType(int type)
{
    if ((type >= 1 && type <= 4) || type == 7 || type == 54)
        return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

int DecimalsForType(int type)
{
    // Currency fields of a user-field map do not come through here in `FillListMembers`; they take
    // their own decimals from `userAmountDecimals`.
    return type == FieldType::Currency ? 2 : 0;
}

namespace {

/// The decimals an amount user field's own cell shows. A list's output
/// fields are copies made by name (by the wizard, from the stored list), so
/// the decimals come from the user-field map the dictionary keeps.
int userAmountDecimals(const FieldMap& userFields, const QString& name)
{
    // A name the map does not have falls back to `AmountDecimals(0)`.
    const auto own = userFields.GetField(name);
    return own ? own->NumberDecimals : AmountDecimals(0);
}

/// A yes/no column's value as a Boolean, whichever form the engine hands
/// back (a Boolean, or 0 and 1 from an office file): one never set is No, as
/// it reads everywhere else.
QVariant yesNoOfColumn(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value;
    // Text that `YesNoOfText` cannot read counts as No.
    if (value.typeId() == QMetaType::QString)
        return YesNoOfText(value.toString()).value_or(false);
    return value.toLongLong() != 0;
}

} // namespace

QList<MemberColumn> SetupMemberGrid(const FieldMap& outputFields)
{
    // Two fixed columns come first, so output field k lands at index k + 1; the id column is
    // hidden by its width of 0.
    QList<MemberColumn> columns{{QString(), 0, 0}, {QStringLiteral("Status"), 1500, 0}};
    for (int k = 1; k <= outputFields.ItemCount(); ++k) {
        const auto f = outputFields.GetField(k);
        columns.append({f->FieldDesc, ColumnWidthForType(f->DataType()), ColumnAlignForType(f->DataType())});
    }
    return columns;
}

ListMemberRows::ListMemberRows(DBase& db, DataDictionary& dictionary, CellFormatter formatter)
    : m_db(db), m_dictionary(dictionary), m_format(std::move(formatter))
{
    // Filling in the default here lets `FillListMembers` call `m_format` without testing it.
    if (!m_format)
        m_format = [](const QVariant& value, int type, int decimals) {
            return FormatFieldValue(value, FieldTypeCode(type), decimals, /*showZero*/ true);
        };
}

QList<MemberRow> ListMemberRows::FillListMembers(RecSet& result, const FieldMap& out, qint32 listId, int listType,
                                                 int& mask, int batch, int startRow)
{
    QList<MemberRow> rows;
    const QStringList names = InitListStatuses();
    // The rows of an unsaved result all get status 0, so a mask such as 2 would drop every one.
    // Clearing it also changes the caller's variable.
    if (listId == 0)
        mask = 0;
    // A member query carries each member's status; any other result has
    // them read once per list.
    bool ownStatus = false;
    for (const FieldInfo& f : result.fields())
        if (f.name.compare(QLatin1String(MemberStatusColumn), Qt::CaseInsensitive) == 0)
            ownStatus = true;
    // Later batches of the same list reuse the cached statuses; a start at row 0 reads them again,
    // which picks up changes made since.
    if (listId != 0 && !ownStatus && (m_statusList != listId || startRow == 0)) {
        m_statuses.clear();
        QSqlQuery q = m_db.run(QStringLiteral("SELECT LstMemID, Status FROM listmmbr WHERE ListID = ?"), {listId}, true);
        while (q.next())
            m_statuses.insert(q.value(0).toInt(), q.value(1).toInt());
        m_statusList = listId;
    }
    if (result.eof() && result.BOF())
        return rows;
    result.MoveLast();
    const int total = result.RecordCount();
    // With 130 rows, a batch of 50 and `startRow` 100, 150 exceeds 130 and 30 rows remain. With
    // batch 0, or a total within the batch, the count is the whole total and the `eof` test ends
    // the loop.
    const int count = batch != 0 && total > batch ? (startRow + batch > total ? total - startRow : batch) : total;
    if (count <= 0 || startRow >= total)
        return rows;
    result.Move(startRow);

    // Indexed by `listType`; types 1 to 3 share the file id. A type outside 0 to 6 has no key, and
    // its rows are filled like those of an unsaved result.
    static const char* keyColumns[] = {"clientsid", "filesid", "filesid", "filesid", "productsid", "", "libraryid"};
    const QString key = listType >= 0 && listType <= 6 ? QString::fromLatin1(keyColumns[listType]) : QString();
    for (int n = 0; n < count && !result.eof(); ++n, result.MoveNext()) {
        MemberRow row;
        if (listId != 0 && !key.isEmpty()) {
            row.id = result.Cols(key).toInt();
            row.recordId = row.id;
            // A member missing from the cache counts as status 0.
            const int status = ownStatus ? result.Cols(QLatin1String(MemberStatusColumn)).toInt() : m_statuses.value(row.id, 0);
            row.status = status;
            // A status without a name is shown as "None", while `row.status` keeps the number.
            row.cells << QString::number(row.id) << names.value(status, names.first());
        } else {
            row.id = -1;
            if (!key.isEmpty()) {
                // The id column is optional here, hence the read that raises no error; a null
                // value leaves the record id at -1.
                const QVariant recordId = result.ColsNoErr(key);
                row.recordId = recordId.isNull() ? -1 : recordId.toInt();
            }
            row.cells << QString() << names.first();
        }
        // Skipping still advances both the cursor and n, so a batch may return fewer rows than
        // asked, even none, before the result ends. A caller should advance `startRow` by the
        // batch size, not by the rows received.
        if (mask != 0 && !(mask & (1 << row.status)))
            continue;
        for (int k = 1; k <= out.ItemCount(); ++k) {
            const auto f = out.GetField(k);
            // The map can be null; the branches below test it, and a field without one is
            // formatted from its raw value.
            FieldMap* map = m_dictionary.GetFieldMap(f->TableName);
            QVariant value = result.ColsNoErr(MemberColumnName(map, f->FieldName));
            // User-field values arrive as sort keys and have to be turned back before the type
            // decides how they are shown.
            if (map && map->IsUDF)
                value = FromSortKey(value, FieldTypeCode(f->DataType()));
            const int type = f->DataType();
            if ((type == FieldType::IconCode || type == FieldType::FixedListCode) && map)
                row.cells << GetMapValueText(*map, value, f->FieldName);
            else if (type == FieldType::YesNo && map && !map->IsUDF)
                row.cells << m_format(yesNoOfColumn(value), type, DecimalsForType(type));
            else if (map && map->IsUDF && type == FieldType::Currency)
                row.cells << m_format(value, type, userAmountDecimals(*map, f->FieldName));
            else
                row.cells << m_format(value, type, DecimalsForType(type));
        }
        rows.append(row);
    }
    return rows;
}

std::unique_ptr<RecSet> LoadListContacts(DBase& db, qint32 listId, int listType, int mask, const Visibility& visibility)
{
    QString members = QStringLiteral("SELECT LstMemID FROM listmmbr WHERE ListID = ?");
    QVariantList params{listId};
    // An empty list of statuses adds no condition, so mask 0 lets every status through. The
    // statuses join `params` after the list id, in the order of their placeholders.
    if (const QList<int> statuses = StatusesOfMask(mask); !statuses.isEmpty())
        members += QStringLiteral(" AND ") + IdListCondition(QStringLiteral("Status"), statuses, params);
    QString sql;
    // Members of a contact list are client ids already; those of a file list are file ids, and the
    // client is reached through files.ownerid.
    if (listType == ltContacts)
        sql = QStringLiteral("SELECT * FROM clients WHERE clients.id IN (") + members + u')';
    else if (IsFileRecordKind(listType))
        sql = QStringLiteral("SELECT clients.* FROM clients, files WHERE files.id IN (") + members
              + QStringLiteral(") AND clients.id = files.ownerid");
    else
        return nullptr;
    // Has to come before ORDER BY is appended, since it extends the WHERE clause, and after the
    // member parameters, since its own follow them.
    Visibility::restrict(sql, params, visibility.condition(u"clients.userid"));
    // Names beyond ASCII in the order a server gives them, on an office file too.
    const SqlDialect& dialect = db.dialect();
    sql += QStringLiteral(" ORDER BY ") + dialect.caselessOrder(QStringLiteral("clients.Surname")) + QStringLiteral(", ")
           + dialect.caselessOrder(QStringLiteral("clients.Name"));
    return db.OpenRecordset(sql, params);
}

} // namespace tavrell::catalog
