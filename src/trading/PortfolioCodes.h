#pragma once

#include "foundation/CodeLists.h"
#include "foundation/TransFlags.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrell::trading {

/// The type of a trade: the code kept in trans.typeoftrans. Codes 0 to 37 are
/// offered for posting; 38 to 46 are written by the program itself (splits,
/// distributions, loans). Stored values outside 0 to 46 can be read back, so
/// every routine below answers for any value.
enum class TransType : int {
    Purchase = 0,
    DeliverIn = 1,
    ShortSale = 2,
    DeliverInShort = 3,
    DeliverInToClient = 4,
    OptionWrite = 5,
    DeliverInToStreet = 6,
    DeliverOutFromStreet = 7,
    Sale = 8,
    DeliverOut = 9,
    ShortCover = 10,
    DeliverOutShort = 11,
    DeliverOutFromClient = 12,
    OptionCover = 13,
    OptionExercise = 14,
    OptionAssignment = 15,
    OptionExpire = 16,
    CapitalReturn = 17,
    FundsIn = 18,
    FundsOut = 19,
    TaxForeign = 20,
    TaxFederal = 21,
    TaxState = 22,
    TaxLocal = 23,
    CapGainsDist = 24,
    DividendIncome = 25,
    DividendShort = 26,
    InterestIncome = 27,
    InterestShort = 28,
    Expense = 29,
    FeeAccounting = 30,
    FeeManagerial = 31,
    FeeAdministrative = 32,
    FeeAdvisory = 33,
    FeeSec = 34,
    FeeLegal = 35,
    FeeOther = 36,
    MarginInterestPaid = 37,
    Reinvestment = 38,
    Split = 39,
    StockDividend = 40,
    Distribution = 41,
    NewFactor = 42,
    Loan = 43,
    LoanPayment = 44,
    LoanInterest = 45,
    LoanPrincipal = 46,
};
inline constexpr int TransTypeCount = 47;

/// The base security type of a product type (the map value of a "prodtypes"
/// entry), 1 to 24; 0 stands for none.
enum class SecurityType : int {
    None = 0,
    CommonStock = 1,
    PreferredStock = 2,
    MuniBond = 3,
    CorporateBond = 4,
    Option = 5,
    MutualFund = 6,
    Treasury = 7,
    CD = 8,
    Mortgage = 9,
    UIT = 10,
    MoneyMarket = 11,
    Direct = 12,
    Future = 13,
    Rights = 14,
    LifeInsurance = 15,
    Annuity = 16,
    RealEstate = 17,
    Currency = 18,
    Coins = 19,
    Other = 20,
    MixedFund = 21,
    Loan = 22,
    Index = 23,
    IndexDelta = 24,
};
inline constexpr int SecurityTypeCount = 24;

/// The layout class of a security type: which fields the product view shows
/// and how the position engine values a holding.
enum class SecurityClass : int {
    None = -1,
    Stock = 0,
    FixedIncome = 1,
    Option = 2,
    MutualFund = 3,
    MortgageBacked = 4,
};

/// products.prod_cat_asset.
enum class AssetClass : int { Equity = 0, Fixed = 1, Cash = 2, Direct = 3, Other = 4 };
inline constexpr int AssetClassCount = 5;

/// Risk categories 1 to 8, shown as the letters "A" to "H".
inline constexpr int RiskCategoryCount = 8;

/// The first day a trade may be dated: an account's values count its trades
/// from this day on, so a trade dated before it would be posted and its
/// cash moved but left out of them. Trades are posted up to today.
inline QDate firstTradeDay() { return QDate(1920, 1, 1); }
/// The refusal of a trade dated before it: "Trades canNOT be posted with a
/// date before 1/1/1920.", the day in the short date form.
QString beforeFirstTradeDayText();

/// The name of a transaction type ("Purchase" ... "Loan Principal"); an
/// empty text outside 0 to 46.
QString transTypeName(TransType type);
/// The 47 names, code 0 first.
const QStringList& transTypeNames();
/// Whether the posting dialog offers the type: codes 0 to 37.
bool isOfferedForPosting(TransType type);
/// The 38 types the posting dialog offers, in the order it lists them.
const QList<TransType>& postingOrder();

/// "Common Stock" ... "Index Delta": the name of security type k is entry k - 1.
const QStringList& securityTypeNames();
/// "Equity", "Fixed", "Cash", "Direct", "Other", in code order.
const QStringList& assetClassNames();
/// "A" to "H": the letter of risk category k is entry k - 1.
const QStringList& riskCategoryLetters();

/// The posting dialog's list of transaction types: name and code, in posting order.
QList<ChoiceItem> transTypePostingItems();

/// The layout class of a base security type; None for 0, 10 to 20, 22 to 24
/// and any value outside 1 to 24.
SecurityClass GetSecyClass(SecurityType type);

/// A trade that opens a lot: codes 0 to 5.
bool IsOpeningTrans(TransType type);
/// A trade that closes lots: codes 8 to 16.
bool IsClosingTrans(TransType type);
/// Which way the trade moves the account's cash: +1 in, -1 out for the
/// postable types, 0 for the program's own types 38 to 46 and for any code
/// outside 0 to 46.
int GetCashSign(TransType type);

/// The year fraction between two dates: whole days between them (never
/// negative), one more when `inclusive`, divided by 366 when the year of
/// `date2` is a leap year and by 365 otherwise. The year of `date2` decides
/// also when it is the earlier date, as the stored values have always been
/// computed that way.
double YearFraction(QDate date1, QDate date2, bool inclusive);

/// The text of a trade's flags ("Mod/Dist/Reinvest"); the one routine lives
/// with the other codes every layer shares.
using tavrell::GetTransFlagsText;

} // namespace tavrell::trading
