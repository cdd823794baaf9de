// Import and export through the wizard's operations, on both engines.
// - ExportContacts: 50,000 contacts (names, companies, phones, a city) to a
//   comma-separated file. Goal: under 3 s.
// - ExportLedger: a year's ledger of 100,000 bills and payments (invoices
//   with services, expenses and taxes, payments, every tenth a sale) over
//   2,000 billing accounts, as an IIF journal. Goal: under 3 s.
// - ImportContacts: 50,000 contacts with two addresses, three phones, an
//   e-mail address and four user fields, read from a comma-separated file
//   and written into an office without contacts, the whole file in one run
//   of the import driver. Goal: under 10 s.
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

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::exchange;

namespace {

constexpr int ContactCount = 50000;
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

    explicit ImportOffice(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        // The file: every record a person with home and office addresses,
        // three phones, an e-mail address and four user fields.
        QString text = QStringLiteral(
            "Full Name,Company,Home Address,Home City,Home State,Home Zip,Office Address,Office City,Office State,"
            "Office Zip,Home Phone,Office Phone,Cellular,Email,Person Type,Birthday,Hobby,Risk,Net Worth\r\n");
        static const char* const firsts[] = {"Ann", "Bob", "Carla", "Dev", "Eve", "Frank", "Gus", "Hana"};
        static const char* const lasts[] = {"Smith", "O'Neil", "Garcia", "Nguyen", "Miller", "Kowalski", "Chen", "Brown"};
        for (int i = 0; i < ContactCount; ++i) {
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
        }
        file = dir.filePath(QStringLiteral("contacts.csv"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
            problem = QStringLiteral("the import file could not be written");
    }
    ~ImportOffice()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }
    void empty()
    {
        DBase::Transaction tx(db);
        for (const char* table : {"clients", "clntudf", "clntudf2", "choices"})
            db.Execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        tx.commit();
    }
};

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

void ImportContacts(benchmark::State& state)
{
    ImportOffice* office = preparedOffice<ImportOffice>(state);
    if (!office)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        office->empty();
        state.ResumeTiming();
        const ImportFileContent content = ImportFileReader::readFile(office->file, FieldSeparator::Comma);
        const FieldMap map(content.header, ImportTargets(benchUserFields()), ImportExportMode::ImportContacts);
        ImportOptions options;
        options.ownerId = 1;
        options.visibility = Visibility::everyone();
        ContactImporter writer(options);
        const ImportResult result = ImportDriver::ImportRecords(office->db, content.records, map, writer, {});
        if (result.imported != ContactCount) {
            state.SkipWithError("not every record was imported");
            return;
        }
    }
    state.SetLabel(OfficeData::engineName(Engine(state.range(0))));
    state.counters["contacts"] = ContactCount;
}
BENCHMARK(ImportContacts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication, ExportOffice, ImportOffice>(argc, argv);
}
