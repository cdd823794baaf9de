#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace tavrell {
class DBase;
}

namespace tavrell::setup {

/// The day the sample office is generated around (5 July 2006): its
/// activities lie around it; its trades, prices, month-end history, bills
/// and contact history lie before it.
QDate sampleDate();

/// The size of a sample office. The default is small, for tests; `full()`
/// is the office a new user is offered.
struct SampleShape {
    int contacts = 40;        ///< households of related people, company contacts
    int projects = 6;
    int activities = 60;      ///< besides the projects' plans and the reminders of bills
    int accounts = 12;        ///< investment accounts of the first households
    int products = 24;        ///< besides the money-market fund
    int trades = 700;         ///< trading events; fund trades and closes add rows
    int billingAccounts = 6;
    int lists = 3;
    int documents = 3;
    int years = 3;            ///< of trades, prices and history before the sample date

    /// About 300 contacts, 60 projects, 150 accounts over 80 products and
    /// about 20,000 transactions.
    static SampleShape full();
};

/// Builds a believable office for a new user to try every area on: three
/// employees (the first user as the adviser, an assistant and an
/// administrator), a workgroup and a room; contacts in households with
/// related people, companies, addresses, phones, user fields and history;
/// projects with plans; activities around the sample date (series, alarms,
/// completed occurrences, to-dos) and messages; products (stocks, bonds with
/// coupons and calls, funds, a money-market fund, options) with month-end
/// prices and splits; investment accounts with their trades, month-end
/// history and model portfolios; billing accounts with charges, bills,
/// payments, retainers and budgets; lists with members and statuses; library
/// documents; automation scripts; and the factory report set.
///
/// The same seed gives the same office. Trades go through the posting
/// engine, the history through the month-end save, bills through the bill
/// save and payments through the payment save, lists through the list
/// store and documents through the library, so that lots, cash, balances
/// and history are what the program itself leaves; plain rows go through
/// the bulk insert. Each area is one transaction. Dates are those of the
/// sample date: `ShiftSampleDates` moves them to a later day.
class SampleOffice {
public:
    static constexpr quint64 DefaultSeed = 20060705;

    explicit SampleOffice(quint64 seed = DefaultSeed) : m_seed(seed) {}

    /// Told before each area: its caption ("Contacts"), the steps done and
    /// the steps in all, a step for each area but the transactions, which
    /// take one for each account; during the transactions after each account
    /// again, the caption followed by the part in work ("Transactions,
    /// account 11 of 150"), and "Finished" with every step done.
    std::function<void(const QString& area, int done, int steps)> progress;

    /// True when `ShiftSampleDates` follows: the month-end history and the
    /// accounts' stored values are left for it to save on the moved days,
    /// rather than saved here and again there.
    bool historyOnShift = false;

    /// Fills `db`, a new office whose users row 1 is its first user (the
    /// adviser). Throws DbError (and AmountOutOfRange) when a write fails;
    /// the areas written before stay, so callers run it inside a
    /// transaction of their own to keep all or nothing.
    void fill(DBase& db, const SampleShape& shape = {}) const;

private:
    quint64 m_seed;
};

/// Moves the dates of a sample office from the sample date to `today`, in
/// one transaction of set-wise updates: the activities by the whole days
/// from the sample date to `today`, every other dated row (history, trades,
/// prices, month-end history, bills, charges, products' dates) by the whole
/// months that keep the sample date on or before `today`, a day past the end
/// of its new month taken to that month's end and a month end kept at the
/// month's end, so that trades stay with the prices of their month. Times of
/// day stay as they are, as do the employees' rows and the office's own.
/// The month-end history and the accounts' stored values are then saved
/// again on their new days, as Month End Save and "Account Values
/// Calculation" leave them there (saved for the first time from the month
/// of the first trade to the last month end before the sample date, when
/// the office holds no history). Nothing moves when `today` is not after
/// the sample date. Throws DbError.
void ShiftSampleDates(DBase& db, const QDate& today);

/// The date `day` of a non-activity row takes when the office moves by
/// `months`: a month end stays a month end, another day is kept or, past the
/// end of the new month, taken to it.
QDate shiftedByMonths(const QDate& day, int months);

/// The months the non-activity rows move when the office is shifted to
/// `today`: the most that keeps the sample date on or before `today`.
int sampleShiftMonths(const QDate& today);

} // namespace tavrell::setup
