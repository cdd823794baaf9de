#pragma once

#include "catalog/ListQuery.h"

#include <QDate>
#include <QList>
#include <memory>

namespace tavrell {
class DBase;
}
namespace tavrell::catalog {

class DataDictionary;

/// The code of a holdings condition.
enum HoldingsCode : int {
    hcNone = -1,
    hcCurrentlyHolds = 0,
    hcDoesNotHold = 1,
    hcFormerlyHeld = 2,
    hcEverHeld = 3,
    hcHeldBetweenDates = 4,
};

/// The holdings code of an operator symbol ("=", "<>", "<", "<=", "><"),
/// without regard to case; any other text gives 0.
int GetOperatorCode(const QString& symbol);

/// The product ids of the holdings conditions among `conditions`, in order.
QList<qint32> GetHoldingsProductIDs(const QList<ListCondition>& conditions, DataDictionary& dictionary);
/// The same ids as one text separated by ",".
QString HoldingsProductText(const QList<qint32>& productIds);

/// The hidden field "holdings" of a copy of the accounts map, with its four
/// operators in the order the list wizard offers them.
std::shared_ptr<DataField> MakeHoldingsField();
/// A copy of the accounts map with the holdings field added.
FieldMap AccountMapWithHoldings(const FieldMap& accounts);

/// What the portfolio engine does for a holdings condition: it works out,
/// from the trades of the accounts, which of them meet the condition for
/// the products. The portfolio engine implements it; without it a list with
/// a holdings condition is not run.
class HoldingsScreen {
public:
    virtual ~HoldingsScreen() = default;
    /// The accounts among `candidates` (every account the user may see when
    /// empty) that meet `code` for `products`; code 4 uses the period.
    virtual QList<qint32> screen(const QList<qint32>& candidates, const QList<qint32>& products, int code,
                                 const QDate& startDate, const QDate& endDate) = 0;
};

/// Sets `result` to the list's query narrowed to the accounts that meet a
/// holdings condition and returns their number. Candidates are the accounts
/// that `otherConditions` selects (the query of the other conditions, with
/// its column filesid), or without it the accounts with any trade in the
/// products (every visible account for "Does Not Hold"). When no account
/// meets the condition the result selects nothing.
int ApplyHoldingsCriterion(DBase& db, const ListQueryBuilder& builder, const ListDefinition& definition,
                           ListQuery& result, const ListQuery* otherConditions, int code,
                           const QList<qint32>& productIds, HoldingsScreen& engine, const QDate& startDate,
                           const QDate& endDate);

/// One holdings condition as it is screened: its own code, product and
/// period, and whether its accounts join those of the holdings conditions
/// before it as "Or" (either) rather than "And" (both).
struct HoldingsTerm {
    int code = hcCurrentlyHolds;
    qint32 productId = 0;
    QDate startDate;  ///< "Held Between Dates" only
    QDate endDate;
    bool orWithPrevious = false;
};
/// The holdings conditions among `conditions`, in order, each with its own code, product and period.
QList<HoldingsTerm> HoldingsTerms(const QList<ListCondition>& conditions, DataDictionary& dictionary);

/// Sets `result` to the list's query narrowed to the accounts that meet its
/// holdings conditions and returns their number. Each condition is screened
/// for its own product with its own code and period; the accounts of each
/// are combined with those of the conditions before it by its binding.
/// `otherConditions` (the query of the other conditions) narrows every
/// condition's candidates, as for `ApplyHoldingsCriterion`.
int ApplyHoldingsConditions(DBase& db, const ListQueryBuilder& builder, const ListDefinition& definition,
                            ListQuery& result, const ListQuery* otherConditions, const QList<HoldingsTerm>& terms,
                            HoldingsScreen& engine);

/// The text shown when a list with a holdings condition cannot be run.
QString holdingsUnavailableMessage();

} // namespace tavrell::catalog
