#include "catalog/ListMerge.h"

#include "catalog/DataDictionary.h"
#include "catalog/ListMembers.h"
#include "catalog/ListQuery.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"

#include <QSet>

#include <algorithm>

namespace tavrell::catalog {

ListMerge::ListMerge(DBase& db, DataDictionary& dictionary) : m_db(db), m_dictionary(dictionary)
{
}

int ListMerge::SplitCount(int total, int largestSize)
{
    if (largestSize <= 0 || total <= 0)
        return 0;
    return total / largestSize + (total % largestSize ? 1 : 0);
}

// Adds a list without conditions of the source list's type with the output
// columns of `fieldSources` (each field of a table once) and returns its id.
qint32 ListMerge::addList(qint32 sourceList, const QList<qint32>& fieldSources, const QString& name)
{
    const QVariant type = m_db.scalar(QStringLiteral("SELECT ListType FROM lists WHERE id = ?"), {sourceList});
    if (!type.isValid())
        throw ListError(QStringLiteral("The list no longer exists."));
    const int listType = type.toInt();

    ListDefinition def;
    // The kind's own tables rather than its main table alone, so that the
    // stored text names a FROM part and reads back as a list of its kind.
    def.tableFlags = ListKindFlags(listType);
    // Two tables may give fields of one name (a personal and a financial
    // user field, an account's id and its contact's): each is a column of
    // its own, kept by place as the wizard keeps them.
    QSet<QString> taken;
    for (qint32 source : fieldSources) {
        auto rows = m_db.OpenRecordset(QStringLiteral("SELECT * FROM listflds WHERE lstfdtyp = 1 AND ListId = ? ORDER BY idx, id"),
                                       {source});
        for (; !rows->eof(); rows->MoveNext()) {
            const QString table = rows->Cols(QStringLiteral("TablName")).toString();
            const QString field = rows->Cols(QStringLiteral("FldName")).toString();
            const QString key = (table + u'.' + field).toCaseFolded();
            if (taken.contains(key))
                continue;
            taken.insert(key);
            def.outputFields.AddField(field, rows->Cols(QStringLiteral("flddesc")).toString(),
                                      rows->Cols(QStringLiteral("fldtype")).toInt(),
                                      {.table = table,
                                       .subType = rows->Cols(QStringLiteral("SubType")).toInt(),
                                       .useDefaultIndex = true});
        }
    }
    const QString sql = ListQueryBuilder(m_dictionary, m_db.schema()).BuildCriteriaSQL(def).sql;

    auto row = m_db.OpenRecordset(QStringLiteral("SELECT * FROM lists WHERE id = 0"));
    row->AddNew();
    // A split's "Split 1: " before the longest name the column holds would
    // not fit; the name's end gives way.
    const ColumnDef* nameColumn = m_db.schema().table(QStringLiteral("lists"))->column(QStringLiteral("ListName"));
    row->setCols(QStringLiteral("ListName"), nameColumn && nameColumn->size > 0 ? name.left(nameColumn->size) : name);
    row->setCols(QStringLiteral("numtabls"), 0);
    row->setCols(QStringLiteral("sql"), sql);
    row->setCols(QStringLiteral("UserID"), m_db.currentUserId());
    row->setCols(QStringLiteral("ListType"), listType);
    row->setCols(QStringLiteral("Total"), 0);
    row->Update();
    const qint32 id = static_cast<qint32>(row->newKey());

    const QString insert = QStringLiteral("INSERT INTO listflds (ListId, TablName, FldName, flddesc, lstfdtyp, fldtype, "
                                          "SubType, idx) VALUES (?,?,?,?,1,?,?,?)");
    for (int k = 1; k <= def.outputFields.ItemCount(); ++k) {
        const auto f = def.outputFields.GetField(k);
        m_db.Execute(insert, {id, f->TableName, f->FieldName, f->FieldDesc, f->DataType(), f->SubType, k});
    }
    return id;
}

namespace {

void setTotal(DBase& db, qint32 id)
{
    db.Execute(QStringLiteral("UPDATE lists SET Total = (SELECT COUNT(*) FROM listmmbr WHERE ListID = ?) WHERE id = ?"),
               {id, id});
}

// Runs one operation in one transaction; an error is shown under "Error"
// and leaves nothing written.
template <typename Result, typename Work>
Result guarded(DBase& db, Result failed, Work work)
{
    try {
        DBase::Transaction t(db);
        Result result = work();
        t.commit();
        return result;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbCritical, QStringLiteral("Error"));
    } catch (const ListError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbCritical, QStringLiteral("Error"));
    }
    return failed;
}

} // namespace

qint32 ListMerge::MergeLists(qint32 listA, qint32 listB, const QString& name)
{
    return guarded(m_db, qint32(0), [&] {
        // The list picked to merge with may have been deleted since the
        // picker showed it (another window or workstation): the "merge"
        // would be a copy of the first list under the new name.
        if (!m_db.scalar(QStringLiteral("SELECT id FROM lists WHERE id = ?"), {listB}).isValid())
            throw ListError(QStringLiteral("The list no longer exists."));
        const qint32 id = addList(listA, {listA, listB}, name);
        m_db.Execute(QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT DISTINCT CAST(? AS INTEGER), "
                                    "LstMemID, 0 FROM listmmbr WHERE ListID IN (?, ?)"),
                     {id, listA, listB});
        setTotal(m_db, id);
        return id;
    });
}

bool ListMerge::SplitList(qint32 listId, int largestSize, int count)
{
    return guarded(m_db, false, [&] {
        if (largestSize <= 0 || count <= 0)
            throw ListError(QStringLiteral("Max List Size must be a positive, whole number!"));
        const QString name = m_db.scalar(QStringLiteral("SELECT ListName FROM lists WHERE id = ?"), {listId}).toString();
        // The member ids in order, read once: each new list takes the next
        // range of them, found through the index rather than counted off
        // from the first member again for every list.
        QList<qint32> members;
        QSqlQuery q = m_db.run(QStringLiteral("SELECT LstMemID FROM listmmbr WHERE ListID = ? ORDER BY LstMemID"), {listId}, true);
        while (q.next())
            members << q.value(0).toInt();
        // Members added since the dialog counted the list (another window or
        // workstation) would fit in none of the new lists and be left out
        // without a word.
        if (members.size() > qint64(count) * largestSize)
            throw ListError(QStringLiteral("The list has more members than when the split was set. Split it again."));
        for (int n = 1; n <= count; ++n) {
            const qint32 id = addList(listId, {listId}, QStringLiteral("Split %1: ").arg(n) + name);
            const qint64 from = qint64(n - 1) * largestSize;
            if (from < members.size()) {
                const qint64 last = std::min<qint64>(from + largestSize, members.size()) - 1;
                m_db.Execute(QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT CAST(? AS INTEGER), "
                                            "LstMemID, 0 FROM listmmbr WHERE ListID = ? AND LstMemID BETWEEN ? AND ?"),
                             {id, listId, members.at(from), members.at(last)});
            }
            setTotal(m_db, id);
        }
        return true;
    });
}

qint32 ListMerge::SplitListByStatus(qint32 listId, int mask)
{
    return guarded(m_db, qint32(0), [&] {
        const QString name = m_db.scalar(QStringLiteral("SELECT ListName FROM lists WHERE id = ?"), {listId}).toString();
        const qint32 id = addList(listId, {listId}, QStringLiteral("Split: ") + name);
        QString sql = QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT CAST(? AS INTEGER), LstMemID, "
                                     "Status FROM listmmbr WHERE ListID = ?");
        QVariantList params{id, listId};
        if (const QList<int> statuses = StatusesOfMask(mask); !statuses.isEmpty())
            sql += QStringLiteral(" AND ") + IdListCondition(QStringLiteral("Status"), statuses, params);
        m_db.Execute(sql, params);
        setTotal(m_db, id);
        return id;
    });
}

} // namespace tavrell::catalog
