#pragma once

namespace tavrell::trading {

/// The result of posting or editing a trade. The posting dialog shows a
/// message for 100 to 104, 109 and 110; the engine reports the others
/// itself or lets them pass.
enum class PostingResult : int {
    Done = 0,                 ///< stored with its consequences (or a type the engine does not post)
    CashOnlyNotPosted = 1,    ///< a cash-only type on an account outside performance
    LotTooSmall = 100,        ///< the close takes more than its lot gives, now or after the lot's later closes
    LotMissing = 101,         ///< the lot the close names does not exist
    NoOpenLots = 102,         ///< no open lot of the product that the type may close
    ExceedsOpenLots = 103,    ///< more than the account's open lots can give
    AccountMissing = 104,     ///< the trade's account does not exist
    AccountFailed = 107,      ///< reading or writing the account row failed
    StoreFailed = 108,        ///< storing the trade failed
    EditNotSupported = 109,   ///< this type of transaction cannot be edited
    EditLeavesClosesShort = 110, ///< the change leaves the lot's closes without enough quantity
    CashFundSold = 111,       ///< the trade's cash bought fund units that later fund sales sold: nothing changed, the user told
    ProductMissing = 112,     ///< the trade's product does not exist
    CashFundTooSmall = 150,   ///< the trade is stored but its cash fund could not be sold for it
};

} // namespace tavrell::trading
