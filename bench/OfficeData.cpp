/*
 * Makes offices for the benchmarks and fills them with invented rows. An office is either a SQLite
 * file or a PostgreSQL schema of its own, which dropOffice removes again. Each filler that draws
 * random values starts a generator from m_seed, so its draws do not depend on which fillers ran
 * before it. The order of calls still matters for the data: trades need the ids that addProducts
 * returns, and history and user fields attach to the contacts already in the table.
 */
#include "OfficeData.h"

#include "foundation/Currency.h"
#include "foundation/RecSet.h"
#include "setup/SampleNames.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace tavrell::bench {

void OfficeData::createOffice(DBase& db, const QString& path)
{
    QFile::remove(path);
    // SQLite keeps its write-ahead log and shared memory beside the database under these suffixes;
    // leftovers of an old file must not be taken for part of the new one.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    db.createDatabase(ConnectionSettings::sqlite(path));
}

std::optional<ConnectionSettings> OfficeData::testServer()
{
    const QStringList parts = qEnvironmentVariable("TAVRELL_TEST_PG").split(u' ', Qt::SkipEmptyParts);
    // Four words are needed, as in "localhost 5432 tester office"; fewer count as no server, and
    // words after the fourth are ignored.
    if (parts.size() < 4)
        return std::nullopt;
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = parts[0];
    s.port = parts[1].toInt();
    s.user = parts[2];
    s.database = parts[3];
    return s;
}

bool OfficeData::createOffice(DBase& db, Engine engine, const QString& sqlitePath)
{
    if (engine == Engine::SQLite) {
        createOffice(db, sqlitePath);
        return true;
    }
    const auto server = testServer();
    if (!server)
        return false;
    ConnectionSettings s = *server;
    // Drawn from the global generator and not from the seed, so that runs sharing a server get
    // schemas of their own; a draw of 255 gives bench_ff.
    s.schema = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate(), 0, 16);
    {
        // The schema must exist before db can create its tables in it, so a second connection,
        // with no schema set, makes it. The block ends that connection before db opens its own.
        DBase admin;
        ConnectionSettings plain = s;
        plain.schema.clear();
        if (!admin.DBInit(plain))
            return false;
        admin.Execute(QStringLiteral("CREATE SCHEMA %1").arg(s.schema));
    }
    db.createDatabase(s);
    return true;
}

void OfficeData::dropOffice(DBase& db)
{
    // Only an open PostgreSQL office with a schema of its own is dropped; a SQLite file is left to
    // the caller.
    if (db.engine() != Engine::PostgreSQL || !db.isOpen() || db.settings().schema.isEmpty())
        return;
    const QString schema = db.settings().schema;
    // The office's own connection is closed before its schema goes. The settings are read once
    // more after this, so they have to survive the close.
    db.CloseDB();
    ConnectionSettings plain = db.settings();
    DBase admin;
    plain.schema.clear();
    if (admin.DBInit(plain))
        admin.Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
}

void OfficeData::addOfficeTrades(DBase& db, const QList<int>& products, int accounts, int count) const
{
    QRandomGenerator rng(static_cast<quint32>(m_seed) ^ 0x0ff1ceu);
    DBase::Transaction tx(db);
    QList<int> ids;
    for (int a = 0; a < accounts; ++a)
        ids << int(db.insertReturningKey(QStringLiteral("INSERT INTO files (intype, ownerid, accnum) VALUES (?, ?, ?)"),
                                         {2, 0, QStringLiteral("B-%1").arg(a)}));
    const QStringList columns{QStringLiteral("acc_id"), QStringLiteral("prod_id"), QStringLiteral("typeoftrans"),
                              QStringLiteral("bsquant"), QStringLiteral("unitprice"), QStringLiteral("transdate"),
                              QStringLiteral("dateentered"), QStringLiteral("qonhand"), QStringLiteral("qathome"),
                              QStringLiteral("flags"), QStringLiteral("buyid")};
    const QDate first(2016, 1, 4);
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i) {
        // Days run from 0 to 3649 after the first, which ends the range on 31 December 2025.
        const QDate day = first.addDays(rng.bounded(3650));
        // A braced list is evaluated from left to right, which fixes the order of the draws;
        // reordering the columns changes the data. Both id lists need at least one entry, since a
        // row picks from each by index. The last value is 0 in every fifth row and the loop's
        // number in the others: row 5 gets 0, row 6 gets 6.
        rows.append({ids[int(rng.bounded(quint32(ids.size())))], products[int(rng.bounded(quint32(products.size())))],
                     int(rng.bounded(47)), double(rng.bounded(1, 100000)) / 100.0,
                     QVariant::fromValue(Currency::fromRaw(qint64(rng.bounded(1, 5000000)))), QDateTime(day, QTime(0, 0)),
                     QDateTime(day.addDays(1), QTime(0, 0)), double(rng.bounded(100000)) / 100.0, 0.0,
                     int(rng.bounded(4)) == 0 ? 4 : 0, i % 5 == 0 ? 0 : i});
        // Writing in slices bounds the rows held in memory, and the second condition sends the
        // remainder: 120000 rows go out as 50000, 50000 and 20000.
        if (rows.size() == 50000 || i + 1 == count) {
            db.bulkInsert(QStringLiteral("trans"), columns, rows);
            rows.clear();
        }
    }
    tx.commit();
}

void OfficeData::addOptions(DBase& db, int count) const
{
    static const char* const sections[] = {"Options", "Options2", "Defaults", "Dialer", "Planner", "Reports", "IO", "System"};
    QRandomGenerator rng(static_cast<quint32>(m_seed));
    DBase::Transaction tx(db);
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral("INSERT INTO options (userid, section, value1, value2, value3) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        // Users repeat every 500 rows: row 499 belongs to user 500 and row 500 to user 1 again.
        // The row number in the section text keeps a user's sections distinct.
        q.addBindValue(1 + i % 500);
        q.addBindValue(QStringLiteral("%1 %2").arg(QString::fromLatin1(sections[rng.bounded(8)])).arg(i));
        q.addBindValue(QString::number(rng.bounded(100)));
        q.addBindValue(rng.bounded(2) ? QStringLiteral("1") : QStringLiteral("0"));
        q.addBindValue(QStringLiteral("8:00 AM"));
        // Throwing here skips the commit below.
        if (!q.exec())
            throw DbError::fromSql(q.lastError());
    }
    tx.commit();
}

QList<int> OfficeData::addProducts(DBase& db, int products) const
{
    QList<int> ids;
    DBase::Transaction tx(db);
    // Inserted one by one because each new key is needed for the result. The symbol is padded to
    // four digits, so 7 gives S0007, while 10000 simply grows to S10000.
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
    // The owner goes in first because the account row stores its key. It is a contact like the
    // others, so addHistory and addContactUserFields count it when they run later.
    const int owner = int(db.insertReturningKey(QStringLiteral("INSERT INTO clients (Name, userid) VALUES (?, ?)"),
                                                {QStringLiteral("Account Owner"), 1}));
    const int account = int(db.insertReturningKey(
        QStringLiteral("INSERT INTO files (intype, ownerid, accnum) VALUES (?, ?, ?)"), {2, owner, QStringLiteral("A-1")}));
    const QStringList columns{QStringLiteral("acc_id"), QStringLiteral("prod_id"), QStringLiteral("typeoftrans"),
                              QStringLiteral("bsquant"), QStringLiteral("unitprice"), QStringLiteral("transdate"),
                              QStringLiteral("dateentered"), QStringLiteral("qonhand"), QStringLiteral("qathome"),
                              QStringLiteral("flags"), QStringLiteral("buyid")};
    QList<QVariantList> rows;
    const QDate first(2016, 1, 4);
    for (int i = 0; i < count; ++i) {
        const QDate day = first.addDays(rng.bounded(3650));
        rows.append({account,
                     products[int(rng.bounded(quint32(products.size())))],
                     int(rng.bounded(47)),
                     double(rng.bounded(1, 100000)) / 100.0,
                     QVariant::fromValue(Currency::fromRaw(qint64(rng.bounded(1, 5000000)))),
                     QDateTime(day, QTime(0, 0)),
                     QDateTime(day.addDays(1), QTime(0, 0)),
                     double(rng.bounded(100000)) / 100.0,
                     0.0,
                     int(rng.bounded(4)) == 0 ? 4 : 0,
                     0});
    }
    // All rows go out in one call, so the whole of count is held in memory, unlike in
    // addOfficeTrades.
    db.bulkInsert(QStringLiteral("trans"), columns, rows);
    tx.commit();
    return account;
}

using namespace setup::SampleNames;

QList<int> OfficeData::addBillingAccounts(DBase& db, int count, const QStringList& extraColumns,
                                          const std::function<QVariantList(int)>& extraValues) const
{
    const auto idsOf = [&db](const QString& sql) {
        QList<int> ids;
        for (auto rs = db.OpenRecordset(sql); !rs->eof(); rs->MoveNext())
            ids << rs->Cols(QStringLiteral("id")).toInt();
        return ids;
    };
    const QString accountIds = QStringLiteral("SELECT id FROM files WHERE intype = 3 ORDER BY id");
    // New rows are told from old ones by position: with 10 contacts before and 3 added, skipping
    // the first 10 of the sorted ids leaves the 3 new ones. This relies on new keys being higher
    // than existing ones.
    const qsizetype contactsBefore = idsOf(QStringLiteral("SELECT id FROM clients ORDER BY id")).size();
    const qsizetype accountsBefore = idsOf(accountIds).size();
    addContacts(db, count);
    const QList<int> contacts = idsOf(QStringLiteral("SELECT id FROM clients ORDER BY id")).mid(contactsBefore);
    QList<QVariantList> files;
    for (int i = 0; i < count; ++i) {
        QVariantList row{3, QStringLiteral("BA-%1").arg(i + 1, 5, 10, QLatin1Char('0')), contacts.value(i)};
        // The function must return one value for each of extraColumns, in their order, or the row
        // no longer matches the column list.
        if (extraValues)
            row << extraValues(i);
        files.append(row);
    }
    const QStringList columns = QStringList{QStringLiteral("intype"), QStringLiteral("accnum"), QStringLiteral("ownerid")}
                              + extraColumns;
    db.bulkInsert(QStringLiteral("files"), columns, files);
    return idsOf(accountIds).mid(accountsBefore);
}

void OfficeData::addContacts(DBase& db, int count) const
{
    QRandomGenerator rng(static_cast<quint32>(m_seed) ^ 0xC0DEu);
    DBase::Transaction tx(db);
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i) {
        // A number after some surnames keeps the spread of a real office's many distinct names.
        const QString surname = pick(rng, Surnames) + (rng.bounded(3) == 0 ? QString::number(rng.bounded(500)) : QString());
        const QString first = pick(rng, FirstNames);
        // About half of the contacts get a company; the others keep an empty one.
        const QString company = rng.bounded(2) ? pick(rng, CompanyWords) + u' ' + pick(rng, CompanyKinds) : QString();
        rows.append({first + u' ' + surname, surname, first, company, pick(rng, PersonTypes), 1 + int(rng.bounded(20)),
                     QStringLiteral("555-%1").arg(rng.bounded(10000), 4, 10, QLatin1Char('0')),
                     QStringLiteral("Springfield")});
        if (rows.size() == 50000 || i + 1 == count) {
            db.bulkInsert(QStringLiteral("clients"),
                          {QStringLiteral("Name"), QStringLiteral("Surname"), QStringLiteral("FirstNme"),
                           QStringLiteral("Field1"), QStringLiteral("PersType"), QStringLiteral("userid"),
                           QStringLiteral("PHome"), QStringLiteral("HCity")},
                          rows);
            rows.clear();
        }
    }
    tx.commit();
}

void OfficeData::addHistory(DBase& db, int count) const
{
    QRandomGenerator rng(static_cast<quint32>(m_seed) ^ 0x4157u);
    const QDateTime start(QDate(2015, 1, 1), QTime(8, 0));
    DBase::Transaction tx(db);
    static const char* const notes[] = {"Called about the review", "Sent the statement", "Meeting at the office",
                                        "Left a message", "Rebalanced the account"};
    // At least 1, so that an office without contacts still has a range to draw from. Its rows then
    // all carry client 0, as the smallest id is null and reads as 0.
    const int contacts = std::max(1, db.scalar(QStringLiteral("SELECT COUNT(*) FROM clients")).toInt());
    const int firstContact = db.scalar(QStringLiteral("SELECT MIN(id) FROM clients")).toInt();
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i) {
        // The range of 300 million seconds is about nine and a half years, so the entries end in
        // July 2024.
        const QDateTime when = start.addSecs(qint64(rng.bounded(300000000)));
        const int user = 1 + int(rng.bounded(20));
        // Contacts are picked by offset from the smallest id, which expects ids without gaps: a
        // first id of 7 and 100 contacts give 7 to 106. One moment and one user fill all the time
        // and audit columns.
        rows.append({firstContact + int(rng.bounded(quint32(contacts))), QString::fromLatin1(notes[rng.bounded(5)]),
                     int(rng.bounded(8)), when, when, 15, user, when, user, when, user});
        if (rows.size() == 50000 || i + 1 == count) {
            db.bulkInsert(QStringLiteral("history"),
                          {QStringLiteral("client_id"), QStringLiteral("theText"), QStringLiteral("Type"),
                           QStringLiteral("theDay"), QStringLiteral("theTime"), QStringLiteral("duration"),
                           QStringLiteral("userid"), QStringLiteral("addedon"), QStringLiteral("addedby"),
                           QStringLiteral("lastedit"), QStringLiteral("lastmodby")},
                          rows);
            rows.clear();
        }
    }
    tx.commit();
}

void OfficeData::addActivities(DBase& db, int count, const QDate& today, bool allSeries) const
{
    QRandomGenerator rng(static_cast<quint32>(m_seed) ^ 0x7e41u);
    const QDateTime midnight(today, QTime(0, 0));
    // StartT and EndT carry only a time of day, set on this fixed date; the day itself is in
    // StartD.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    auto date = [&db](const QDateTime& v) { return db.dialect().toStorage(v, ColumnType::Date); };
    DBase::Transaction tx(db);
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral(
        "INSERT INTO reminder (userid, client_id, theText, StartD, StartT, EndT, Type, Priority, IsTask, AlarmT, "
        "AlarmT2, AlarmT3, AlarmT4, IsRecurring, RecurrenceType, Interval, Instance, DayOfMonth, MonthOfYear, "
        "DayOfWeekMask, RHasEnd, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        const bool series = allSeries || i % 4 == 0;
        const bool task = rng.bounded(3) == 0;
        // A series begins up to 364 days before today; a single activity lies between 30 days
        // before and 29 days after it.
        const QDate start = series ? today.addDays(-int(rng.bounded(365))) : today.addDays(int(rng.bounded(60)) - 30);
        // Half-hour starts from 8:00 to 16:30, so the end 30 minutes later never passes midnight.
        // Tasks get neither time.
        const QTime at(8 + int(rng.bounded(9)), 30 * int(rng.bounded(2)));
        q.addBindValue(int(rng.bounded(4)));
        q.addBindValue(1 + int(rng.bounded(1000)));
        q.addBindValue(QStringLiteral("Activity %1").arg(i));
        q.addBindValue(date(QDateTime(start, QTime(0, 0))));
        q.addBindValue(task ? QVariant() : date(QDateTime(zero.date(), at)));
        q.addBindValue(task ? QVariant() : date(QDateTime(zero.date(), at.addSecs(1800))));
        q.addBindValue(int(rng.bounded(9)));
        q.addBindValue(1 + int(rng.bounded(5)));
        q.addBindValue(task);
        const int alarms = 1 + int(rng.bounded(4));
        // The first slots are filled and the rest stay null. The minutes run from 0 to 11519,
        // which reaches 23:59 on the seventh day after today.
        for (int slot = 0; slot < 4; ++slot)
            q.addBindValue(slot < alarms ? date(midnight.addSecs(qint64(rng.bounded(8 * 24 * 60)) * 60)) : QVariant());
        const int type = series ? int(rng.bounded(6)) : 0;
        const int weekday = int(rng.bounded(7));
        q.addBindValue(series);
        q.addBindValue(type);
        q.addBindValue(series ? 1 + int(rng.bounded(type == 0 ? 3 : 2)) : 0);
        q.addBindValue(series ? int(rng.bounded(5)) : 0);
        q.addBindValue(series ? 1 + int(rng.bounded(31)) : 0);
        q.addBindValue(series ? int(rng.bounded(12)) : 0);
        // One bit per weekday. Types 2 and 5 set a single one: weekday 3 gives 8. Type 1 adds the
        // day three later, wrapping at 7: weekday 5 sets bits 5 and 1, which is 34. About half of
        // type 0 get bits 1 to 5, and everything else keeps 0.
        int mask = 0;
        if (series && (type == 2 || type == 5))
            mask = 1 << weekday;
        else if (series && type == 1)
            mask = (1 << weekday) | (1 << ((weekday + 3) % 7));
        else if (series && type == 0 && rng.bounded(2) == 0)
            mask = 62;
        q.addBindValue(mask);
        q.addBindValue(false);
        q.addBindValue(0);
        if (!q.exec())
            throw DbError::fromSql(q.lastError());
    }
    tx.commit();
}

void OfficeData::addContactUserFields(DBase& db) const
{
    static const char* const hobbies[] = {"Golf", "Chess", "Sailing", "Tennis", "Reading"};
    static const char* const metals[] = {"Gold", "Silver", "Gold, Silver", "Platinum", ""};
    QRandomGenerator rng(static_cast<quint32>(m_seed) ^ 0x5a5a5a5au);
    DBase::Transaction tx(db);
    QList<int> ids;
    {
        // The block ends the read query before the inserts start on the same database. Every
        // contact gets new rows, with no check for existing ones, so run this once, after the
        // contacts are in.
        QSqlQuery read = db.run(QStringLiteral("SELECT id FROM clients ORDER BY id"), {}, true);
        while (read.next())
            ids.append(read.value(0).toInt());
    }
    // Set-wise: row by row, a server would take a round trip for each of the
    // two rows of every contact.
    QList<QVariantList> udf, udf2;
    udf.reserve(ids.size());
    udf2.reserve(ids.size());
    for (int id : ids) {
        // Year first and zero-padded, so that sorting the text sorts the dates; they run from 1940
        // to June 2008.
        const QString birthday = QDate(1940, 1, 1).addDays(rng.bounded(25000)).toString(QStringLiteral("yyyy/MM/dd"));
        const QString hobby = QString::fromLatin1(hobbies[rng.bounded(5)]);
        const QString metal = QString::fromLatin1(metals[rng.bounded(5)]);
        const QString nickname = QStringLiteral("Nick%1").arg(rng.bounded(1000));
        udf.append({id, birthday, hobby, metal, nickname});
        udf2.append({id, QString::number(rng.bounded(100))});
    }
    db.bulkInsert(QStringLiteral("clntudf"), {QStringLiteral("id"), QStringLiteral("udf1"), QStringLiteral("udf2"),
                                               QStringLiteral("udf3"), QStringLiteral("udf4")}, udf);
    db.bulkInsert(QStringLiteral("clntudf2"), {QStringLiteral("id"), QStringLiteral("udf1")}, udf2);
    tx.commit();
}

} // namespace tavrell::bench
