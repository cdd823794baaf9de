#include "OfficeData.h"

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

} // namespace tavrell::bench
