/*
 * Reads the posted product and writes one holder's rows to `trans`. The income, reinvestment and
 * closing writers share a path: beginRow fills the common columns, the writer adds or overrides
 * its own, and post hands the row to PostTheTrade. AddDistributionLots starts the same way but
 * stores its rows directly with Update. One RecSet serves all these rows, so a begun row must be
 * finished before the next beginRow. Where both sides are written, the long one goes first, and a
 * refusal there stops the short one.
 */
#include "trading/GlobalPostingRows.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioLookups.h"
#include "trading/Posting.h"
#include "trading/TransactionRows.h"

#include <QSqlQuery>
#include <cmath>

namespace tavrell::trading {

namespace {

/// A price worked out of a quotient, rounded once to its eight decimals;
/// beyond any price it throws AmountOutOfRange rather than wrap.
Price priceOfQuotient(long double hundredMillionths)
{
    return Price::fromRaw(roundedRaw(hundredMillionths));
}

/// The engine stored the row: a fund too small for its cash leaves the row
/// stored (the run tells the user once its transaction has ended).
bool engineStored(PostingResult r)
{
    return r == PostingResult::Done || r == PostingResult::CashFundTooSmall;
}

} // namespace

std::optional<PostingProduct> readPostingProduct(DBase& db, qint32 productId, const ChoiceCache& choices)
{
    std::optional<PostingProduct> product;
    db.readRows(QStringLiteral("SELECT id, symbol, factor, prod_cat_sectype, price FROM products WHERE id = ?"),
                {productId}, [&](QSqlQuery& q) {
                    // With no row, `product` stays empty and the caller gets nullopt.
                    if (!q.next())
                        return;
                    PostingProduct p;
                    p.id = q.value(0).toInt();
                    p.symbol = q.value(1).toString();
                    p.factor = q.value(2).toDouble();
                    p.securityType = GetBaseSecyType(q.value(3).toInt(), choices);
                    p.price = SqlDialect::fromStorage(q.value(4), ColumnType::Price).value<Price>();
                    product = p;
                });
    return product;
}

double roundDownShares(double shares, RoundDown roundDown)
{
    // This tests whether a count was given, not its value: a count of 0 still cuts to whole
    // shares.
    if (!roundDown)
        return shares;
    // Cut by the decimal text, so that neither a 32-bit scaled value nor a
    // double lying just below its decimals spoils the cut.
    return shares < 0 ? -cutToDecimals(-shares, *roundDown) : cutToDecimals(shares, *roundDown);
}

// `product` and `holder` are kept by reference and must outlive this object; AddDistributionLots
// writes the remainders back into the caller's holder. `today` and `ids` are copied.
GlobalPostingRows::GlobalPostingRows(DBase& db, const PostingProduct& product, HolderPosition& holder,
                                     const QDate& today, const CashDebtIds& ids)
    : m_db(db), m_product(product), m_holder(holder), m_today(today), m_ids(ids),
      m_trans(db.openForNewRows(QStringLiteral("trans")))
{
}

// Defined here because the unique_ptr needs the complete RecSet to delete it, and the header only
// declares that class.
GlobalPostingRows::~GlobalPostingRows() = default;

void GlobalPostingRows::beginRow(qint32 acctId, qint32 productId, const QDate& date, Price unitPrice)
{
    RecSet& rs = *m_trans;
    const QDateTime day = date.startOfDay();
    // Starts a new row that stays unsaved until post or Update, so writers can still replace the
    // values set below.
    rs.AddNew();
    rs.setCols(QStringLiteral("acc_id"), acctId);
    rs.setCols(QStringLiteral("prod_id"), productId);
    rs.setCols(QStringLiteral("TransDate"), day);
    rs.setCols(QStringLiteral("unitprice"), QVariant::fromValue(unitPrice));
    // The carry price and date start out equal to the trade's own; a distribution later replaces
    // the date.
    rs.setCols(QStringLiteral("carryprice"), QVariant::fromValue(unitPrice));
    rs.setCols(QStringLiteral("carrydate"), day);
    rs.setCols(QStringLiteral("otherexp"), QVariant::fromValue(Currency()));
    rs.setCols(QStringLiteral("miscfees"), QVariant::fromValue(Currency()));
    // A factor of 1 is the default; PostReinvestTrans puts in the product's current one.
    rs.setCols(QStringLiteral("origmortfactor"), 1.0);
    rs.setCols(QStringLiteral("currmortfactor"), 1.0);
    // The entry date is the day of the run, which can differ from the posting date.
    rs.setCols(QStringLiteral("DateEntered"), m_today.startOfDay());
    rs.setCols(QStringLiteral("origfactordate"), day);
    rs.setCols(QStringLiteral("currfactordate"), day);
    rs.setCols(QStringLiteral("ytm"), 0.0);
    rs.setCols(QStringLiteral("ytc"), 0.0);
}

PostingResult GlobalPostingRows::post()
{
    // The run rolls the holder's savepoint back on a refusal: the posting needs none of its own.
    const PostingResult r = PostTheTrade(m_db, *m_trans, m_today, m_ids, PostingScope::CallersSavepoint);
    // The flag is not cleared by later rows, so fundShort() covers everything this object has
    // posted.
    if (r == PostingResult::CashFundTooSmall)
        m_fundShort = true;
    return r;
}

PostingResult GlobalPostingRows::PostIncomeTrans(const QDate& date, Price amount, TransType longType,
                                                 TransType shortType, HolderSides sides,
                                                 MortgageQuantity mortgageQuantity)
{
    struct Side {
        double quantity;
        TransType type;
        bool isShort;
    };
    // A side excluded by `sides` gets quantity 0 and drops out through the same test as a side not
    // held.
    const Side both[] = {{sides == HolderSides::ShortOnly ? 0.0 : m_holder.longQty, longType, false},
                         {sides == HolderSides::LongOnly ? 0.0 : m_holder.shortQty, shortType, true}};
    for (const Side& side : both) {
        if (side.quantity == 0)
            continue;
        // Applies to the short row of a Capital Return alone; other short income keeps its sign
        // and is marked by the flag and type.
        const bool negated = side.isShort && side.type == TransType::CapitalReturn;
        beginRow(m_holder.acctId, m_product.id, date, negated ? -amount : amount);
        RecSet& rs = *m_trans;
        // An income row leaves nothing on hand, so it opens no lot; the quantity it pays on goes
        // into bsquant.
        rs.setCols(QStringLiteral("qonhand"), 0.0);
        rs.setCols(QStringLiteral("typeoftrans"), int(side.type));
        if (side.isShort)
            rs.setCols(QStringLiteral("flags"), TransFlags::IsShort);
        // AtFactor pays on the principal outstanding: 100,000 at a factor of 0.8 is stored as
        // 80,000. With Original the quantity stays 100,000, since the factor change is already in
        // the amount.
        const bool mortgage = m_product.securityType == SecurityType::Mortgage
                              && mortgageQuantity == MortgageQuantity::AtFactor;
        rs.setCols(QStringLiteral("bsquant"), mortgage ? m_product.factor * side.quantity : side.quantity);
        const PostingResult r = post();
        if (!engineStored(r))
            return r;
    }
    return PostingResult::Done;
}

PostingResult GlobalPostingRows::PostReinvestTrans(const ReinvestTerms& terms, Price amount)
{
    // Besides meaning that nothing is reinvested, a zero price would be the divisor below.
    if (terms.unitPrice.isZero())
        return PostingResult::Done;
    struct Side {
        double quantity;
        TransType type;
        qint32 flags;
    };
    const Side both[] = {{m_holder.longQty, TransType::Purchase, TransFlags::Reinvest},
                         {m_holder.shortQty, TransType::ShortSale, TransFlags::Reinvest | TransFlags::IsShort}};
    for (const Side& side : both) {
        if (side.quantity == 0)
            continue;
        // The side's income buys shares at the unit price: quantity x amount / price.
        const long double exact = static_cast<long double>(side.quantity) * amount.raw() / terms.unitPrice.raw();
        // Both raw values have the same scale, so it cancels out: 100 shares at 0.50 and a unit
        // price of 20.00 give 2.5 shares, or 2 when cut to 0 decimals.
        const double shares = roundDownShares(static_cast<double>(exact), terms.roundDown);
        // A side whose income buys nothing after the cut is skipped, not refused, and the other
        // side still goes ahead. The negated test catches NaN too.
        if (!(shares > 0))
            continue;
        beginRow(m_holder.acctId, m_product.id, terms.date, terms.unitPrice);
        RecSet& rs = *m_trans;
        rs.setCols(QStringLiteral("bsquant"), shares);
        rs.setCols(QStringLiteral("qonhand"), shares);
        rs.setCols(QStringLiteral("typeoftrans"), int(side.type));
        rs.setCols(QStringLiteral("flags"), side.flags);
        // The new lot begins at the product's current factor, replacing the 1.0 from beginRow.
        rs.setCols(QStringLiteral("origmortfactor"), m_product.factor);
        rs.setCols(QStringLiteral("currmortfactor"), m_product.factor);
        const PostingResult r = post();
        if (!engineStored(r))
            return r;
    }
    return PostingResult::Done;
}

PostingResult GlobalPostingRows::PostClosingTrans(const Transaction& lot, const QDate& date, Price price)
{
    const bool shortSale = lot.nTypeOfTrans == int(TransType::ShortSale);
    // The Short Sale test comes first, so such a lot is covered even at a price of 0; the price
    // decides between sale and expiry for the rest.
    const TransType type = shortSale         ? TransType::ShortCover
                           : !price.isZero() ? TransType::Sale
                                             : TransType::OptionExpire;
    // An option written and now expiring is flagged short, which sets it apart from the expiry of
    // a bought one.
    const bool flaggedShort =
        shortSale || (lot.nTypeOfTrans == int(TransType::OptionWrite) && type == TransType::OptionExpire);
    // Account and product come from the lot, not from the holder or product given to the
    // constructor.
    beginRow(lot.lAcctID, lot.lProdID, date, price);
    RecSet& rs = *m_trans;
    rs.setCols(QStringLiteral("typeoftrans"), int(type));
    if (flaggedShort)
        rs.setCols(QStringLiteral("flags"), TransFlags::IsShort);
    // Ties the closing row to the lot it closes, for the whole quantity on hand.
    rs.setCols(QStringLiteral("buyid"), lot.lPurchaseID);
    rs.setCols(QStringLiteral("bsquant"), lot.fQuanOnHand);
    rs.setCols(QStringLiteral("qonhand"), 0.0);
    const PostingResult r = post();
    // A cash fund that was too small is reported as Done here; callers learn of it through
    // fundShort().
    return engineStored(r) ? PostingResult::Done : r;
}

GlobalPostingRows::DeliveredBasis GlobalPostingRows::AddDistributionLots(const DistributionShare& share,
                                                                         RoundDown roundDown, const QDate& date,
                                                                         const QDateTime& carryDate)
{
    return AddDistributionLots(share, roundDown, date, carryDate, carryDate);
}

GlobalPostingRows::DeliveredBasis GlobalPostingRows::AddDistributionLots(const DistributionShare& share,
                                                                         RoundDown roundDown, const QDate& date,
                                                                         const QDateTime& longCarryDate,
                                                                         const QDateTime& shortCarryDate)
{
    // The pointers let one loop body update the right side's remainder in the holder and its total
    // in the result.
    struct Side {
        double quantity;
        Currency basis;
        Currency* remainder;
        TransType type;
        qint32 flags;
        QDateTime carryDate;
        Currency* delivered;
    };
    // Both totals start at zero, and a side that gets no lot keeps zero.
    DeliveredBasis delivered;
    const Side both[] = {
        {m_holder.longQty, m_holder.longBasis, &m_holder.longRemainder, TransType::DeliverIn, TransFlags::FromDist,
         longCarryDate, &delivered.longBasis},
        {m_holder.shortQty, m_holder.shortBasis, &m_holder.shortRemainder, TransType::DeliverInShort,
         TransFlags::FromDist | TransFlags::IsShort, shortCarryDate, &delivered.shortBasis},
    };
    for (const Side& side : both) {
        if (side.quantity == 0)
            continue;
        const double unrounded = share.sharesPerShare * side.quantity;
        if (!(unrounded > 0))
            continue;
        // The row's part of the basis, priced over the shares before rounding,
        // so that a fraction cut off keeps its basis in the remainder.
        const Currency basis =
            Currency::fromRaw(roundedRaw(static_cast<long double>(side.basis.raw()) * share.percentBasis / 100.0L));
        const Price unitPrice = priceOfQuotient(static_cast<long double>(basis.raw())
                                                * (Price::Scale / Currency::Scale) / unrounded);
        // Take 25 shares with a basis of 1,000, 0.5 new shares for each and 25 percent of the
        // basis. That is 12.5 shares for 250, a unit price of 20; cut to 0 decimals, 12 shares
        // carry 240 and 10 goes to the remainder.
        const double shares = roundDownShares(unrounded, roundDown);
        // Added up over calls, so several distribution rows share one remainder per side. With a
        // cut, the lot's basis and its remainder together make exactly the row's part.
        if (roundDown)
            *side.remainder += basis - unitPrice.times(shares);
        // Placed after the remainder is updated: a side cut down to no shares gets no lot, but its
        // basis has been kept.
        if (!(shares > 0))
            continue;
        // The row takes the delivered product's id, not that of the product held.
        beginRow(m_holder.acctId, share.productId, date, unitPrice);
        RecSet& rs = *m_trans;
        rs.setCols(QStringLiteral("typeoftrans"), int(side.type));
        rs.setCols(QStringLiteral("flags"), side.flags);
        rs.setCols(QStringLiteral("bsquant"), shares);
        rs.setCols(QStringLiteral("qonhand"), shares);
        rs.setCols(QStringLiteral("UnitPriceAdj"), QVariant::fromValue(unitPrice));
        rs.setCols(QStringLiteral("CarryPriceAdj"), QVariant::fromValue(unitPrice));
        // Replaces the posting date from beginRow; an invalid carry date is stored as null.
        rs.setCols(QStringLiteral("carrydate"), side.carryDate.isValid() ? QVariant(side.carryDate) : QVariant());
        // Stored without PostTheTrade, so the engine does no lot or cash work for a delivered lot
        // and cannot refuse it.
        rs.Update();
        *side.delivered += unitPrice.times(shares);
    }
    return delivered;
}

} // namespace tavrell::trading
