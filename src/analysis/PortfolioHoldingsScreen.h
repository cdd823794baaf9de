#pragma once

#include "catalog/ListHoldings.h"
#include "foundation/Visibility.h"

#include <functional>

namespace tavrell {
class ChoiceCache;
class DBase;
}

namespace tavrell::analysis {

/// The list engine's holdings conditions screened by the position engine:
/// for each condition a fresh engine with the light set-up over the
/// candidate accounts (every account the user may see when there are none),
/// as of today or, held between dates, over the condition's period, then
/// the cross reference screening with one summary per group.
class PortfolioHoldingsScreen : public catalog::HoldingsScreen {
public:
    /// `visibility` is asked at each screening: whose accounts the user
    /// may see then. `choices` resolves product types (null: the engine's own).
    PortfolioHoldingsScreen(DBase& db, std::function<Visibility()> visibility, const ChoiceCache* choices = nullptr);

    /// The accounts that meet `code` for `products`, each once. A period
    /// without an end, or no account to screen, meets nothing. Throws
    /// catalog::ListError when the screening failed part-way (the message
    /// names the step), DbError when the products cannot be read.
    QList<qint32> screen(const QList<qint32>& candidates, const QList<qint32>& products, int code,
                         const QDate& startDate, const QDate& endDate) override;

private:
    DBase& m_db;
    std::function<Visibility()> m_visibility;
    const ChoiceCache* m_choices;
};

} // namespace tavrell::analysis
