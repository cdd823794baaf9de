#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QDateTime>
#include <array>

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::trading {

/// The date a Transaction holds where it has none: 30 December 1899.
QDateTime transZeroDate();

/// One trade or tax lot in memory: the columns of a `trans` row (see
/// TransactionRows.h for the row it mirrors) and the values the position
/// engine computes for the lot.
///
/// A plain value with public fields in the order the system has always
/// declared them. A new object holds zero in every number, false in every
/// flag and the zero date in every date. Amounts (fees, basis, market value,
/// gains, income, proceeds) are Currency; prices per unit are exact Price
/// values of eight decimals; quantities, factors, percentages and yields are
/// doubles; codes, counts and indexes are 32-bit.
class Transaction {
public:
    // Identity and classification.
    qint32 lAcctID = 0;
    qint32 lProdID = 0;
    qint32 nAcctIndex = 0;    ///< the position engine's 0-based position of the lot's account
    qint32 nProdIndex = 0;    ///< the position engine's 0-based position of the lot's product
    qint32 lPurchaseID = 0;   ///< the row's id
    qint32 lBuyID = 0;        ///< the lot a closing trade closes; 0 when it names none
    qint32 nSecyType = 0;
    qint32 nAssetClass = 0;
    qint32 nRiskCat = 0;      ///< the risk letter's distance from "A"; -1 for none (the engine's loader)
    qint32 nTypeOfTrans = 0;  ///< a TransType code
    qint32 nSubTypeOfTrans = 0; ///< the CloseMethod of a closing trade
    qint32 nCurrency = 0;
    bool bFlags = false;      ///< a working mark of posting; no column holds it
    QDateTime TransDate = transZeroDate();
    QDateTime DateEntered = transZeroDate();

    // Trade values, as stored.
    double fBuySellQuant = 0;
    double fQuanOnHand = 0;
    double fHeldAtHome = 0;
    Price fUnitPrice;
    Price fAdjUnitPrice;
    Price fCarryPrice;
    Price fAdjCarryPrice;
    QDateTime sCarryDate = transZeroDate();
    Price fAdjPerShareFees;
    Currency fCommissions;
    Currency fMiscFees;
    Currency fSecFees;
    Currency fNonCommissions;
    QDateTime sOrigFactorDate = transZeroDate();
    QDateTime sCurrFactorDate = transZeroDate();
    double fOrigMortFactor = 0;
    double fCurrMortFactor = 0;
    double fYTM = 0;
    double fYTC = 0;
    bool bSolicited = false;
    qint32 nSourceDest = 0;
    bool bWhatIfFlag = false;     ///< flags bit 1
    bool bExFromPerfFlag = false; ///< flags bit 2
    bool bRecIsModFlag = false;   ///< flags bit 4
    bool bIsModelFlag = false;    ///< flags bit 8
    bool bIsShortFlag = false;    ///< flags bit 16
    bool bHeldAtHomeFlag = false; ///< flags bit 32
    bool bFromDistFlag = false;   ///< flags bit 64
    bool bReinvestFlag = false;   ///< flags bit 128

    // Values the position engine computes.
    Price fCurrPrice;
    Currency fBasisCost;
    Price fOrigPrice;
    double fDispQuant = 0;
    Currency fMarketVal;
    Currency fGainLoss;
    double fPercentGL = 0;
    double fFixedCurrYTM = 0;
    qint32 nShortTerm = 0;
    qint32 nBuyIdx = 0;
    QDateTime sDateBought = transZeroDate();
    Currency fPurchCost;
    Currency fGain;
    Currency fLoss;
    double fAnnSimpleApprec = 0;
    double fAnnAppreciation = 0;
    double fStartQuant = 0;
    double fBoughtQuant = 0;
    double fSoldQuant = 0;
    double fEndQuant = 0;
    Currency fRealGL;
    /// afIncome0 to afIncome11: projected income of the next twelve months; afIncome12: of a year.
    std::array<Currency, 13> afIncome{};
    Currency fOrigCostPlusReinvest;
    Currency fTotalMktValue;
    Currency fTaxCost;
    Currency fTaxGL;
    double fPercentTaxGL = 0;
    bool bAtMktPrice = false;
    double orig_yield = 0;
    double current_yield = 0;
    QDateTime acquired_date = transZeroDate();
    qint32 nMaturityYear = 0;
    double fDuration = 0;
    Price fAccruedInterest;   ///< per unit held
    Currency fAdjBasisCost;
    Price fAdjUnitCost;
    bool bIsFormer = false;
    double fRiskTarget = 0;
    double fAssetTarget = 0;
    qint32 nTaxable = 0;
    QDateTime dtExpirationDate = transZeroDate();
    QDateTime dtClosed = transZeroDate();

    /// Copies every field of `source`, the closing date included.
    void Copy(const Transaction& source) { *this = source; }

    /// A lot as it was traded, before any split or close: its adjusted unit
    /// and carry prices those it was traded at, and its whole fees (not per
    /// unit) kept for the splits to divide.
    void takeTradedFigures()
    {
        fAdjUnitPrice = fUnitPrice;
        fAdjCarryPrice = fCarryPrice;
        fAdjPerShareFees = Price::fromCurrency(fMiscFees + fCommissions + fSecFees);
    }

    /// Writes this lot into the current row of `container`: each column whose
    /// field name (the part after the first ".", compared without case) is
    /// one this record knows receives the value; other columns keep theirs.
    /// Besides the fields it fills the derived report columns: risk_cat (65
    /// plus the risk category, 100 for none), original_yield and
    /// current_yield (the year's income over the basis and over the market
    /// value, 0 when that is 0), fAccruedInterest (per unit times the
    /// quantity held) and expperiod (how far away the expiration lies, seen
    /// from `today`, 0 when it lies before `end`, -1 when the lot holds no
    /// expiration date). Throws CatalogError when
    /// the container has no current row.
    void CopyToRc(catalog::RptContainer& container, const QDate& end, const QDate& today = QDate::currentDate()) const;

    bool operator==(const Transaction&) const = default;
};

} // namespace tavrell::trading
