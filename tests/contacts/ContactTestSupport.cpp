/*
 * Builds the test user's session and lookup scope from the ids in `visible`, and seeds contacts,
 * files and relations by direct inserts with bound values. The insert helpers return the new row's
 * key as an int, so calls chain: the id from addContact goes into addFile as the owner and into
 * the relation helpers as clientid.
 */
#include "ContactTestSupport.h"

namespace tavrell::contacts::test {

Session ContactAccess::session() const
{
    Session s;
    for (int id : visible)
        s.VisibleUsers.append({QStringLiteral("User %1").arg(id), id, 0, false});
    return s;
}

controls::LookupScope ContactAccess::lookupScope() const
{
    controls::LookupScope scope;
    for (int id : visible)
        scope.visibleUsers.append({QStringLiteral("User %1").arg(id), id, 0});
    scope.visibility = visibility();
    return scope;
}

int addContact(DBase& db, const QString& name, int owner, const QString& persType)
{
    // Addr_Use 1 and the phone kinds 0, 1, 2 and 5 settle which columns the header boxes read.
    // Surname is just the last blank-separated word, so "Ann Smith" gives "Smith".
    return int(db.insertReturningKey(
        QStringLiteral("INSERT INTO clients (Name, Surname, userid, PersType, Addr_Use, Phone1, Phone2, Phone3, Phone4)"
                       " VALUES (?, ?, ?, ?, 1, 0, 1, 2, 5)"),
        {name, name.section(u' ', -1), owner, persType}));
}

int addFile(DBase& db, int intype, const QString& accnum, int owner, const QString& title)
{
    return int(db.insertReturningKey(QStringLiteral("INSERT INTO files (intype, accnum, title, ownerid) VALUES (?, ?, ?, ?)"),
                                     {intype, accnum, title, owner}));
}

int relateToFile(DBase& db, int contact, int file, const QVariant& relation)
{
    return int(db.insertReturningKey(QStringLiteral("INSERT INTO relpple (clientid, accid, relation) VALUES (?, ?, ?)"),
                                     {contact, file, relation}));
}

int relateToContact(DBase& db, int contact, const QVariant& other, int relation, const QString& note)
{
    return int(db.insertReturningKey(
        QStringLiteral("INSERT INTO relpple (clientid, relationid, relation, reltype, thetext) VALUES (?, ?, ?, 'contact', ?)"),
        {contact, other, relation, note}));
}

} // namespace tavrell::contacts::test
