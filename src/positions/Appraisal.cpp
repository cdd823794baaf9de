// The appraisal: which open lots a holdings report shows at the period end,
// and how they (one by one or folded into positions) become result rows.
#include "positions/GetPortData.h"

#include "catalog/CatalogError.h"
#include "catalog/RptContainer.h"
#include "foundation/FieldFormat.h"
#include "positions/LotValuation.h"
#include "positions/PortfolioCalc.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace tavrell::positions {

using trading::AssetClass;
using trading::SecurityType;
using trading::Transaction;
using trading::TransType;

namespace {

/// Below this a quantity counts as nothing held.
constexpr double NothingHeld = 0.00001;

template <class Lot>
bool isOpening(const Lot& lot)
{
    return trading::IsOpeningTrans(TransType(lot.nTypeOfTrans));
}

bool matchesAppraisal(AppraisalType type, SecurityType security, qint32 assetClass)
{
    switch (type) {
    case AppraisalType::AllOpening:
        return true;
    case AppraisalType::Bonds:
        return security == SecurityType::MuniBond || security == SecurityType::CorporateBond
            || security == SecurityType::Treasury;
    case AppraisalType::Stocks:
        return security == SecurityType::CommonStock || security == SecurityType::PreferredStock;
    case AppraisalType::Funds:
        return security == SecurityType::MutualFund;
    case AppraisalType::FixedIncome:
        return assetClass == int(AssetClass::Fixed);
    }
    return false;
}

/// An amount over a quantity as an exact unit price: the amount's
/// ten-thousandths scaled to the price's eighth decimal before dividing,
/// rounded half away from zero. 0 for no quantity.
Price unitPriceOf(Currency amount, double quantity)
{
    if (quantity == 0)
        return Price();
    const long double raw = static_cast<long double>(amount.raw()) * (Price::Scale / Currency::Scale) / quantity;
    return Price::fromRaw(std::llroundl(raw));
}

/// A price divided by a factor, exactly as unitPriceOf rounds.
Price dividedPrice(Price price, double factor)
{
    return Price::fromRaw(std::llroundl(static_cast<long double>(price.raw()) / factor));
}

double percentOf(Currency part, Currency whole)
{
    return whole.raw() == 0 ? 0 : double(part.raw()) * 100.0 / double(std::llabs(whole.raw()));
}

/// The date a lot counts from in an aggregate: deliveries in carry the
/// original purchase's date.
QDateTime aggregateDateOf(const Transaction& lot)
{
    switch (TransType(lot.nTypeOfTrans)) {
    case TransType::DeliverIn:
    case TransType::DeliverInShort:
    case TransType::DeliverInToClient:
        return lot.sCarryDate;
    default:
        return lot.TransDate;
    }
}

/// A yield weighted by basis: the aggregate's yield over the basis before
/// the lot, the lot's over its own.
void weighYield(double& aggregate, double lotYield, Currency lotBasis, Currency summedBasis)
{
    if (lotYield == 0 || summedBasis.raw() == 0)
        return;
    const double s = summedBasis.toDouble();
    aggregate = ((s - lotBasis.toDouble()) * aggregate + lotYield * lotBasis.toDouble()) / s;
}

/// Folds an opening lot into the aggregate of its run.
void foldLot(Transaction& a, const Transaction& lot, SecurityType security, bool gainsAdd)
{
    a.fQuanOnHand += lot.fQuanOnHand;
    if (std::abs(a.fQuanOnHand) < NothingHeld)
        a.fQuanOnHand = 0;
    a.fHeldAtHome += lot.fHeldAtHome;
    a.fBuySellQuant += lot.fBuySellQuant;
    a.fBasisCost += lot.fBasisCost;
    a.fStartQuant += lot.fStartQuant;
    a.fAdjBasisCost += lot.fAdjBasisCost;
    a.fDispQuant += lot.fDispQuant;
    a.fMarketVal += lot.fMarketVal;
    a.fTaxCost += lot.fTaxCost;
    a.fSoldQuant += lot.fSoldQuant;
    a.fEndQuant += lot.fEndQuant;
    for (size_t m = 0; m < a.afIncome.size(); ++m)
        a.afIncome[m] += lot.afIncome[m];

    a.fOrigPrice = a.fUnitPrice = unitPriceOf(a.fBasisCost, a.fQuanOnHand);
    if (security == SecurityType::Mortgage && a.fCurrMortFactor != 0 && a.fQuanOnHand != 0)
        a.fOrigPrice = dividedPrice(a.fOrigPrice, a.fCurrMortFactor);

    // Some selectors keep sale proceeds in fSoldQuant; appraisal lots hold 0 there.
    const Currency proceeds = Currency::fromDouble(a.fSoldQuant);
    if (gainsAdd) {
        // Each lot's gains leave out what the units it sold cost, which no
        // summed column holds: the gains themselves add up.
        a.fGainLoss += lot.fGainLoss;
        a.fTaxGL += lot.fTaxGL;
    } else {
        a.fGainLoss = a.fMarketVal - a.fBasisCost + proceeds;
        a.fTaxGL = a.fMarketVal - a.fTaxCost + proceeds;
    }
    a.fPercentGL = percentOf(a.fGainLoss, a.fBasisCost);
    a.fPercentTaxGL = percentOf(a.fTaxGL, a.fTaxCost);
    weighYield(a.fYTM, lot.fYTM, lot.fBasisCost, a.fBasisCost);
    weighYield(a.fYTC, lot.fYTC, lot.fBasisCost, a.fBasisCost);

    const QDateTime day = aggregateDateOf(lot);
    if (day > a.TransDate)
        a.TransDate = day;
    a.fFixedCurrYTM = lot.fFixedCurrYTM;
}

struct RunKey {
    qint32 account = -1;
    qint32 product = 0;
    bool isShort = false;
    bool atHome = false;
    bool operator==(const RunKey&) const = default;
};

RunKey runKeyOf(const Transaction& lot)
{
    return {lot.nAcctIndex, lot.nProdIndex, lot.bIsShortFlag, lot.bHeldAtHomeFlag};
}

QSet<qint32> selectedIds(const QList<qint32>& rows)
{
    return QSet<qint32>(rows.begin(), rows.end());
}

} // namespace

bool GetPortData::positionForAppraisal(Transaction& lot, bool fresh)
{
    if (m_endIsToday) {
        lot.fUnitPrice = lot.fAdjUnitPrice;
        lot.fCarryPrice = lot.fAdjCarryPrice;
        ValueLot(lot);
        CalcFixedIncomeYTM(lot);
    } else if (!m_lotsPositioned || fresh) {
        CalcLotPosition(lot, LotPositionMode::Full, m_end);
        CalcFixedIncomeYTM(lot);
        return true;
    }
    return false;
}

bool GetPortData::appraiseLot(Transaction& lot, bool amortize, bool accrue)
{
    const Account& account = m_accounts.at(size_t(lot.nAcctIndex));
    lot.fAssetTarget = lot.nAssetClass >= 0 && lot.nAssetClass < 4
                         ? account.asset_class_target[size_t(lot.nAssetClass)]
                         : 0;
    if (lot.nRiskCat >= 0)
        lot.fRiskTarget = lot.nRiskCat < 8 ? account.risk[size_t(lot.nRiskCat)] : 0;
    if (std::abs(lot.fQuanOnHand) <= NothingHeld && !lot.bWhatIfFlag)
        return false;
    if (!m_endIsToday) {
        const Product* p = product(lot.lProdID);
        if (p && !p->price_date.isValid())
            m_missingPrices.AddMissingPrice(p->id, p->symbol, m_end);
    }
    completeAppraisedLot(lot, amortize, accrue);
    return true;
}

void GetPortData::completeAppraisedLot(Transaction& lot, bool amortize, bool accrue) const
{
    lot.sDateBought = lot.sCarryDate;
    ProjectMonthlyIncome(lot);
    const Product* p = product(lot.lProdID);
    if (!p)
        return;
    const SecurityType security = baseTypeOf(lot);
    const auto frequency = PaymentFrequency(p->div_freq.value_or(int(PaymentFrequency::None)));
    lot.fDuration = durationOf(*p, security);
    if (trading::GetSecyClass(security) == trading::SecurityClass::FixedIncome)
        CalcTradeYields(lot, *p, security);
    if (amortize)
        amortizeToPar(lot, *p, lot.TransDate.date(), lot.fBasisCost);
    if (accrue) {
        const QDate reference = p->div_date.isValid() ? p->div_date : p->expiration_date;
        const Currency income = p->dividend.value_or(Currency());
        lot.fAccruedInterest = reference.isValid() ? CalcAccruedIncome(reference, m_end, income, frequency, security)
                                                   : Price();
    }
}

double GetPortData::durationOf(const Product& p, SecurityType security)
{
    return CalcProductDuration({.securityType = security,
                                .maturity = p.expiration_date,
                                .dividend = p.dividend.value_or(Currency()),
                                .paymentFrequency = PaymentFrequency(p.div_freq.value_or(int(PaymentFrequency::None))),
                                .price = p.price});
}

void GetPortData::amortizeToPar(Transaction& lot, const Product& p, const QDate& from, Currency undatedCost) const
{
    if (p.expiration_date.isValid()) {
        lot.fAdjUnitCost = AmortizeToPar(lot.fCarryPrice, from, p.expiration_date, m_end);
        lot.fAdjBasisCost = lot.fAdjUnitCost.times(lot.fQuanOnHand);
    } else {
        lot.fAdjUnitCost = lot.fCarryPrice;
        lot.fAdjBasisCost = undatedCost;
    }
}

qint32 GetPortData::nFirstAppraisal(AppraisalType type, bool amortize, bool accrue)
{
    m_missingPrices.vClearList();
    // The positions of every kind list the cash, which at a past end is the
    // month end saved on the day: where none was, the list says so beside
    // the prices, so that a cash of 0 is not taken for the account's.
    if (type == AppraisalType::AllOpening && !m_endIsToday && m_cashUnsavedAccounts > 0)
        m_missingPrices.noteUnsavedCash(m_cashUnsavedAccounts, m_end);
    startSelection();
    if (!m_accountsLoaded || !productsLoaded())
        return 0;
    // The failure text ends in one line feed before the reason.
    return guardedSelection(QStringLiteral("An error has occurred while creating the open position type of report.\n"),
                            [&] {
        qint32 count = 0;
        if (!LoadTransactions(m_endIsToday ? LotRequest::OpenLots : LotRequest::Positions, {}, true))
            return 0; // told by the loading; nothing is selected
        if (!m_endIsToday)
            LoadSplits();
        for (qint32 i = 0; i < lotCount(); ++i) {
            // Closing trades keep their values as loaded: the closed-lot
            // selectors pair them with their lots as entered.
            if (!isOpening(compactLot(i)))
                continue;
            // Each lot is positioned on a copy unless it has a full record.
            // A lot of the appraisal's type is kept (its targets, and its
            // row when selected), as is one that holds something at the end
            // for the next selector of this set; the others are not.
            const bool fresh = !hasFullLot(i);
            Transaction copy;
            Transaction& lot = lotToPosition(i, copy);
            const bool positioned = positionForAppraisal(lot, fresh);
            const bool matches = matchesAppraisal(type, baseTypeOf(lot), lot.nAssetClass);
            const bool selected = matches && appraiseLot(lot, amortize, accrue);
            const qint32 id = lot.lPurchaseID;
            if (fresh && (matches || std::abs(lot.fQuanOnHand) > NothingHeld || lot.bWhatIfFlag))
                keepLot(i, std::move(copy), positioned ? m_end : QDate());
            if (selected)
                count = AddReportRow(id);
        }
        m_lotsPositioned = true;
        return count;
    });
}

qint32 GetPortData::AggregateLots(std::vector<Transaction>& out,
                                  const std::function<qint32(const Transaction&)>& runMark)
{
    out.clear();
    const QSet<qint32> selected = selectedIds(m_reportRows);
    // The opening trades of a run fold into the run's position row. A sale,
    // a dividend or a distribution is no position: passed over, a product's
    // second dividend or sale was missing from the report and its totals,
    // and a purchase folded into a sale's row summed cost into proceeds.
    // Each keeps a row of its own.
    constexpr size_t noPosition = std::numeric_limits<size_t>::max();
    RunKey current;
    qint32 currentMark = 0;
    size_t position = noPosition;
    for (qint32 i = 0; i < lotCount(); ++i) {
        if (!selected.contains(compactLot(i).lPurchaseID))
            continue;
        Transaction copy;
        const Transaction& lot = lotToRead(i, copy);
        const RunKey key = runKeyOf(lot);
        const qint32 mark = runMark ? runMark(lot) : 0;
        if (out.empty() || key != current || mark != currentMark) {
            current = key;
            currentMark = mark;
            position = noPosition;
        }
        if (isOpening(lot) && position != noPosition) {
            foldLot(out[position], lot, baseTypeOf(out[position]), m_cashAccountingSelected);
            continue;
        }
        if (isOpening(lot))
            position = out.size();
        out.push_back(lot);
    }
    // The engine's aggregates are the selection's from now on, whichever
    // vector the caller folded into: the rows are written from them.
    if (&out != &m_aggregated)
        m_aggregated = out;
    m_aggregatedCurrent = true;
    return qint32(out.size());
}

std::vector<Currency> GetPortData::selectedAccountValues() const
{
    std::vector<Currency> values;
    values.reserve(m_accounts.size());
    for (const Account& a : m_accounts)
        values.push_back(a.market_val);
    // The cash a what-if trade spent or brought in is the account's too, as
    // it is the cash position's: else its rows' percentages of the account
    // added up to more (or less) than the whole.
    for (const Transaction& entry : m_whatIfLots)
        if (entry.nAcctIndex >= 0 && size_t(entry.nAcctIndex) < values.size())
            values[size_t(entry.nAcctIndex)] += whatIfCashChange(entry);
    const QSet<qint32> selected = selectedIds(m_reportRows);
    Transaction copy;
    for (qint32 i = 0; i < lotCount(); ++i) {
        const LoadedLot& keys = compactLot(i);
        if (selected.contains(keys.lPurchaseID) && keys.nAcctIndex >= 0 && size_t(keys.nAcctIndex) < values.size())
            values[size_t(keys.nAcctIndex)] += lotToRead(i, copy).fMarketVal;
    }
    return values;
}

bool GetPortData::AssignTaxLotData(catalog::RptContainer& rc, ReportRecordColumns& records,
                                   const TaxLotRowsRequest& request)
{
    if (m_reportRows.isEmpty())
        return true;
    rc.Clear();
    const std::vector<Currency> accountValues = selectedAccountValues();
    const QDate zeroDate = trading::transZeroDate().date();
    const int heldBefore = request.reportType == TaxLotReport::HoldingsAcquired
                             ? rc.columnIndex(QStringLiteral("heldbefore.whenheld"))
                             : -1;
    const QString heldBeforeText =
        QStringLiteral("Holdings Acquired before ")
        + FormatFieldValue(QVariant(request.acquiredBefore.isValid() ? request.acquiredBefore : m_start), FieldType::Date);

    const bool alerts = request.reportType == TaxLotReport::ExpirationAlerts
                     || request.reportType == TaxLotReport::ExpirationAlertsByMonth;
    // An alert says how far a date lies from the report's end, not from today.
    const QDate from = alerts ? m_end : QDate::currentDate();
    const auto writeRow = [&](const Transaction& lot, const QDate& date) {
        rc.AddNew();
        records.writeAccount(rc, lot.nAcctIndex, accountValues.at(size_t(lot.nAcctIndex)));
        records.writeProduct(rc, lot.nProdIndex);
        lot.CopyToRc(rc, date, from);
        writeCashAccountingAmounts(rc, lot);
        if (heldBefore >= 0)
            rc.setCols(heldBefore, heldBeforeText);
    };

    if (request.aggregate) {
        if (!m_aggregatedCurrent)
            AggregateLots(m_aggregated);
        for (const Transaction& a : m_aggregated)
            writeRow(a, alerts ? m_end : zeroDate);
    } else {
        const QSet<qint32> selected = selectedIds(m_reportRows);
        Transaction copy;
        for (qint32 i = 0; i < lotCount(); ++i)
            if (selected.contains(compactLot(i).lPurchaseID))
                writeRow(lotToRead(i, copy), zeroDate);
    }

    // Every account's section shows its own cash and debt, as its rows'
    // value counts them: one pair of the whole selection under the first
    // account would show the others' money there and leave theirs without.
    if (request.includeCash && m_cashDebt) {
        for (qint32 account = 0; account < qint32(m_accounts.size()); ++account) {
            const std::array<Transaction, 2> positions = accountCashDebt(account);
            for (size_t i = 0; i < 2; ++i) {
                rc.AddNew();
                records.writeAccount(rc, account, accountValues.at(size_t(account)));
                CopyProductToContainer(rc, m_cashDebtProducts[i], records.productsAlias());
                positions[i].CopyToRc(rc, zeroDate);
            }
        }
    }
    return true;
}

void GetPortData::CopyProductToContainer(catalog::RptContainer& rc, const Product& product,
                                         const QString& productsAlias)
{
    for (int column = 0; column < rc.FieldCount(); ++column) {
        const QString name = rc.fields(column);
        const qsizetype dot = name.indexOf(u'.');
        if (dot < 0 || name.left(dot) != productsAlias)
            continue;
        const QString field = name.mid(dot + 1).toLower();
        QVariant value = QString();
        if (field == u"price")
            value = QVariant::fromValue(product.price);
        else if (field == u"factor")
            value = QVariant::fromValue(product.factor);
        else if (field == u"prod_cat_sectype")
            value = product.prod_cat_sectype;
        else if (field == u"prod_cat_asset")
            value = product.prod_cat_asset;
        else if (field == u"symbol")
            value = product.symbol;
        else if (field == u"secname")
            value = product.secname;
        else if (field == u"suitability")
            value = product.suitability;
        rc.setCols(column, value);
    }
}

} // namespace tavrell::positions
