#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QHash>
#include <QString>

namespace tavrell {
class DBase;
}

namespace tavrell::positions {
class GetPortData;
}

namespace tavrell::performance {

class PerfValues;

/// Whether `symbol` is one of the cash-like products a performance by
/// security leaves out ("***FUNDS***", "****EXP****", "***CASH***"; not
/// "***DEBT***", which is measured like any security). Exact, case-sensitive.
bool IsCashLikeProduct(const QString& symbol);

/// Where the gains of a run go.
enum class GainSeries {
    /// The whole account and the sold product's asset-class series (account
    /// performance).
    AccountAndAssetClass,
    /// The series of the sold product, numbered by its place among the
    /// engine's products (performance by security). Sales of the cash-like
    /// products ("***FUNDS***", "****EXP****", "***CASH***") are left out,
    /// as the security run leaves out everything else they do.
    Security,
};

/// The sales a gain run counts: closing trades dated `from` through
/// `through`, both days included.
struct GainWindow {
    QDate from;
    QDate through;
};

/// The realized gain or loss of the closing trades of a performance run,
/// for the account and the by-security performance alike.
///
/// Made once per run over an engine whose lots hold the run's closing
/// trades and the lots they name: it reads the start price of every loaded
/// product on the run's opening month end in one bound read, and indexes
/// the lots by purchase. `add` then takes each handled closing trade
/// (sales, deliveries out, covers, option covers and expiries) of its
/// window: the gain is the net proceeds less the cost of the part sold of
/// its lot when the lot was bought after the opening month end, else less
/// the sold quantity valued at the start price. Closing a short position
/// counts its net amount, quantity and cost negated. Quantities are brought
/// across the splits between purchase (or the opening month end) and sale,
/// so a lot split 2-for-1 and sold whole is costed once. A sale of a lot
/// held before the run whose product has no start price goes to the
/// engine's missing-prices list (product, opening month end) and adds no
/// gain. The engine's lots are read, never changed.
class RealizedGains {
public:
    /// Reads the start prices and loads the splits when the engine has not.
    /// Throws DbError.
    RealizedGains(positions::GetPortData& engine, DBase& db, const QDate& openingMonthEnd);

    /// Whether any product has a price row on the opening month end.
    bool hasStartPrices() const { return !m_startPrices.isEmpty(); }

    /// Adds the gain of every handled closing trade dated in `window` to
    /// `realized_gain_loss` of `values`, into the series `series` names.
    void add(PerfValues& values, const GainWindow& window, GainSeries series) const;

private:
    struct StartPrice {
        Price price;
        double factor = 1;
    };

    positions::GetPortData& m_engine;
    QDate m_openingMonthEnd;
    QHash<qint32, StartPrice> m_startPrices; ///< by product id
    QHash<qint32, qint32> m_lotOfPurchase;   ///< the first lot of each purchase id
};

} // namespace tavrell::performance
