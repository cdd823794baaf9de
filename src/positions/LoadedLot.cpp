/*
 * Converts between the full Transaction and the compact LoadedLot by copying the same set of
 * fields in each direction. LoadedLot::of packs the eight trade flags into one byte, and applyTo
 * unpacks them again. LotBook uses the first to index what-if trades beside the loaded ones, and
 * the second, through toTransaction, to hand out a lot as entered.
 */
#include "positions/LoadedLot.h"

#include "trading/TransactionRows.h"

namespace tavrell::positions {

using trading::Transaction;
namespace F = trading::TransFlags;

// A field added to the struct must be copied here and in applyTo; missing from either, it silently
// falls back to a default or stale value.
LoadedLot LoadedLot::of(const Transaction& t)
{
    LoadedLot l;
    // LotBook matches a close's lBuyID to its lot's lPurchaseID, and finds capital returns by
    // nAcctIndex and nProdIndex.
    l.lPurchaseID = t.lPurchaseID;
    l.lAcctID = t.lAcctID;
    l.lProdID = t.lProdID;
    l.lBuyID = t.lBuyID;
    l.nAcctIndex = t.nAcctIndex;
    l.nProdIndex = t.nProdIndex;
    l.nTypeOfTrans = t.nTypeOfTrans;
    l.nSubTypeOfTrans = t.nSubTypeOfTrans;
    l.nCurrency = t.nCurrency;
    l.nSecyType = t.nSecyType;
    l.nAssetClass = t.nAssetClass;
    l.nRiskCat = t.nRiskCat;
    l.TransDate = t.TransDate;
    l.DateEntered = t.DateEntered;
    l.sCarryDate = t.sCarryDate;
    l.sOrigFactorDate = t.sOrigFactorDate;
    l.sCurrFactorDate = t.sCurrFactorDate;
    // Quantities keep the sign they have in the source; LotBook::positionLot restarts from this
    // one.
    l.fBuySellQuant = t.fBuySellQuant;
    l.fQuanOnHand = t.fQuanOnHand;
    l.fHeldAtHome = t.fHeldAtHome;
    l.fOrigMortFactor = t.fOrigMortFactor;
    l.fCurrMortFactor = t.fCurrMortFactor;
    l.fYTM = t.fYTM;
    l.fYTC = t.fYTC;
    l.fUnitPrice = t.fUnitPrice;
    l.fAdjUnitPrice = t.fAdjUnitPrice;
    l.fAdjPerShareFees = t.fAdjPerShareFees;
    l.fCarryPrice = t.fCarryPrice;
    l.fAdjCarryPrice = t.fAdjCarryPrice;
    l.fCurrPrice = t.fCurrPrice;
    l.fCommissions = t.fCommissions;
    l.fMiscFees = t.fMiscFees;
    l.fSecFees = t.fSecFees;
    // Each flag owns one bit, so a short what-if trade stores WhatIf | IsShort, which isShort and
    // isWhatIf test directly. The cast narrows the int that the | operators yield.
    l.flags = quint8((t.bWhatIfFlag ? F::WhatIf : 0) | (t.bExFromPerfFlag ? F::ExFromPerf : 0)
                     | (t.bRecIsModFlag ? F::RecIsMod : 0) | (t.bIsModelFlag ? F::IsModel : 0)
                     | (t.bIsShortFlag ? F::IsShort : 0) | (t.bHeldAtHomeFlag ? F::HeldAtHome : 0)
                     | (t.bFromDistFlag ? F::FromDist : 0) | (t.bReinvestFlag ? F::Reinvest : 0));
    return l;
}

// Figures outside the compact set, such as fGain or fPurchCost, survive in a reused target;
// toTransaction avoids that by starting from a new Transaction.
void LoadedLot::applyTo(Transaction& t) const
{
    t.lPurchaseID = lPurchaseID;
    t.lAcctID = lAcctID;
    t.lProdID = lProdID;
    t.lBuyID = lBuyID;
    t.nAcctIndex = nAcctIndex;
    t.nProdIndex = nProdIndex;
    t.nTypeOfTrans = nTypeOfTrans;
    t.nSubTypeOfTrans = nSubTypeOfTrans;
    t.nCurrency = nCurrency;
    t.nSecyType = nSecyType;
    t.nAssetClass = nAssetClass;
    t.nRiskCat = nRiskCat;
    t.TransDate = TransDate;
    t.DateEntered = DateEntered;
    t.sCarryDate = sCarryDate;
    t.sOrigFactorDate = sOrigFactorDate;
    t.sCurrFactorDate = sCurrFactorDate;
    t.fBuySellQuant = fBuySellQuant;
    t.fQuanOnHand = fQuanOnHand;
    t.fHeldAtHome = fHeldAtHome;
    t.fOrigMortFactor = fOrigMortFactor;
    t.fCurrMortFactor = fCurrMortFactor;
    t.fYTM = fYTM;
    t.fYTC = fYTC;
    t.fUnitPrice = fUnitPrice;
    t.fAdjUnitPrice = fAdjUnitPrice;
    t.fAdjPerShareFees = fAdjPerShareFees;
    t.fCarryPrice = fCarryPrice;
    t.fAdjCarryPrice = fAdjCarryPrice;
    t.fCurrPrice = fCurrPrice;
    t.fCommissions = fCommissions;
    t.fMiscFees = fMiscFees;
    t.fSecFees = fSecFees;
    // A clear bit resets its flag too, so nothing set earlier on the target remains.
    t.bWhatIfFlag = flags & F::WhatIf;
    t.bExFromPerfFlag = flags & F::ExFromPerf;
    t.bRecIsModFlag = flags & F::RecIsMod;
    t.bIsModelFlag = flags & F::IsModel;
    t.bIsShortFlag = flags & F::IsShort;
    t.bHeldAtHomeFlag = flags & F::HeldAtHome;
    t.bFromDistFlag = flags & F::FromDist;
    t.bReinvestFlag = flags & F::Reinvest;
}

} // namespace tavrell::positions
