#include "vornick/OfficeEmptying.h"

#include "foundation/DBase.h"
#include "foundation/OptionCatalogue.h"
#include "foundation/SqliteRows.h"
#include "setup/RemoteSync.h"
#include "shell/RecentLists.h"
#include "trading/ModelTargets.h"
#include "vornick/OfficeFile.h"

#include <utility>

namespace tavrell::vornick {

const QStringList& OfficeEmptying::tables()
{
    static const QStringList list = {
        QStringLiteral("reminder"), QStringLiteral("flags"),    QStringLiteral("history"),  QStringLiteral("clients"),
        QStringLiteral("acctudf"),  QStringLiteral("projudf"),  QStringLiteral("clntudf"),  QStringLiteral("clntudf2"),
        QStringLiteral("RelDocs"),  QStringLiteral("RelPple"),  QStringLiteral("billsetup"), QStringLiteral("files"),
        QStringLiteral("disburse"), QStringLiteral("charges"),  QStringLiteral("invoice"),  QStringLiteral("funds"),
        QStringLiteral("budgets"),  QStringLiteral("listflds"), QStringLiteral("listmmbr"), QStringLiteral("listudf"),
        QStringLiteral("lists"),    QStringLiteral("balance"),  QStringLiteral("price"),    QStringLiteral("split"),
        QStringLiteral("products"), QStringLiteral("produdf"),  QStringLiteral("trans"),
    };
    return list;
}

EmptiedOffice OfficeEmptying::empty(DBase& db, const std::function<void(int done, int total)>& progress,
                                    const std::function<bool()>& keepGoing)
{
    // A replica's deletes are changes like any other: the next synchronization
    // would delete every one of these records from the master, and from the
    // master every other replica.
    if (setup::IsReplica(db))
        throw OfficeFileError(QStringLiteral("This database is a remote database.  Emptying it would also delete "
                                             "all data from the master database at the next synchronization.  "
                                             "Empty the master database instead, or create a new remote database "
                                             "from it.  Nothing was deleted."));
    if (const int sessions = db.scalar(QStringLiteral("SELECT count(*) FROM rts")).toInt(); sessions > 0)
        throw OfficeFileError(QStringLiteral("%1 of this database. Every employee must log off before it is emptied "
                                             "(the administration program's Clear RTS ends sessions that were left "
                                             "behind). Nothing was deleted.")
                                  .arg(sessions == 1 ? QStringLiteral("A session is open")
                                                     : QStringLiteral("%1 sessions are open").arg(sessions)));
    EmptiedOffice emptied;
    QList<const TableDef*> present;
    for (const QString& name : tables()) {
        if (const TableDef* table = db.schema().table(name))
            present << table;
        else
            emptied.missing << name;
    }
    const bool sqliteCounters =
        db.engine() == Engine::SQLite
        && db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                     {QStringLiteral("sqlite_sequence")})
                   .toInt()
               > 0;
    DBase::Transaction tx(db);
    // Let go before the transaction is undone, so that its rollback runs whole.
    const EngineInterrupt interrupt(db.engine() == Engine::SQLite ? sqliteConnection(db.connection()) : nullptr,
                                    keepGoing);
    int done = 0;
    for (const TableDef* table : std::as_const(present)) {
        if (keepGoing && !keepGoing())
            throw OfficeFileError(QStringLiteral("The emptying of the database was stopped.  Nothing was deleted."));
        // The names come from the schema, not from typed text.
        db.Execute(QStringLiteral("DELETE FROM %1").arg(table->name));
        if (sqliteCounters)
            db.Execute(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {table->name});
        else
            db.syncKeyGenerator(table->name);
        ++emptied.tables;
        if (progress)
            progress(++done, int(present.size()));
    }
    // The employees' messages and the office library stay, but no longer
    // about a contact or filed under a project or account: the numbers start
    // again, and the next record given an emptied one's number would open with
    // its messages or library documents.
    static const std::pair<QString, QString> links[] = {
        {QStringLiteral("message"), QStringLiteral("clientid")},
        {QStringLiteral("reflib"), QStringLiteral("FileID")},
    };
    for (const auto& [table, column] : links) {
        if (db.schema().table(table))
            db.Execute(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %2 <> 0").arg(table, column));
    }
    // The office's billing codes stay, but those of one billing account go
    // with the accounts: the first new account would take an emptied one's
    // number and its rates, and made any account's code instead it would
    // price every account at one client's rates.  Deleting one account
    // leaves them naming a number never given again; here numbers are.
    if (db.schema().table(QStringLiteral("billcode")))
        db.Execute(QStringLiteral("DELETE FROM billcode WHERE AccId <> 0"));
    // The model portfolios stay, but their targets of single securities go
    // with the products, as deleting a product takes its own: they name the
    // products by number, the next products would inherit them, and until
    // then the level adds up to its old total with nothing listed in it.
    // The levels of asset classes, product types and sectors name codes.
    if (db.schema().table(QStringLiteral("modeling")))
        db.Execute(QStringLiteral("DELETE FROM modeling WHERE FieldType = ?"), {int(trading::ModelLevel::Product)});
    // The recent lists of the Find dialog name the records by number as
    // well: the emptied contacts, accounts and products would stay listed
    // there under their old names, and the next records given their numbers
    // would be offered as recently used. Each user's other options stay.
    if (const TableDef* options = db.schema().table(QStringLiteral("options"))) {
        QStringList cleared;
        for (const ColumnDef& c : options->columns)
            if (c.name.startsWith(QLatin1String("value"), Qt::CaseInsensitive))
                cleared << QStringLiteral("%1 = NULL").arg(c.name);
        QStringList sections;
        QVariantList names;
        for (int list = 0; list < shell::RecentLists::ListCount; ++list) {
            names << OptionSection::recentId(list) << OptionSection::recentName(list);
            sections << QStringLiteral("?") << QStringLiteral("?");
        }
        db.Execute(QStringLiteral("UPDATE options SET %1 WHERE section IN (%2)")
                       .arg(cleared.join(QStringLiteral(", ")), sections.join(QStringLiteral(", "))),
                   names);
    }
    tx.commit();
    return emptied;
}

} // namespace tavrell::vornick
