/*
 * Opens the members of a marketing list, or the records a list query finds, whole or a page at a
 * time. For members, the output columns and the wanted statuses go into a request that the store's
 * builder renders to SQL under the store's visibility. Names of columns left out on the way are
 * passed on in dropped. The page openers run their SQL later through a reference to the DBase, so
 * that object must outlive them.
 */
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

FieldMap LoadListFieldMap(ListStore& store, const FieldMapsByAlias& maps, qint32 listId, QStringList* dropped)
{
    FieldMap out;
    store.LoadListColumns(out, listId, maps, dropped);
    return out;
}

FieldMap SelectListFields(const QString& selectText, ListTypeCode listType, DataDictionary& dictionary,
                          const FieldMapsByAlias& maps)
{
    // Cuts the text down to its items: "SELECT clients.id, clients.Name FROM clients" leaves
    // "clients.id, clients.Name ".
    QString items = selectText.trimmed();
    static const QRegularExpression head(QStringLiteral("^SELECT\\s+"), QRegularExpression::CaseInsensitiveOption);
    items.remove(head);
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = from.match(items); m.hasMatch())
        items = items.left(m.capturedStart());
    // An alias after AS is accepted but not used. A bare column name or a function call does not
    // match and is refused.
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
        // This comes before any lookup, so the table name of an id item is not checked.
        if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            continue;
        // The name "files" alone does not settle the map, so the list's kind chooses it; a list
        // that is not of a file kind falls back to accounts.
        FieldMap* dictMap = qualifier == QLatin1String("files")
                                ? dictionary.GetFieldMap(qualifier, isFileKind(RecordKind(int(listType)))
                                                                        ? RecordKind(int(listType))
                                                                        : RecordKind::Account)
                                : dictionary.GetFieldMap(qualifier);
        // The dictionary only turns the table name into an alias. The map itself comes from
        // `maps`, so a table missing there is refused just like an unknown column.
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
    // The move to the last row comes before RecordCount so that the whole set is counted, and the
    // move back hands it over at its first row. An empty set keeps the count 0.
    if (!out.members->eof()) {
        out.members->MoveLast();
        out.count = out.members->RecordCount();
        out.members->MoveFirst();
    }
    return out;
}

namespace {

// Counts the rows of `query`, which must come in one order every time, and
// opens them a page at a time.
MemberPageQuery pagesOf(DBase& db, const ListQuery& query)
{
    MemberPageQuery out;
    out.count = CountListQuery(db, query);
    const QString sql = query.sql + QStringLiteral(" LIMIT ? OFFSET ?");
    const QVariantList params = query.params;
    // SQL and values are captured by copy, so the opener does not depend on `query` after the
    // return.
    out.open = [&db, sql, params](int offset, int count) {
        QVariantList bound = params;
        // The limit is bound before the offset, as the placeholders stand: open(40, 20) binds 20
        // and 40 and gives the 41st to 60th rows. A count of 0 or less becomes the largest 32-bit
        // number.
        bound << (count > 0 ? count : std::numeric_limits<qint32>::max()) << offset;
        return db.OpenRecordset(sql, bound);
    };
    return out;
}

} // namespace

MemberPageQuery OpenListMemberPages(DBase& db, ListStore& store, qint32 listId, const FieldMap& outputFields,
                                    const QList<int>& statuses)
{
    ListMembersRequest request = store.MembersRequest(listId);
    request.outputFields = outputFields;
    request.statuses = statuses;
    const ListMembersQuery query = store.builder().renderMembers(request, store.visibility());
    // No order is added here; steady pages rest on the order the rendered query already carries.
    MemberPageQuery out = pagesOf(db, query.query);
    out.dropped = query.dropped;
    return out;
}

MemberPageQuery OpenQueryPages(DBase& db, const ListQuery& query, int firstPage)
{
    if (query.empty || query.sql.isEmpty())
        return {};
    // The record's key last, so that rows the order holds equal keep their
    // places from one page to the next.
    ListQuery ordered = query;
    // A negative orderAt marks a query without an order. The position is taken before the text
    // grows, so that it points at the start of the new clause. Otherwise the key is appended to
    // the order, which must therefore end the text.
    if (ordered.orderAt < 0) {
        ordered.orderAt = ordered.sql.size();
        ordered.sql += QStringLiteral(" ORDER BY ") + ordered.keyColumn;
    } else {
        ordered.sql += QStringLiteral(", ") + ordered.keyColumn;
    }
    // On a server the first page and the number of every match come in one
    // statement: the search reads its tables once, not once to count and
    // again for the page. SQLite, in the process, counts and reads a page
    // that stops at its last row for less than the window's copy of every match.
    const qsizetype from = ordered.sql.indexOf(QStringLiteral(" FROM "));
    if (firstPage <= 0 || from < 0 || db.engine() != Engine::PostgreSQL)
        return pagesOf(db, ordered);

    static const QString matches = QStringLiteral("listmatches");
    QString counted = ordered.sql;
    // The new column joins the end of the select list. The window is computed before LIMIT cuts
    // the rows, so every row of the page carries the number of all matches.
    counted.insert(from, QStringLiteral(", COUNT(*) OVER () AS ") + matches);
    QVariantList bound = ordered.params;
    bound << firstPage << 0;
    // std::function needs a callable that can be copied, which a captured unique_ptr would
    // prevent; the shared holder also makes all copies of the opener share the one page.
    auto first = std::make_shared<std::unique_ptr<RecSet>>(db.OpenRecordset(counted + QStringLiteral(" LIMIT ? OFFSET ?"), bound));
    RecSet& page = **first;
    MemberPageQuery out;
    // The rows really read, which may be fewer than asked: with a firstPage of 20 and 7 matches
    // this is 7, and only open(0, 7) gets the kept page.
    int rows = 0;
    if (!page.eof()) {
        out.count = page.Cols(matches).toInt();
        page.MoveLast();
        rows = page.RecordCount();
        page.MoveFirst();
    }
    if (out.count <= 0)
        return out;
    const QString sql = ordered.sql + QStringLiteral(" LIMIT ? OFFSET ?");
    out.open = [&db, sql, params = ordered.params, first, rows](int offset, int count) -> std::unique_ptr<RecSet> {
        // The page already read is handed over when it is the one asked for.
        std::unique_ptr<RecSet> kept = std::move(*first);
        if (kept && offset == 0 && count == rows)
            return kept;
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
    // Only the stored columns can add to `dropped` here, since a select text with an unknown
    // column throws instead.
    if (selectText.trimmed().isEmpty())
        columns = LoadListFieldMap(store, maps, listId, &dropped);
    else
        columns = SelectListFields(selectText, store.MembersRequest(listId).listType, dictionary, maps);
    OpenedMembers out = BuildListSQL(db, store, listId, columns, statuses);
    // Joins the names left out while loading the columns with those left out while rendering the
    // query, in that order.
    out.dropped = dropped + out.dropped;
    return out;
}

} // namespace tavrell::lists
