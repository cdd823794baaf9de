#include "foundation/OfficeDefaults.h"

#include "foundation/DBase.h"
#include "foundation/Rights.h"

namespace tavrell {

void writeNewOfficeDefaults(DBase& db)
{
    // Level 10 is the administrator with every right; the other levels start
    // with everything but seeing all users' records and changing the set-up,
    // which the administration utility can grant later.
    const QString everything(RightsTable::StoredLength, u'1');
    QString staff = everything;
    staff[RightsTable::AccessAllClients] = u'0';
    staff[RightsTable::ModifySetup] = u'0';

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
}

} // namespace tavrell
