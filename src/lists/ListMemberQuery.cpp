#include "lists/ListMemberQuery.h"

#include "catalog/DataDictionary.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

#include <QRegularExpression>
#include <limits>

namespace tavrell::lists {

using namespace catalog;

QString OpenedMembers::note() const
{
    if (dropped.isEmpty())
        return {};
    return QStringLiteral("Not shown, no longer in the database: ") + dropped.join(QStringLiteral(", ")) + u'.';
}

FieldMap LoadListFieldMap(ListStore& store, DataDictionary& dictionary, const FieldMapsByAlias& maps, qint32 listId,
                          QStringList* dropped)
{
    FieldMap out;
    store.LoadListColumns(out, listId, maps, dropped);
    ResolveFieldTypes(out, dictionary, maps);
    return out;
}

FieldMap SelectListFields(const QString& selectText, ListTypeCode listType, DataDictionary& dictionary,
                          const FieldMapsByAlias& maps)
{
    QString items = selectText.trimmed();
    static const QRegularExpression head(QStringLiteral("^SELECT\\s+"), QRegularExpression::CaseInsensitiveOption);
    items.remove(head);
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = from.match(items); m.hasMatch())
        items = items.left(m.capturedStart());
    static const QRegularExpression item(QStringLiteral("^(\\w+)\\.(\\w+)(?:\\s+AS\\s+\\w+)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    FieldMap out;
    for (const QString& raw : items.split(u',', Qt::SkipEmptyParts)) {
        const QString text = raw.trimmed();
        const auto m = item.match(text);
        if (!m.hasMatch())
            throw ListError(QStringLiteral("\"%1\" is not a column a list can show.").arg(text));
        const QString qualifier = m.captured(1).toLower();
        const QString name = m.captured(2);
        if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            continue;
        FieldMap* dictMap = qualifier == QLatin1String("files")
                                ? dictionary.GetFieldMap(qualifier, isFileKind(RecordKind(int(listType)))
                                                                        ? RecordKind(int(listType))
                                                                        : RecordKind::Account)
                                : dictionary.GetFieldMap(qualifier);
        const FieldMap* map = dictMap ? maps.value(dictMap->TableAlias().toLower()) : maps.value(qualifier);
        const auto field = map ? map->GetField(name) : nullptr;
        if (!field)
            throw ListError(QStringLiteral("The column \"%1\" is not in the field catalogue.").arg(text));
        out.AddFieldReference(field);
    }
    return out;
}

OpenedMembers BuildListSQL(DBase& db, ListStore& store, qint32 listId, const FieldMap& outputFields,
                           const QList<int>& statuses)
{
    ListMembersRequest request = store.MembersRequest(listId);
    request.outputFields = outputFields;
    request.statuses = statuses;
    const ListMembersQuery query = store.builder().renderMembers(request, store.visibility());
    OpenedMembers out;
    out.dropped = query.dropped;
    out.members = db.OpenRecordset(query.query.sql, query.query.params);
    if (!out.members->eof()) {
        out.members->MoveLast();
        out.count = out.members->RecordCount();
        out.members->MoveFirst();
    }
    return out;
}

MemberPageQuery OpenListMemberPages(DBase& db, ListStore& store, qint32 listId, const FieldMap& outputFields,
                                    const QList<int>& statuses)
{
    ListMembersRequest request = store.MembersRequest(listId);
    request.outputFields = outputFields;
    request.statuses = statuses;
    const ListMembersQuery query = store.builder().renderMembers(request, store.visibility());
    MemberPageQuery out;
    out.dropped = query.dropped;
    out.count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + query.query.unordered() + QStringLiteral(") q"),
                          query.query.params)
                    .toInt();
    const QString sql = query.query.sql + QStringLiteral(" LIMIT ? OFFSET ?");
    const QVariantList params = query.query.params;
    out.open = [&db, sql, params](int offset, int count) {
        QVariantList bound = params;
        bound << (count > 0 ? count : std::numeric_limits<qint32>::max()) << offset;
        return db.OpenRecordset(sql, bound);
    };
    return out;
}

OpenedMembers BuildListSQL(DBase& db, ListStore& store, DataDictionary& dictionary, const FieldMapsByAlias& maps,
                           qint32 listId, const QString& selectText, const QList<int>& statuses)
{
    QStringList dropped;
    FieldMap columns;
    if (selectText.trimmed().isEmpty())
        columns = LoadListFieldMap(store, dictionary, maps, listId, &dropped);
    else
        columns = SelectListFields(selectText, store.MembersRequest(listId).listType, dictionary, maps);
    OpenedMembers out = BuildListSQL(db, store, listId, columns, statuses);
    out.dropped = dropped + out.dropped;
    return out;
}

} // namespace tavrell::lists
