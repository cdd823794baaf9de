#include "ShellTestData.h"

#include "foundation/Currency.h"

#include <QStringList>

namespace tavrell::test {

void TestAccess::addUserFilter(QString& sql, const QString& alias, bool withoutGlobal) const
{
    if (allClients)
        return;
    QStringList ids;
    if (!withoutGlobal)
        ids << QStringLiteral("0");
    for (int id : visible)
        ids << QString::number(id);
    const QString condition =
        (alias.isEmpty() ? QString() : alias + u'.') + QStringLiteral("userid IN (") + ids.join(u',') + u')';
    const qsizetype where = sql.indexOf(QStringLiteral("WHERE "), 0, Qt::CaseInsensitive);
    const qsizetype order = sql.lastIndexOf(QStringLiteral("ORDER "), -1, Qt::CaseInsensitive);
    const QString tail = order > where ? sql.mid(order) : QString();
    const QString head = where < 0 ? (order > 0 ? sql.left(order) : sql) : sql.left(where + 6);
    const QString rest = where < 0 ? QString() : sql.mid(where + 6, (order > where ? order : sql.size()) - where - 6);
    sql = where < 0 ? head + QStringLiteral(" WHERE ") + condition + u' ' + tail
                    : head + condition + QStringLiteral(" AND (") + rest + QStringLiteral(") ") + tail;
}

QString TestAccess::employeeName(int userId) const
{
    if (userId == 0)
        return QStringLiteral("All Users");
    return names.value(userId);
}

int OfficeRows::contact(const QString& name, const QString& surname, const QString& company, int userid,
                        const QString& persType)
{
    return int(db.insertReturningKey(
        QStringLiteral("INSERT INTO clients (Name, Surname, Field1, userid, PersType) VALUES (?, ?, ?, ?, ?)"),
        {name, surname, company, userid, persType}));
}

int OfficeRows::file(int intype, const QString& accnum, const QString& title, int ownerId, const QString& status,
                     qint64 balanceUnits)
{
    return int(db.insertReturningKey(
        QStringLiteral("INSERT INTO files (intype, accnum, title, ownerid, status, balance, userid) "
                       "VALUES (?, ?, ?, ?, ?, ?, 5)"),
        {intype, accnum, title, ownerId, status, QVariant::fromValue(Currency::fromUnits(balanceUnits))}));
}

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
