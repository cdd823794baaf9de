/*
 * Finds out whether a PostgreSQL database can take a copy of the office, and creates it when
 * asked. Both paths check the name first, then connect: the inspection tries the database itself
 * and turns to a maintenance database only when that fails, while creation works from the
 * maintenance database throughout. An inspection that finds the database missing reports whether
 * the account may create it, which is what a caller needs to know before creation. Database errors
 * leave both as OfficeFileError.
 */
#include "vornick/ServerDatabase.h"

#include "foundation/ServerConnection.h"

#include <QRegularExpression>

namespace tavrell::vornick {

namespace {

/// The server keeps this many bytes of a name and silently drops the rest.
constexpr int NameBytes = 63;

/// Runs `work` on a connection to the server's own maintenance database
/// (postgres, or template1 where that is gone); false when neither opens.
bool onMaintenanceDatabase(const ConnectionSettings& server, const std::function<void(DBase&)>& work)
{
    for (const QString& name : {QStringLiteral("postgres"), QStringLiteral("template1")}) {
        ConnectionSettings maintenance = server;
        maintenance.database = name;
        // The schema belongs to the office's database; the maintenance database need not have it.
        maintenance.schema.clear();
        DBase db;
        QString ignored;
        // Only a failed opening leads to the next name. Once one is open, `work` runs a single
        // time, and an exception from it closes the connection and goes to the caller without a
        // second try.
        if (!db.openAsIs(maintenance, &ignored))
            continue;
        try {
            work(db);
        } catch (...) {
            db.CloseDB();
            throw;
        }
        db.CloseDB();
        return true;
    }
    return false;
}

QString shellWord(const QString& word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // Inside single quotes a shell has no escape for the quote itself, so each one closes the
    // word, adds an escaped quote and opens it again: o'neil becomes 'o'\''neil'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString administratorText(const ConnectionSettings& server)
{
    // All values go into one arg() call, which replaces the places in a single pass, so a "%2"
    // within a name stays as it is.
    return QStringLiteral("The database %1 does not exist on the server %2, and the account %3 may not create "
                          "databases. The server's administrator must create it, empty and owned by %3; on the "
                          "server, as the postgres user:\n\ncreatedb --owner=%4 --encoding=UTF8 %5\n\nThen set up the "
                          "server database again.")
        .arg(server.database, server.host, server.user, shellWord(server.user), shellWord(server.database));
}

} // namespace

QString ServerDatabase::nameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Please specify the database on the server.");
    if (!SqlDialect::unstorableText(name, QStringLiteral("Database")).isEmpty())
        return QStringLiteral("The database name %1 holds a character the server does not take in a name.").arg(name);
    // Counted in UTF-8 bytes, not characters: 63 ASCII letters pass, while 32 letters "é" make 64
    // bytes and are refused.
    if (name.toUtf8().size() > NameBytes)
        return QStringLiteral("The database name %1 is longer than the server keeps (%2 bytes); the server would "
                              "shorten it. Please give a shorter name.")
            .arg(name, QString::number(NameBytes));
    return {};
}

ServerDatabaseState ServerDatabase::inspect(const ConnectionSettings& server)
{
    ServerDatabaseState state;
    if (const QString problem = nameProblem(server.database); !problem.isEmpty())
        throw OfficeFileError(problem);
    DBase db;
    QString error;
    // `error` is kept from this attempt: it is the message thrown below unless the database proves
    // to be missing.
    if (db.openAsIs(server, &error)) {
        try {
            state.exists = true;
            state.content = OfficeCopy::inspect(db);
            state.problem = newServerOfficeProblem(db);
        } catch (const DbError& e) {
            db.CloseDB();
            throw OfficeFileError(e.text());
        }
        db.CloseDB();
        return state;
    }
    // The database may be missing: the server's own database says so.
    bool missing = false;
    try {
        onMaintenanceDatabase(server, [&](DBase& admin) {
            // No row gives an invalid value, which means missing. If no maintenance database
            // opens, this never runs and `missing` stays false.
            missing = !admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {server.database})
                           .isValid();
            // A superuser may create databases even without the rolcreatedb mark.
            if (missing)
                state.mayCreate = admin.scalar(QStringLiteral("SELECT rolcreatedb OR rolsuper FROM pg_roles "
                                                              "WHERE rolname = current_user"))
                                      .toBool();
        });
    } catch (const DbError&) {
        // Also undoes a true already set, when the question about the account's rights fails: the
        // connection's own error is then reported.
        missing = false;
    }
    if (!missing)
        throw OfficeFileError(error);
    // When the account may create it, `problem` stays empty and `exists` false, which tells the
    // caller that `create` can follow.
    if (!state.mayCreate)
        state.problem = administratorText(server);
    return state;
}

void ServerDatabase::create(const ConnectionSettings& server)
{
    if (const QString problem = nameProblem(server.database); !problem.isEmpty())
        throw OfficeFileError(problem);
    bool created = false;
    try {
        const bool reached = onMaintenanceDatabase(server, [&](DBase& admin) {
            // The server quotes the name itself, so that it is kept exactly
            // as given (case, spaces and all) and never read as SQL.
            const bool utf8 = admin.scalar(QStringLiteral("SELECT pg_encoding_to_char(encoding) = 'UTF8' FROM "
                                                          "pg_database WHERE datname = 'template1'"))
                                  .toBool();
            const QString statement =
                admin.scalar(utf8 ? QStringLiteral("SELECT format('CREATE DATABASE %I', CAST(? AS text))")
                                  : QStringLiteral("SELECT format('CREATE DATABASE %I ENCODING ''UTF8'' "
                                                   "TEMPLATE template0', CAST(? AS text))"),
                             {server.database})
                    .toString();
            // PostgreSQL refuses CREATE DATABASE inside a transaction block, so this must not be
            // wrapped in a transaction.
            admin.Execute(statement);
            // Looks for the exact name given, so a database stored under a changed name counts as
            // not created.
            created = admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {server.database})
                          .isValid();
        });
        if (!reached)
            throw OfficeFileError(QStringLiteral("The server %1 could not be reached to create the database %2.")
                                      .arg(server.host, server.database));
    } catch (const DbError& e) {
        throw OfficeFileError(QStringLiteral("The database %1 could not be created on the server %2.\n\n%3")
                                  .arg(server.database, server.host, e.text()));
    }
    if (!created)
        throw OfficeFileError(QStringLiteral("The server did not keep the database under the name %1.").arg(server.database));
}

} // namespace tavrell::vornick
