#pragma once

#include "foundation/DBase.h"
#include "trading/PortfolioCodes.h"
#include "trading/PostingResult.h"
#include "trading/Transaction.h"

#include <QDate>
#include <QList>
#include <vector>

namespace tavrell {
class DBase;
class RecSet;
}

namespace tavrell::trading {

/// The opening types whose lots a closing type relieves; empty for a type
/// that closes nothing.
QList<TransType> relievedLotTypes(TransType closing);

/// The reads ApplyCloseInCallersTransaction makes, in their order, for a
/// close naming no lot (none for one that names its lot), for a caller that
/// has them read ahead with its own (DBase::readAhead).
QList<DBase::PlannedRead> readsOfClose(const Transaction& close);

/// Whether a closing type takes the held-at-home part of a lot (Deliver in
/// To Street, Deliver Out From Client) rather than its street part.
bool takesHeldAtHome(TransType closing);

/// Quantities closer than this are equal: what is left of a lot or a close
/// below it is nothing.
inline constexpr double LotTolerance = 0.00001;

/// The account's open lots of a product that a close of `closingType` dated
/// `closeDate` may relieve, in trade-date order (lots of one date by id),
/// with their quantities on that date. A close that already has a row
/// (`closeId` above 0) gets the edit form, BuildListOfOpensForEdit. True when
/// a lot was listed. An error shows "Error accessing Transactions. (...)"
/// and gives false. `shownPrices`, when given, receives the unit price to
/// show of each lot, in the units of the close's day (`tradedPriceOnDate`):
/// the lots' own `fUnitPrice` has the later splits taken back out of a
/// traded price that never had them.
bool BuildListOfOpens(DBase& db, std::vector<Transaction>& lots, TransType closingType, qint32 prodId, qint32 acctId,
                      const QDateTime& closeDate, qint32 closeId, const QDate& today = QDate::currentDate(),
                      std::vector<Price>* shownPrices = nullptr);

/// The lots of the allowed types dated on or before `closeDate`, whatever
/// their stored quantity, each replayed through the account's other closes
/// of the product without the close `closeId` (when above 0) and taken back
/// to `closeDate`: the lots as the close being edited found them.
bool BuildListOfOpensForEdit(DBase& db, std::vector<Transaction>& lots, TransType closingType, qint32 prodId,
                             qint32 acctId, const QDateTime& closeDate, qint32 closeId,
                             const QDate& today = QDate::currentDate(), std::vector<Price>* shownPrices = nullptr);

/// Tests `close` against the lot it names: the lot is replayed through its
/// earlier closes, takes the close, and (for a close dated before today) its
/// later closes too. Returns Done, or LotTooSmall when the lot cannot give
/// what is asked now or after its later closes. `lot` receives its values
/// after the close. Throws DbError when a read fails.
PostingResult ApplyCloseToLot(DBase& db, Transaction& lot, const Transaction& close,
                              const QDate& today = QDate::currentDate());

/// The closing step of posting, for the close (types 6 to 16) begun or put
/// in edit on `rsTrans`. A close naming its lot (buyid) is tested against it
/// and stored with the lot's new values; a close naming none relieves the
/// account's lots oldest first (FIFO) or newest first (LIFO), stored as one
/// close row per lot with its share of commission and misc fees (the shares
/// add up to the fees entered). Returns Done, LotTooSmall, LotMissing,
/// NoOpenLots or ExceedsOpenLots; on any but Done nothing is stored. Runs in
/// one transaction. Throws DbError when a read or write fails, nothing
/// stored then; the begun row is then still pending.
[[nodiscard]] PostingResult ApplyClose(DBase& db, RecSet& rsTrans, const QDate& today = QDate::currentDate());
/// ApplyClose without a savepoint of its own, for a caller whose transaction
/// keeps nothing of the close on any result but Done (the posting's row store).
[[nodiscard]] PostingResult ApplyCloseInCallersTransaction(DBase& db, RecSet& rsTrans, const QDate& today);

} // namespace tavrell::trading
