#pragma once

#include "foundation/BoundColumns.h"
#include "foundation/BulkRows.h"
#include "foundation/DbError.h"
#include "foundation/KeyRange.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace tavrell {

class RecSet;
class SqliteStatements;
class StoredRowSink;

/// Where an office database lives: an SQLite file (the default, one office on
/// one computer or a local disk) or a PostgreSQL server (several workstations).
/// The PostgreSQL password is held here in memory only: the caller asks for it
/// or takes it from the keyring, and nothing here writes it anywhere.
struct ConnectionSettings {
    /// How a PostgreSQL connection is encrypted. The server's certificate is
    /// checked only with VerifyCertificate, against the CA file `caFile`.
    enum class Encryption {
        WhenOffered,        ///< TLS when the server offers it, else unencrypted (libpq's "prefer")
        Required,           ///< TLS or no connection ("require")
        VerifyCertificate,  ///< TLS, the certificate signed by `caFile` and naming the host ("verify-full")
    };

    Engine engine = Engine::SQLite;
    QString path;                ///< SQLite: the office database file
    QString host;                ///< PostgreSQL server
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString schema;              ///< PostgreSQL schema to work in; empty for the default
    /// How long a write waits for another workstation's lock before it is
    /// refused as busy: SQLite's busy timeout, PostgreSQL's lock_timeout.
    int busyTimeoutMs = 5000;
    Encryption encryption = Encryption::WhenOffered;
    QString caFile;              ///< the CA certificate that signed the server's (VerifyCertificate)
    /// How the connection names itself to the server (`application_name`):
    /// the program, the computer and, once logged on, the employee.
    QString applicationName;

    static ConnectionSettings sqlite(const QString& path);
    /// "path" or "user@host:port/database", for messages; never the password.
    QString describe() const;
    /// The libpq options of a PostgreSQL connection beside host, port,
    /// database, user and password: time-out, encryption, application name.
    QString connectOptions() const;
};

/// What is known of an open connection's encryption.
struct ConnectionSecurity {
    bool encrypted = false;
    bool certificateVerified = false;  ///< the server's certificate was checked against the CA file
    QString protocol;                  ///< "TLSv1.3"
    QString cipher;
    /// "Encrypted (TLSv1.3), server certificate verified", "Not encrypted: ...",
    /// or "Local file" for an SQLite office.
    QString describe(Engine engine) const;
};

/// The one open database of a session, and the only road to it: reads go
/// through `OpenRecordset`, which hands back a `RecSet`; action statements
/// through `Execute`. Statements are written once for both engines with `?`
/// placeholders and bound values (see SqlDialect).
///
/// The data layer does not trap: `OpenRecordset`, `Execute` and the cursor's
/// reads, writes and moves throw `DbError`, and each caller reports the error
/// in its own words. Only `DBInit` shows a message itself.
class DBase {
public:
    DBase();
    ~DBase();
    DBase(const DBase&) = delete;
    DBase& operator=(const DBase&) = delete;

    /// The session's database: created on first use, kept for the whole session.
    static DBase& Current();

    /// Opens an existing office database file. On any failure shows one
    /// message with the reason under the program's title and returns false,
    /// having written nothing; a file that does not exist is not created.
    bool DBInit(const QString& theDb);
    bool DBInit(const ConnectionSettings& settings);
    /// Opens an existing office database as DBInit does, but shows nothing
    /// and runs no after-open hook: false, with the reason in `error`. For a
    /// maintenance operation that works in a thread of its own.
    bool openOffice(const ConnectionSettings& settings, QString* error);
    /// Opens a database as it is, showing nothing: no schema upgrade and no
    /// after-open hook, so that nothing in it changes by being opened (a
    /// copy's target, which may hold another version's office; the upgrade's
    /// working copy, which is no office). An SQLite file must exist (an empty
    /// one is an empty database). False, with the reason in `error`, when it
    /// cannot be opened.
    bool openAsIs(const ConnectionSettings& settings, QString* error);
    /// The path (or server description) given to the last DBInit, also when it failed.
    static QString databasePath();

    /// Creates a new, empty office database from the built-in schema and opens
    /// it. Throws DbError when the file exists or cannot be created, or when
    /// the server database (which must exist) already holds tables.
    void createDatabase(const ConnectionSettings& settings);
    /// Creates every table and index of the schema in the open database and
    /// writes the system row with the current schema version.
    void createSchema();
    /// The types the tables are declared with, where this schema lacks
    /// them (PostgreSQL: the text extension, the price type; SQLite needs none).
    void createTypes();
    /// Creates one table of the schema without its indexes, after
    /// `createTypes`: for a copy that loads the rows before it indexes them.
    void createTable(const TableDef& table);
    /// Creates the indexes `table` declares, search indexes included.
    void createIndexes(const TableDef& table);

    /// Opens a second connection to the office `office` has open, for
    /// reading beside it on the calling thread (a connection serves only the
    /// thread that opened it): the same settings, no schema upgrade and no
    /// after-open hook, nothing shown. False, with the reason in `error`,
    /// when it cannot connect.
    bool openReader(const DBase& office, QString* error);

    bool isOpen() const;
    /// Closes the database; never reports, also when already closed.
    void CloseDB();

    /// True from the moment a statement finds the server gone until a
    /// reconnect succeeds. Meanwhile every statement throws a DbError of kind
    /// ConnectionLost without trying the server.
    bool connectionLost() const { return m_connectionLost; }
    /// Called once each time the loss is first noticed (from inside the
    /// failing call, before it throws): the program offers to reconnect.
    void setConnectionLostHandler(std::function<void()> handler) { m_lostHandler = std::move(handler); }
    /// Connects again with the settings of the last open, without the
    /// schema upgrade or the after-open hook. False, with the reason in
    /// words in `error`, when the server still cannot be reached.
    bool reconnect(QString* error);
    /// Encryption of the open connection; nothing encrypted for SQLite.
    ConnectionSecurity security() const;
    /// Renames the connection to the server (`application_name`), e.g. once
    /// the employee is known; later reconnects keep the name. No-op on SQLite.
    void setApplicationName(const QString& name);
    /// The server process of this connection (PostgreSQL); 0 when none.
    int serverProcessId() const;

    /// A token of what the database holds as this connection sees it, for a
    /// reader that keeps what it read between calls: two equal marks say that
    /// no connection committed a change in between and this one made none
    /// (SQLite: the connection's count of changed rows and the file's data
    /// version, which moves when another connection commits; PostgreSQL: the
    /// server's transaction snapshot, which moves with every transaction that
    /// writes anywhere on the server, so a busy server keeps less). Take the
    /// mark before reading what is kept under it. The mark names the
    /// connection (a reconnect is another), so marks of two connections never
    /// meet. nullopt inside a transaction, whose changes may still be rolled
    /// back: nothing read there may be kept. Throws DbError.
    std::optional<QString> changeMark();

    /// An updatable cursor over a SELECT or a bare table name. Runs the
    /// session check after every open.
    std::unique_ptr<RecSet> OpenRecordset(const QString& sql, const QVariantList& params = {});
    /// An updatable cursor over the schema table `table` that holds no rows,
    /// for adding rows with AddNew: what `SELECT * FROM table` of no row gives
    /// (the schema's columns), without asking the database, which on
    /// PostgreSQL is a round trip and a plan. Runs the session check as
    /// OpenRecordset does. Throws DbError for a table the schema lacks.
    std::unique_ptr<RecSet> openForNewRows(const QString& table);
    /// Runs one action statement; returns the number of rows it touched.
    int Execute(const QString& sql, const QVariantList& params = {});
    /// Sends one action statement on a PostgreSQL connection and returns
    /// without waiting for the server to run it, so that the program goes on
    /// working while the server writes: the next statement on this
    /// connection (or `awaitSent`) waits for it first, and a failure of the
    /// statement sent is thrown there. `sql` takes `?` marks for `params`
    /// (values as `SqlDialect::toStorage` gives them; a value needing a type
    /// is cast in the text) and is the caller's own text, not a user's. One
    /// statement is under way at a time: sending waits for the one before.
    /// False, with nothing sent, on SQLite or a connection this process
    /// cannot reach that way; the caller then runs the statement with Execute.
    bool sendStatement(const QString& sql, const QVariantList& params);
    /// Waits for the statement `sendStatement` sent, if any, and for every
    /// statement `executeQueued` queued. Throws DbError with the first failure.
    void awaitSent();

    /// What a queued statement's caller learns of it once the engine has run
    /// it: the rows it touched and the first value it returned (the key of a
    /// `RETURNING`), if any. It may throw DbError, which then counts as the
    /// statement's failure (a row expected and not there).
    using QueuedDone = std::function<void(int rowsTouched, const QVariant& returned)>;
    /// Runs one action statement whose outcome the caller does not wait for,
    /// for a write of many rows one by one inside a transaction. On
    /// PostgreSQL, inside a transaction, the statement is queued on the
    /// connection (libpq's pipeline, each text prepared once) and the call
    /// returns without a round trip; the engine runs the queued statements in
    /// the order they came, and every other statement of the connection, a
    /// read, savepoint, commit or rollback included, waits for all of them
    /// first, so a read sees every earlier write. A failure of a queued
    /// statement is thrown as DbError naming that statement, from this call or
    /// from the next statement that waits (the commit at the latest); the
    /// transaction then cannot commit until the caller has rolled back past
    /// it. Outside a transaction, on SQLite, or on a connection libpq cannot
    /// be reached on, it runs at once as `Execute` does. `done`, when given,
    /// is called once the statement ran.
    void executeQueued(const QString& sql, const QVariantList& params = {}, QueuedDone done = {});
    /// What a queued insert's caller takes of it: the first value it
    /// returned (the key of a `RETURNING`). It refuses nothing.
    using QueuedReturned = std::function<void(const QVariant& returned)>;
    /// `executeQueued` for a statement whose caller only takes what it
    /// returned: the commit then goes out behind it in the same round trip,
    /// as behind a statement queued without `done`.
    void executeQueuedReturning(const QString& sql, const QVariantList& params, QueuedReturned taken);
    /// Round trips this connection waited for the engine: `statementsRun`
    /// less the statements that went out in a queue, and one per wait for a
    /// queue (for the tests and benchmarks that count what an operation costs).
    qint64 roundTrips() const { return m_statementsRun - m_queuedSent + m_queueWaits; }

    /// The first column of the first row, or an invalid QVariant for no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    /// A read a caller is about to make with readRows or scalar: its text and values.
    struct PlannedRead {
        QString sql;
        QVariantList params;
    };
    /// Tells the reads the caller makes next, in this order, each with
    /// readRows or scalar. On PostgreSQL inside a transaction they go to the
    /// server together when the first of them is made, one round trip for
    /// all, and each later one takes the rows that came for it. Any other
    /// statement meanwhile, or a read out of this order, drops what was read
    /// ahead (a read asked for later goes to the server then), so that no
    /// read misses a write made before it. Nothing happens on SQLite or
    /// outside a transaction.
    void readAhead(QList<PlannedRead> reads);
    /// For a transaction whose statements run again and again with other
    /// values and search nothing by "LIKE ?" (a run of postings): on
    /// PostgreSQL the server may then keep a plan made for any value once it
    /// has planned a statement a few times, until the transaction ends (the
    /// session plans every run for its values, which the typed searches
    /// need, and planning was the larger part of a posting's server time).
    /// Queued: it costs no round trip of its own. Nothing on SQLite or
    /// outside a transaction.
    void reusePlansInTransaction();
    /// Runs an INSERT and returns the key the database gave the new row.
    qint64 insertReturningKey(const QString& insertSql, const QVariantList& params, const QString& key = QStringLiteral("id"));

    /// Inserts many rows set-wise, in one transaction (a savepoint inside an
    /// open one): `rows` hold the values of `columns` in order, converted to
    /// each column's stored form. On PostgreSQL the rows stream in through
    /// COPY; on SQLite they go in multi-row statements.
    /// The table and column names are checked against the schema. Returns
    /// the number of rows inserted; throws DbError and inserts none on failure.
    /// On PostgreSQL a table whose bulk-loaded rows reach what its statistics
    /// last counted (at least `AnalyseAfterRows`) is vacuumed and analysed
    /// once the outermost transaction has committed, so that the planner does
    /// not keep the plans of a smaller table after an import or a generated
    /// office, and index-only reads need not visit the rows just loaded.
    int bulkInsert(const QString& table, const QStringList& columns, const QList<QVariantList>& rows);
    /// The same for rows built in place, one after the other (see BulkRows).
    int bulkInsert(const QString& table, const QStringList& columns, const BulkRows& rows);
    static constexpr qint64 AnalyseAfterRows = 1000;
    /// The statistics target of that analysis (the server's default is 100),
    /// or the server's own when it is lower: a sample of 3,000 rows, which
    /// gives the Find's searches, the lists' orders and the lookups by name
    /// the plans a sample of 9,000 or 30,000 gives them, in a quarter of the
    /// time of 9,000 (sorting each case-insensitive text column's sample is
    /// the analysis's cost).
    static constexpr int LoadStatisticsTarget = 10;
    /// Counts `rows` written into `table` by a statement of the caller's own
    /// as loaded in bulk, for the analyse after the commit as `bulkInsert` does.
    void noteBulkLoaded(const QString& table, qint64 rows);

    /// After rows were written with explicit keys into a table whose key the
    /// database assigns, moves the key generator past them (PostgreSQL keeps a
    /// sequence that explicit keys do not advance; SQLite needs nothing).
    void syncKeyGenerator(const QString& table);

    /// Takes `count` keys of a table whose key the database assigns, in
    /// rising order, for rows the caller then writes with explicit keys
    /// (a bulk insert that must know its rows' keys). Runs inside the
    /// caller's transaction (throws DbError outside one): on PostgreSQL the
    /// keys come from the table's sequence and are never handed out again;
    /// on SQLite, whose write lock the transaction holds, the table's key
    /// counter is moved past them, so that no other insert takes them.
    QList<qint64> reserveKeys(const QString& table, int count);

    /// The range of keys the office's new rows take as a member of a replica
    /// set (KeyRange.h), read when the office is opened; none outside a set.
    const std::optional<KeyRange>& keyRange() const { return m_keyRange; }
    /// Reads the range again, after the office joined a replica set.
    void reloadKeyRange();

    /// Transactions nest: the outermost one commits or rolls back the work;
    /// inner ones are savepoints, so an inner rollback undoes only its part.
    /// On PostgreSQL an inner commit costs no round trip of its own: the
    /// savepoint's release goes with the next savepoint, rollback or commit
    /// of the enclosing transaction (what runs meanwhile is in the enclosing
    /// transaction's work either way).
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int transactionDepth() const { return m_txDepth; }
    /// The statements this connection has sent to the engine, preparations
    /// included (on PostgreSQL each is a round trip to the server): for the
    /// tests and benchmarks that count what an operation sends.
    qint64 statementsRun() const { return m_statementsRun; }

    /// Rolls back on destruction unless committed: every multi-row user
    /// operation runs inside one of these, so all of it lands or none.
    class Transaction {
    public:
        explicit Transaction(DBase& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();
    private:
        DBase& m_db;
        bool m_open = true;
    };

    /// The session check, run after every OpenRecordset (the logon installs it).
    void setSessionCheck(std::function<void()> check) { m_sessionCheck = std::move(check); }
    /// Run by DBInit after a successful open (the first-run set-up); a throw fails the open.
    void setAfterOpen(std::function<void(DBase&)> hook) { m_afterOpen = std::move(hook); }

    /// The logged-on user's id, stamped into the audit columns; 0 before logon.
    void setCurrentUserId(int id) { m_currentUserId = id; }
    int currentUserId() const { return m_currentUserId; }

    Engine engine() const { return m_dialect.engine(); }
    const SqlDialect& dialect() const { return m_dialect; }
    const Schema& schema() const { return m_schema ? *m_schema : Schema::office(); }
    /// Works with another schema than the office one (not owned; must outlive
    /// this object): older databases being upgraded, and tests.
    void setSchema(const Schema* schema) { m_schema = schema; }
    const ConnectionSettings& settings() const { return m_settings; }
    /// The Qt connection, for the data layer's own use.
    QSqlDatabase connection() const;
    QString connectionName() const { return m_connectionName; }

    /// Prepares and runs `sql` with `params` bound; throws DbError.
    QSqlQuery run(const QString& sql, const QVariantList& params, bool forwardOnly);
    /// Runs a SELECT through a forward-only statement the connection keeps
    /// prepared for reuse and hands it to `read`, which reads the rows it
    /// wants; the statement is reset afterwards, also when `read` throws, so
    /// it holds nothing open (on SQLite, no read snapshot). Throws DbError,
    /// also for an error met while stepping through the rows.
    void readRows(const QString& sql, const QVariantList& params, const std::function<void(QSqlQuery&)>& read);
    /// The same read handed to `sink` in the engine's own form, without a
    /// driver object per value, where the engine allows it (SQLite); false,
    /// with nothing read, where it does not, and the caller uses readRows.
    bool readStoredRows(const QString& sql, const QVariantList& params, StoredRowSink& sink);
    /// Runs one action statement once for each of `rows`, each the values of
    /// its `?` marks in their stored form (SqlDialect::toStorage), through a
    /// statement kept prepared and bound straight to the engine, where the
    /// engine allows it (SQLite): a rewrite of many rows by key, each with
    /// values of its own, inside the caller's transaction. False, with
    /// nothing run, where it does not; the caller then writes set-wise its
    /// own way. `sql` is the caller's own text. Throws DbError; `changed`
    /// gets the rows touched.
    bool executeEachRow(const QString& sql, const QList<QVariantList>& rows, qint64* changed = nullptr);
    /// readRows for a read of every row that `read` takes in one pass and
    /// without running any other statement meanwhile: on PostgreSQL a read
    /// without values streams its rows as the server sends them, where a
    /// kept statement would have the whole result arrive before the first row.
    void readAllRows(const QString& sql, const QVariantList& params, const std::function<void(QSqlQuery&)>& read);

private:
    /// A prepared statement kept for reuse (action statements and scalars are
    /// run again and again with other values), executed with `params`.
    QSqlQuery& runCached(const QString& sql, const QVariantList& params, bool retryingStale = false);
    /// The engine's own statements of an SQLite connection; nullptr on
    /// another engine. Throws DbError (for `sql`) when the connection is
    /// lost or closed.
    SqliteStatements* sqliteStatements(const QString& sql);
    void dropStatements();
    /// bulkInsert of either form, each path reading the rows where the caller holds them.
    int insertBulk(const QString& table, const QStringList& columns, const BulkRowsView& rows);
    /// The error to throw for a failed statement: one of kind ConnectionLost
    /// (and the handler told) when the server has gone.
    DbError failure(const QSqlError& error, const QString& sql);
    DbError lostError(const QString& sql) const;
    /// Throws DbError (for `sql`) when the connection is lost or closed.
    void requireOpen(const QString& sql) const;
    /// Readies the connection for `sql` to go out by itself (every statement
    /// path that does not queue behind what is pending): open, nothing read
    /// ahead, the sent statements' results collected (their failure thrown)
    /// and the pending BEGIN sent.
    void readyForStatement(const QString& sql);
    void markLost();
    /// The values of an action statement checked against the kinds of their columns (BoundColumns.h).
    QVariantList boundByColumn(const QString& sql, const QVariantList& params);
    enum class OpenAs { Office, NewOffice, Reader };
    bool open(const ConnectionSettings& settings, OpenAs as, QString* error);
    void prepareSession();
    void addCaseFoldFunction();

    QString m_connectionName;
    QSqlDatabase m_connection;
    QHash<QString, QSqlQuery> m_statements;
    QStringList m_statementOrder;
    BoundColumnPlans m_boundPlans;
    std::unique_ptr<SqliteStatements> m_sqliteStatements;
    ConnectionSettings m_settings;
    SqlDialect m_dialect{Engine::SQLite};
    std::function<void()> m_sessionCheck;
    std::function<void(DBase&)> m_afterOpen;
    std::function<void()> m_lostHandler;
    const Schema* m_schema = nullptr;
    std::optional<KeyRange> m_keyRange;
    /// Inserts as written for the key range (empty: as they stand), by their text.
    QHash<QString, QString> m_keyedSql;
    /// `sql` as it runs: on SQLite an insert into a ranged table takes its key from the range.
    QString keyed(const QString& sql);
    int m_currentUserId = 0;
    /// Rows bulk-loaded per table: in the open transaction, and committed
    /// since the table was last analysed.
    QHash<QString, qint64> m_loadedInTransaction;
    QHash<QString, qint64> m_loadedSinceAnalyse;
    void analyseLoadedTables();
    /// The statement sendStatement sent and nobody has waited for yet.
    QString m_sentSql;
    bool m_sent = false;
    /// Collects the sent statement's results and the queued ones'; a failure
    /// is thrown unless `quiet`.
    void finishSent(bool quiet);
    void finishOneSent(bool quiet);
    /// The statements queued on the connection whose results are not read yet.
    struct Queued {
        QString sql;
        QueuedDone done;
        QByteArray prepareAs;  ///< set for the preparation of a text, which has a result of its own
        int depth = 0;         ///< the transaction depth it was queued at
        QString text;          ///< the text sent, when it differs from `sql` (rows gathered into one statement)
        bool judged = true;    ///< `done` may refuse the outcome, which the server cannot know of
        pg_result** kept = nullptr;  ///< a read's result, handed over whatever its outcome
    };
    /// Rows of one single-row insert gathered to go out as one statement.
    struct Batch {
        QString sql;   ///< the caller's text
        QString head;  ///< up to VALUES
        QString row;   ///< one row's marks
        QVariantList values;
        int rows = 0;
        int maxRows = 1;
    };
    Batch m_batch;
    void sendBatch(pg_conn* conn);
    std::vector<Queued> m_queued;
    size_t m_queuedRead = 0;
    bool m_pipeline = false;
    /// The texts queued before, by the name they were prepared under on the server.
    QHash<QString, QByteArray> m_queuedNames;
    int m_queuedNamesMade = 0;
    /// The first failure of a queued statement and the depth it was met at:
    /// no commit until a rollback reaches below that depth.
    std::optional<DbError> m_queuedFailure;
    int m_queuedFailedDepth = 0;
    bool m_queuedFailureFresh = false;  ///< met and not thrown yet
    qint64 m_queuedSent = 0;
    qint64 m_queueWaits = 0;
    /// Reads the results of the queued statements: those already arrived
    /// (`wait` false), or every one, ending the queue (`wait` true). A failure
    /// is thrown unless `quiet`.
    void readQueued(bool wait, bool quiet);
    void finishQueued(bool quiet);
    /// Takes the result of the oldest queued statement; false when it has not
    /// arrived and `wait` is false.
    bool takeQueuedResult(pg_conn* conn, bool wait);
    void throwFreshQueuedFailure();
    /// Puts the connection into its queue (pipeline) mode; false where it cannot.
    bool startQueue(pg_conn* conn);
    /// Sends `sql` into the queue; `shownAs` is the text a failure names, when not `sql`.
    void queueStatement(pg_conn* conn, const QString& sql, const QVariantList& params, QueuedDone done,
                        const QString& shownAs = {}, bool judged = true, pg_result** kept = nullptr);
    void queueOrRun(const QString& sql, const QVariantList& params, QueuedDone done, bool judged);
    void forgetQueue();
    int m_txDepth = 0;
    /// The savepoint of the current depth was committed but its release not
    /// sent yet (PostgreSQL).
    bool m_releasePending = false;
    /// The outermost transaction was begun but its BEGIN not sent yet
    /// (PostgreSQL): it goes out with the transaction's first statement.
    bool m_beginPending = false;
    /// Sends the pending BEGIN, waiting for it, before a statement that
    /// cannot take it along.
    void sendPendingBegin();
    /// readRows on PostgreSQL for a read that can go out behind what is
    /// pending (the BEGIN, queued statements) in one round trip; false, with
    /// nothing sent, when there is nothing to go with it.
    bool readRowsQueued(const QString& sql, const QVariantList& params, const std::function<void(QSqlQuery&)>& read);
    /// Hands a read's result (owned from here on) to `read`, or throws its failure.
    void readResult(pg_result* rows, const QString& sql, const std::function<void(QSqlQuery&)>& read);
    /// The reads told by readAhead and not yet made.
    QList<PlannedRead> m_plannedReads;
    /// The rows of reads sent ahead and not yet asked for, in their order.
    struct ReadAhead {
        PlannedRead read;
        pg_result* rows = nullptr;
    };
    std::deque<ReadAhead> m_readAhead;
    /// Forgets what was read ahead or planned: another statement comes between.
    void dropReadAhead();
    /// The server's snapshot for the change mark of the open PostgreSQL
    /// connection. Throws DbError.
    QString pgSnapshot();
    /// The change mark's statement is prepared on the open connection.
    bool m_changeMarkPrepared = false;
    qint64 m_statementsRun = 0;
    bool m_open = false;
    bool m_connectionLost = false;
};

} // namespace tavrell
