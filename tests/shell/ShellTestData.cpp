/*
 * Implements the test user's client filter and name lookup, and the inserts that give tests their
 * office rows. TestAccess builds a new Session from its fields on each call, so a test may change
 * `visible` or `names` at any time and the next call follows. The inserts for contacts, files and
 * products return the new row's key, for use as an owner or in later updates.
 */
#include "ShellTestData.h"

#include "foundation/Currency.h"
#include "foundation/Session.h"
#include "foundation/UserFilter.h"

#include <QStringList>

namespace tavrell::test {

Session TestAccess::session() const
{
    Session s;
    // Keeps the order of `visible`. An id without an entry in `names` gets an empty name.
    for (int id : visible)
        s.VisibleUsers.append(VisibleUser{names.value(id), id, int(UserKind::Employee), false});
    return s;
}

Visibility TestAccess::visibility() const
{
    return allClients ? Visibility::everyone() : Visibility::of(session());
}

QString TestAccess::employeeName(int userId) const
{
    return GetEmployeeName(session(), userId);
}

int OfficeRows::contact(const QString& name, const QString& surname, const QString& company, int userid,
                        const QString& persType)
{
    return int(db.insertReturningKey(
        QStringLiteral("INSERT INTO clients (Name, Surname, Field1, userid, PersType) VALUES (?, ?, ?, ?, ?)"),
        {name, surname, company, userid, persType}));
}

// The owning user is fixed at 5, the id a TestAccess has by default. The balance is given in
// Currency's own units and converted before it is bound.
int OfficeRows::file(int intype, const QString& accnum, const QString& title, int ownerId, const QString& status,
                     qint64 balanceUnits)
{
    return int(db.insertReturningKey(
        QStringLiteral("INSERT INTO files (intype, accnum, title, ownerid, status, balance, userid) "
                       "VALUES (?, ?, ?, ?, ?, ?, 5)"),
        {intype, accnum, title, ownerId, status, QVariant::fromValue(Currency::fromUnits(balanceUnits))}));
}

// The upper-case name is derived here, so the two name columns of a test row agree.
int OfficeRows::product(const QString& symbol, const QString& secname, const QString& cusip)
{
    return int(db.insertReturningKey(
        QStringLiteral("INSERT INTO products (symbol, secname, upper_secname, cusip) VALUES (?, ?, ?, ?)"),
        {symbol, secname, secname.toUpper(), cusip}));
}

void OfficeRows::choice(const QString& tag, const QString& text, int idx, int map)
{
    db.Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)"),
               {tag, text, idx, map});
}

} // namespace tavrell::test
