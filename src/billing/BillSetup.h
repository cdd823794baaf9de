#pragma once

#include <memory>

namespace tavrell {
class DBase;
class RecSet;
} // namespace tavrell

namespace tavrell::billing {

/// The billing arrangement row `OpenBillSetup` opened, on a cursor the caller
/// keeps (the set-up dialog edits it through the cursor).
struct BillSetupRow {
    std::unique_ptr<RecSet> cursor; ///< positioned on the row
    /// True when the row existed before the call and is the one asked for:
    /// the default row when the default was asked for, else the account's own.
    bool own = false;
};

/// What `OpenBillSetup` is asked for.
enum class BillSetupOf {
    Default,        ///< the default row (accid 0)
    InForce,        ///< the account's own row, else the default row
    AccountsOwn,    ///< the account's own row, made from the default when it has none
};

/// Opens the billing arrangement of a billing account (table `billsetup`).
/// The row asked for is created when it does not exist: the default row
/// (when there is none at all) with an annual rate of 18 %, 14 days of grace
/// and everything else 0 or off; an account's own row as a copy of the
/// default row, its discount included. A created row is written in one
/// transaction. Throws DbError when a read or the write fails.
BillSetupRow OpenBillSetup(DBase& db, int accountId, BillSetupOf of);

} // namespace tavrell::billing
