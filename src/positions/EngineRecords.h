#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace tavrell::positions {

/// What a set-up of the position engine answers.
enum class SetupResult : int {
    SetUp = 0,
    NoAccount = 104,      ///< no account could be loaded
    NoProduct = 105,      ///< no product could be loaded
    BlankDate = 106,      ///< a required date is blank
    LightSetupFailed = 1, ///< the light set-up: a blank end date or no account
    Error = -1,           ///< a run-time error; its message was shown
};

/// One loaded investment account, as the engine and the report writers use
/// it: its id, the market value the set-up works out (the cash of the end
/// date less the debt) and the columns the set-up reads.
struct Account {
    qint32 id = 0;
    Currency market_val;
    Currency cashbal;  ///< today's cash
    Currency debtbal;  ///< today's margin debt, kept positive
    /// The asset-class targets in percent: equity, fixed income, cash, direct.
    std::array<double, 4> asset_class_target{};
    /// The risk targets in percent of the categories "A" to "H" (risk1 to risk8).
    std::array<double, 8> risk{};
    QDate DateOpen;
};

/// One loaded product with the values the engine prices and values lots
/// by. The price and the mortgage factor are exact prices: a factor keeps
/// eight decimals, and a price held in single precision would lose cents
/// on a large position. A blank `price_date` (a null QDate) means the
/// product has no price on the date the prices were loaded for; its price
/// is 0 and its factor 1 then.
///
/// The income columns keep "blank" apart from 0: a product whose dividend
/// or payment frequency is blank projects no income.
struct Product {
    qint32 id = 0;
    QString symbol;
    QString secname;
    Price price;
    Price factor = Price::fromRaw(Price::Scale);
    QDate price_date;
    bool beensplit = false;
    qint32 prod_cat_sectype = 0; ///< the product type code (a "prodtypes" entry)
    qint32 prod_cat_asset = 0;   ///< trading::AssetClass
    qint32 suitability = 0;
    /// The risk category as the product view stores it: the character code
    /// of its letter ("A" 65 to "H" 72); "@" (64), 0 and any other code none.
    qint32 risk_cat = 0;
    /// The category's number from 0 ("A") to 7 ("H"), the index of the
    /// account's risk target; -1 for none.
    qint32 riskCategory() const { return risk_cat >= 'A' && risk_cat <= 'H' ? risk_cat - 'A' : -1; }
    std::optional<Currency> dividend; ///< yearly income per unit; a coupon rate as a fraction of par
    QDate div_date;                   ///< a payment date: its month, and for one-time payments the date
    std::optional<qint32> div_freq;   ///< PaymentFrequency code, any stored value
    QDate expiration_date;            ///< maturity or expiration
    QDate bnd_call_date;
    std::optional<Currency> bnd_call_price; ///< per unit of par; blank: no call price known
    bool bnd_prerefunded = false;     ///< refunded early: it matures at its call
    QDate bnd_par_call_date;
    bool tax_status_fed = false;      ///< "Federal Tax Free"
    bool tax_status_state = false;    ///< "State Tax Free"
    bool tax_free_local = false;      ///< "Local Tax Free"
};

/// The products rows that stand for cash, debt, money funds and expenses
/// ("***CASH***", "***DEBT***", "***FUNDS***", "****EXP****"): never priced
/// or split. The comparison is exact and case-sensitive.
bool isPseudoProduct(const QString& symbol);

} // namespace tavrell::positions
