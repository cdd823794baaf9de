#include "shell/FindSearch.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"
#include "foundation/WideSum.h"
#include "shell/RecordAccess.h"
#include "foundation/Kinds.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <numeric>

namespace tavrell::shell {

QString FoundRow::line() const
{
    return second.isEmpty() ? shown : shown + QStringLiteral("   (") + second + u')';
}

namespace FindSearch {

namespace {

// One "Search By" entry: the column matched, the sort, and which columns give
// the shown and second texts.
struct SearchColumn {
    const char* match;
    const char* orderBy;
    const char* shown;
    const char* second;
};

constexpr SearchColumn ContactColumns[] = {
    {"surname", "surname, name", "name", ""},
    {"name", "surname, name", "name", ""},
    {"field1", "field1, surname", "field1", "name"},
};

constexpr SearchColumn FileColumns[] = {
    {"accnum", "accnum, title", "accnum", ""},
    {"title", "title, accnum", "title", "accnum"},
    {"surname", "surname, accnum", "accnum", "name"},
    {"name", "name, accnum", "accnum", "name"},
    {"clients.field1", "clients.field1, accnum", "accnum", "field1"},
};

constexpr SearchColumn ProductColumns[] = {
    {"symbol", "symbol, secname", "symbol", ""},
    {"upper_secname", "secname, symbol", "secname", "symbol"},
    {"cusip", "cusip, symbol", "cusip", "symbol"},
};

template <size_t N>
const SearchColumn& entry(const SearchColumn (&columns)[N], int searchBy)
{
    return columns[searchBy >= 0 && size_t(searchBy) < N ? size_t(searchBy) : 0];
}

QString str(const char* s)
{
    return QString::fromLatin1(s);
}

/// " ORDER BY" the entry's sort columns, in the order the search indexes
/// hold (on PostgreSQL the rows of a prefix search come in that order from
/// the index, where a sort by citext would compare each pair afresh). On a
/// server the record's key comes last: rows equal but for the case of their
/// letters came in another order at each search, where SQLite gives them in
/// the order of their keys.
QString orderClause(const DBase& db, const SearchColumn& col, const QString& key)
{
    QStringList terms;
    for (const QString& column : str(col.orderBy).split(u','))
        terms << db.dialect().searchOrder(column.trimmed());
    if (db.engine() == Engine::PostgreSQL)
        terms << key;
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

bool beyondAscii(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 128; });
}

/// The rows in the order a server gives them, by the sort columns in lower
/// case and then the key. SQLite's order of the columns folds only the
/// ASCII letters (Ébert came before éa, where a server puts it after): the
/// rows are sorted again here when a sort text holds a letter beyond ASCII,
/// so an office on either engine lists the same names in the same order.
void sortAsTheServer(QList<FoundRow>& rows, QStringList& keys, qsizetype perRow, QList<int>* states)
{
    if (perRow == 0 || std::none_of(keys.cbegin(), keys.cend(), beyondAscii))
        return;
    for (QString& k : keys)
        k = k.toLower();
    QList<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        for (qsizetype k = 0; k < perRow; ++k)
            if (const int c = keys[a * perRow + k].compare(keys[b * perRow + k]); c != 0)
                return c < 0;
        return rows[a].id < rows[b].id;
    });
    QList<FoundRow> sorted;
    sorted.reserve(rows.size());
    QList<int> sortedStates;
    for (qsizetype i : order) {
        sorted.append(std::move(rows[i]));
        if (states)
            sortedStates.append(states->value(i));
    }
    rows = std::move(sorted);
    if (states)
        *states = std::move(sortedStates);
}

// One forward pass over the result: a keystroke's search may return thousands
// of rows, and nothing here moves back or writes.
QList<FoundRow> readRows(DBase& db, const QString& sql, const QVariantList& params, const QString& idColumn,
                         const SearchColumn& col, const QString& nameColumn, QList<int>* states = nullptr)
{
    QList<FoundRow> rows;
    const bool resort = db.engine() == Engine::SQLite;
    QStringList keys;
    QList<int> sortColumns;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        const QSqlRecord record = q.record();
        const int id = record.indexOf(idColumn);
        const int shown = record.indexOf(str(col.shown));
        const int second = *col.second ? record.indexOf(str(col.second)) : -1;
        const int name = record.indexOf(nameColumn);
        const int state = states ? record.indexOf(QStringLiteral("pendingstate")) : -1;
        sortColumns.clear();
        if (resort)
            for (const QString& column : str(col.orderBy).split(u','))
                sortColumns << record.indexOf(column.trimmed().section(u'.', -1));
        while (q.next()) {
            if (states)
                states->append(q.value(state).toInt());
            FoundRow row;
            row.id = q.value(id).toInt();
            row.shown = q.value(shown).toString();
            if (second >= 0)
                row.second = q.value(second).toString();
            row.name = q.value(name).toString();
            rows.append(std::move(row));
            for (int column : sortColumns)
                keys.append(q.value(column).toString());
        }
    });
    if (resort)
        sortAsTheServer(rows, keys, sortColumns.size(), states);
    return rows;
}

// "With WIP": the accounts whose pending charges sum above zero, exactly, as
// the billing lists take it: the engine's sum past the largest amount
// (charges stored before their account's pending sum was checked, or by
// another program) stopped the search with an error in its own words.
//
// The search itself sums each found account's charges of at most
// `ordinaryCharge` either way (almost all of them), in the same statement:
// that sum stays inside 64 bits below 2^31 pending charges of one account
// (past that SQLite refuses with its error; PostgreSQL sums bigint as
// numeric). An account with a larger charge is summed here, exactly, from
// its charges, read by a second statement that runs only when one is found.
constexpr qint64 ordinaryCharge = qint64(1) << 32;

enum PendingState { NoneAbove = 0, Above = 1, LargeCharge = 2 };

/// The found account's `PendingState`, a column after the search's own, its
/// values bound by `pendingStateParams(2)` before the search's.
QString pendingStateColumn()
{
    return QStringLiteral(", (SELECT CASE WHEN COUNT(CASE WHEN total BETWEEN ? AND ? THEN NULL ELSE 1 END) > 0 THEN 2 "
                          "WHEN SUM(CASE WHEN total BETWEEN ? AND ? THEN total ELSE 0 END) > 0 THEN 1 ELSE 0 END "
                          "FROM charges WHERE accid = files.id AND iid = 0 AND total IS NOT NULL) AS pendingstate");
}

QVariantList pendingStateParams(int times = 1)
{
    QVariantList params;
    for (int i = 0; i < times; ++i)
        params << -ordinaryCharge << ordinaryCharge;
    return params;
}

void keepPendingAboveZero(DBase& db, const QString& search, const QVariantList& params, const QList<int>& states,
                          QList<FoundRow>& rows)
{
    QSet<int> above;
    bool anyLarge = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (states.value(i) == Above)
            above.insert(rows[i].id);
        else if (states.value(i) == LargeCharge)
            anyLarge = true;
    }
    if (anyLarge) {
        QHash<int, WideSum> pending;
        db.readRows(QStringLiteral("SELECT accid, total FROM charges WHERE iid = 0 AND total IS NOT NULL "
                                   "AND accid IN (SELECT theid FROM (")
                        + search
                        + QStringLiteral(") found) AND accid IN (SELECT accid FROM charges WHERE iid = 0 "
                                         "AND total NOT BETWEEN ? AND ?)"),
                    params + pendingStateParams(), [&](QSqlQuery& q) {
                        while (q.next())
                            pending[q.value(0).toInt()].add(q.value(1).toLongLong());
                    });
        for (auto it = pending.cbegin(); it != pending.cend(); ++it)
            if (it.value().positive())
                above.insert(it.key());
    }
    rows.removeIf([&](const FoundRow& row) { return !above.contains(row.id); });
}

} // namespace

QString caption(RecordKind kind, const QString& projectTerm)
{
    const int nType = int(kind);
    switch (nType) {
    case 0: return QStringLiteral("Find Contact");
    case 1: return QStringLiteral("Find ") + projectTerm;
    case 2: return QStringLiteral("Find Account");
    case 3: return QStringLiteral("Find Billing Account");
    case 4: return QStringLiteral("Find Product");
    default: return {};
    }
}

int helpContext(RecordKind kind)
{
    const int nType = int(kind);
    static constexpr int ids[] = {122, 121, 124, 123, 125};
    return isPickableKind(kind) ? ids[nType] : 0;
}

QStringList searchByEntries(RecordKind kind, const QString& projectTerm)
{
    const int nType = int(kind);
    const QStringList contactOwner = {QStringLiteral("Contact's Last Name"), QStringLiteral("Contact's Full Name"),
                                      QStringLiteral("Company")};
    switch (nType) {
    case 0: return {QStringLiteral("Last Name"), QStringLiteral("Full Name"), QStringLiteral("Company")};
    case 1: return QStringList{projectTerm + QStringLiteral(" Name/#"), projectTerm + QStringLiteral(" Title")} + contactOwner;
    case 2: return QStringList{QStringLiteral("Account Number"), QStringLiteral("Account Title")} + contactOwner;
    case 3: return QStringList{QStringLiteral("Account Name/#"), QStringLiteral("Account Title")} + contactOwner;
    case 4: return {QStringLiteral("Symbol"), QStringLiteral("Name"), QStringLiteral("Cusip")};
    default: return {};
    }
}

bool hasFilter(RecordKind kind)
{
    const int nType = int(kind);
    return nType == 0 || nType == 1 || nType == 3;
}

QStringList billingFilters()
{
    return {QStringLiteral("Accounts Receivable"), QStringLiteral("With WIP")};
}

int filterOptionTag(RecordKind kind)
{
    const int nType = int(kind);
    switch (nType) {
    case 0: return 19;
    case 1: return 20;
    case 3: return 21;
    default: return 0;
    }
}

bool hasQuotationMark(const QString& text)
{
    return text.contains(u'"');
}

QString quotationMarkMessage()
{
    return QStringLiteral("Cannot use quotation marks in searches.");
}

QString recordUnavailableMessage()
{
    return QStringLiteral("Either this record has been deleted or you do not have access to the information.");
}

QString recordUnavailableTitle()
{
    return QStringLiteral("Can't Load Contact");
}

QList<FoundRow> search(DBase& db, const RecordAccess& access, RecordKind kind, int searchBy, int filterIndex,
                       const QString& filterText, const QString& text)
{
    const int nType = int(kind);
    if (const QString problem = SqlDialect::unsearchableText(text, QStringLiteral("The text to find")); !problem.isEmpty())
        throw DbError(DbError::Kind::TypeMismatch, problem);
    const QString pattern = SqlDialect::wildcardPattern(text, SqlDialect::Match::BeginsWith);
    if (nType == 0) {
        const SearchColumn& col = entry(ContactColumns, searchBy);
        const SqlDialect::NameSearch match = db.dialect().nameSearch(str(col.match), pattern);
        QString sql = QStringLiteral("SELECT id, name, field1, surname FROM clients WHERE ") + match.clause;
        QVariantList params = match.params;
        if (filterIndex > 0) {
            sql += QStringLiteral(" AND perstype = ?");
            params << filterText;
        }
        Visibility::restrict(sql, params, access.visibility().condition(u"userid"));
        sql += orderClause(db, col, QStringLiteral("id"));
        return readRows(db, sql, params, QStringLiteral("id"), col, QStringLiteral("name"));
    }
    if (isFileKind(kind)) {
        const SearchColumn& col = entry(FileColumns, searchBy);
        const SqlDialect::NameSearch match = db.dialect().nameSearch(str(col.match), pattern);
        const QString columns = QStringLiteral("SELECT accnum, title, files.id AS theid, surname, name, clients.field1");
        QString from = QStringLiteral(" FROM files, clients WHERE intype = ? AND clients.id = files.ownerid AND ")
                       + match.clause;
        QVariantList params = QVariantList{nType} + match.params;
        if (filterIndex > 0 && nType == 1) {
            from += QStringLiteral(" AND status = ?");
            params << filterText;
        } else if (filterIndex == 1 && nType == 3) {
            from += QStringLiteral(" AND balance > 0");
        }
        const bool withPending = filterIndex == 2 && nType == 3;
        if (withPending)
            from += QStringLiteral(" AND EXISTS (SELECT 1 FROM charges WHERE accid = files.id AND iid = 0)");
        Visibility::restrict(from, params, access.visibility().condition(u"clients.userid"));
        if (!withPending)
            return readRows(db, columns + from + orderClause(db, col, QStringLiteral("files.id")), params, QStringLiteral("theid"), col,
                            QStringLiteral("accnum"));
        QList<int> states;
        QList<FoundRow> rows =
            readRows(db, columns + pendingStateColumn() + from + orderClause(db, col, QStringLiteral("files.id")), pendingStateParams(2) + params,
                     QStringLiteral("theid"), col, QStringLiteral("accnum"), &states);
        keepPendingAboveZero(db, columns + from, params, states, rows);
        return rows;
    }
    if (nType == 4) {
        const SearchColumn& col = entry(ProductColumns, searchBy);
        const bool byName = searchBy == 1;
        const SqlDialect::NameSearch match = db.dialect().nameSearch(str(col.match), byName ? pattern.toUpper() : pattern);
        const QString sql = QStringLiteral("SELECT id, symbol, secname, cusip FROM products WHERE ") + match.clause
                            + orderClause(db, col, QStringLiteral("id"));
        return readRows(db, sql, match.params, QStringLiteral("id"), col, QStringLiteral("symbol"));
    }
    return {};
}

QHash<int, QString> availableRecordNames(DBase& db, const RecordAccess& access, RecordKind kind,
                                         const QList<int>& ids)
{
    const int nType = int(kind);
    QString table;
    QString key;
    QString name;
    if (nType == 0) {
        table = QStringLiteral("clients");
        key = QStringLiteral("id");
        name = QStringLiteral("name");
    } else if (isFileKind(kind)) {
        table = QStringLiteral("files, clients");
        key = QStringLiteral("files.id");
        name = QStringLiteral("files.accnum");
    } else if (nType == 4) {
        table = QStringLiteral("products");
        key = QStringLiteral("id");
        name = QStringLiteral("symbol");
    } else {
        return {};
    }
    QHash<int, QString> out;
    const QSet<int> distinct(ids.cbegin(), ids.cend());
    const QList<int> wanted(distinct.cbegin(), distinct.cend());
    // Well inside the engines' limits on bound values.
    constexpr qsizetype perStatement = 500;
    for (qsizetype first = 0; first < wanted.size(); first += perStatement) {
        const qsizetype n = std::min(perStatement, wanted.size() - first);
        QVariantList params(wanted.cbegin() + first, wanted.cbegin() + first + n);
        QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                          .arg(key, name, table, SqlDialect::boundMarks(n));
        if (nType == 0) {
            Visibility::restrict(sql, params, access.visibility().condition(u"userid"));
        } else if (isFileKind(kind)) {
            sql += QStringLiteral(" AND intype = ? AND clients.id = files.ownerid");
            params << nType;
            Visibility::restrict(sql, params, access.visibility().condition(u"clients.userid"));
        }
        db.readRows(sql, params, [&](QSqlQuery& q) {
            while (q.next())
                out.insert(q.value(0).toInt(), q.value(1).toString());
        });
    }
    return out;
}

QSet<int> availableRecords(DBase& db, const RecordAccess& access, RecordKind kind, const QList<int>& ids)
{
    const QHash<int, QString> names = availableRecordNames(db, access, kind, ids);
    return QSet<int>(names.keyBegin(), names.keyEnd());
}

bool recordAvailable(DBase& db, const RecordAccess& access, RecordKind kind, int id)
{
    return availableRecords(db, access, kind, {id}).contains(id);
}

} // namespace FindSearch

} // namespace tavrell::shell
