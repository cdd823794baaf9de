/*
 * Moves a product between its database row and a ProductFields, in both directions.
 * writeProductRow and readProductRow first handle the columns common to all products, then ask
 * productLayout for the class of the product type and handle the columns of that class as well.
 * Both decide by the type code of the row, so the same code selects the same column groups on the
 * way in and on the way out. The ChoiceCache passed along supplies the type and rating lists
 * behind these decisions. Nothing here begins an edit or stores the row: that stays with the
 * caller.
 */
#include "records/ProductFields.h"

#include "records/RowValues.h"

#include "foundation/Currency.h"
#include "foundation/DecimalNumber.h"
#include "foundation/RecSet.h"
#include "trading/PortfolioLookups.h"

#include <QDateTime>
#include <cmath>

namespace tavrell::records {

using trading::SecurityClass;
using trading::SecurityType;
using namespace rowvalues;

// The position in this list is the code kept in `div_freq`: 4 is "Quarterly", 8 is "Bi-Monthly".
// Reordering the names, or inserting one in the middle, would change what stored rows mean, so a
// new name belongs at the end. readProductRow takes its upper limit from the size of the list and
// follows by itself. The list is built on the first call and the reference stays valid afterwards.
const QStringList& paymentFrequencyNames()
{
    static const QStringList names = {
        QStringLiteral("None"),      QStringLiteral("One Time"),    QStringLiteral("Weekly"),
        QStringLiteral("Monthly"),   QStringLiteral("Quarterly"),   QStringLiteral("Semi-Annual"),
        QStringLiteral("Annual"),    QStringLiteral("Bi-Weekly"),   QStringLiteral("Bi-Monthly"),
    };
    return names;
}

// Works in two steps: the type code is reduced to its base security type through the choices, and
// the class is then derived from that base type, not from the code itself.
ProductLayout productLayout(int productType, ChoiceCache& choices)
{
    // Must come before the lookup, which reads the product types from the same cache.
    trading::LoadProductTypes(choices);
    ProductLayout layout;
    layout.type = trading::GetBaseSecyType(productType, choices);
    layout.securityClass = trading::GetSecyClass(layout.type);
    return layout;
}

// Goes from the rating to its risk category through the "rating1" choices, and from there to a
// character code: category 1 gives 65 ('A'), category 8 gives 72 ('H'). The '@' for no category is
// 64, just below 'A', so it can never be taken for a real one.
int riskCategoryCode(int rating1, ChoiceCache& choices)
{
    choices.LoadChoices(QStringLiteral("rating1"));
    const int category = trading::GetRatingRiskCat(rating1, choices);
    // A map value outside the eight categories names none.
    if (category < 1 || category > trading::RiskCategoryCount)
        return int('@');
    return int('A') + category - 1;
}

namespace {

// Runs only for layouts with a tax exemption, and after writeProductRow has cleared the three
// flags: called earlier, its flags would be lost again.
void writeTaxColumns(const ProductFields& f, RecSet& rs)
{
    rs.setCols(QStringLiteral("tax_status_fed"), f.taxFederal);
    rs.setCols(QStringLiteral("tax_status_state"), f.taxState);
    rs.setCols(QStringLiteral("tax_free_local"), f.taxLocal);
    rs.setText(QStringLiteral("tax_free_state"), f.taxStateName);
    rs.setText(QStringLiteral("tax_free_locality"), f.taxLocalName);
}

void readTaxColumns(const RecSet& rs, ProductFields& f)
{
    f.taxFederal = flagOf(rs, QStringLiteral("tax_status_fed"));
    f.taxState = flagOf(rs, QStringLiteral("tax_status_state"));
    f.taxLocal = flagOf(rs, QStringLiteral("tax_free_local"));
    f.taxStateName = rs.Cols(QStringLiteral("tax_free_state")).toString();
    f.taxLocalName = rs.Cols(QStringLiteral("tax_free_locality")).toString();
}

// The counterpart of readBondColumns. A column added to one must be added to the other: if it were
// only written, saving a loaded product would replace the stored value with whatever the unread
// field holds.
void writeBondColumns(const ProductFields& f, RecSet& rs)
{
    setDate(rs, QStringLiteral("bnd_issue_date"), f.bondIssueDate);
    setNumber(rs, QStringLiteral("bnd_issue_price"), f.bondIssuePrice);
    setNumber(rs, QStringLiteral("bnd_redemption_value"), f.bondRedemptionValue);
    rs.setCols(QStringLiteral("bnd_prerefunded"), f.bondPreRefunded);
    setNumber(rs, QStringLiteral("bnd_call_price"), f.bondCallPrice);
    setDate(rs, QStringLiteral("bnd_call_date"), f.bondCallDate);
    setDate(rs, QStringLiteral("bnd_par_call_date"), f.bondParCallDate);
}

void readBondColumns(const RecSet& rs, ProductFields& f)
{
    f.bondIssueDate = dateOf(rs, QStringLiteral("bnd_issue_date"));
    f.bondIssuePrice = numberText(rs, QStringLiteral("bnd_issue_price"));
    f.bondRedemptionValue = numberText(rs, QStringLiteral("bnd_redemption_value"));
    f.bondPreRefunded = flagOf(rs, QStringLiteral("bnd_prerefunded"));
    f.bondCallPrice = numberText(rs, QStringLiteral("bnd_call_price"));
    f.bondCallDate = dateOf(rs, QStringLiteral("bnd_call_date"));
    f.bondParCallDate = dateOf(rs, QStringLiteral("bnd_par_call_date"));
}

} // namespace

// Sets the columns of the current row only; the caller makes the row ready for changes and calls
// Update. Columns of a class the product does not belong to are left as they are, except the three
// tax flags, which are cleared for every product.
void writeProductRow(const ProductFields& f, RecSet& rs, ChoiceCache& choices)
{
    // Derived from the title on each write and not read back by readProductRow. It must change
    // together with `secname`, or a search by the upper-case name would miss the product.
    rs.setText(QStringLiteral("upper_secname"), f.title.toUpper());
    // Without blanks around it: products and lookups find a product by its
    // symbol, and "IBM " would pass for another product beside "IBM".
    rs.setText(QStringLiteral("symbol"), f.symbol.trimmed());
    rs.setText(QStringLiteral("update_symbol"), f.updateSymbol);
    rs.setText(QStringLiteral("cusip"), f.cusip);
    setDate(rs, QStringLiteral("expiration_date"), f.expirationDate);
    rs.setText(QStringLiteral("secname"), f.title);
    rs.setText(QStringLiteral("secname2"), f.title2);
    rs.setText(QStringLiteral("secname3"), f.title3);

    rs.setCols(QStringLiteral("prod_cat_asset"), f.assetClass);
    rs.setCols(QStringLiteral("prod_cat_sectype"), f.productType);
    rs.setCols(QStringLiteral("suitability"), f.investmentObjective);
    rs.setCols(QStringLiteral("ind_cat"), f.industry);

    setNumber(rs, QStringLiteral("price"), f.unitPrice);
    setNumber(rs, QStringLiteral("factor"), f.factor);
    setDate(rs, QStringLiteral("price_date"), f.priceDate);

    rs.setCols(QStringLiteral("beensplit"), f.beenSplit);
    rs.setCols(QStringLiteral("autoprice"), f.automatic);

    setDate(rs, QStringLiteral("rating1_date"), f.rating1Date);
    setDate(rs, QStringLiteral("rating2_date"), f.rating2Date);
    rs.setCols(QStringLiteral("rating1"), f.rating1);
    rs.setCols(QStringLiteral("rating2"), f.rating2);
    // Derived from the first rating alone; the second plays no part. It is worked out anew on each
    // write, so it follows a changed rating without a field of its own.
    rs.setCols(QStringLiteral("risk_cat"), riskCategoryCode(f.rating1, choices));

    setNumber(rs, QStringLiteral("dividend"), f.dividend);
    setDate(rs, QStringLiteral("div_date"), f.payOn);
    // Empty notes go in as an invalid QVariant, not as an empty text.
    rs.setCols(QStringLiteral("theText"), f.notes.isEmpty() ? QVariant() : QVariant(f.notes));
    rs.setCols(QStringLiteral("div_freq"), f.frequency);

    // Cleared first for every type, so that a product changed from a tax-exempt type to another
    // does not keep the old flags. writeTaxColumns sets them again where the layout has an
    // exemption.
    rs.setCols(QStringLiteral("tax_status_fed"), false);
    rs.setCols(QStringLiteral("tax_status_state"), false);
    rs.setCols(QStringLiteral("tax_free_local"), false);

    // The class is the one of the type just written.
    const ProductLayout layout = productLayout(f.productType, choices);
    // These tests are separate, not a chain of else branches: a layout that answers yes to more
    // than one, say bond and tax exemption, gets the columns of each.
    if (layout.stock()) {
        setDate(rs, QStringLiteral("stk_ex_div_date"), f.exDividendDate);
        setNumber(rs, QStringLiteral("stk_current_dividend"), f.currentDividend);
        setNumber(rs, QStringLiteral("stk_beta"), f.beta);
        setNumber(rs, QStringLiteral("stk_marketcap"), f.marketCap);
        setNumber(rs, QStringLiteral("stk_p2e"), f.priceEarnings);
    }
    if (layout.bond())
        writeBondColumns(f, rs);
    if (layout.taxExemption())
        writeTaxColumns(f, rs);
    if (layout.option()) {
        rs.setCols(QStringLiteral("opt_put"), f.optionPut);
        setNumber(rs, QStringLiteral("opt_strike_price"), f.strikePrice);
        rs.setCols(QStringLiteral("opt_underlying_secy"), f.underlying);
        setNumber(rs, QStringLiteral("opt_stock_price"), f.stockPrice);
        setNumber(rs, QStringLiteral("opt_shares_per_contract"), f.sharesPerContract);
    }
    if (layout.fund()) {
        setNumber(rs, QStringLiteral("mut_pc_equity"), f.fundEquity);
        setNumber(rs, QStringLiteral("mut_pc_fixed"), f.fundFixed);
        setNumber(rs, QStringLiteral("mut_pc_cash"), f.fundCash);
        setNumber(rs, QStringLiteral("mut_pc_direct"), f.fundDirect);
        setNumber(rs, QStringLiteral("mut_pc_other"), f.fundOther);
    }
    if (layout.mortgage()) {
        setNumber(rs, QStringLiteral("mbk_averagelife"), f.averageLife);
        rs.setCols(QStringLiteral("mbk_poolnumber"), f.poolNumber);
        setDate(rs, QStringLiteral("mbk_issuedate"), f.mortgageIssueDate);
        setDate(rs, QStringLiteral("mbk_projectedmaturity"), f.projectedMaturity);
        rs.setCols(QStringLiteral("mbk_psa_type"), f.psaType);
        rs.setCols(QStringLiteral("mbk_collateral"), f.collateral);
    }
}

// Fills `f` from the current row. Fields of the classes the product does not belong to are not
// reset, so an `f` used before for another product would keep that product's values there: pass a
// fresh one.
void readProductRow(const RecSet& rs, ProductFields& f, ChoiceCache& choices)
{
    f.symbol = rs.Cols(QStringLiteral("symbol")).toString();
    f.updateSymbol = rs.Cols(QStringLiteral("update_symbol")).toString();
    f.cusip = rs.Cols(QStringLiteral("cusip")).toString();
    f.expirationDate = dateOf(rs, QStringLiteral("expiration_date"));
    f.title = rs.Cols(QStringLiteral("secname")).toString();
    f.title2 = rs.Cols(QStringLiteral("secname2")).toString();
    f.title3 = rs.Cols(QStringLiteral("secname3")).toString();

    const int asset = rs.Cols(QStringLiteral("prod_cat_asset")).toInt();
    // An asset class outside 0 to AssetClassCount - 1 is read as 0. The row itself is not changed,
    // but a later save of these fields stores the 0.
    f.assetClass = asset >= 0 && asset < trading::AssetClassCount ? asset : 0;
    // Taken as stored, without a range check, so that saving the product again does not change its
    // type.
    f.productType = rs.Cols(QStringLiteral("prod_cat_sectype")).toInt();
    f.investmentObjective = rs.Cols(QStringLiteral("suitability")).toInt();
    f.industry = rs.Cols(QStringLiteral("ind_cat")).toInt();

    f.unitPrice = numberText(rs, QStringLiteral("price"));
    f.factor = numberText(rs, QStringLiteral("factor"));
    f.priceDate = dateOf(rs, QStringLiteral("price_date"));

    f.beenSplit = rs.Cols(QStringLiteral("beensplit")).toBool();
    f.automatic = rs.Cols(QStringLiteral("autoprice")).toBool();

    f.rating1Date = dateOf(rs, QStringLiteral("rating1_date"));
    f.rating2Date = dateOf(rs, QStringLiteral("rating2_date"));
    f.rating1 = rs.Cols(QStringLiteral("rating1")).toInt();
    f.rating2 = rs.Cols(QStringLiteral("rating2")).toInt();

    f.dividend = numberText(rs, QStringLiteral("dividend"));
    f.payOn = dateOf(rs, QStringLiteral("div_date"));
    f.notes = rs.Cols(QStringLiteral("theText")).toString();
    const int frequency = rs.Cols(QStringLiteral("div_freq")).toInt();
    // Keeps the code usable as an index into the names: with nine names, 0 to 8 pass, while 9 or
    // -1 becomes 0, "None".
    f.frequency = frequency >= 0 && frequency < int(paymentFrequencyNames().size()) ? frequency : 0;

    // The class of the stored type, also when its code is no longer listed.
    const ProductLayout layout = productLayout(rs.Cols(QStringLiteral("prod_cat_sectype")).toInt(), choices);
    // The same tests as in writeProductRow, so each group written for a type is also read for it.
    if (layout.stock()) {
        f.exDividendDate = dateOf(rs, QStringLiteral("stk_ex_div_date"));
        f.currentDividend = numberText(rs, QStringLiteral("stk_current_dividend"));
        f.beta = numberText(rs, QStringLiteral("stk_beta"));
        f.marketCap = numberText(rs, QStringLiteral("stk_marketcap"));
        f.priceEarnings = numberText(rs, QStringLiteral("stk_p2e"));
    }
    if (layout.bond())
        readBondColumns(rs, f);
    if (layout.taxExemption())
        readTaxColumns(rs, f);
    if (layout.option()) {
        f.optionPut = flagOf(rs, QStringLiteral("opt_put"));
        f.strikePrice = numberText(rs, QStringLiteral("opt_strike_price"));
        f.underlying = rs.Cols(QStringLiteral("opt_underlying_secy")).toString();
        f.stockPrice = numberText(rs, QStringLiteral("opt_stock_price"));
        f.sharesPerContract = numberText(rs, QStringLiteral("opt_shares_per_contract"));
    }
    if (layout.fund()) {
        f.fundEquity = numberText(rs, QStringLiteral("mut_pc_equity"));
        f.fundFixed = numberText(rs, QStringLiteral("mut_pc_fixed"));
        f.fundCash = numberText(rs, QStringLiteral("mut_pc_cash"));
        f.fundDirect = numberText(rs, QStringLiteral("mut_pc_direct"));
        f.fundOther = numberText(rs, QStringLiteral("mut_pc_other"));
    }
    // A further class would need its own block both here and in writeProductRow.
    if (layout.mortgage()) {
        f.averageLife = numberText(rs, QStringLiteral("mbk_averagelife"));
        f.poolNumber = rs.Cols(QStringLiteral("mbk_poolnumber")).toString();
        f.mortgageIssueDate = dateOf(rs, QStringLiteral("mbk_issuedate"));
        f.projectedMaturity = dateOf(rs, QStringLiteral("mbk_projectedmaturity"));
        f.psaType = rs.Cols(QStringLiteral("mbk_psa_type")).toString();
        f.collateral = rs.Cols(QStringLiteral("mbk_collateral")).toString();
    }
}

} // namespace tavrell::records
