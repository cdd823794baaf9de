#pragma once

#include "foundation/Currency.h"
#include "trading/CashOfTrade.h"
#include "trading/PortfolioCodes.h"
#include "trading/PostingResult.h"
#include "trading/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace tavrell {
class ChoiceCache;
class DBase;
class RecSet;
}

namespace tavrell::trading {

/// The product a global posting posts: the columns its rows take.
struct PostingProduct {
    qint32 id = 0;
    QString symbol;
    double factor = 1.0;  ///< the current mortgage factor
    SecurityType securityType = SecurityType::None;
    Price price;          ///< the current price per unit
};

/// Reads a product's row; nullopt when there is none. Throws DbError.
std::optional<PostingProduct> readPostingProduct(DBase& db, qint32 productId, const ChoiceCache& choices);

/// One holder of the posting product: its position on the posting date and,
/// for a distribution, the cost of its lots and what is left of it.
struct HolderPosition {
    qint32 acctId = 0;
    double longQty = 0;
    double shortQty = 0;   ///< lots of Short Sale, Deliver In (Short) and Option Write, as a positive count
    Currency longBasis;
    Currency shortBasis;
    Currency longRemainder;  ///< basis not carried into new lots (fractions rounded off)
    Currency shortRemainder;
    qint32 productId = 0;  ///< postings of several products: the holder's product
    qint32 lotId = 0;      ///< postings lot by lot: the lot
    /// The run's follow-up question about the holder (`setFollowUpQuestion`) was answered Yes.
    bool followUpYes = false;

    bool holdsAnything() const { return longQty != 0 || shortQty != 0; }
};

/// How new shares are cut: nullopt keeps every decimal, else the count of
/// decimals kept (cut toward zero).
using RoundDown = std::optional<int>;

/// `shares` cut toward zero at `roundDown` decimals, exactly at those places
/// and at any size (no 32-bit limit); unchanged without rounding.
double roundDownShares(double shares, RoundDown roundDown);

/// What a reinvestment buys with a holder's income.
struct ReinvestTerms {
    Price unitPrice;       ///< 0: nothing is reinvested
    QDate date;            ///< the distribution date
    RoundDown roundDown;
};

/// One row of a distribution's breakdown: the product delivered, the new
/// shares per original share and the percent of the original basis it takes.
struct DistributionShare {
    qint32 productId = 0;
    double sharesPerShare = 0;
    double percentBasis = 0;
};

/// Which sides of a holder a writer posts.
enum class HolderSides { Both, LongOnly, ShortOnly };

/// The row writers of the global postings: each adds the rows of one holder
/// (one per side it holds) of the posting product to `trans`. The income,
/// reinvestment and closing rows go through `PostTheTrade`, so that lots and
/// cash follow; the delivered lots of a distribution are stored as they are.
///
/// A writer returns Done when every row was stored, else the first refusal of
/// the posting engine and writes nothing further; the caller (the run) rolls
/// the holder back. Database errors outside the engine throw DbError.
class GlobalPostingRows {
public:
    GlobalPostingRows(DBase& db, const PostingProduct& product, HolderPosition& holder, const QDate& today,
                      const CashDebtIds& ids);
    ~GlobalPostingRows();
    GlobalPostingRows(const GlobalPostingRows&) = delete;
    GlobalPostingRows& operator=(const GlobalPostingRows&) = delete;

    /// How a mortgage's quantity enters an income row.
    enum class MortgageQuantity {
        AtFactor,  ///< income on the principal outstanding: quantity x the product's factor
        Original,  ///< principal repaid by a new factor: the amount per unit already is the factor change
    };
    /// The income of each side at `amount` per unit: long rows of `longType`,
    /// short rows of `shortType` flagged short, a Capital Return's short row
    /// at the negated amount.
    PostingResult PostIncomeTrans(const QDate& date, Price amount, TransType longType, TransType shortType,
                                  HolderSides sides = HolderSides::Both,
                                  MortgageQuantity mortgage = MortgageQuantity::AtFactor);
    /// Reinvests each side's income at `amount` per unit: a Purchase (long)
    /// or Short Sale (short) flagged Reinvest of income / unit price shares,
    /// cut by the terms' rounding; nothing for a side left with no shares.
    PostingResult PostReinvestTrans(const ReinvestTerms& terms, Price amount);
    /// Closes an open lot whole at `price`: a Short Sale lot is covered, any
    /// other lot sold, or expired at a price of 0.
    PostingResult PostClosingTrans(const Transaction& lot, const QDate& date, Price price);
    /// The basis a holder's new lots carry, per side (what the lots' unit
    /// price times their stored quantity comes to).
    struct DeliveredBasis {
        Currency longBasis;
        Currency shortBasis;
    };
    /// Delivers each side its new lot of `share`'s product; the basis of a
    /// fraction cut off is added to the holder's remainder of that side.
    /// Throws DbError.
    DeliveredBasis AddDistributionLots(const DistributionShare& share, RoundDown roundDown, const QDate& date,
                                       const QDateTime& carryDate);
    /// The same with a carry date of each side's lot.
    DeliveredBasis AddDistributionLots(const DistributionShare& share, RoundDown roundDown, const QDate& date,
                                       const QDateTime& longCarryDate, const QDateTime& shortCarryDate);

    /// A row was stored whose cash fund held too little to be sold for it.
    bool fundShort() const { return m_fundShort; }

private:
    /// Begins a row with the columns every global posting row has.
    void beginRow(qint32 acctId, qint32 productId, const QDate& date, Price unitPrice);
    PostingResult post();

    DBase& m_db;
    const PostingProduct& m_product;
    HolderPosition& m_holder;
    QDate m_today;
    CashDebtIds m_ids;
    std::unique_ptr<RecSet> m_trans;
    bool m_fundShort = false;
};

} // namespace tavrell::trading
