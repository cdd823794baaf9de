#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QString>

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::positions {

struct Product;

/// The kinds of security an appraisal chooses among the opening lots.
/// Any other value chooses none.
enum class AppraisalType : int {
    AllOpening = 0, ///< every opening trade
    Bonds = 1,      ///< Muni Bond, Corporate Bond and Treasury (no CDs, no mortgage-backed)
    Stocks = 2,     ///< Common and Preferred Stock
    Funds = 3,      ///< Mutual Fund (no Mixed Fund)
    FixedIncome = 4 ///< AssetClass Fixed, whatever the security type
};

/// What a report asks `GetPortData::AssignTaxLotData` to write.
struct TaxLotRowsRequest {
    /// 0 for plain rows; see the TaxLotReport constants for the others.
    qint32 reportType = 0;
    /// The cash and the debt position after the lots, cash first.
    bool includeCash = false;
    /// One row per run of lots of one account, product, side and custody.
    bool aggregate = false;
    /// Holdings acquired: the cut-off the rows name; the period start when null.
    QDate acquiredBefore;
};

namespace TaxLotReport {
/// Holdings acquired before a date: every lot row says so in "heldbefore.whenheld".
inline constexpr qint32 HoldingsAcquired = 107;
/// The expiration alerts: aggregated rows carry the period end as their date.
inline constexpr qint32 ExpirationAlerts = 109;
inline constexpr qint32 ExpirationAlertsByMonth = 110;
} // namespace TaxLotReport

/// Where the engine's row writers get the record columns of a result row
/// (contact, account and product), which the report data routines know how
/// to read and convert. The engine writes the lot's own columns itself.
/// Implementations throw what their reads throw.
class ReportRecordColumns {
public:
    virtual ~ReportRecordColumns() = default;
    /// Writes the contact and account columns of the current row of `rc` for
    /// the loaded account at `accountIndex`; the account's market value
    /// column shows `marketValue`.
    virtual void writeAccount(catalog::RptContainer& rc, qint32 accountIndex, Currency marketValue) = 0;
    /// Writes the product columns of the current row for the loaded product at `productIndex`.
    virtual void writeProduct(catalog::RptContainer& rc, qint32 productIndex) = 0;
    /// The table alias of the product columns.
    virtual QString productsAlias() const = 0;
};

} // namespace tavrell::positions
