/*
 * Exchanges changes between a replica and its master and writes the conflicts that came out of it
 * into a text log. The target text is turned into connection settings, the other database is
 * opened, and both are checked for belonging together and for having been put back from an older
 * copy. Changes are then brought in, sent out, or both, and the conflict tables of this database
 * are reported table by table. The order at the end matters: the report must be on disk before the
 * conflict tables of both sides are emptied. Rows the user may not see are reported by their key
 * alone.
 */
#include "setup/RemoteSync.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Currency.h"
#include "foundation/DbError.h"
#include "foundation/Session.h"
#include "foundation/WholeFile.h"
#include "setup/ChangeTracking.h"
#include "setup/ReplicaExchange.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tavrell::setup {

namespace {

using ChangeTracking::trackedSchema;

/// One table of the conflict report, in the order the report lists them.
struct ReportedTable {
    // The tracked table whose conflict table is read.
    const char* table;
    // The words the heading of a reported row starts with.
    const char* heading;
    // The column whose value follows the heading; read from the parent row where `parent` is set,
    // else from the discarded row itself.
    const char* first;
    // A further column for the heading, from the same row as `first`; empty for none.
    const char* second;
    // The table that names the row when the row has no telling column of its own, as user fields
    // are named by their contact; empty for none.
    const char* parent;
    // The column of the conflict row that points to the parent.
    const char* link;
    // The column of the parent that `link` is matched against.
    const char* parentKey;
    int intype;  ///< 0: every row
};

// `files` stands here three times, told apart by `intype` 1, 3 and 2, so that one table is
// reported under three headings. Parents are named by their table, not by a position in this list,
// so entries can be moved without breaking a link.
const ReportedTable ReportedTables[] = {
    {"clients", "Contact", "name", "", "", "", "", 0},
    {"clntudf", "Contact User Fields", "name", "", "clients", "id", "id", 0},
    {"clntudf2", "Contact User Fields", "name", "", "clients", "id", "id", 0},
    {"auto", "Automation", "title", "", "", "", "", 0},
    {"autostep", "Automation", "title", "", "auto", "autoid", "id", 0},
    {"billcode", "Billing Code", "Code", "", "", "", "", 0},
    {"files", "Project/Matter", "accnum", "", "", "", "", 1},
    {"projudf", "Project/Matter User Fields", "accnum", "", "files", "id", "id", 0},
    {"reldocs", "Related Document for", "accnum", "", "files", "accid", "id", 0},
    {"reflib", "Reference Library", "title", "", "", "", "", 0},
    {"relpple", "Related Contact for", "accnum", "", "files", "accid", "id", 0},
    {"files", "Billing Account", "accnum", "", "", "", "", 3},
    {"billsetup", "Billing Account Setup", "accnum", "", "files", "accid", "id", 0},
    {"files", "Portfolio Account", "accnum", "", "", "", "", 2},
    {"acctudf", "Portfolio Account User Fields", "accnum", "", "files", "id", "id", 0},
    {"balance", "Portfolio Account Balance Record", "accnum", "", "files", "accid", "id", 0},
    {"trans", "Portfolio Account Transaction", "accnum", "", "files", "acc_id", "id", 0},
    {"products", "Product", "symbol", "", "", "", "", 0},
    {"produdf", "Product User Fields", "symbol", "", "products", "id", "id", 0},
    {"price", "Product Price History", "symbol", "", "products", "prod_id", "id", 0},
    {"Split", "Product Split", "symbol", "", "products", "prod_id", "id", 0},
    {"lists", "List", "listname", "", "", "", "", 0},
    {"listmmbr", "List Membership", "listname", "", "lists", "listid", "id", 0},
    {"listflds", "List", "listname", "", "lists", "listid", "id", 0},
    {"listudf", "List User Fields", "listname", "", "lists", "id", "id", 0},
    {"budgets", "Budget", "Start", "End", "", "", "", 0},
    {"busdev", "Business Development", "userid", "", "", "", "", 0},
    {"charges", "Charge", "date", "descrip", "", "", "", 0},
    {"defaddrs", "Zip Code Lookup", "zip", "", "", "", "", 0},
    {"disburse", "Payment Disbursement", "datepaid", "", "", "", "", 0},
    {"extaccess", "User Extended Access", "userid", "", "", "", "", 0},
    {"flags", "Flagged Mailing", "Document", "", "", "", "", 0},
    {"funds", "Retainer Transaction", "thedate", "thetext", "", "", "", 0},
    {"History", "Contact History Log", "theday", "thetext", "", "", "", 0},
    {"invoice", "Bill", "date", "inumber", "", "", "", 0},
    {"choices", "Code List", "tag", "Descrpn", "", "", "", 0},
    {"reminder", "Commitment", "startd", "thetext", "", "", "", 0},
    {"UDFs", "User Defined Field Setup", "descrpn", "", "", "", "", 0},
    {"Users", "Employee", "name", "", "", "", "", 0},
    {"reports", "Report", "name", "", "", "", "", 0},
    {"rptcntls", "Report", "name", "", "reports", "rptid", "id", 0},
};

// Compares without case, since the names written in this file and those of the schema may differ
// in it. The -1 of a missing column may go straight into `QList::value`, which then gives an
// invalid value that `valueText` shows as nothing; indexing with [] needs a check first.
int columnAt(const QStringList& columns, const QString& name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

/// A value as the log shows it; a Null as nothing.
QString valueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // The ids of these two types are known at run time only, so they cannot be case labels of the
    // switch below.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toString();
    if (v.metaType() == QMetaType::fromType<Price>())
        return v.value<Price>().toString();
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Shows the size alone, so two different contents of equal length read the same in the log;
    // `sameValue` therefore compares the bytes.
    case QMetaType::QByteArray: return QStringLiteral("(%1 bytes)").arg(v.toByteArray().size());
    default: return v.toString();
    }
}

// Decides between "Match OK" and "CONFLICT" for one field. A Null equals a Null only: a Null
// against an empty text is a conflict, although the log shows both as nothing.
bool sameValue(const QVariant& kept, const QVariant& discarded)
{
    const bool keptNull = !kept.isValid() || kept.isNull();
    const bool discardedNull = !discarded.isValid() || discarded.isNull();
    if (keptNull || discardedNull)
        return keptNull && discardedNull;
    if (kept.typeId() == QMetaType::QByteArray)
        return kept.toByteArray() == discarded.toByteArray();
    // Comparing the printed text lets values of different types agree, such as the number 5 and
    // the text "5". Times are equal to the second: 10:00:00.200 and 10:00:00.700 both print as
    // 10:00:00.
    return valueText(kept) == valueText(discarded);
}

/// The columns the report leaves out: the tracking columns and the audit
/// stamp of the last edit, which differs in every conflict.
bool leftOut(const QString& column)
{
    return column.compare(ChangeTracking::RowIdentity, Qt::CaseInsensitive) == 0
        || column.compare(ChangeTracking::Generation, Qt::CaseInsensitive) == 0
        || column.compare(ChangeTracking::ConflictKey, Qt::CaseInsensitive) == 0
        || column.compare(AuditColumns::LastEdit, Qt::CaseInsensitive) == 0;
}

// A code list row with the tag "rating1" and the description "Low" gives "Code List:  rating1,
// Low". A column that is missing leaves its place empty instead of failing.
QString headingOf(const QString& name, const QVariantList& row, const QStringList& columns, const QString& first,
                  const QString& second)
{
    QString text = name + QStringLiteral(":  ") + valueText(row.value(columnAt(columns, first)));
    if (!second.isEmpty())
        text += QStringLiteral(", ") + valueText(row.value(columnAt(columns, second)));
    return text;
}

/// Runs `step`; a failure is shown and tried once more after the user
/// confirmed it, then given up. True when the step went through.
bool reportStep(const std::function<void()>& step)
{
    // The step may run twice, so it must be able to start again from a half-finished run: it has
    // to overwrite or clear what it collects and must not write to the log. Each failed attempt
    // shows its own message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            step();
            return true;
        } catch (const DbError& e) {
            AppMsgBox(QStringLiteral("Conflict resolution error: ") + e.text());
        } catch (const std::exception& e) {
            AppMsgBox(QStringLiteral("Conflict resolution error: ") + QString::fromUtf8(e.what()));
        }
    }
    return false;
}

/// The condition on a conflict table's own columns that its rows belong to
/// an owner `visible` may see; nullopt for a table whose rows belong to no
/// employee (products, code lists, reports, the people themselves).
std::optional<Visibility::Condition> ownerCondition(const QString& table, const Visibility& visible)
{
    // The groups below differ in the column that leads to the owner: the employee itself, a
    // contact, or a project or account in `files`.
    const auto is = [&](const char* name) { return table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("clients") || is("busdev"))
        return visible.condition(u"userid");
    if (is("clntudf") || is("clntudf2"))
        return visible.contactCondition(u"id");
    if (is("files"))
        return visible.contactCondition(u"ownerid");
    if (is("flags"))
        return visible.contactCondition(u"ContactID");
    if (is("listmmbr"))
        return visible.contactCondition(u"LstMemID");
    if (is("History"))
        return visible.contactCondition(u"client_id");
    // The user fields of a project or account share the id of their `files` row, so `id` serves
    // here as `accid` does further down.
    if (is("projudf") || is("acctudf"))
        return visible.fileCondition(u"id");
    if (is("trans"))
        return visible.fileCondition(u"acc_id");
    if (is("reldocs") || is("relpple") || is("billsetup") || is("balance") || is("funds") || is("charges")
        || is("invoice"))
        return visible.fileCondition(u"accid");
    if (is("disburse")) {
        // A disbursement knows its bill but not the account, so the condition on `accid` is asked
        // of `invoice` and the payment is matched by `invoiceid`. The wrapping adds no mark, so
        // the bound values stay as they are. A condition that lets everything through is left
        // unwrapped.
        Visibility::Condition bill = visible.fileCondition(u"accid");
        if (!bill.all())
            bill.sql = QStringLiteral("invoiceid IN (SELECT id FROM invoice WHERE %1)").arg(bill.sql);
        return bill;
    }
    if (is("reminder")) {
        // A commitment of no contact is its employee's.
        Visibility::Condition contact = visible.contactCondition(u"client_id");
        if (contact.all())
            return contact;
        const Visibility::Condition own = visible.condition(u"userid");
        // The outer brackets keep the OR together when more conditions are appended with AND.
        // COALESCE lets a Null `client_id` count as 0, that is, as no contact. The values of `own`
        // must be appended after those of `contact`, in the order their marks stand in the text.
        contact.sql = QStringLiteral("(%1 OR (COALESCE(client_id, 0) = 0 AND %2))").arg(contact.sql, own.sql);
        contact.params += own.params;
        return contact;
    }
    // Without a condition `ReportConflicts` sets no limit and shows the rows of the table in full.
    return std::nullopt;
}

QString schemaVersion(DBase& db)
{
    return db.scalar(QStringLiteral("SELECT dbversion FROM sysinfo")).toString().trimmed();
}

void emptyConflictTables(DBase& db)
{
    // One transaction per database: the deletes take effect together at the commit.
    DBase::Transaction tx(db);
    for (const QString& table : ChangeTracking::replicatedTables())
        db.Execute(QStringLiteral("DELETE FROM %1").arg(ChangeTracking::conflictTable(table)));
    tx.commit();
}

/// Why the two offices cannot exchange; empty when they can.
QString memberProblem(DBase& database, DBase& target, const QString& targetText)
{
    // Membership is settled before the queries further down ask `sync_replica` for the master.
    if (!ChangeTracking::isTracked(database))
        return QStringLiteral("This database does not belong to a replica set.");
    if (!ChangeTracking::isTracked(target))
        return QStringLiteral("%1 does not belong to a replica set.").arg(targetText);
    const QString ours = schemaVersion(database);
    const QString theirs = schemaVersion(target);
    // Compares the version texts as they are and does not tell which is the older, so the message
    // names both.
    if (ours != theirs)
        return QStringLiteral("This database is of the version %1 and %2 of the version %3.  Nothing was exchanged: "
                              "upgrade the older one first.")
            .arg(ours, targetText, theirs);
    // An exchange needs exactly one replica and one master. Equal marks on both sides mean two
    // replicas or two masters, and the mark of this side tells which of the two messages fits.
    const bool replicaHere = ReplicaExchange::carriesReplicaMark(database);
    if (replicaHere == ReplicaExchange::carriesReplicaMark(target))
        return replicaHere ? QStringLiteral("%1 is a replica too: a replica exchanges its changes with its master only.")
                                 .arg(targetText)
                           : QStringLiteral("%1 is a master database too: a master exchanges its changes with its "
                                            "replicas only.")
                                 .arg(targetText);
    // From here on the roles count, not which database the user sits at: the master recorded in
    // the replica must be the very office on the other side, so a replica of another master is
    // turned away.
    DBase& replica = replicaHere ? database : target;
    DBase& master = replicaHere ? target : database;
    if (replica.scalar(QStringLiteral("SELECT master_id FROM sync_replica")).toString()
        != ChangeTracking::officeId(master))
        return replicaHere ? QStringLiteral("%1 is not the master of this replica.").arg(targetText)
                           : QStringLiteral("%1 is not a replica of this database.").arg(targetText);
    return {};
}

/// What an exchange between a replica and its master cannot mend: a member
/// put back behind what its partner already took from it.
struct GoneBack {
    QString refused;  ///< nothing may be exchanged: the member's next changes would never reach its partner
    QString stale;    ///< the exchange may run, but the two never agree again
};

/// Looks at the counters of both: a member whose generation is below what
/// its partner took from it (a file copied back by hand) would stamp its
/// next changes under generations the partner has taken already; a member
/// restored from a backup older than its last exchange (it noted, under its
/// own identity among its partners, the generation up to which it still
/// holds its own changes) has lost what it sent meanwhile, and no partner
/// sends it back. A replica's note the master took nothing past goes: the
/// restore lost nothing the exchange cannot bring again. A master's note
/// stays, since each of its replicas may have taken past it; the generation
/// the master had reached before the restore (noted under its own identity
/// among the generations it received) tells a replica that took what the
/// restore lost from one that took only what came after it. Such a replica
/// keeps knowing it (a note under its own identity among the generations it
/// received) once its next exchanges have taken it past that generation.
GoneBack goneBack(DBase& replica, DBase& master, const QString& replicaText, const QString& masterText)
{
    // Gives the value unconverted, since a missing row (invalid) must stay apart from generation 0
    // where a member's note about itself is looked up. For a partner a missing row becomes 0
    // through toLongLong: nothing taken yet.
    const auto taken = [](DBase& db, const QString& partner) {
        return db.scalar(QStringLiteral("SELECT received_gen FROM sync_partners WHERE partner_id = ?"), {partner});
    };
    const auto generation = [](DBase& db) { return db.scalar(QStringLiteral("SELECT gen FROM sync_replica")).toLongLong(); };
    const QString replicaId = ChangeTracking::officeId(replica);
    const qint64 masterTook = taken(master, replicaId).toLongLong();
    const QString recreate = QStringLiteral("Create a new remote database from the master (Database Management, Remote "
                                            "Database Manager, \"Create New Remote Database...\")");
    GoneBack found;
    // With the replica at generation 40 and 55 already taken by the master, the next changes would
    // be stamped 41 and up and pass for received. Equal counters are fine: the next change then
    // lies above what was taken.
    if (generation(replica) < masterTook) {
        found.refused = QStringLiteral("%1 holds fewer of its own changes than its master %2 has already received from "
                                       "it: it was put back from an older copy.  Its changes would no longer reach "
                                       "the master, so nothing was exchanged.  %3 and use it instead.")
                            .arg(replicaText, masterText, recreate);
        return found;
    }
    const QString masterId = ChangeTracking::officeId(master);
    const qint64 replicaTook = taken(replica, masterId).toLongLong();
    if (generation(master) < replicaTook) {
        found.refused = QStringLiteral("The master %1 holds fewer of its own changes than %2 has already received from "
                                       "it: it was put back from an older copy.  Its changes would no longer reach "
                                       "the remote database, so nothing was exchanged.  %3 and use it instead.")
                            .arg(masterText, replicaText, recreate);
        return found;
    }
    // A row under the replica's own identity is the note of a restore. If it says 30 and the
    // master took 30, nothing was lost and the note is deleted; if the master took 42, the changes
    // 31 to 42 are in the master but no longer here. Both writes of this function go into the
    // replica, before the exchange itself starts.
    if (const QVariant held = taken(replica, replicaId); held.isValid()) {
        if (masterTook <= held.toLongLong())
            replica.Execute(QStringLiteral("DELETE FROM sync_partners WHERE partner_id = ?"), {replicaId});
        else
            found.stale = QStringLiteral("%1 was restored from a backup older than its last synchronization with its "
                                         "master %2: the changes it sent to the master after that backup are kept in "
                                         "the master but never come back to it, so the two databases cannot agree "
                                         "again.  The changes made since the restore were exchanged.  %3 and use it "
                                         "instead of this one.")
                              .arg(replicaText, masterText, recreate);
    }
    const auto ownNote = [](DBase& db, const QString& id) {
        // max() over no rows gives a Null, which the callers read as no note.
        return db.scalar(QStringLiteral("SELECT max(gen) FROM sync_received WHERE partner_id = ?"), {id});
    };
    // A note left by an earlier run settles the question at once, and the test below, which would
    // add it again, is skipped.
    bool masterBehind = !ownNote(replica, replicaId).isNull();
    const QVariant held = taken(master, masterId);
    // Say the master was restored to 100 and had reached 130. A replica that took 120 holds
    // changes the master lost; one that took 90 does not, nor does one at 140, beyond all the
    // master had reached. Without a record of what was reached, having taken more than 100 is
    // enough.
    if (!masterBehind && held.isValid() && replicaTook > held.toLongLong()) {
        const QVariant reached = ownNote(master, masterId);
        masterBehind = reached.isNull() || replicaTook <= reached.toLongLong();
        // Written now because `replicaTook` grows with later exchanges: once past 130 in the
        // example above, the comparison would no longer find what this replica took.
        if (masterBehind)
            replica.Execute(QStringLiteral("INSERT INTO sync_received (partner_id, gen) VALUES (?, ?)"),
                            {replicaId, held});
    }
    // Appended, not assigned, since both members may have been restored; two spaces then part the
    // two texts.
    if (masterBehind)
        found.stale += QStringLiteral("%1The master %2 was restored from a backup older than its last "
                                      "synchronization with %3: the changes the master sent to it after that backup "
                                      "are kept there but are no longer in the master, and they never come back to "
                                      "it, so the two databases cannot agree again.  The changes made since the "
                                      "restore were exchanged.  %4 and use it instead of %3.")
                           .arg(found.stale.isEmpty() ? QString() : QStringLiteral("  "), masterText, replicaText,
                                recreate);
    return found;
}

} // namespace

// A file in the user's own data folder; the folder `Tavrell` need not exist yet, since `open`
// makes it.
QString SyncLog::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Tavrell/synclog.txt"));
}

// Starts a new log and drops the content of an older one at the same path. `error` may be null; a
// log that was open before is closed first, since a QFile cannot change its name while open.
bool SyncLog::open(const QString& path, QString* error)
{
    m_file.close();
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    m_file.setFileName(path);
    // Made for its owner only before anything is written into it.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = QStringLiteral("The log %1 could not be written: %2")
                         .arg(QDir::toNativeSeparators(path), m_file.errorString());
        return false;
    }
    // The permissions given to open() count only for a file it creates; a log left from before
    // would keep its old ones.
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// A log that is not open has no lines waiting and counts as written. True means that the lines
// written so far have left the buffer and were synced as far as the file allows it.
bool SyncLog::flush(QString* error)
{
    if (!m_file.isOpen())
        return true;
    // The lines wait in the file's buffer: a disk that filled took none of
    // them, and the conflicts to update by hand were lost without a word.
    // Synced too, since the conflict tables are emptied once the report is
    // in the log.
    bool whole = flushWhole(m_file);
    QString why = whole ? QString() : m_file.errorString();
    // EINVAL means that the file is of a kind that cannot be synced, such as a pipe, and is not
    // taken as a failure. errno is read right afterwards, before another call can change it.
    if (whole && ::fsync(m_file.handle()) != 0 && errno != EINVAL) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        whole = false;
    }
    if (!whole && error)
        *error = QStringLiteral("The log %1 could not be written: %2").arg(QDir::toNativeSeparators(m_file.fileName()), why);
    return whole;
}

// The file is closed even when the last lines could not be written; the result and `error` come
// from the flush before it, as the close itself reports nothing.
bool SyncLog::close(QString* error)
{
    if (!m_file.isOpen())
        return true;
    const bool whole = flush(error);
    m_file.close();
    return whole;
}

// Does not check the write: a failure shows at the next `flush` or `close`. Lines end in CR LF on
// every platform and the text is UTF-8.
void SyncLog::line(const QString& text)
{
    m_file.write(text.toUtf8());
    m_file.write("\r\n", 2);
}

// Not called by `SyncWithMaster`, so several exchanges can follow one another in one log under a
// single preamble.
void SyncLog::preamble()
{
    line(QStringLiteral("This file reports conflicts that were found "));
    line(QStringLiteral("while synchronizing.  Any records listed "));
    line(QStringLiteral("here will have to be manually updated in your databases."));
    line();
}

std::optional<ConnectionSettings> syncTargetSettings(const QString& target)
{
    if (target.isEmpty())
        return std::nullopt;
    // Reads user@host:port/database, the port being optional: "anna@db1:5433/office" gives the
    // user anna, the host db1, the port 5433 and the database office. Anything else is taken as
    // the path of an SQLite file. A path that starts with a slash cannot match, since the user
    // part may hold none, but a relative path like "a@b/c" reads as a server.
    static const QRegularExpression server(QStringLiteral(R"(^([^@/\s]+)@([^:/\s]+)(?::(\d+))?/([^/\s]+)$)"));
    const QRegularExpressionMatch m = server.match(target.trimmed());
    if (!m.hasMatch())
        return ConnectionSettings::sqlite(target);
    ConnectionSettings settings;
    settings.engine = Engine::PostgreSQL;
    settings.user = m.captured(1);
    settings.host = m.captured(2);
    // Without a port in the text the default of `ConnectionSettings` stays. The password has no
    // place in the text; `SyncWithMaster` asks for it.
    if (!m.captured(3).isEmpty())
        settings.port = m.captured(3).toInt();
    settings.database = m.captured(4);
    return settings;
}

SyncOutcome SyncWithMaster(DBase& database, const QString& target, int exchange, SyncLog& log,
                           const TargetPassword& password, const SyncProgress& progress, const Visibility& visible)
{
    // No text, no target: this is shown to the user but not written into the log. For the other
    // overload `target` is just the name used in messages and in the log.
    const std::optional<ConnectionSettings> settings = syncTargetSettings(target);
    if (!settings) {
        AppMsgBox(QStringLiteral("Please specify a valid master database."));
        return {false, 0, QStringLiteral("Please specify a valid master database.")};
    }
    return SyncWithMaster(database, *settings, target, exchange, log, password, progress, visible);
}

SyncOutcome SyncWithMaster(DBase& database, ConnectionSettings settings, const QString& target, int exchange,
                           SyncLog& log, const TargetPassword& password, const SyncProgress& progress,
                           const Visibility& visible)
{
    SyncOutcome outcome;
    WaitCursor wait;
    // What went wrong is said, and written into the log the user is offered.
    const auto fail = [&](const QString& reason) {
        // Sets the reason and leaves the rest of `outcome` as far as it got, so a failure after
        // the exchange still tells that it took place and how many conflicts were counted.
        outcome.failure = reason;
        if (log.isOpen()) {
            log.line(QStringLiteral("Synchronization with %1 failed: %2").arg(target, reason));
            log.line();
            log.line();
        }
        // The wait cursor is taken off while the message waits for the user and put back
        // afterwards, as the surrounding `WaitCursor` still expects it.
        HourglassOff();
        AppMsgBox(reason);
        HourglassOn();
        return outcome;
    };
    // Checked before anything is opened, since the tests further down only ask what the kind is
    // not: an unknown number would run both directions.
    if (exchange != int(ExchangeKind::Export) && exchange != int(ExchangeKind::Import)
        && exchange != int(ExchangeKind::Both))
        return fail(QStringLiteral("%1 is no kind of exchange.").arg(exchange));
    // SQLite by default creates a file that is missing, so a mistyped path could end in a new,
    // empty database instead of a clear message.
    if (settings.engine == Engine::SQLite && !QFileInfo(settings.path).isFile())
        return fail(QStringLiteral("The database %1 does not exist.").arg(QDir::toNativeSeparators(target)));
    // Asked for a server without a password, and only if the caller gave a way to ask. No value
    // means that the user declined and ends the run; an empty password is passed on and left to
    // the server.
    if (settings.engine == Engine::PostgreSQL && settings.password.isEmpty() && password) {
        const std::optional<QString> given = password(settings);
        if (!given)
            return fail(QStringLiteral("No password was given for %1: nothing was exchanged.").arg(target));
        settings.password = *given;
    }
    DBase other;
    QString error;
    const bool opened = other.openOffice(settings, &error);
    // Overwritten as soon as the connection was tried, before the result is looked at, so that the
    // failing path comes through here too.
    settings.password.fill(u'\0');
    if (!opened)
        return fail(QStringLiteral("The database %1 could not be opened: %2").arg(target, error));

    // Outlives the try block, because `stale` is not told until the exchange and the report are
    // done.
    GoneBack gone;
    try {
        if (const QString problem = memberProblem(database, other, target); !problem.isEmpty())
            return fail(problem);
        const bool replicaHere = ReplicaExchange::carriesReplicaMark(database);
        const QString here = database.settings().describe();
        // `goneBack` expects the replica first, so databases and names change places together when
        // this side is the master.
        gone = replicaHere ? goneBack(database, other, here, target) : goneBack(other, database, target, here);
        if (!gone.refused.isEmpty())
            return fail(gone.refused);
        const int directions = exchange == int(ExchangeKind::Both) ? 2 : 1;
        int finished = 0;
        // Joins two directions into one progress: with 40 steps each, step 10 of the import is 10
        // of 80, and step 10 of the export, with one direction finished, is 50 of 80.
        const auto told = [&](int done, int total) {
            if (progress)
                progress(finished * total + done, directions * total);
        };
        // Everything but a pure export brings the other side's changes in, and that comes before
        // the own changes go out. The third argument is this database in both directions, and it
        // is the one whose conflict tables are reported below.
        if (exchange != int(ExchangeKind::Export)) {
            ReplicaExchange::bringChanges(other, database, database, told);
            ++finished;
        }
        if (exchange != int(ExchangeKind::Import))
            ReplicaExchange::bringChanges(database, other, database, told);
        // Reached after the chosen directions went through without an exception.
        outcome.exchanged = true;
    } catch (const DbError& e) {
        return fail(QStringLiteral("The synchronization failed: ") + e.text());
    } catch (const std::exception& e) {
        // A value this office cannot hold, or any other fault of a row.
        return fail(QStringLiteral("The synchronization failed: ") + QString::fromUtf8(e.what()));
    }

    const QString name = database.settings().describe();
    // Only the heading differs: it names the giving side first, so the import starts with the
    // target and the export with this database.
    switch (exchange) {
    case int(ExchangeKind::Import):
        log.line(QStringLiteral("Synchronization Log for Remote Import from "));
        log.line(target + QStringLiteral(" to ") + name);
        break;
    case int(ExchangeKind::Export):
        log.line(QStringLiteral("Synchronization Log for Remote Export from "));
        log.line(name + QStringLiteral(" to ") + target);
        break;
    default:
        log.line(QStringLiteral("Synchronization Log for Remote Sync between "));
        log.line(name + QStringLiteral(" and ") + target);
        break;
    }
    log.line();
    log.line(QStringLiteral("Start Conflict Report."));
    for (const ReportedTable& t : ReportedTables) {
        const auto text = [](const char* s) { return QString::fromLatin1(s); };
        // Adds up the rows of all entries; an `intype` of 0 becomes no filter at all.
        outcome.conflicts += ReportConflicts(text(t.table), text(t.heading), text(t.first), text(t.second),
                                             text(t.parent), text(t.link), text(t.parentKey), log, database,
                                             t.intype ? std::optional<int>(t.intype) : std::nullopt, visible);
    }
    // The conflict tables are the only other copy of the report: emptied
    // while the report waited in the log's buffer, a full disk or an ended
    // program lost the conflicts for good. Kept, the next exchange reports
    // them again.
    if (QString logError; !log.flush(&logError))
        return fail(logError + QStringLiteral("  The conflicts are kept and reported again at the next synchronization."));
    try {
        // Each database is emptied in a transaction of its own: if the second fails, the first is
        // already empty, but the report is in the log by then.
        emptyConflictTables(database);
        emptyConflictTables(other);
    } catch (const DbError& e) {
        return fail(QStringLiteral("The conflict tables could not be emptied: ") + e.text());
    } catch (const std::exception& e) {
        return fail(QStringLiteral("The conflict tables could not be emptied: ") + QString::fromUtf8(e.what()));
    }
    // These lines come after the flush and wait in the buffer until the next `flush` or `close`.
    log.line(QStringLiteral("End Conflict Report."));
    log.line();
    log.line();
    // Exchanged, but no success: the user is told the way out.
    if (!gone.stale.isEmpty())
        return fail(gone.stale);
    // Set nowhere else, so each earlier return leaves the default in place.
    outcome.ok = true;
    return outcome;
}

// Writes one block per discarded row and returns how many rows it wrote. The data is first read in
// steps that may be repeated and the log is written afterwards, so a second attempt cannot write a
// block twice. A failed read gives 0, as does a table without conflicts.
int ReportConflicts(const QString& table, const QString& headingName, const QString& firstHeading,
                    const QString& secondHeading, const QString& parentTable, const QString& linkColumn,
                    const QString& parentKey, SyncLog& log, DBase& database, std::optional<int> intype,
                    const Visibility& visible)
{
    const Schema& schema = trackedSchema();
    const TableDef* t = schema.table(table);
    // A table the tracked schema does not know, or one without a conflict table, has nothing to
    // report.
    const TableDef* conflict = t ? schema.table(ChangeTracking::conflictTable(t->name)) : nullptr;
    if (!conflict)
        return 0;
    const TableDef* parent = parentTable.isEmpty() ? nullptr : schema.table(parentTable);

    ReplicaExchange::Rows losers;
    QHash<QString, QVariantList> kept;
    QHash<QString, QVariantList> parents;
    ReplicaExchange::Rows parentRows;
    const bool read = reportStep([&] {
        // `readRows` wants a condition, so "1 = 1" stands for the whole table.
        losers = intype ? ReplicaExchange::readRows(database, *conflict, QStringLiteral("intype = ?"), {*intype})
                        : ReplicaExchange::readRows(database, *conflict, QStringLiteral("1 = 1"), {});
        // Leaves the step as a success, and the test after it returns 0 without a look at the
        // parents.
        if (losers.rows.isEmpty())
            return;
        QStringList guids;
        // The discarded row carries the same row identity as the record that was kept, and through
        // it the two are paired.
        for (const QVariantList& row : losers.rows)
            guids << row[losers.guidAt].toString();
        const ReplicaExchange::Rows rows = ReplicaExchange::readByGuid(database, *t, guids);
        for (const QVariantList& row : rows.rows)
            kept.insert(row[rows.guidAt].toString(), row);
        if (!parent)
            return;
        const int linkAt = columnAt(losers.columns, linkColumn);
        const ColumnDef* key = parent->column(parentKey);
        // Thrown inside the step, so a wrong entry in `ReportedTables` is shown to the user like a
        // failed query and leaves the other tables to be reported.
        if (linkAt < 0 || !key)
            throw DbError(DbError::Kind::MissingObject,
                          QStringLiteral("'%1' links no row of table %2.").arg(linkColumn, parentTable));
        QVariantList links;
        // Many conflicts may share a parent, so each link is asked for once.
        for (const QVariantList& row : losers.rows)
            if (!links.contains(row[linkAt]))
                links << row[linkAt];
        // Read in parts, as engines limit the values bound to one statement: 1200 links make
        // queries of 500, 500 and 200.
        for (qsizetype first = 0; first < links.size(); first += 500) {
            const QVariantList part = links.mid(first, 500);
            const ReplicaExchange::Rows some = ReplicaExchange::readRows(
                database, *parent,
                QStringLiteral("%1 IN (%2)").arg(SqlDialect::identifier(key->name), SqlDialect::boundMarks(part.size())),
                part);
            parentRows.columns = some.columns;
            const int keyAt = columnAt(some.columns, key->name);
            // Keyed by the printed value, since link and key may come back as different number
            // types; the lookup further down prints the link the same way.
            for (const QVariantList& row : some.rows)
                parents.insert(valueText(row[keyAt]), row);
        }
    });
    if (!read || losers.rows.isEmpty())
        return 0;

    // The conflict rows the user may see in full; the others by id alone.
    std::optional<QSet<QString>> shown;
    // `shown` without a value means no limit, whereas an empty set means that the user may see
    // none of the rows.
    if (const std::optional<Visibility::Condition> owner = ownerCondition(t->name, visible); owner && !owner->all()) {
        QSet<QString> keys;
        const bool found = reportStep([&] {
            // A first attempt may have failed halfway; its keys must not mix with those of the
            // second.
            keys.clear();
            QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                              .arg(ChangeTracking::ConflictKey, conflict->name.toLower(), owner->sql);
            QVariantList params = owner->params;
            // The same filter as in the first read, appended last, so its value must follow those
            // of the owner condition.
            if (intype) {
                sql += QStringLiteral(" AND intype = ?");
                params << *intype;
            }
            database.readRows(sql, params, [&](QSqlQuery& q) {
                while (q.next())
                    keys.insert(q.value(0).toString());
            });
        });
        // Without knowing which rows are visible nothing of this table is written, rather than
        // showing them in full.
        if (!found)
            return 0;
        shown = keys;
    }
    const int conflictKeyAt = columnAt(losers.columns, ChangeTracking::ConflictKey);
    const int keyAt = columnAt(losers.columns, t->key);

    const int linkAt = columnAt(losers.columns, linkColumn);
    // The kept row has the table's columns; the conflict row its own key besides.
    QStringList tableColumns;
    // The position of a name in this list serves as the index into the kept row.
    for (const ColumnDef& c : t->columns)
        tableColumns << c.name;
    int count = 0;
    for (const QVariantList& row : losers.rows) {
        // Hidden rows count too, so the total does not depend on who runs the exchange.
        if (shown && !shown->contains(valueText(row.value(conflictKeyAt)))) {
            log.line();
            log.line(QStringLiteral("%1:  record %2, which you may not see").arg(headingName, valueText(row.value(keyAt))));
            ++count;
            continue;
        }
        QString heading;
        if (!parent) {
            heading = headingOf(headingName, row, losers.columns, firstHeading, secondHeading);
        } else {
            const auto found = parents.constFind(valueText(row.value(linkAt)));
            // The parent may have been deleted, or the link may be empty; the block is still
            // written, as "Contact User Fields:  Unknown" for example.
            heading = found == parents.constEnd()
                ? headingName + QStringLiteral(":  Unknown")
                : headingOf(headingName, *found, parentRows.columns, firstHeading, secondHeading);
        }
        log.line();
        log.line(heading);
        log.line();
        log.line(QStringLiteral("Field Status\tKept Record\tDiscarded Record\tField"));
        log.line();
        ++count;
        const auto keptRow = kept.constFind(row[losers.guidAt].toString());
        // The record is no longer in its table, so there is nothing to set against the discarded
        // values: the block ends after the column titles but has been counted.
        if (keptRow == kept.constEnd())
            continue;
        for (int c = 0; c < losers.columns.size(); ++c) {
            // Columns held as secret are skipped even when they differ, since the log is a plain
            // text file.
            if (leftOut(losers.columns[c]) || ChangeTracking::secretColumn(t->name, losers.columns[c]))
                continue;
            const int at = columnAt(tableColumns, losers.columns[c]);
            // A column the table itself lacks has no kept value and is compared as Null.
            const QVariant keptValue = at < 0 ? QVariant() : keptRow->value(at);
            // One line per field, parted by tabs like the titles: with Paris kept and Rome
            // discarded in a field city it reads CONFLICT, Paris, Rome, city.
            log.line((sameValue(keptValue, row[c]) ? QStringLiteral("Match OK") : QStringLiteral("CONFLICT")) + u'\t'
                     + valueText(keptValue) + u'\t' + valueText(row[c]) + u'\t' + losers.columns[c]);
        }
    }
    return count;
}

// The mark is looked for only in a tracked database; an untracked one is no replica.
bool IsReplica(DBase& database)
{
    return ChangeTracking::isTracked(database) && ReplicaExchange::carriesReplicaMark(database);
}

// True only if the user wants to see the log. Without conflicts and failures there is no question,
// just a message. One failure in three runs without a conflict says "1 of 3 synchronization(s)
// failed." and offers the log, since the reason stands there.
bool askToViewSyncLog(qint32 conflicts, int failed, int exchanges)
{
    QString text = QStringLiteral("Synchronization finished.  ");
    if (failed > 0)
        text += QStringLiteral("%1 of %2 synchronization(s) failed.  ").arg(failed).arg(exchanges);
    if (conflicts <= 0 && failed <= 0) {
        AppMsgBox(text + QStringLiteral("No conflicts occurred."), vbOKOnly);
        return false;
    }
    if (conflicts > 0)
        text += QStringLiteral("%1 conflict(s) occurred.  Would you like to view the conflict log file now?").arg(conflicts);
    else
        text += QStringLiteral("Would you like to view the log file now?");
    return AppMsgBox(text, vbYesNo) == vbYes;
}

void LoadReplicaMark(DBase& database, Session& session)
{
    // Set before the return below, so that the session does not keep the mark of a database opened
    // earlier.
    session.IsReplicaDatabase = IsReplica(database);
    if (!ChangeTracking::isTracked(database))
        return;
    // The database gets a pointer, not a copy, so the tracked schema has to outlive it.
    database.setSchema(&ChangeTracking::trackedSchema());
    try {
        // If this throws, the base copies are skipped too; the mark and the schema set above stay.
        ChangeTracking::ensureKeyCounters(database);
        ChangeTracking::ensureBaseCopies(database);
    } catch (const DbError&) {
        // Keys (and the base copies) then come as before; the next logon or
        // exchange tries again.
    }
}

} // namespace tavrell::setup
