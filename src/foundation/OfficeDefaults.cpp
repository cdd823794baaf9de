#include "foundation/OfficeDefaults.h"

#include "foundation/DBase.h"
#include "foundation/Rights.h"
#include "foundation/Schema.h"

#include <QSet>

namespace tavrell {

void writeNewOfficeDefaults(DBase& db)
{
    // Level 10 is the administrator with every right; the other levels start
    // with everything but seeing all users' records and changing the set-up,
    // which the administration utility can grant later.
    const QString everything(RightsTable::StoredLength, u'1');
    QString staff = everything;
    staff[rightIndex(Right::AccessAllClientsAndNonClients)] = u'0';
    staff[rightIndex(Right::ModifySetupConfiguration)] = u'0';

    QStringList columns{QStringLiteral("dbversion"), QStringLiteral("NewsDelay")};
    QVariantList values{Schema::version(), 5};
    for (int n = 1; n <= 10; ++n) {
        columns << QStringLiteral("level%1name").arg(n) << QStringLiteral("level%1").arg(n);
        values << (n == 10 ? QStringLiteral("Administrator") : QStringLiteral("Level %1").arg(n))
               << (n == 10 ? everything : staff);
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    db.Execute(QStringLiteral("INSERT INTO sysinfo (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u',')),
               values);

    // The first row of a new table: id 1 on both engines. No logon and no
    // password: nobody can log on as the placeholder, only
    // the first-run set-up can make it a real employee.
    db.Execute(QStringLiteral("INSERT INTO users (Name, Logon, Password, accLevel, type, Num) "
                              "VALUES (?, ?, NULL, 10, 0, 0)"),
               {QString::fromLatin1(PlaceholderUserName), QString()});
    writeUserFieldSlots(db);
}

int writeUserFieldSlots(DBase& db)
{
    static const char* valueTables[] = {"clntudf", "clntudf2", "projudf", "acctudf", "produdf", "listudf"};
    QSet<QString> present;
    QSqlQuery rows = db.run(QStringLiteral("SELECT Parent, Col FROM udfs WHERE userid = 0"), {}, /*forwardOnly*/ true);
    while (rows.next())
        present.insert(rows.value(0).toString().toLower() + u'.' + rows.value(1).toString().toLower());
    QStringList marks;
    QVariantList values;
    for (const char* name : valueTables) {
        const QString table = QString::fromLatin1(name);
        const TableDef* def = db.schema().table(table);
        if (!def)
            continue;
        for (const ColumnDef& c : def->columns) {
            if (c.name.compare(def->key, Qt::CaseInsensitive) == 0
                || (c.type != ColumnType::Text && c.type != ColumnType::Memo) || present.contains(table + u'.' + c.name.toLower()))
                continue;
            marks << QStringLiteral("(?, ?, '', 0, 0, 1, 0)");
            values << table << c.name;
        }
    }
    if (marks.isEmpty())
        return 0;
    DBase::Transaction tx(db);
    db.Execute(QStringLiteral("INSERT INTO udfs (Parent, Col, Descrpn, Type, Decimals, Class, userid) VALUES ")
                   + marks.join(u','),
               values);
    tx.commit();
    return int(marks.size());
}

} // namespace tavrell
