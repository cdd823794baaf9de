#pragma once

#include "foundation/Currency.h"
#include "trading/Transaction.h"
#include "trading/TransactionRows.h"

#include <QDateTime>

namespace tavrell::positions {

/// The compact working lot of the position engine: a trade as the engine
/// read it (the stored columns of its `trans` row and what the loader
/// placed on it: its account's and product's positions, the product's
/// classes and current price), or the kept fields of a what-if trade.
///
/// It exists because an office's every trade may be loaded at once: a
/// whole `trading::Transaction` is three times its size, most of it values
/// a selector writes into the few lots it hands on. So the engine keeps
/// this record for every lot, positions and values copies made from it,
/// and makes a full Transaction only for a lot a selector changes in place
/// (GetPortData::fullLot); the lots as loaded need no second copy.
struct LoadedLot {
    qint32 lPurchaseID = 0;
    qint32 lAcctID = 0;
    qint32 lProdID = 0;
    qint32 lBuyID = 0;
    qint32 nAcctIndex = 0;
    qint32 nProdIndex = 0;
    qint32 nTypeOfTrans = 0;
    qint32 nSubTypeOfTrans = 0;
    qint32 nCurrency = 0;
    qint32 nSecyType = 0;
    qint32 nAssetClass = 0;
    qint32 nRiskCat = 0;
    QDateTime TransDate = trading::transZeroDate();
    QDateTime DateEntered = trading::transZeroDate();
    QDateTime sCarryDate = trading::transZeroDate();
    QDateTime sOrigFactorDate = trading::transZeroDate();
    QDateTime sCurrFactorDate = trading::transZeroDate();
    double fBuySellQuant = 0;
    double fQuanOnHand = 0;
    double fHeldAtHome = 0;
    double fOrigMortFactor = 0;
    double fCurrMortFactor = 0;
    double fYTM = 0;
    double fYTC = 0;
    Price fUnitPrice;
    Price fAdjUnitPrice;
    Price fAdjPerShareFees;
    Price fCarryPrice;
    Price fAdjCarryPrice;
    Price fCurrPrice;
    Currency fCommissions;
    Currency fMiscFees;
    Currency fSecFees;
    quint8 flags = 0; ///< the row's flags column, which holds the eight trade flags

    bool isShort() const { return flags & trading::TransFlags::IsShort; }
    bool isWhatIf() const { return flags & trading::TransFlags::WhatIf; }

    /// The kept fields of `lot`; every other field of a lot is one the
    /// engine works out and a loaded lot holds at its default.
    static LoadedLot of(const trading::Transaction& lot);
    /// Sets the kept fields of `lot`, leaving the others as they are.
    void applyTo(trading::Transaction& lot) const;
    /// A lot with the kept fields and every other field at its default.
    trading::Transaction toTransaction() const
    {
        trading::Transaction lot;
        applyTo(lot);
        return lot;
    }
};

} // namespace tavrell::positions
