#include "OfficeData.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace tavrell::bench {

void OfficeData::createOffice(DBase& db, const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    db.createDatabase(ConnectionSettings::sqlite(path));
}

void OfficeData::addOptions(DBase& db, int count) const
{
    static const char* const sections[] = {"Options", "Options2", "Defaults", "Dialer", "Planner", "Reports", "IO", "System"};
    QRandomGenerator rng(static_cast<quint32>(m_seed));
    DBase::Transaction tx(db);
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral("INSERT INTO options (userid, section, value1, value2, value3) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        q.addBindValue(1 + i % 500);
        q.addBindValue(QStringLiteral("%1 %2").arg(QString::fromLatin1(sections[rng.bounded(8)])).arg(i));
        q.addBindValue(QString::number(rng.bounded(100)));
        q.addBindValue(rng.bounded(2) ? QStringLiteral("1") : QStringLiteral("0"));
        q.addBindValue(QStringLiteral("8:00 AM"));
        if (!q.exec())
            throw DbError::fromSql(q.lastError());
    }
    tx.commit();
}

void OfficeData::addContacts(DBase& db, int count, int owners) const
{
    static const char* const types[] = {"Client", "Client", "Prospect", "Vendor", "Client", "Other"};
    static const char* const hobbies[] = {"Golf", "Chess", "Sailing", "Tennis", "Reading"};
    static const char* const metals[] = {"Gold", "Silver", "Gold, Silver", "Platinum", ""};
    QRandomGenerator rng(static_cast<quint32>(m_seed) ^ 0x5a5a5a5au);
    DBase::Transaction tx(db);
    QSqlQuery contact(db.connection());
    contact.prepare(QStringLiteral("INSERT INTO clients (id, Name, FirstNme, Surname, PersType, Field1, HCity, HState, "
                                   "PHome, userid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery udf(db.connection());
    udf.prepare(QStringLiteral("INSERT INTO clntudf (id, udf1, udf2, udf3, udf4) VALUES (?, ?, ?, ?, ?)"));
    QSqlQuery udf2(db.connection());
    udf2.prepare(QStringLiteral("INSERT INTO clntudf2 (id, udf1) VALUES (?, ?)"));
    auto exec = [](QSqlQuery& q) {
        if (!q.exec())
            throw DbError::fromSql(q.lastError());
    };
    for (int id = 1; id <= count; ++id) {
        const QString surname = QStringLiteral("Surname%1").arg(rng.bounded(2000), 4, 10, QLatin1Char('0'));
        const QString first = QStringLiteral("First%1").arg(rng.bounded(500));
        contact.addBindValue(id);
        contact.addBindValue(first + u' ' + surname);
        contact.addBindValue(first);
        contact.addBindValue(surname);
        contact.addBindValue(QString::fromLatin1(types[rng.bounded(6)]));
        contact.addBindValue(rng.bounded(3) ? QVariant(QStringLiteral("Company %1").arg(rng.bounded(3000))) : QVariant());
        contact.addBindValue(QStringLiteral("City%1").arg(rng.bounded(300)));
        contact.addBindValue(QStringLiteral("S%1").arg(rng.bounded(50)));
        contact.addBindValue(QStringLiteral("555-%1").arg(rng.bounded(10000), 4, 10, QLatin1Char('0')));
        contact.addBindValue(1 + id % owners);
        exec(contact);
        udf.addBindValue(id);
        udf.addBindValue(QDate(1940, 1, 1).addDays(rng.bounded(25000)).toString(QStringLiteral("yyyy/MM/dd")));
        udf.addBindValue(QString::fromLatin1(hobbies[rng.bounded(5)]));
        udf.addBindValue(QString::fromLatin1(metals[rng.bounded(5)]));
        udf.addBindValue(QStringLiteral("Nick%1").arg(rng.bounded(1000)));
        exec(udf);
        udf2.addBindValue(id);
        udf2.addBindValue(QString::number(rng.bounded(100)));
        exec(udf2);
    }
    tx.commit();
}

} // namespace tavrell::bench
