#include "OfficeData.h"

#include "foundation/Currency.h"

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

QList<int> OfficeData::addProducts(DBase& db, int products) const
{
    QList<int> ids;
    DBase::Transaction tx(db);
    for (int i = 1; i <= products; ++i)
        ids << int(db.insertReturningKey(QStringLiteral("INSERT INTO products (symbol, prod_cat_sectype) VALUES (?, ?)"),
                                         {QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')), i % 6}));
    tx.commit();
    return ids;
}

int OfficeData::addAccountTransactions(DBase& db, const QList<int>& products, int count) const
{
    QRandomGenerator rng(static_cast<quint32>(m_seed) ^ 0x7472u);
    DBase::Transaction tx(db);
    const int owner = int(db.insertReturningKey(QStringLiteral("INSERT INTO clients (Name, userid) VALUES (?, ?)"),
                                                {QStringLiteral("Account Owner"), 1}));
    const int account = int(db.insertReturningKey(
        QStringLiteral("INSERT INTO files (intype, ownerid, accnum) VALUES (?, ?, ?)"), {2, owner, QStringLiteral("A-1")}));
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral("INSERT INTO trans (acc_id, prod_id, typeoftrans, bsquant, unitprice, transdate,"
                             " dateentered, qonhand, qathome, flags, buyid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDate first(2016, 1, 4);
    for (int i = 0; i < count; ++i) {
        const QDate day = first.addDays(rng.bounded(3650));
        const QVariantList values{account,
                                  products[int(rng.bounded(quint32(products.size())))],
                                  int(rng.bounded(47)),
                                  double(rng.bounded(1, 100000)) / 100.0,
                                  QVariant::fromValue(Currency::fromRaw(qint64(rng.bounded(1, 5000000)))),
                                  QDateTime(day, QTime(0, 0)),
                                  QDateTime(day.addDays(1), QTime(0, 0)),
                                  double(rng.bounded(100000)) / 100.0,
                                  0.0,
                                  int(rng.bounded(4)) == 0 ? 4 : 0,
                                  0};
        for (const QVariant& v : values)
            q.addBindValue(db.dialect().bindable(v));
        if (!q.exec())
            throw DbError::fromSql(q.lastError());
    }
    tx.commit();
    return account;
}

} // namespace tavrell::bench
