#pragma once

#include "foundation/TransFlags.h"
#include "trading/Transaction.h"

#include <QVariant>

#include <vector>

namespace tavrell {
class DBase;
class RecSet;
}

namespace tavrell::trading {

/// The bits of trans.flags, each mirrored by one flag of Transaction.
namespace TransFlags {
inline constexpr qint32 WhatIf = 1;          ///< a what-if trade; never stored by the lot routines
inline constexpr qint32 ExFromPerf = 2;      ///< excluded from performance
inline constexpr qint32 RecIsMod = TransFlag::Modified;
inline constexpr qint32 IsModel = 8;         ///< a model trade
inline constexpr qint32 IsShort = 16;        ///< a short position
inline constexpr qint32 HeldAtHome = 32;     ///< part of the lot is held at home
inline constexpr qint32 FromDist = TransFlag::Distribution;
inline constexpr qint32 Reinvest = TransFlag::Reinvested; ///< a reinvested income, stored as a purchase
} // namespace TransFlags

/// The CloseMethod kept in trans.transsubcat of a closing trade.
enum class CloseMethod : qint32 { Fifo = 0, Lifo = -1 };

/// Which rows of a result set `nXferTransRecSetToTransaction` loads.
enum class TransSelection : int {
    All = 0,      ///< every row (also any code not listed)
    Openings = 1, ///< opening trades, types 0 to 5
    Closes = 2,   ///< what relieves a lot: types 6 to 17 (street deliveries, closes, capital returns)
    Current = 3,  ///< only the row the cursor stands on; the cursor does not move
};

// The routines through which posting, the posting dialog, lot replay and the
// edit and delete routines move a trade between rows of `trans` (or result
// sets with its columns) and Transaction objects. An array of Transaction is
// a vector owned by the routine that declared it.

/// Reads the cursor's current row into `trans`: every mirrored column from
/// id to SourceDest, the eight flags from `flags`, and nRiskCat from the
/// first letter of a non-blank risk_cat (upper-cased, "A" is 0; a blank,
/// Null or missing column leaves it as it was). Null dates read as the zero
/// date, other Nulls as 0 or false. UnitPriceAdj, CarryPriceAdj and the
/// columns no field mirrors are not read. Throws DbError from the cursor.
void XferTransRecordToTransaction(const RecSet& rs, Transaction& trans);

/// The rows of a query over trans, read as `XferTransRecordToTransaction`
/// reads a cursor's row, in one forward read without a cursor: what a
/// posting reads of an account's lots and closes. Throws DbError.
std::vector<Transaction> readTransRows(DBase& db, const QString& sql, const QVariantList& params);

/// Loads the rows `selection` keeps into `trans` (replacing what it held)
/// and returns how many it loaded; afterwards the cursor stands on the first
/// row, except for TransSelection::Current. Pass a cursor whose count is
/// complete. An error shows "Error Transferring Data. (...)" and returns the
/// number loaded before it; `trans` then holds exactly those.
int nXferTransRecSetToTransaction(RecSet& rs, std::vector<Transaction>& trans, TransSelection selection);

/// Writes `trans` into the cursor's current row, or into a new one begun
/// first when `addNew`; the caller stores it with the cursor's Update.
/// flags is made from the eight flags, except that bit 32 follows the
/// quantity held at home (above 0) rather than bHeldAtHomeFlag. id, QAtHome,
/// the adjusted prices, risk_cat and the columns no field mirrors are not
/// written. Errors are shown ("Cannot create a new transaction record.",
/// "Cannot transfer data.") and give false: the row is only partly filled,
/// and the caller stores nothing of it.
[[nodiscard]] bool nXferContainerToTransRecSet(RecSet& rs, const Transaction& trans, bool addNew);

/// Releases every object of the array and empties it.
void ClearTransArray(std::vector<Transaction>& trans);

/// The flags column of a trade: the bits of its eight flags, what-if
/// included or not, bit 32 as `heldAtHome` says.
qint32 transFlagsOf(const Transaction& trans, bool withWhatIf, bool heldAtHome);

} // namespace tavrell::trading
