#pragma once

#include "foundation/Visibility.h"

#include <QDate>
#include <QString>

namespace tavrell::trading {
struct Transaction;
}

namespace tavrell::positions {
class GetPortData;
class MissingPriceList;
}

namespace tavrell::performance {

/// The value of each asset class of one account on `day`, a day that need
/// not be a month end: the engine is set up for that account over the
/// month up to the day and the period is valued as a month end would be.
/// `data` receives the market values of Equity, Fixed, Direct and Other in
/// afIncome0, afIncome1, afIncome3 and afIncome4 and the cash plus the
/// market value of the Cash class in afIncome2; nothing else of it is
/// touched.
///
/// The cash is that of the day, worked out from the transactions (from the
/// month end before when it is saved); only for today is it the account
/// row's cash less its debt.
///
/// The engine's own set-up is let go first and, whatever happens, the
/// engine is torn down afterwards: a caller that goes
/// on using it sets it up again. Answers the message to show when the values
/// could not be computed (then `data` is left as it was), else an empty text.
///
/// A day that is no month end seldom has price rows of its own, and a lot
/// without a price of the day is worth 0: the products so valued are added
/// to `missing` (when given), which the teardown would otherwise empty, for
/// the caller to show.
QString DoNonEndsBalance(positions::GetPortData& engine, qint32 accountId, const QDate& day,
                         trading::Transaction& data, const Visibility& visibility,
                         positions::MissingPriceList* missing = nullptr);

} // namespace tavrell::performance
