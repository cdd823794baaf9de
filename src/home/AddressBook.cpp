/*
 * Builds the captions, heading and rows of an address list split into letter tabs, and tells
 * whether one record still belongs in it. Both reads start from the same `addressQuery` statement,
 * so a record is listed and checked under the same owner rule. The list then adds the tab's name
 * condition and the order; the check adds the record's id. `AddressBookArea` decides which kinds
 * are listed, and both reads ask it before any SQL is built.
 */
#include "home/AddressBook.h"

#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"
#include "foundation/Visibility.h"

#include <QSqlQuery>

namespace tavrell::home {

QStringList AddressBookTabs()
{
    // The position in this list is the order of the tabs: "*", 26 letters, "1" to "9", then "0",
    // 37 in all.
    QStringList tabs{QStringLiteral("*")};
    for (char c = 'a'; c <= 'z'; ++c)
        tabs << QString(QLatin1Char(c));
    for (char c = '1'; c <= '9'; ++c)
        tabs << QString(QLatin1Char(c));
    tabs << QStringLiteral("0");
    return tabs;
}

QString AddressBookHeading(RecordKind kind, const QString& projectTerm)
{
    switch (kind) {
    case RecordKind::Contact: return QStringLiteral("Name");
    case RecordKind::Project: return projectTerm + QStringLiteral(" Number (Title)");
    case RecordKind::Account: return QStringLiteral("Account Number (Title)");
    case RecordKind::BillingAccount: return QStringLiteral("Account Name/# (Title)");
    case RecordKind::Product: return QStringLiteral("Product Symbol (Title)");
    default: return {};
    }
}

ViewKind AddressBookArea(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Contact: return ViewKind::Contacts;
    case RecordKind::Project: return ViewKind::Projects;
    case RecordKind::Account: return ViewKind::Accounts;
    case RecordKind::BillingAccount: return ViewKind::Billing;
    case RecordKind::Product: return ViewKind::Products;
    default: return ViewKind::None;
    }
}

namespace {

/// The address book's read of `kind` as far as the owners: its statement,
/// values, name column and order.
struct AddressQuery {
    QString sql;
    QVariantList params;
    QString nameColumn;
    QString orderBy;
};

// Each statement already has a WHERE, so callers can append " AND ..." directly, but must do so
// before they add `orderBy`. Values are bound by position and have to be appended in the order of
// their placeholders.
AddressQuery addressQuery(const Visibility& visibility, RecordKind kind, const SqlDialect& dialect)
{
    // A missing first name or title sorts first, on a server as in an office file.
    const QString up = dialect.sortDirection(false);
    AddressQuery query;
    QString& sql = query.sql;
    QVariantList& params = query.params;
    QString& nameColumn = query.nameColumn;
    QString& orderBy = query.orderBy;
    switch (kind) {
    case RecordKind::Contact:
        sql = QStringLiteral("SELECT id, Surname, FirstNme, Name FROM clients WHERE 1 = 1");
        nameColumn = QStringLiteral("Surname");
        // The id comes last so that records with equal names keep a fixed order from one read to
        // the next.
        orderBy = QStringLiteral(" ORDER BY Surname") + up + QStringLiteral(", FirstNme") + up + QStringLiteral(", id");
        Visibility::restrict(sql, params, visibility.condition(u"userid"));
        break;
    case RecordKind::Product:
        sql = QStringLiteral("SELECT id, symbol, secname FROM products WHERE 1 = 1");
        nameColumn = QStringLiteral("symbol");
        orderBy = QStringLiteral(" ORDER BY symbol") + up + QStringLiteral(", secname") + up + QStringLiteral(", id");
        break;
    default:
        // Reached for projects, accounts and billing accounts, which share the table and differ in
        // `intype`; both callers refuse unlisted kinds beforehand.
        sql = QStringLiteral("SELECT id, accnum, title FROM files WHERE intype = ?");
        params << int(kind);
        nameColumn = QStringLiteral("accnum");
        orderBy = QStringLiteral(" ORDER BY accnum") + up + QStringLiteral(", title") + up + QStringLiteral(", id");
        // `ownerid` holds a contact's id, not a user's, so the restriction goes through the
        // contact.
        Visibility::restrict(sql, params, visibility.contactCondition(u"ownerid"));
        break;
    }
    return query;
}

} // namespace

bool AddressBookLists(DBase& db, const Visibility& visibility, RecordKind kind, int id)
{
    if (AddressBookArea(kind) == ViewKind::None)
        return false;
    AddressQuery query = addressQuery(visibility, kind, db.dialect());
    // The id's placeholder is the last one in the statement, so its value goes to the end of the
    // list.
    query.sql += QStringLiteral(" AND id = ?");
    query.params << id;
    bool listed = false;
    db.readRows(query.sql, query.params, [&listed](QSqlQuery& q) { listed = q.next(); });
    return listed;
}

QList<AddressEntry> ReadAddressBook(DBase& db, const Visibility& visibility, RecordKind kind, const QString& tab)
{
    if (tab.isEmpty() || AddressBookArea(kind) == ViewKind::None)
        return {};
    const bool all = tab == QLatin1String("*");
    // The names bind by position: they must follow the field order of `AddressQuery`, where three
    // of the four fields are strings and a swap would still compile.
    auto [sql, params, nameColumn, orderBy] = addressQuery(visibility, kind, db.dialect());
    if (!all) {
        sql += QStringLiteral(" AND ") + db.dialect().searchClause(nameColumn);
        params << SqlDialect::likePattern(tab.toUpper(), SqlDialect::Match::BeginsWith);
    }
    sql += orderBy;
    QList<AddressEntry> entries;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next()) {
            AddressEntry e;
            e.id = q.value(0).toInt();
            if (kind == RecordKind::Contact) {
                const QString surname = q.value(1).toString();
                const QString first = q.value(2).toString();
                // "Smith" and "Ann" give "Smith, Ann"; when either is empty the `Name` column is
                // shown instead. The indexes follow the SELECT lists in `addressQuery`.
                e.text = !surname.isEmpty() && !first.isEmpty() ? surname + QStringLiteral(", ") + first : q.value(3).toString();
            } else {
                e.text = q.value(1).toString() + QStringLiteral(" (") + q.value(2).toString() + QStringLiteral(")");
            }
            entries << e;
        }
    });
    return entries;
}

} // namespace tavrell::home
