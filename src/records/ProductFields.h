#pragma once

#include "foundation/CodeLists.h"
#include "trading/PortfolioCodes.h"

#include <QString>
#include <QVariant>

namespace tavrell {
class RecSet;
}
namespace tavrell::records {

/// The entries of the product view's frequency box (`div_freq`, the codes of
/// `positions::PaymentFrequency`): "None", "One Time", ... "Bi-Monthly", in code order.
const QStringList& paymentFrequencyNames();

/// What the product view's controls hold, one member per control: texts as
/// typed, number boxes as their text (a blank or non-numeric box counts as
/// 0), dates as a QDateTime or Null (blank), code boxes as the chosen entry's
/// code, list boxes as their list index, check boxes as true or false.
/// `readProductRow` and `writeProductRow` move it to and from a `products`
/// row, so the binding is tested without widgets.
struct ProductFields {
    // Header.
    QString symbol, updateSymbol, cusip;
    QVariant expirationDate;
    QString title, title2, title3;
    int assetClass = 0;           ///< list index, `AssetClass`
    int productType = 0;          ///< code of "prodtypes"
    int investmentObjective = 0;  ///< code of "invobj"
    int industry = 0;             ///< code of "indsecs"

    // General tab.
    QString unitPrice, factor;
    QVariant priceDate;
    bool beenSplit = false;       ///< not a control: the view's split flag
    bool automatic = false;
    QVariant rating1Date, rating2Date;
    int rating1 = 0, rating2 = 0; ///< codes of "rating1" and "rating2"
    QString dividend;
    QVariant payOn;
    QString notes;
    int frequency = 0;            ///< list index, `positions::PaymentFrequency`
    QString currentDividend;      ///< shown for every product, kept by stocks only

    // Stock.
    QVariant exDividendDate;
    QString beta, marketCap, priceEarnings;
    // Fixed income, and preferred stock.
    QVariant bondIssueDate;
    QString bondIssuePrice, bondRedemptionValue;
    bool bondPreRefunded = false;
    QString bondCallPrice;
    QVariant bondCallDate, bondParCallDate;
    // Tax exemption.
    bool taxFederal = false, taxState = false, taxLocal = false;
    QString taxStateName, taxLocalName;
    // Options.
    bool optionPut = false;
    QString strikePrice, underlying, stockPrice, sharesPerContract;
    // Fund allocation, percent.
    QString fundEquity, fundFixed, fundCash, fundDirect, fundOther;
    // Mortgage backed.
    QString averageLife, poolNumber;
    QVariant mortgageIssueDate, projectedMaturity;
    QString psaType, collateral;
};

/// Which frames of the type tab a product type has: its base security type
/// and layout class.
struct ProductLayout {
    trading::SecurityType type = trading::SecurityType::None;
    trading::SecurityClass securityClass = trading::SecurityClass::None;
    bool stock() const { return securityClass == trading::SecurityClass::Stock; }
    bool bond() const
    {
        return securityClass == trading::SecurityClass::FixedIncome
            || (stock() && type == trading::SecurityType::PreferredStock);
    }
    /// Fixed income, mutual funds, UITs and money-market funds.
    bool taxExemption() const
    {
        return securityClass == trading::SecurityClass::FixedIncome
            || securityClass == trading::SecurityClass::MutualFund
            || (securityClass == trading::SecurityClass::None
                && (type == trading::SecurityType::UIT || type == trading::SecurityType::MoneyMarket));
    }
    bool option() const { return securityClass == trading::SecurityClass::Option; }
    bool fund() const { return securityClass == trading::SecurityClass::MutualFund; }
    bool mortgage() const { return securityClass == trading::SecurityClass::MortgageBacked; }
    /// Whether the type tab is shown at all.
    bool typeTab() const { return securityClass != trading::SecurityClass::None || taxExemption(); }
};

/// The layout of a product type code, through the published "prodtypes".
ProductLayout productLayout(int productType, ChoiceCache& choices = sessionChoices());

/// products.risk_cat as stored: the character code of the risk letter of the
/// first rating ("A" 65 for category 1 to "H" 72 for 8); 64 ("@") for a
/// rating without a category.
int riskCategoryCode(int rating1, ChoiceCache& choices = sessionChoices());

/// Writes the fields into the cursor's current row (the caller has called
/// Edit or AddNew and calls Update after). `upper_secname` and `risk_cat`
/// are derived; the flags of the tax exemption are written 0 unless the
/// class keeps them; columns of the other classes keep what the row held.
/// Errors of a column write reach the caller.
void writeProductRow(const ProductFields& fields, RecSet& rs, ChoiceCache& choices = sessionChoices());

/// Fills the fields from the cursor's current row. A code that its list no
/// longer has reads as 0 ("Unspecified"), as the combo box shows it; the
/// fields of the classes the type does not have keep what they held.
void readProductRow(const RecSet& rs, ProductFields& fields, ChoiceCache& choices = sessionChoices());

} // namespace tavrell::records
