#include "communication/MergeData.h"

#include "catalog/FieldMap.h"
#include "catalog/ListQuery.h"
#include "catalog/ListStore.h"
#include "communication/CommunicationError.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "lists/ListMemberQuery.h"
#include "reports/render/ChosenIds.h"

#include <QSqlQuery>

#include <algorithm>

namespace tavrell::communication {

bool parseStatuses(const QString& text, QList<int>& statuses)
{
    statuses.clear();
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int status = part.trimmed().toInt(&ok);
        if (!ok || status < 0 || status > 7)
            return false;
        if (!statuses.contains(status))
            statuses << status;
    }
    return true;
}

namespace {

MergeRows readRecords(DBase& db, const Visibility& visibility, const MergeSource& source,
                      const QList<MergeColumn>& columns, const std::function<bool(qint64)>& progress, bool* stopped)
{
    MergeRows out;
    if (source.ids.isEmpty())
        return out;
    QString from = catalog::GetRecordSourceSQL(source.kind);
    const qsizetype where = from.lastIndexOf(QStringLiteral(" WHERE "));
    if (from.isEmpty() || where < 0)
        throw CommunicationError(UnmergeableKindText());
    from.truncate(where);
    const bool contacts = source.kind == RecordKind::Contact;
    QString sql = QStringLiteral("SELECT clients.id");
    if (!contacts)
        sql += QStringLiteral(", files.id");
    for (const MergeColumn& c : columns)
        sql += QStringLiteral(", ") + c.sql();
    sql += from;
    reports::ChosenIds chosen(db, source.ids);
    const reports::SqlCondition ids = chosen.condition(contacts ? QStringLiteral("clients") : QStringLiteral("files"));
    QVariantList params = ids.params;
    sql += QStringLiteral(" WHERE ") + ids.sql;
    Visibility::restrict(sql, params,
                         contacts ? visibility.condition(u"clients.userid") : visibility.fileCondition(u"files.id"));
    sql += contacts ? QStringLiteral(" ORDER BY clients.Name, clients.id") : QStringLiteral(" ORDER BY clients.Name, files.id");
    const int first = contacts ? 1 : 2;
    // The statement hands values over in their stored form: money as
    // ten-thousandths, prices as hundred-millionths, a yes/no as the
    // engine keeps it. Those are read back as their type, or a balance of
    // 218,731.55 would merge as 2,187,315,500.00 and a yes as "1" on one
    // engine and "True" on the other.
    QList<std::optional<ColumnType>> types;
    types.reserve(columns.size());
    for (const MergeColumn& c : columns) {
        const TableDef* table = Schema::office().table(c.map->TableName);
        const ColumnDef* column = table ? table->column(c.field->FieldName) : nullptr;
        const bool typed = column
                           && (column->type == ColumnType::Currency || column->type == ColumnType::Price
                               || column->type == ColumnType::Boolean);
        types << (typed ? std::optional<ColumnType>(column->type) : std::nullopt);
    }
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next()) {
            QStringList row;
            row.reserve(columns.size());
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const QVariant stored = q.value(first + int(i));
                row << MergeValueText(columns[i], types[i] ? SqlDialect::fromStorage(stored, *types[i]) : stored);
            }
            out.contactIds << q.value(0).toInt();
            out.values << row;
            if (progress && out.values.size() % 200 == 0 && !progress(out.values.size())) {
                if (stopped)
                    *stopped = true;
                return;
            }
        }
    });
    return out;
}

MergeRows readMembers(DBase& db, catalog::DataDictionary& dictionary, const Visibility& visibility,
                      const MergeSource& source, const QList<MergeColumn>& columns,
                      const std::function<bool(qint64)>& progress, bool* stopped)
{
    catalog::ListStore store(db, dictionary, visibility);
    catalog::FieldMap output;
    for (const MergeColumn& c : columns)
        output.AddFieldReference(c.field, true);
    lists::OpenedMembers opened = lists::BuildListSQL(db, store, source.listId, output, source.statuses);
    if (!opened.dropped.isEmpty())
        throw CommunicationError(QStringLiteral("The list cannot be merged: ") + opened.note());
    MergeRows out;
    RecSet& rs = *opened.members;
    const QList<FieldInfo> fields = rs.fields();
    // Each column is read by its name in the member query, not by its
    // place: two fields of one name (an account's id and its contact's)
    // are both columns, and one the query holds already (the contact's id,
    // a key column) is not selected twice. A value never set merges empty,
    // as from the record itself, not as a zero or a "False".
    QStringList names;
    names.reserve(columns.size());
    for (const MergeColumn& c : columns) {
        const QString name = catalog::MemberColumnName(c.map, c.field->FieldName);
        if (std::none_of(fields.cbegin(), fields.cend(), [&](const FieldInfo& f) {
                return f.name.compare(name, Qt::CaseInsensitive) == 0;
            }))
            throw CommunicationError(QStringLiteral("The list's members could not be read."));
        names << name;
    }
    // Every kind's list reads its members' contacts too: a letter to a
    // project's or an account's member goes to its contact, whose history
    // then shows it, as a merge of the record itself does.
    const bool hasContacts = std::any_of(fields.cbegin(), fields.cend(), [](const FieldInfo& f) {
        return f.name.compare(QLatin1String("clientsid"), Qt::CaseInsensitive) == 0;
    });
    for (rs.MoveFirst(); !rs.eof(); rs.MoveNext()) {
        QStringList row;
        row.reserve(columns.size());
        for (qsizetype i = 0; i < columns.size(); ++i)
            row << MergeValueText(columns[i], rs.ColsWithNull(names[i]));
        out.contactIds << (hasContacts ? rs.Cols(QStringLiteral("clientsid")).toInt() : 0);
        out.values << row;
        if (progress && out.values.size() % 200 == 0 && !progress(out.values.size())) {
            if (stopped)
                *stopped = true;
            break;
        }
    }
    return out;
}

} // namespace

qint32 CountListMembers(DBase& db, catalog::DataDictionary& dictionary, const Visibility& visibility,
                        const MergeSource& source)
{
    catalog::ListStore store(db, dictionary, visibility);
    return lists::OpenListMemberPages(db, store, source.listId, catalog::FieldMap(), source.statuses).count;
}

MergeRows ReadMergeRows(DBase& db, catalog::DataDictionary& dictionary, const Visibility& visibility,
                        const MergeSource& source, const QList<MergeColumn>& columns,
                        const std::function<bool(qint64)>& progress, bool* stopped)
{
    if (stopped)
        *stopped = false;
    return source.isList() ? readMembers(db, dictionary, visibility, source, columns, progress, stopped)
                           : readRecords(db, visibility, source, columns, progress, stopped);
}

} // namespace tavrell::communication
