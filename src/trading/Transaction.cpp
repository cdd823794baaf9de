/*
 * Turns one Transaction into cells of a report row. A table built once maps lower-case column
 * names to small functions, each reading a field or deriving a figure from the lot. CopyToRc walks
 * the container's columns, strips the table alias, looks the name up and stores what the function
 * gives. The row decides what is filled: a lookup that fails or a function without a value leaves
 * the cell untouched.
 */
#include "trading/Transaction.h"

#include "catalog/RptContainer.h"
#include "foundation/DateText.h"
#include "trading/PortfolioCodes.h"

#include <QHash>
#include <functional>
#include <optional>

namespace tavrell::trading {

QDateTime transZeroDate()
{
    // Every new Transaction holds it in a dozen fields: made once, not once per field.
    static const QDateTime zero(ZeroDate(), QTime(0, 0));
    return zero;
}

namespace {

// Holds the lot by reference, so it must not outlive the CopyToRc call that makes it. The two
// dates serve expirationPeriod; the other column functions read only the lot.
struct CopyContext {
    const Transaction& t;
    QDate end;
    QDate today;
};

/// What a report column receives; nullopt leaves the cell as it is.
using ColumnValue = std::function<std::optional<QVariant>(const CopyContext&)>;

// Wraps the value under its own type, so a Currency or Price reaches the container exact rather
// than as a double.
template <typename T>
QVariant value(const T& v)
{
    return QVariant::fromValue(v);
}

// The zero test keeps the division defined. For example, a part of 50 over a whole of 800 gives
// 6.25.
double ratioPercent(Currency part, Currency whole)
{
    return whole.isZero() ? 0.0 : 100.0 * part.toDouble() / whole.toDouble();
}

/// How far the lot's expiration lies: -1 when it holds no date (the zero
/// date, which a product stored with the zero date for its expiration also
/// gives), 0 when before the report's end, then 1 up to a quarter year, 2 up
/// to a year, 3 up to three, 4 up to five, 5 up to ten, 6 beyond; no value
/// when it is not ahead of today.
std::optional<QVariant> expirationPeriod(const CopyContext& c)
{
    const QDate expires = c.t.dtExpirationDate.date();
    // This must come before the comparison with the report's end: the zero date of 1899 would
    // otherwise pass for an expired lot and give 0 instead of -1.
    if (!expires.isValid() || expires == ZeroDate())
        return QVariant(qint32(-1));
    if (expires < c.end)
        return QVariant(qint32(0));
    const double years = YearFraction(c.today, expires, true);
    // Reached with 0 or less when the report's end is not after today: an expiration may then be
    // on or after the end and still not ahead of today.
    if (years <= 0)
        return std::nullopt;
    // The limits must stay ascending, because the first one not exceeded wins. Exactly 0.25 years
    // gives 1, 0.26 gives 2, 4 gives 4 and 12 passes them all to give 6.
    constexpr std::pair<double, qint32> bounds[] = {{0.25, 1}, {1, 2}, {3, 3}, {5, 4}, {10, 5}};
    for (const auto& [limit, period] : bounds)
        if (years <= limit)
            return QVariant(period);
    return QVariant(qint32(6));
}

// Keys must be lower case, since CopyToRc lowers the name before looking it up. Inserting a key
// twice would replace the earlier entry.
QHash<QString, ColumnValue> columnValues()
{
    QHash<QString, ColumnValue> m;
    // The member pointer is captured by value because the stored function outlives this call; no
    // lot is bound until a context is passed in.
    const auto field = [&m](const char* name, auto member) {
        m.insert(QString::fromLatin1(name).toLower(),
                 [member](const CopyContext& c) -> std::optional<QVariant> { return value(c.t.*member); });
    };
    using T = Transaction;
    field("nAcctIndex", &T::nAcctIndex);
    field("nProdIndex", &T::nProdIndex);
    field("lPurchaseID", &T::lPurchaseID);
    field("lBuyID", &T::lBuyID);
    field("nSecyType", &T::nSecyType);
    field("nAssetClass", &T::nAssetClass);
    // Sent as a character code: category 0 gives 65, category 2 gives 67, and a negative one gives
    // 100.
    m.insert(QStringLiteral("risk_cat"), [](const CopyContext& c) -> std::optional<QVariant> {
        return QVariant(c.t.nRiskCat < 0 ? qint32(100) : qint32('A' + c.t.nRiskCat));
    });
    field("nTypeOfTrans", &T::nTypeOfTrans);
    field("nSubTypeOfTrans", &T::nSubTypeOfTrans);
    field("nCurrency", &T::nCurrency);
    field("bFlags", &T::bFlags);
    field("TransDate", &T::TransDate);
    field("DateEntered", &T::DateEntered);
    field("fBuySellQuant", &T::fBuySellQuant);
    field("fQuanOnHand", &T::fQuanOnHand);
    field("fHeldAtHome", &T::fHeldAtHome);
    field("fUnitPrice", &T::fUnitPrice);
    field("fAdjUnitPrice", &T::fAdjUnitPrice);
    field("fCommissions", &T::fCommissions);
    field("fNonCommissions", &T::fNonCommissions);
    field("fMiscFees", &T::fMiscFees);
    field("fSecFees", &T::fSecFees);
    field("fCarryPrice", &T::fCarryPrice);
    field("fAdjCarryPrice", &T::fAdjCarryPrice);
    field("sCarryDate", &T::sCarryDate);
    field("fAdjPerShareFees", &T::fAdjPerShareFees);
    field("sOrigFactorDate", &T::sOrigFactorDate);
    field("sCurrFactorDate", &T::sCurrFactorDate);
    field("fOrigMortFactor", &T::fOrigMortFactor);
    field("fCurrMortFactor", &T::fCurrMortFactor);
    field("fYTM", &T::fYTM);
    field("fYTC", &T::fYTC);
    field("bSolicited", &T::bSolicited);
    field("nSourceDest", &T::nSourceDest);
    field("bWhatIfFlag", &T::bWhatIfFlag);
    field("bExFromPerfFlag", &T::bExFromPerfFlag);
    field("bRecIsModFlag", &T::bRecIsModFlag);
    field("bIsModelFlag", &T::bIsModelFlag);
    field("bIsShortFlag", &T::bIsShortFlag);
    field("bHeldAtHomeFlag", &T::bHeldAtHomeFlag);
    field("bFromDistFlag", &T::bFromDistFlag);
    field("bReinvestFlag", &T::bReinvestFlag);
    field("fCurrPrice", &T::fCurrPrice);
    field("fBasisCost", &T::fBasisCost);
    field("fOrigPrice", &T::fOrigPrice);
    field("fDispQuant", &T::fDispQuant);
    field("fMarketVal", &T::fMarketVal);
    field("fGainLoss", &T::fGainLoss);
    field("fPercentGL", &T::fPercentGL);
    field("fFixedCurrYTM", &T::fFixedCurrYTM);
    field("nShortTerm", &T::nShortTerm);
    // A second column name for the same member, as are IsWhatIf, IsMarketPrice and IsNonStreet
    // further down.
    field("whenheld", &T::nShortTerm);
    field("nBuyIdx", &T::nBuyIdx);
    field("sDateBought", &T::sDateBought);
    field("fPurchCost", &T::fPurchCost);
    field("fGain", &T::fGain);
    field("fLoss", &T::fLoss);
    field("fAnnSimpleApprec", &T::fAnnSimpleApprec);
    field("fAnnAppreciation", &T::fAnnAppreciation);
    field("fStartQuant", &T::fStartQuant);
    field("fBoughtQuant", &T::fBoughtQuant);
    field("fSoldQuant", &T::fSoldQuant);
    field("fEndQuant", &T::fEndQuant);
    field("fRealGL", &T::fRealGL);
    // Thirteen columns, afincome0 to afincome12, matching the array's size. The index is captured
    // by value, so each function keeps its own month.
    for (int month = 0; month < 13; ++month)
        m.insert(QStringLiteral("afincome%1").arg(month), [month](const CopyContext& c) -> std::optional<QVariant> {
            return value(c.t.afIncome[static_cast<size_t>(month)]);
        });
    field("fOrigCostPlusReinvest", &T::fOrigCostPlusReinvest);
    field("fTotalMktValue", &T::fTotalMktValue);
    field("bAtMktPrice", &T::bAtMktPrice);
    // Both yields are worked out here from afIncome[12], not taken from the members orig_yield and
    // current_yield. Income of 500 on a basis of 10000 gives 5; on a market value of 12500 it
    // gives 4.
    m.insert(QStringLiteral("original_yield"), [](const CopyContext& c) -> std::optional<QVariant> {
        return QVariant(ratioPercent(c.t.afIncome[12], c.t.fBasisCost));
    });
    m.insert(QStringLiteral("current_yield"), [](const CopyContext& c) -> std::optional<QVariant> {
        return QVariant(ratioPercent(c.t.afIncome[12], c.t.fMarketVal));
    });
    field("acquired_date", &T::acquired_date);
    field("fDuration", &T::fDuration);
    // The member is per unit, so a plain field entry would report the wrong size: 0.125 a unit on
    // 200 units has to show as 25.
    m.insert(QStringLiteral("faccruedinterest"), [](const CopyContext& c) -> std::optional<QVariant> {
        return value(c.t.fAccruedInterest.times(c.t.fQuanOnHand));
    });
    field("fAdjBasisCost", &T::fAdjBasisCost);
    field("fAdjUnitCost", &T::fAdjUnitCost);
    field("bIsFormer", &T::bIsFormer);
    field("nMaturityYear", &T::nMaturityYear);
    field("risk_target", &T::fRiskTarget);
    field("asset_target", &T::fAssetTarget);
    field("IsWhatIf", &T::bWhatIfFlag);
    field("IsMarketPrice", &T::bAtMktPrice);
    field("IsNonStreet", &T::bHeldAtHomeFlag);
    // The column receives the 32-bit number, not a bool, whatever its prefix suggests.
    field("bTaxable", &T::nTaxable);
    field("fTaxCost", &T::fTaxCost);
    field("fTaxGL", &T::fTaxGL);
    field("fPercentTaxGL", &T::fPercentTaxGL);
    m.insert(QStringLiteral("expperiod"), expirationPeriod);
    return m;
}

} // namespace

void Transaction::CopyToRc(catalog::RptContainer& container, const QDate& end, const QDate& today) const
{
    // Built on the first call and only read afterwards; it can be shared by all lots because it
    // holds member pointers and no lot's data.
    static const QHash<QString, ColumnValue> values = columnValues();
    const CopyContext context{*this, end, today};
    for (int column = 0; column < container.FieldCount(); ++column) {
        // The table alias before the first dot does not matter.
        const QString name = container.fields(column);
        // Without a dot the whole name is used. "trans.fYTM" becomes "fytm", while "a.b.c" becomes
        // "b.c", as only the first part is cut.
        const qsizetype dot = name.indexOf(u'.');
        const auto found = values.constFind((dot < 0 ? name : name.mid(dot + 1)).toLower());
        if (found == values.constEnd())
            continue;
        if (const std::optional<QVariant> v = (*found)(context))
            container.setCols(column, *v);
    }
}

} // namespace tavrell::trading
