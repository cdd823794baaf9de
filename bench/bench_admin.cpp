// Deleting an employee with all his data: he owns 10,000 contacts, each
// with an investment account of three trades and a month-end balance, every
// tenth also a billing account with a bill and a charge, and two history
// entries; the office around him holds 20,000 contacts of other employees.
// The measure is the one transaction of the delete. Goal: under 10 s on
// both engines.
#include "BenchMain.h"
#include "OfficeData.h"
#include "admin/UserDeletes.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;

namespace {

// Times DeleteEmployee on an employee who owns a large set of linked rows. AdminOffice creates the
// office once with the contacts of others, and seedEmployee adds the employee, his contacts, their
// accounts and history, and then the rows hanging on those accounts. Each level needs the keys of
// the one before, so the order of the inserts matters. The benchmark seeds a new employee for each
// iteration and checks the result, both with the clock stopped.
constexpr int TheirContacts = 10000;
constexpr int OtherContacts = 20000;

struct AdminOffice {
    QTemporaryDir dir;
    DBase db;
    QString problem;
    bool ready = false;
    explicit AdminOffice(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        // Seeding an employee leaves these contacts alone, so the delete has to pick its rows out
        // from among them each time.
        OfficeData().addContacts(db, OtherContacts);
    }

    /// The employee to delete with everything he owns; returns his id.
    int seedEmployee()
    {
        // One transaction spares a commit for each bulk insert, and the employee takes effect as a
        // whole at the commit below.
        DBase::Transaction tx(db);
        const int user = int(db.insertReturningKey(
            QStringLiteral("INSERT INTO users (Name, Logon, accLevel, type, Num) VALUES ('Leaving', 'leaving', 1, 0, 0)"), {}));
        QList<QVariantList> contacts;
        for (int i = 0; i < TheirContacts; ++i)
            contacts.append({QStringLiteral("Client %1").arg(i), QStringLiteral("Client"), user});
        db.bulkInsert(QStringLiteral("clients"), {QStringLiteral("Name"), QStringLiteral("Surname"), QStringLiteral("userid")},
                      contacts);
        QList<int> ids;
        // The contacts were inserted without ids, so their keys are read back here. The user is
        // new, so the query finds just the contacts added above.
        db.readRows(QStringLiteral("SELECT id FROM clients WHERE userid = ? ORDER BY id"), {user}, [&ids](QSqlQuery& q) {
            while (q.next())
                ids << q.value(0).toInt();
        });
        QList<QVariantList> files, history;
        for (int i = 0; i < ids.size(); ++i) {
            files.append({2, QStringLiteral("IA-%1").arg(i), ids[i], user});
            // Indexes 0, 10, 20 and so on get a second account, which makes 1,000 billing accounts
            // beside 10,000 investment accounts: 11,000 rows in files.
            if (i % 10 == 0)
                files.append({3, QStringLiteral("BA-%1").arg(i), ids[i], user});
            for (int h = 0; h < 2; ++h)
                history.append({ids[i], QStringLiteral("Called"), QDate(2025, 1 + h, 10), user});
        }
        db.bulkInsert(QStringLiteral("files"),
                      {QStringLiteral("intype"), QStringLiteral("accnum"), QStringLiteral("ownerid"), QStringLiteral("userid")},
                      files);
        db.bulkInsert(QStringLiteral("history"),
                      {QStringLiteral("client_id"), QStringLiteral("theText"), QStringLiteral("theDay"), QStringLiteral("userid")},
                      history);
        QList<QVariantList> trades, balances, bills, charges;
        // The new accounts are found through their contacts' owner, and intype decides what each
        // receives: 2 is an investment account with trades and a balance, the other kind here, 3,
        // gets a bill and a charge.
        db.readRows(QStringLiteral("SELECT f.id, f.intype FROM files f, clients c WHERE f.ownerid = c.id AND c.userid = ?"),
                    {user}, [&](QSqlQuery& q) {
                        while (q.next()) {
                            const int file = q.value(0).toInt();
                            if (q.value(1).toInt() == 2) {
                                // Trades fall on 1 March, 1 April and 1 May 2024, 30,000 in all
                                // for the 10,000 investment accounts.
                                for (int t = 0; t < 3; ++t)
                                    trades.append({file, QDate(2024, 3 + t, 1)});
                                balances.append({file, QDate(2025, 12, 31), 0});
                            } else {
                                // The account's id keeps the bill numbers distinct: account 42
                                // gets B42.
                                bills.append({file, QStringLiteral("B%1").arg(file), user});
                                charges.append({file, user, QStringLiteral("FEE")});
                            }
                        }
                    });
        db.bulkInsert(QStringLiteral("trans"), {QStringLiteral("acc_id"), QStringLiteral("transdate")}, trades);
        db.bulkInsert(QStringLiteral("balance"), {QStringLiteral("accid"), QStringLiteral("end_date"), QStringLiteral("bal_type")},
                      balances);
        db.bulkInsert(QStringLiteral("invoice"), {QStringLiteral("accid"), QStringLiteral("INumber"), QStringLiteral("UserID")},
                      bills);
        db.bulkInsert(QStringLiteral("charges"), {QStringLiteral("accid"), QStringLiteral("userid"), QStringLiteral("code")},
                      charges);
        tx.commit();
        return user;
    }
};

void BM_DeleteEmployeeAndAllHisData(benchmark::State& state)
{
    AdminOffice* office = preparedOffice<AdminOffice>(state);
    if (!office)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        // The delete uses the employee up, so every iteration needs one of its own.
        const int user = office->seedEmployee();
        state.ResumeTiming();
        const admin::DeleteOutcome outcome =
            admin::DeleteEmployee(office->db, user, 1, admin::EmployeeData::DeleteAll, std::nullopt);
        // The clock stops before the check, so its count query is not measured as part of the
        // delete.
        state.PauseTiming();
        if (outcome != admin::DeleteOutcome::Deleted
            || office->db.scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE userid = ?"), {user}).toInt() != 0)
            state.SkipWithError("the employee was not deleted");
        state.ResumeTiming();
    }
    // The contacts of a single delete, not a sum over the iterations.
    state.counters["contacts"] = TheirContacts;
}

} // namespace

// With a fixed count the library does not search for a number of iterations, which would repeat
// the long seeding for every attempt.
BENCHMARK(BM_DeleteEmployeeAndAllHisData)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    // No window is opened here, so QCoreApplication is enough.
    return tavrell::bench::runBenchmarks<QCoreApplication, AdminOffice>(argc, argv);
}
