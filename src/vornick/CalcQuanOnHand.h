#pragma once

#include "vornick/StagingOffice.h"

#include <QtGlobal>

namespace tavrell::vornick {

/// The transaction type of version 5 (`TransType`) that a code of
/// `trans.typeoftrans` of version 4.2 stands for; codes that kept their
/// number (0 to 2, 14 to 16, 28) and codes outside 0 to 46 come back as
/// they are.
qint16 MapOldTransType(qint16 code);

/// Recomputes the lot columns of every opening transaction (types 0 to 5)
/// of the investment accounts (`files.intype` 2) of a working copy whose
/// transaction types are those of version 5: `qonhand`, `qathome`,
/// `UnitPriceAdj`, `CarryPriceAdj` and `AllFeesPerShareAdj`, replayed by the
/// trading subsystem's lot replay from the lot's own trade, the transactions
/// of its account that name it in `buyid` (oldest first) and the splits of
/// its product dated after the lot and on or before today.
///
/// Reads the transactions of all the accounts in one ordered query and the
/// splits in another, and writes the lots back set-wise, all in one
/// transaction; `progress` is told the accounts done. A value that cannot be
/// read or a figure out of range in any account throws DbError naming the
/// account, and nothing is written. Returns the lots recomputed.
qint32 CalcAccountQuantities(StagingOffice& staging, const UpgradeProgress& progress = {});
/// The same for the one investment account `accountId`.
qint32 CalcAccountQuantities(StagingOffice& staging, qint32 accountId);

} // namespace tavrell::vornick
