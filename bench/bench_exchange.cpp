// Import and export through the wizard's operations, on both engines.
// - ExportContacts: 50,000 contacts (names, companies, phones, a city) to a
//   comma-separated file. Goal: under 3 s.
// - ExportLedger: a year's ledger of 100,000 bills and payments (invoices
//   with services, expenses and taxes, payments, every tenth a sale) over
//   2,000 billing accounts, as an IIF journal. Goal: under 3 s.
// - ImportContacts: 50,000 contacts with two addresses, three phones, an
//   e-mail address and four user fields, read from a comma-separated file
//   and written into an office without contacts, as the wizard does it: the
//   file read once for its problems, then again in batches into one run of
//   the import driver. Goal: within 3x of the yardstick of its engine:
//   SqliteShellImport (the sqlite3 shell's .import of the same file into a
//   plain table) and, on PostgreSQL, PgCopyImport (the file streamed through
//   libpq's COPY FROM STDIN in CSV form into a plain table on the same
//   server); the memory the run adds ("growth_MB") does not grow with the
//   file. PgCopyIntoIndexedContacts shows the server's own share: the same
//   COPY into a table with clients' columns and every one of its indexes, and
//   SqliteImportIntoIndexedContacts the embedded engine's: the shell's reading
//   of the file inserted into a table made as clients, its other indexes
//   built after the rows.
// - ImportContactsIntoHeldContacts: the same file into an office that holds
//   100,000 contacts already (SQLite).
// Each export writes to a temporary file beside its target and renames it;
// the import's office is emptied of contacts (untimed) before each run.
#include "BenchMain.h"
#include "OfficeData.h"
#include "exchange/ContactImport.h"
#include "exchange/ContactsExport.h"
#include "exchange/FieldMap.h"
#include "exchange/ImportDriver.h"
#include "exchange/ImportFile.h"
#include "exchange/ImportTargets.h"
#include "exchange/LedgerExport.h"
#include "foundation/Currency.h"
#include "foundation/InvoiceType.h"
#include "foundation/PgCopy.h"
#include "foundation/RecSet.h"
#include "foundation/SqlDialect.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::exchange;

namespace {

constexpr int ContactCount = 50000;
constexpr int BigContactCount = 250000;   // the memory of an import does not grow with its file
constexpr int AccountCount = 2000;
constexpr int LedgerRows = 100000;
const QDate YearStart(2025, 1, 1);

QVariant money(qint64 cents)
{
    return QVariant::fromValue(Currency::fromRaw(cents * (Currency::Scale / 100)));
}

struct ExportOffice {
    QTemporaryDir dir;
    DBase db;
    bool ready = false;
    QString problem;

    explicit ExportOffice(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        const OfficeData data;
        data.addContacts(db, ContactCount);
        const QList<int> accounts = data.addBillingAccounts(db, AccountCount);
        DBase::Transaction tx(db);
        QList<QVariantList> rows;
        for (int i = 0; i < LedgerRows; ++i) {
            const bool payment = i % 2 == 1;
            const int type = payment ? int(InvoiceType::Payment) : i % 10 == 0 ? int(InvoiceType::Sale) : int(InvoiceType::Invoice);
            const QDateTime when(YearStart.addDays(i % 365), QTime(9 + i % 8, 0));
            const qint64 services = 10000 + (i % 97) * 25;
            rows.append({accounts[i % AccountCount], type, when, QString::number(1000 + i), money(services + 1825),
                         money(payment ? 0 : services), money(payment ? 0 : 1000), money(payment ? 0 : 825)});
        }
        db.bulkInsert(QStringLiteral("invoice"),
                      {QStringLiteral("accid"), QStringLiteral("type"), QStringLiteral("date"), QStringLiteral("INumber"),
                       QStringLiteral("Total"), QStringLiteral("services"), QStringLiteral("expenses"),
                       QStringLiteral("taxsales")},
                      rows);
        tx.commit();
    }
    ~ExportOffice()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }
};

ExportRequest requestFor(ExportOffice& office, ImportExportMode mode, const QString& name)
{
    ExportRequest r;
    r.mode = mode;
    r.file = office.dir.filePath(name);
    r.visibility = Visibility::everyone();
    r.start = YearStart;
    r.end = QDate(2025, 12, 31);
    r.accounts = {{4, QStringLiteral("Accounts Receivable")}, {3, QStringLiteral("Checking")}, {5, QStringLiteral("Fees")},
                  {6, QStringLiteral("Reimbursed Expenses")}, {7, QStringLiteral("Interest Income")},
                  {8, QStringLiteral("Sales Tax Payable")}, {12, QStringLiteral("Adjustments")}, {9, QStringLiteral("Trust")}};
    return r;
}

void ExportContacts(benchmark::State& state)
{
    ExportOffice* office = preparedOffice<ExportOffice>(state);
    if (!office)
        return;
    const ExportRequest r = requestFor(*office, ImportExportMode::ExportContacts, QStringLiteral("contacts.csv"));
    for (auto _ : state)
        ContactsExport::ExportContactstoCSV(office->db, r);
    state.SetLabel(OfficeData::engineName(Engine(state.range(0))));
    state.counters["contacts"] = ContactCount;
}
BENCHMARK(ExportContacts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void ExportLedger(benchmark::State& state)
{
    ExportOffice* office = preparedOffice<ExportOffice>(state);
    if (!office)
        return;
    const ExportRequest r = requestFor(*office, ImportExportMode::LedgerToQuickbooks, QStringLiteral("ledger.iif"));
    for (auto _ : state)
        LedgerExport::ExportBilling(office->db, r);
    state.SetLabel(OfficeData::engineName(Engine(state.range(0))));
    state.counters["rows"] = LedgerRows;
}
BENCHMARK(ExportLedger)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

struct ImportOffice {
    QTemporaryDir dir;
    DBase db;
    bool ready = false;
    QString problem;
    QString file;
    QString bigFile;

    explicit ImportOffice(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        file = writeFile(QStringLiteral("contacts.csv"), ContactCount);
        bigFile = writeFile(QStringLiteral("contacts-big.csv"), BigContactCount);
    }
    // The file: every record a person with home and office addresses, three
    // phones, an e-mail address and four user fields; written a thousand
    // records at a time.
    QString writeFile(const QString& name, int count)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            problem = QStringLiteral("the import file could not be written");
            return path;
        }
        QString text = QStringLiteral(
            "Full Name,Company,Home Address,Home City,Home State,Home Zip,Office Address,Office City,Office State,"
            "Office Zip,Home Phone,Office Phone,Cellular,Email,Person Type,Birthday,Hobby,Risk,Net Worth\r\n");
        static const char* const firsts[] = {"Ann", "Bob", "Carla", "Dev", "Eve", "Frank", "Gus", "Hana"};
        static const char* const lasts[] = {"Smith", "O'Neil", "Garcia", "Nguyen", "Miller", "Kowalski", "Chen", "Brown"};
        for (int i = 0; i < count; ++i) {
            text += QStringLiteral("Mr. %1 %2%3,\"Acme, %4\",%5 Elm St,Springfield,IL,627%6,%7 Main St,Capitol,IL,627%8,"
                                   "555-%9,555-1%6,555-2%8,p%5@example.org,%10,%11,Chess,%12,%13\r\n")
                        .arg(QLatin1String(firsts[i % 8]), QLatin1String(lasts[(i / 8) % 8]), QString::number(i))
                        .arg(i % 100)
                        .arg(i)
                        .arg(i % 90 + 10)
                        .arg(i % 1000)
                        .arg(i % 80 + 10)
                        .arg(i % 10000, 4, 10, QLatin1Char('0'))
                        .arg(i % 3 ? QStringLiteral("Client") : QStringLiteral("Prospect"))
                        .arg(QStringLiteral("%1%2%3").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(1950 + i % 50))
                        .arg(i % 5)
                        .arg(1000 + i);
            if (i % 1000 == 999 || i == count - 1) {
                if (f.write(text.toUtf8()) < 0)
                    problem = QStringLiteral("the import file could not be written");
                text.clear();
            }
        }
        return path;
    }
    ~ImportOffice()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }
    // Back to an office without contacts. On PostgreSQL the tables are
    // truncated: deleted rows would leave the next run's analysis of the
    // loaded tables (see DBase::bulkInsert) a vacuum of the dead ones that
    // no office without contacts has.
    void empty()
    {
        DBase::Transaction tx(db);
        for (const char* table : {"clients", "clntudf", "clntudf2", "choices"})
            db.Execute((db.engine() == Engine::PostgreSQL ? QStringLiteral("TRUNCATE %1") : QStringLiteral("DELETE FROM %1"))
                           .arg(QLatin1String(table)));
        tx.commit();
    }
};

// The memory the process holds now (its resident set).
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

UserFieldSource benchUserFields()
{
    return [](const QString& table) -> QList<ImportUserField> {
        if (table == QLatin1String("clntudf"))
            return {{QStringLiteral("udf1"), QStringLiteral("Birthday"), FieldType::Date},
                    {QStringLiteral("udf2"), QStringLiteral("Hobby"), FieldType::Text},
                    {QStringLiteral("udf3"), QStringLiteral("Risk"), FieldType::Number}};
        if (table == QLatin1String("clntudf2"))
            return {{QStringLiteral("udf1"), QStringLiteral("Net Worth"), FieldType::Number}};
        return {};
    };
}

// One import of `file` (`count` records) as the wizard runs it: one reading
// for the problems, one for the import. False (with the state's error) when
// not every record was imported.
bool importOnce(benchmark::State& state, ImportOffice& office, const QString& file, int count)
{
    const qint64 before = residentBytes();
    qint64 peak = before;
    ImportFileStream check(file, FieldSeparator::Comma);
    QList<ImportProblem> problems;
    const int good = check.countGood(&problems);
    ImportFileStream stream(file, FieldSeparator::Comma);
    const FieldMap map(stream.header(), ImportTargets(benchUserFields()), ImportExportMode::ImportContacts);
    ImportOptions options;
    options.ownerId = 1;
    options.visibility = Visibility::everyone();
    ContactImporter writer(options);
    ImportObserver observer;
    observer.progress = [&](int, int) {
        peak = std::max(peak, residentBytes());
        return true;
    };
    const ImportResult result = ImportDriver::ImportRecords(
        office.db, [&](int count) { return stream.next(count); }, good, map, writer, observer);
    state.counters["growth_MB"] = double(peak - before) / (1 << 20);
    if (result.imported != count) {
        state.SkipWithError("not every record was imported");
        return false;
    }
    return true;
}

void ImportContacts(benchmark::State& state)
{
    ImportOffice* office = preparedOffice<ImportOffice>(state);
    if (!office)
        return;
    const int count = int(state.range(1));
    const QString& file = count == BigContactCount ? office->bigFile : office->file;
    for (auto _ : state) {
        state.PauseTiming();
        office->empty();
        state.ResumeTiming();
        if (!importOnce(state, *office, file, count))
            return;
    }
    state.SetLabel(OfficeData::engineName(Engine(state.range(0))));
    state.counters["contacts"] = count;
}
BENCHMARK(ImportContacts)
    ->Args({0, ContactCount})
    ->Args({1, ContactCount})
    ->Args({0, BigContactCount})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// An office that holds contacts already: HeldContacts of them, before the
// run's own.
struct HeldContactsOffice : ImportOffice {
    static constexpr int HeldContacts = 100000;
    qint64 lastHeld = 0;

    explicit HeldContactsOffice(Engine engine)
        : ImportOffice(engine)
    {
        if (!ready)
            return;
        OfficeData().addContacts(db, HeldContacts);
        lastHeld = db.scalar(QStringLiteral("SELECT MAX(id) FROM clients")).toLongLong();
    }
    // Back to the contacts held before the run.
    void dropImported()
    {
        DBase::Transaction tx(db);
        for (const char* table : {"clients", "clntudf", "clntudf2"})
            db.Execute(QStringLiteral("DELETE FROM %1 WHERE id > ?").arg(QLatin1String(table)), {lastHeld});
        db.Execute(QStringLiteral("DELETE FROM choices"));
        tx.commit();
    }
};

// ImportContacts into an office that already holds twice as many contacts as
// the file brings, on SQLite, where the import may set the contact tables'
// plain indexes aside for the load (on PostgreSQL they are always kept up).
void ImportContactsIntoHeldContacts(benchmark::State& state)
{
    HeldContactsOffice* office = preparedOffice<HeldContactsOffice>(state);
    if (!office)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        office->dropImported();
        state.ResumeTiming();
        if (!importOnce(state, *office, office->file, ContactCount))
            return;
    }
    state.SetLabel(OfficeData::engineName(Engine(state.range(0))));
    state.counters["contacts"] = ContactCount;
    state.counters["held"] = HeldContactsOffice::HeldContacts;
}
BENCHMARK(ImportContactsIntoHeldContacts)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

// The clients columns the import writes the file's columns to, in the file's
// order, as a column list; each user field (which the import writes into
// clntudf or clntudf2) a plain column of its own, named in `userColumns`.
// Empty when the file cannot be read.
QByteArray contactColumnsOf(const QString& file, QByteArrayList* userColumns)
{
    QFile header(file);
    if (!header.open(QIODevice::ReadOnly))
        return {};
    QByteArray columns;
    for (const QByteArray& label : header.readLine().trimmed().split(',')) {
        QString column;
        for (const ImportTarget& t : ImportTargets::contactTargets())
            if (ImportTargets::headerName(t.label) == QString::fromUtf8(label))
                column = t.column;
        if (column.isEmpty()) {
            column = QStringLiteral("userfield%1").arg(userColumns->size() + 1);
            *userColumns << column.toUtf8();
        }
        columns += (columns.isEmpty() ? "" : ", ") + SqlDialect::identifier(column).toUtf8();
    }
    return columns;
}

// A yardstick's figure: refused unless it took every record of the file.
void reportYardstick(benchmark::State& state, qlonglong records, const char* label)
{
    if (records != ContactCount)
        state.SkipWithError("the yardstick did not load every record");
    state.SetLabel(label);
    state.counters["contacts"] = double(records);
}

// A new, empty database file for a yardstick (the engine's default
// settings); null when it cannot be made.
sqlite3* newYardstickDatabase(const QString& path)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// The sqlite3 shell's CSV reader: one field at a time, RFC 4180 quotes.
// The shell runs on one thread, where the C library's getc takes no lock;
// in this process, once a thread of its own has run (an import's
// checkpoint), it would take one for every character.
struct ShellCsvReader {
    FILE* in = nullptr;
    std::string field;
    int end = 0;   // what ended the field: ',', '\n' or EOF
    std::vector<std::string> row;

    int nextChar() { return getc_unlocked(in); }

    void readField()
    {
        field.clear();
        int c = nextChar();
        if (c == '"') {
            for (;;) {
                c = nextChar();
                if (c == EOF)
                    break;
                if (c == '"') {
                    c = nextChar();
                    if (c != '"')
                        break;
                }
                field.push_back(char(c));
            }
        }
        while (c != ',' && c != '\n' && c != EOF) {
            if (c != '\r')
                field.push_back(char(c));
            c = nextChar();
        }
        end = c;
    }
    bool readRecord()
    {
        row.clear();
        do {
            readField();
            row.push_back(field);
        } while (end == ',');
        return !(end == EOF && row.size() == 1 && row.front().empty());
    }
};

// The yardstick: what the sqlite3 shell's ".import --csv" does with the same
// file, through the same SQLite library and its default settings: a new
// database file, a plain table of as many text columns as the header names,
// the file read and split into RFC 4180 fields, every record inserted by one
// prepared statement in one transaction.
void SqliteShellImport(benchmark::State& state)
{
    ImportOffice* office = preparedOffice<ImportOffice>(state);
    if (!office)
        return;
    int records = 0;
    for (auto _ : state) {
        sqlite3* db = newYardstickDatabase(office->dir.filePath(QStringLiteral("yardstick.db")));
        FILE* in = db ? std::fopen(QFile::encodeName(office->file).constData(), "rb") : nullptr;
        if (!in) {
            state.SkipWithError("the yardstick's database or the import file could not be opened");
            sqlite3_close(db);
            return;
        }
        ShellCsvReader reader{in};
        std::vector<std::string>& row = reader.row;
        reader.readRecord();
        const size_t width = row.size();
        std::string create = "CREATE TABLE imported(";
        std::string insert = "INSERT INTO imported VALUES(";
        for (size_t i = 0; i < width; ++i) {
            create += (i ? ",c" : "c") + std::to_string(i) + " TEXT";
            insert += i ? ",?" : "?";
        }
        create += ")";
        insert += ")";
        sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, insert.c_str(), -1, &stmt, nullptr);
        records = 0;
        while (reader.readRecord()) {
            for (size_t i = 0; i < width; ++i)
                sqlite3_bind_text(stmt, int(i) + 1, i < row.size() ? row[i].c_str() : nullptr, -1, SQLITE_TRANSIENT);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
            ++records;
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        std::fclose(in);
        sqlite3_close(db);
    }
    reportYardstick(state, records, "sqlite3 .import");
}
BENCHMARK(SqliteShellImport)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// The embedded engine's own share: the same file read as the shell reads it
// and inserted into a new database's table made as the office's clients
// table (its columns, its key and unique index), each of the file's columns
// going to the clients column the import writes it to, the user fields into
// plain columns of their own, the owner and the moment added as an import
// gives them; its other indexes made from their own statements after the
// rows, in the same transaction: the cheapest way the engine has to hold
// these rows under these indexes. The name's parts the import splits out
// are left empty. The table is made outside the timing.
void SqliteImportIntoIndexedContacts(benchmark::State& state)
{
    ImportOffice* office = preparedOffice<ImportOffice>(state);
    if (!office)
        return;
    QByteArrayList userColumns;
    const QByteArray columns = contactColumnsOf(office->file, &userColumns);
    if (columns.isEmpty()) {
        state.SkipWithError("the import file could not be read");
        return;
    }
    const auto renamed = [](QString sql) {
        return sql.replace(QStringLiteral("ix_clients_"), QStringLiteral("ix_imported_clients_"))
            .replace(QStringLiteral(" ON clients "), QStringLiteral(" ON imported_clients "))
            .replace(QStringLiteral("CREATE TABLE clients "), QStringLiteral("CREATE TABLE imported_clients "))
            .toUtf8();
    };
    QByteArrayList made;    // before the timing: the table, its key and unique indexes
    QByteArrayList later;   // in it: the indexes an import may build afresh
    {
        auto rs = office->db.OpenRecordset(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE tbl_name = 'clients' AND type IN ('table', 'index') "
            "AND sql IS NOT NULL ORDER BY type DESC"));
        for (; !rs->eof(); rs->MoveNext()) {
            const QString sql = rs->Cols(QStringLiteral("sql")).toString();
            (sql.startsWith(QStringLiteral("CREATE INDEX")) ? later : made) << renamed(sql);
        }
    }
    for (const QByteArray& c : userColumns)
        made << "ALTER TABLE imported_clients ADD COLUMN " + c + " TEXT";
    const QByteArray stamp = SqlDialect::storedDateText(QDate::currentDate(), QTime::currentTime()).toUtf8();
    int records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = newYardstickDatabase(office->dir.filePath(QStringLiteral("indexed.db")));
        bool ready = db != nullptr;
        for (const QByteArray& sql : made)
            ready = ready && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        state.ResumeTiming();
        FILE* in = ready ? std::fopen(QFile::encodeName(office->file).constData(), "rb") : nullptr;
        if (!in) {
            state.SkipWithError("the yardstick's table or the import file could not be opened");
            sqlite3_close(db);
            return;
        }
        ShellCsvReader reader{in};
        reader.readRecord();
        const size_t width = reader.row.size();
        std::string insert = "INSERT INTO imported_clients (" + columns.toStdString() + ", userid, addedon) VALUES (";
        for (size_t i = 0; i < width; ++i)
            insert += "?,";
        insert += "1, ?)";
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, insert.c_str(), -1, &stmt, nullptr);
        records = 0;
        bool stored = stmt != nullptr;
        while (stored && reader.readRecord()) {
            for (size_t i = 0; i < width; ++i)
                sqlite3_bind_text(stmt, int(i) + 1, i < reader.row.size() ? reader.row[i].c_str() : nullptr, -1,
                                  SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, int(width) + 1, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
            stored = sqlite3_step(stmt) == SQLITE_DONE;
            sqlite3_reset(stmt);
            ++records;
        }
        sqlite3_finalize(stmt);
        for (const QByteArray& sql : later)
            stored = stored && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        stored = stored && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        std::fclose(in);
        sqlite3_close(db);
        if (!stored) {
            state.SkipWithError("the yardstick's rows could not be stored");
            return;
        }
    }
    reportYardstick(state, records, "sqlite3 .import into clients' indexes");
}
BENCHMARK(SqliteImportIntoIndexedContacts)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// A statement on the yardsticks' libpq connection; true when it ran.
bool pgRun(PGconn* conn, const QByteArray& sql)
{
    PGresult* r = PQexec(conn, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
}

// Streams `in` as it stands into `copy` (a COPY FROM STDIN); the rows the
// server took, or -1 when it refused the COPY.
qlonglong pgCopyFile(PGconn* conn, QFile& in, const QByteArray& copy)
{
    PGresult* start = PQexec(conn, copy.constData());
    const bool copying = PQresultStatus(start) == PGRES_COPY_IN;
    PQclear(start);
    if (!copying)
        return -1;
    for (QByteArray chunk = in.read(1 << 16); !chunk.isEmpty(); chunk = in.read(1 << 16))
        PQputCopyData(conn, chunk.constData(), int(chunk.size()));
    PQputCopyEnd(conn, nullptr);
    qlonglong records = 0;
    while (PGresult* r = PQgetResult(conn)) {
        if (PQresultStatus(r) == PGRES_COMMAND_OK)
            records = QByteArray(PQcmdTuples(r)).toLongLong();
        PQclear(r);
    }
    return records;
}

// `before`, then `in` streamed into `copy`, in one transaction, committed
// when the server took the rows and rolled back when it refused them; the
// rows it took, or -1.
qlonglong pgCopyInOneTransaction(PGconn* conn, const QByteArrayList& before, QFile& in, const QByteArray& copy)
{
    pgRun(conn, "BEGIN");
    for (const QByteArray& sql : before)
        pgRun(conn, sql);
    const qlonglong records = pgCopyFile(conn, in, copy);
    pgRun(conn, records < 0 ? "ROLLBACK" : "COMMIT");
    return records;
}

// The yardstick on PostgreSQL: what an engineer loading the same file into the
// same server would write: a plain table of as many text columns as the
// header names, the file streamed as it stands into COPY FROM STDIN in CSV
// form with its header, in one transaction, through the office's own
// connection.
void PgCopyImport(benchmark::State& state)
{
    ImportOffice* office = preparedOffice<ImportOffice>(state);
    if (!office)
        return;
    PGconn* conn = pgConnection(office->db.connection());
    if (!conn) {
        state.SkipWithError("no libpq connection");
        return;
    }
    const auto run = [&](const QByteArray& sql) { return pgRun(conn, sql); };
    qlonglong records = 0;
    for (auto _ : state) {
        QFile in(office->file);
        if (!in.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the import file could not be read");
            return;
        }
        const int width = int(in.readLine().split(',').size());
        in.seek(0);
        QByteArray create = "CREATE TABLE imported (";
        for (int i = 0; i < width; ++i)
            create += (i ? ", c" : "c") + QByteArray::number(i) + " text";
        create += ')';
        records = pgCopyInOneTransaction(conn, {"DROP TABLE IF EXISTS imported", create}, in,
                                         "COPY imported FROM STDIN (FORMAT csv, HEADER)");
        if (records < 0)
            return state.SkipWithError("the yardstick's COPY was refused");
    }
    run("DROP TABLE IF EXISTS imported");
    reportYardstick(state, records, "COPY FROM STDIN (csv)");
}
BENCHMARK(PgCopyImport)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The server's own share: the same file streamed through COPY FROM STDIN
// (csv, with its header) straight into a table made LIKE clients INCLUDING
// ALL, so with clients' columns, types and every index, each of the file's
// columns going to the clients column the import writes it to. The user
// fields, which the import writes into clntudf and clntudf2, land in plain
// text columns added to that table, and the owner and the moment added come
// from defaults, so that the indexes over them hold what an import gives
// them. The import splits the full name into its parts as well, which a COPY
// cannot: this is a floor for what the server needs to take these rows into
// a table with these indexes, whatever the program in front of it does.
// The table is made and dropped outside the timing, as an office's clients
// table stands before an import.
void PgCopyIntoIndexedContacts(benchmark::State& state)
{
    ImportOffice* office = preparedOffice<ImportOffice>(state);
    if (!office)
        return;
    PGconn* conn = pgConnection(office->db.connection());
    if (!conn) {
        state.SkipWithError("no libpq connection");
        return;
    }
    const auto run = [&](const QByteArray& sql) { return pgRun(conn, sql); };
    QByteArrayList userColumns;
    const QByteArray columns = contactColumnsOf(office->file, &userColumns);
    if (columns.isEmpty()) {
        state.SkipWithError("the import file could not be read");
        return;
    }
    const auto make = [&] {
        QByteArray create = "CREATE TABLE imported_clients (LIKE clients INCLUDING ALL";
        for (const QByteArray& c : userColumns)
            create += ", " + c + " text";
        create += ')';
        return run("DROP TABLE IF EXISTS imported_clients") && run(create)
               && run("ALTER TABLE imported_clients ALTER COLUMN userid SET DEFAULT 1, "
                      "ALTER COLUMN addedon SET DEFAULT localtimestamp");
    };
    qlonglong records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = make();
        state.ResumeTiming();
        if (!made) {
            state.SkipWithError("the yardstick's table could not be made");
            return;
        }
        QFile in(office->file);
        if (!in.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the import file could not be read");
            return;
        }
        records = pgCopyInOneTransaction(conn, {}, in,
                                         "COPY imported_clients (" + columns + ") FROM STDIN (FORMAT csv, HEADER)");
        if (records < 0)
            return state.SkipWithError("the yardstick's COPY was refused");
    }
    run("DROP TABLE IF EXISTS imported_clients");
    reportYardstick(state, records, "COPY FROM STDIN (csv) into clients' indexes");
}
BENCHMARK(PgCopyIntoIndexedContacts)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reading of a file of long memos (a contact's notes pasted whole, a
// mail thread) as the wizard reads it: the check, then the records in
// batches; no database. ReadLongMemos: LongMemoBytes of memo in records of
// state.range(0) MB each (quoted, with line breaks inside, as a spreadsheet
// writes a long cell). The yardstick ReadShortMemos reads the same number of
// bytes in memos of 1 KB: a long record takes no longer per byte than short
// ones, as each part of the file read under it is scanned once.
constexpr qsizetype LongMemoBytes = 64 << 20;

QString memoFile(QTemporaryDir& dir, qsizetype memoBytes)
{
    const QString path = dir.filePath(QStringLiteral("memos-%1.csv").arg(memoBytes));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write("Last Name,Notes\r\n");
    QByteArray memo;
    memo.reserve(memoBytes);
    while (memo.size() < memoBytes)
        memo += "Called about the rollover, \"\"as agreed\"\", sent the forms.\r\n";
    memo.truncate(memoBytes);
    for (qsizetype written = 0, n = 0; written < LongMemoBytes; written += memoBytes, ++n)
        out.write("Client " + QByteArray::number(n) + ",\"" + memo + "\"\r\n");
    return path;
}

void readMemos(benchmark::State& state, qsizetype memoBytes)
{
    QTemporaryDir dir;
    const QString path = memoFile(dir, memoBytes);
    if (path.isEmpty())
        return state.SkipWithError("the memo file could not be written");
    const int records = int((LongMemoBytes + memoBytes - 1) / memoBytes);
    for (auto _ : state) {
        ImportFileStream check(path, FieldSeparator::Comma);
        const int good = check.countGood();
        ImportFileStream stream(path, FieldSeparator::Comma);
        int read = 0;
        for (QList<ImportRecord> batch; !(batch = stream.next(ImportDriver::defaultBatchSize)).isEmpty();)
            read += int(batch.size());
        if (good != records || read != records)
            return state.SkipWithError("not every memo was read");
    }
    state.counters["memo_MB"] = double(memoBytes) / (1 << 20);
    state.SetBytesProcessed(qint64(state.iterations()) * records * memoBytes);
}

void ReadLongMemos(benchmark::State& state)
{
    readMemos(state, qsizetype(state.range(0)) << 20);
}
BENCHMARK(ReadLongMemos)->Arg(4)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(3);

void ReadShortMemos(benchmark::State& state)
{
    readMemos(state, 1024);
}
BENCHMARK(ReadShortMemos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication, ExportOffice, ImportOffice, HeldContactsOffice>(argc, argv);
}
