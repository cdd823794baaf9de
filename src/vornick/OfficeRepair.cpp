#include "vornick/OfficeRepair.h"

#include "foundation/DBase.h"
#include "foundation/Schema.h"
#include "setup/ChangeTracking.h"
#include "vornick/CalcQuanOnHand.h"
#include "vornick/OfficeArchive.h"
#include "vornick/OfficeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <limits>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace tavrell::vornick {

namespace {

using RepairStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

QString repairShown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString repairCount(qint64 n)
{
    return QLocale::c().toString(n);
}

QByteArray repairQuoted(const QString& name)
{
    return '"' + name.toUtf8().replace('"', "\"\"") + '"';
}

RepairStatement repairPrepare(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
        statement = nullptr;
    return RepairStatement(statement, sqlite3_finalize);
}

void repairStage(const StageText& stage, const QString& text)
{
    if (stage)
        stage(text);
}

/// The columns of `table` in the file `db` holds; nullopt when its schema
/// cannot be read.
std::optional<QStringList> repairColumnsOf(sqlite3* db, const QString& table)
{
    RepairStatement info = repairPrepare(db, "PRAGMA table_info(" + repairQuoted(table) + ")");
    if (!info)
        return std::nullopt;
    QStringList columns;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW)
        columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return columns;
}

/// Copies the readable rows of one table from `source` into `target`,
/// stepping over the damaged stretches of its rows by their ids.
class TableCopy {
public:
    TableCopy(sqlite3* source, sqlite3* target, TableRecovery& recovery) : m_source(source), m_target(target), m_r(recovery) {}

    /// False when the table's rows cannot be reached at all.
    bool run(const QStringList& sourceColumns, const QStringList& targetColumns)
    {
        QByteArray from, into, marks;
        for (qsizetype i = 0; i < sourceColumns.size(); ++i) {
            from += (i ? ", " : "") + repairQuoted(sourceColumns[i]);
            into += (i ? ", " : "") + repairQuoted(targetColumns[i]);
            marks += i ? ", ?" : "?";
        }
        const QByteArray table = repairQuoted(m_r.table);
        m_insert = repairPrepare(m_target, "INSERT INTO " + table + " (" + into + ") VALUES (" + marks + ")");
        m_read = repairPrepare(m_source, "SELECT rowid, " + from + " FROM " + table + " WHERE rowid > ?1 ORDER BY rowid");
        m_probe = repairPrepare(m_source, "SELECT rowid FROM " + table + " WHERE rowid > ?1 ORDER BY rowid LIMIT 1");
        if (!m_insert || !m_read || !m_probe)
            return false;
        m_columns = int(sourceColumns.size());

        qint64 last = std::numeric_limits<qint64>::min();
        bool anyRead = false;
        for (;;) {
            qint64 read = 0;
            if (readAfter(last, read)) {
                anyRead = anyRead || read > 0;
                break;
            }
            anyRead = anyRead || read > 0;
            if (read > 0)
                continue; // read on from where the damage begins
            // Not even the first row after `last` could be read: step over it.
            qint64 next = 0;
            const Probe probe = probeAfter(last, next);
            if (probe == Probe::NoRow)
                break;
            if (probe == Probe::Row) {
                // The row itself (its record, or a page of a long value) is damaged.
                m_r.gaps << QStringLiteral("the row with id %1").arg(repairCount(next));
                last = next;
                continue;
            }
            // The part of the file that leads to the rows after `last` is
            // damaged: find the first place after it that can be read.
            const std::optional<qint64> resume = readablePlaceAfter(last);
            const QString after = last == std::numeric_limits<qint64>::min()
                ? QString()
                : QStringLiteral(" after id %1").arg(repairCount(last));
            if (!resume) {
                m_r.gaps << QStringLiteral("the rows%1").arg(after.isEmpty() ? QStringLiteral(" (all of them)") : after);
                break;
            }
            qint64 first = 0;
            probeAfter(*resume, first);
            m_r.gaps << QStringLiteral("the rows%1%2 before id %3").arg(after, after.isEmpty() ? QString() : QStringLiteral(" and"), repairCount(first));
            last = *resume;
        }
        return anyRead || m_r.gaps.isEmpty();
    }

private:
    enum class Probe { Row, NoRow, Damaged };

    /// Copies the rows after `last` until the end (true) or the damage (false).
    bool readAfter(qint64& last, qint64& read)
    {
        sqlite3_reset(m_read.get());
        sqlite3_bind_int64(m_read.get(), 1, last);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(m_read.get())) == SQLITE_ROW) {
            sqlite3_reset(m_insert.get());
            for (int i = 0; i < m_columns; ++i)
                sqlite3_bind_value(m_insert.get(), i + 1, sqlite3_column_value(m_read.get(), i + 1));
            if (sqlite3_step(m_insert.get()) == SQLITE_DONE)
                ++m_r.recovered;
            else
                ++m_r.refused;
            last = sqlite3_column_int64(m_read.get(), 0);
            ++read;
        }
        sqlite3_reset(m_read.get());
        return rc == SQLITE_DONE;
    }

    Probe probeAfter(qint64 after, qint64& found)
    {
        sqlite3_reset(m_probe.get());
        sqlite3_bind_int64(m_probe.get(), 1, after);
        const int rc = sqlite3_step(m_probe.get());
        if (rc == SQLITE_ROW)
            found = sqlite3_column_int64(m_probe.get(), 0);
        sqlite3_reset(m_probe.get());
        return rc == SQLITE_ROW ? Probe::Row : rc == SQLITE_DONE ? Probe::NoRow : Probe::Damaged;
    }

    /// The smallest id after `last` from which the rows can be read again
    /// (a place past the damaged pages); nullopt when none is.
    std::optional<qint64> readablePlaceAfter(qint64 last)
    {
        constexpr qint64 top = std::numeric_limits<qint64>::max();
        qint64 failed = last;
        qint64 step = 1;
        std::optional<qint64> good;
        qint64 found = 0;
        // Ids run from 1 upwards: a damaged start is looked past from 0.
        if (last == std::numeric_limits<qint64>::min()) {
            if (probeAfter(0, found) != Probe::Damaged)
                good = 0;
            else
                failed = 0;
        }
        while (!good) {
            const qint64 at = failed > top - step ? top : failed + step;
            if (probeAfter(at, found) != Probe::Damaged) {
                good = at;
                break;
            }
            if (at == top)
                return std::nullopt;
            failed = at;
            step = step > top / 2 ? top : step * 2;
        }
        // The first readable place lies between the last damaged one and it.
        qint64 low = failed;
        qint64 high = *good;
        while (high - low > 1) {
            const qint64 mid = low + (high - low) / 2;
            if (probeAfter(mid, found) != Probe::Damaged)
                high = mid;
            else
                low = mid;
        }
        if (probeAfter(high, found) == Probe::NoRow)
            return std::nullopt;
        return high;
    }

    sqlite3* m_source;
    sqlite3* m_target;
    TableRecovery& m_r;
    RepairStatement m_insert{nullptr, sqlite3_finalize};
    RepairStatement m_read{nullptr, sqlite3_finalize};
    RepairStatement m_probe{nullptr, sqlite3_finalize};
    int m_columns = 0;
};

/// What makes a damaged office a member of a replica set.
struct ReplicaSetMember {
    bool replica = false;
    QString masterId;
};

/// The damaged office's place in a replica set; nullopt outside one. A
/// member whose own row cannot be read is taken as the set's master: the
/// copy of that row then says it was lost.
std::optional<ReplicaSetMember> replicaSetMemberOf(sqlite3* source)
{
    const std::optional<QStringList> columns = repairColumnsOf(source, QStringLiteral("sync_replica"));
    if (!columns || columns->isEmpty())
        return std::nullopt;
    ReplicaSetMember member;
    RepairStatement read = repairPrepare(source, "SELECT TSIsReplica, master_id FROM sync_replica LIMIT 1");
    if (read && sqlite3_step(read.get()) == SQLITE_ROW) {
        member.replica = sqlite3_column_int(read.get(), 0) != 0;
        member.masterId = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 1)));
    }
    return member;
}

/// The key generators of the damaged file carried over where they are
/// ahead of the rows recovered, so that no key handed out is given again.
void repairKeyGenerators(sqlite3* source, sqlite3* target, const QStringList& tables)
{
    RepairStatement read = repairPrepare(source, "SELECT name, seq FROM sqlite_sequence");
    RepairStatement update = repairPrepare(target, "UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1");
    RepairStatement insert = repairPrepare(target, "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
                                       "(SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
    if (!read || !update || !insert)
        return;
    while (sqlite3_step(read.get()) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 0)));
        if (!tables.contains(name, Qt::CaseInsensitive))
            continue;
        for (sqlite3_stmt* s : {update.get(), insert.get()}) {
            sqlite3_reset(s);
            sqlite3_bind_value(s, 1, sqlite3_column_value(read.get(), 0));
            sqlite3_bind_value(s, 2, sqlite3_column_value(read.get(), 1));
            sqlite3_step(s);
        }
    }
}

} // namespace

qint64 RepairOutcome::recovered() const
{
    qint64 rows = 0;
    for (const TableRecovery& t : tables)
        rows += t.recovered;
    return rows;
}

QString RepairOutcome::report() const
{
    QStringList lost;
    for (const TableRecovery& t : tables) {
        if (t.unreadable) {
            lost << QStringLiteral("- %1: none of its rows could be read; it holds what a new office holds.").arg(t.table);
            continue;
        }
        QStringList said;
        if (!t.gaps.isEmpty())
            said << t.gaps.join(QStringLiteral(", ")) + QStringLiteral(" could not be read");
        if (t.refused > 0)
            said << QStringLiteral("%1 rows held values the new office could not take").arg(repairCount(t.refused));
        if (!said.isEmpty())
            lost << QStringLiteral("- %1: %2; %3 rows were recovered.").arg(t.table, said.join(QStringLiteral("; ")),
                                                                           repairCount(t.recovered));
    }
    QString text = QStringLiteral("The database is damaged (%1). Every row that could still be read, %2 rows of %3 "
                                  "tables, was copied into a new office made from the schema.")
                       .arg(problems.isEmpty() ? QStringLiteral("its file cannot be read whole")
                                               : problems.size() == 1 ? QStringLiteral("1 problem found")
                                                                      : QStringLiteral("%1 problems found")
                                                                            .arg(problems.size()),
                            repairCount(recovered()), repairCount(tables.size()));
    if (lost.isEmpty())
        text += QStringLiteral("\n\nNothing was lost: the damage lay in the file's indexes or unused pages, which the "
                               "new office makes anew.");
    else
        text += QStringLiteral("\n\nLost:\n") + lost.join(u'\n');
    if (lotsRecomputed >= 0)
        text += QStringLiteral("\n\nThe quantities on hand of %1 of the investment accounts were recomputed from "
                               "the trades and splits that were recovered.")
                    .arg(lotsRecomputed == 1 ? QStringLiteral("1 lot")
                                             : QStringLiteral("%1 lots").arg(repairCount(lotsRecomputed)));
    else if (!lotsError.isEmpty())
        text += QStringLiteral("\n\n") + lotsError;
    return text;
}

RepairOutcome OfficeRepair::repair(const QString& officePath, const StageText& stage)
{
    if (!QFileInfo(officePath).isFile())
        throw OfficeFileError(QStringLiteral("The database %1 does not exist.").arg(repairShown(officePath)));
    repairStage(stage, QStringLiteral("Checking the database..."));
    const auto work = privateFolderBeside(officePath);
    OfficeLock lock(officePath);
    RepairOutcome outcome;
    outcome.problems = OfficeMaintenance::damage(lock);
    sqlite3* source = lock.connection().get();
    if (!repairColumnsOf(source, QStringLiteral("sysinfo")).has_value())
        throw OfficeFileError(QStringLiteral("The database %1 is damaged beyond repair: not even its list of tables can "
                                             "be read. Restore its last backup on the Backup/Restore tab. Nothing was "
                                             "changed.")
                                  .arg(repairShown(officePath)));

    // A member of a replica set stays one: the new office gets the change
    // tracking, and the copy carries over the rows' identities and
    // generations and the member's own tables (its identity and mark, its
    // partners, tombstones, conflicts and base copies). Without them the
    // repaired office would leave the set, its changes never to reach the
    // other members.
    const std::optional<ReplicaSetMember> member = replicaSetMemberOf(source);
    const Schema& schema = member ? setup::ChangeTracking::trackedSchema() : Schema::office();
    QList<const TableDef*> copied;
    for (const TableDef& def : schema.tables())
        copied << &def;
    if (member && member->replica)
        for (const QString& name : setup::ChangeTracking::replicatedTables())
            if (setup::ChangeTracking::keepsBaseCopy(name))
                copied << &setup::ChangeTracking::baseTableDef(name);
    QStringList copiedNames;
    for (const TableDef* def : std::as_const(copied))
        copiedNames << def->name;

    repairStage(stage, QStringLiteral("Making a new office..."));
    const QString made = work->filePath(QStringLiteral("repaired.db"));
    {
        DBase office;
        try {
            office.createDatabase(ConnectionSettings::sqlite(made));
            if (member) {
                setup::ChangeTracking::switchOn(office,
                                                member->replica ? setup::ChangeTracking::Role::Replica
                                                                : setup::ChangeTracking::Role::Master,
                                                member->masterId);
                setup::ChangeTracking::ensureBaseCopies(office);
            }
        } catch (const DbError& e) {
            throw OfficeFileError(QStringLiteral("The new office for the repair could not be made.\n\n%1").arg(e.text()));
        }
        office.CloseDB();
    }
    SqliteConnection target;
    if (const QString error = target.open(fileUri(made, QStringLiteral("mode=rw")), SQLITE_OPEN_READWRITE);
        !error.isEmpty())
        throw OfficeFileError(QStringLiteral("The new office for the repair could not be opened.\n\n%1").arg(error));
    // One transaction: the repaired office holds all that was read, or nothing.
    if (const QString error = target.exec("PRAGMA journal_mode = DELETE; BEGIN IMMEDIATE;"); !error.isEmpty())
        throw OfficeFileError(QStringLiteral("The new office for the repair could not be written.\n\n%1").arg(error));
    for (const TableDef* table : std::as_const(copied)) {
        const TableDef& def = *table;
        repairStage(stage, QStringLiteral("Recovering '%1'...").arg(def.name));
        TableRecovery recovery;
        recovery.table = def.name;
        const std::optional<QStringList> columns = repairColumnsOf(source, def.name);
        if (columns && columns->isEmpty()) {
            recovery.missing = true;
            outcome.tables << recovery;
            continue;
        }
        QStringList from, into;
        for (const QString& column : columns.value_or(QStringList())) {
            for (const ColumnDef& c : def.columns) {
                if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
                    from << column;
                    into << c.name;
                }
            }
        }
        const QByteArray savepoint = "SAVEPOINT recovery; DELETE FROM " + repairQuoted(def.name) + ";";
        if (const QString error = target.exec(savepoint.constData()); !error.isEmpty())
            throw OfficeFileError(QStringLiteral("The new office for the repair could not be written.\n\n%1").arg(error));
        TableCopy copy(source, target.get(), recovery);
        if (from.isEmpty() || !copy.run(from, into)) {
            // Nothing of it could be read: the table keeps a new office's rows.
            target.exec("ROLLBACK TO recovery; RELEASE recovery;");
            recovery = TableRecovery{};
            recovery.table = def.name;
            recovery.unreadable = true;
        } else {
            target.exec("RELEASE recovery;");
        }
        outcome.tables << recovery;
    }
    repairKeyGenerators(source, target.get(), copiedNames);
    if (const QString error = target.exec("COMMIT"); !error.isEmpty())
        throw OfficeFileError(QStringLiteral("The repaired office could not be written.\n\n%1").arg(error));
    target.close();
    lock.release();

    // The lots keep the quantities their lost closes and splits had left
    // them: they are replayed from the trades and splits that were recovered,
    // as the position engine reads them.
    bool tradesLost = false;
    for (const TableRecovery& t : std::as_const(outcome.tables))
        tradesLost = tradesLost
            || ((t.table.compare(QLatin1String("trans"), Qt::CaseInsensitive) == 0
                 || t.table.compare(QLatin1String("split"), Qt::CaseInsensitive) == 0)
                && t.lostSomething());
    // Not in a member of a replica set: the lost trades may live on in the
    // other members, and every lot rewritten here would go to them at the
    // next synchronization, over the lots those trades made.
    const QString notRecomputed = QStringLiteral("The quantities on hand of the lots could not be recomputed from the "
                                                 "trades that were recovered: they are as the damaged office held "
                                                 "them.\n");
    if (tradesLost && member) {
        outcome.lotsError = notRecomputed + QStringLiteral("The office is a member of a replica set, whose other "
                                                           "members may still hold the lost trades.");
    } else if (tradesLost) {
        repairStage(stage, QStringLiteral("Recomputing the quantities on hand..."));
        try {
            StagingOffice repaired(made);
            outcome.lotsRecomputed = CalcAccountQuantities(repaired);
        } catch (const DbError& e) {
            outcome.lotsError = notRecomputed + e.text();
        } catch (const OfficeFileError& e) {
            outcome.lotsError = notRecomputed + e.text();
        }
    }

    repairStage(stage, QStringLiteral("Checking the repaired database..."));
    checkOfficeFile(made, QStringLiteral("The repaired copy of %1").arg(repairShown(officePath)));
    outcome.repairedFile = officePath + QStringLiteral(".repaired");
    QFile::setPermissions(made, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString error;
    if (!replaceFile(made, outcome.repairedFile, &error))
        throw OfficeFileError(QStringLiteral("The repaired database could not be written as %1: %2. Nothing was changed.")
                                  .arg(repairShown(outcome.repairedFile), error));
    return outcome;
}

QString OfficeRepair::useRepaired(const QString& officePath, const QString& repairedFile)
{
    checkOfficeFile(repairedFile, QStringLiteral("The repaired database %1").arg(repairShown(repairedFile)));
    QString kept = officePath + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = officePath + QStringLiteral(".damaged-%1").arg(n);
    OfficeLock lock(officePath);
    // The damaged file stays beside the office under a name of its own, as
    // it is: a copy, since the swap takes the office out of write-ahead
    // logging first (a change to its header).
    if (!QFile::copy(officePath, kept))
        throw OfficeFileError(QStringLiteral("The damaged database could not be kept as %1. Nothing was changed.")
                                  .arg(repairShown(kept)));
    QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        swapInOffice(repairedFile, officePath, QStringLiteral(".before-repair"), QStringLiteral("repair"), &lock);
    } catch (const OfficeFileError&) {
        QFile::remove(kept);
        throw;
    }
    return kept;
}

} // namespace tavrell::vornick
