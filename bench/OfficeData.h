#pragma once

#include "foundation/DBase.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>

namespace tavrell::bench {

/// Where `sharedOffice` keeps the offices of `Fixture`, one per engine.
template <class Fixture>
std::unique_ptr<Fixture>* sharedOfficeSlots()
{
    // Qt's list of connections must outlive the offices, which close theirs
    // when they go: made first, it is destroyed last.
    [[maybe_unused]] static const bool connectionsFirst = (QSqlDatabase::connectionNames(), true);
    static std::unique_ptr<Fixture> fixtures[2];
    return fixtures;
}

/// The office a benchmark file builds once per engine and keeps for the whole
/// run (building it takes far longer than any measurement). `engineArg` is the
/// benchmark argument holding 0 for SQLite, 1 for PostgreSQL; nullptr when
/// that engine's office could not be made (no PostgreSQL server).
template <class Fixture>
Fixture* sharedOffice(std::int64_t engineArg)
{
    auto& f = sharedOfficeSlots<Fixture>()[engineArg == 0 ? 0 : 1];
    if (!f)
        f = std::make_unique<Fixture>(engineArg == 0 ? Engine::SQLite : Engine::PostgreSQL);
    return f->ready ? f.get() : nullptr;
}

/// Drops the offices of `Fixture` while the application still runs: a
/// PostgreSQL office is removed through a connection of its own, which
/// needs the application's database drivers, and a fixture's temporary copy
/// of an office (hundreds of megabytes) goes with it. Call it at the end of
/// main: left to the exit, a connection closed after the drivers are gone can
/// end the process before the copies are removed.
template <class Fixture>
void dropSharedOffices()
{
    for (int i = 0; i < 2; ++i)
        sharedOfficeSlots<Fixture>()[i].reset();
}

/// Generates office data for the benchmarks: seeded and deterministic, so two
/// runs measure the same rows. Grows with the tables the system defines.
class OfficeData {
public:
    explicit OfficeData(std::uint64_t seed = 20261216) : m_seed(seed) {}

    /// A new SQLite office database at `path` (an existing file is replaced).
    static void createOffice(DBase& db, const QString& path);
    /// A new office on `engine`: SQLite at `sqlitePath`, or on PostgreSQL a
    /// fresh schema on the server TAVRELL_TEST_PG names ("host port user
    /// database"), dropped by `dropOffice`. False when no server is named.
    static bool createOffice(DBase& db, Engine engine, const QString& sqlitePath);
    /// The PostgreSQL server TAVRELL_TEST_PG names, without a schema;
    /// nullopt when none is named.
    static std::optional<ConnectionSettings> testServer();
    static void dropOffice(DBase& db);
    static const char* engineName(Engine engine) { return engine == Engine::SQLite ? "SQLite" : "PostgreSQL"; }

    /// `count` option rows spread over 500 users, in one transaction.
    void addOptions(DBase& db, int count) const;

    /// `products` products with symbols S0001 and on; returns their ids.
    QList<int> addProducts(DBase& db, int products) const;
    /// An investment account with `count` trades over the given products,
    /// spread over ten years, newest first when sorted by date; returns the
    /// account's id.
    int addAccountTransactions(DBase& db, const QList<int>& products, int count) const;
    /// `count` trades spread over `accounts` new accounts (after any the office
    /// has), over the products, ten years of dates; bulk-inserted.
    void addOfficeTrades(DBase& db, const QList<int>& products, int accounts, int count) const;
    /// `count` contacts with realistic surnames, first names and companies,
    /// owned by users 1 to 20, in one transaction.
    void addContacts(DBase& db, int count) const;
    /// `count` new contacts (`addContacts`), each the owner of one billing
    /// account numbered "BA-00001" on; `extraColumns` of `files` take
    /// `extraValues(i)` for the i-th account. Returns the accounts' ids in order.
    QList<int> addBillingAccounts(DBase& db, int count, const QStringList& extraColumns = {},
                                  const std::function<QVariantList(int)>& extraValues = {}) const;
    /// `count` contact-history rows spread over the office's contacts (a note,
    /// a type, a day and the audit columns), in one transaction.
    void addHistory(DBase& db, int count) const;
    /// The two rows of user-field values (clntudf, clntudf2) of every contact:
    /// a birthday key in udf1, a hobby in udf2 (single choice), metals in
    /// udf3 (multiple choice) and a nickname in udf4; a number in clntudf2.udf1.
    void addContactUserFields(DBase& db) const;

    /// `count` activities of users 0 to 3, in one transaction: every fourth a
    /// recurring series of a mixed pattern (daily, weekdays, weekly, monthly,
    /// yearly) begun in the year before `today`, each with one to four alarms
    /// spread over the day `today` and the week after it.
    void addActivities(DBase& db, int count, const QDate& today, bool allSeries = false) const;

private:
    std::uint64_t m_seed;
};

} // namespace tavrell::bench
