/*
 * Answers a holdings condition by setting up a position engine over the candidate accounts,
 * running the cross reference screening on it and returning the accounts that result. The engine
 * lives for one call, so no positions carry over from one condition to the next. A call without
 * products, an unknown code or a refused set-up gives an empty list.
 */
#include "analysis/PortfolioHoldingsScreen.h"

#include "analysis/CrossReference.h"
#include "catalog/ListQuery.h"
#include "positions/GetPortData.h"

#include <memory>

namespace tavrell::analysis {

PortfolioHoldingsScreen::PortfolioHoldingsScreen(DBase& db, std::function<Visibility()> visibility,
                                                 const ChoiceCache* choices)
    : m_db(db), m_visibility(std::move(visibility)), m_choices(choices)
{
}

QList<qint32> PortfolioHoldingsScreen::screen(const QList<qint32>& candidates, const QList<qint32>& products, int code,
                                              const QDate& startDate, const QDate& endDate)
{
    // The range test has to precede the cast of the code to HowHeld below.
    if (products.isEmpty() || code < catalog::hcCurrentlyHolds || code > catalog::hcHeldBetweenDates)
        return {};
    const auto engine = m_choices ? std::make_unique<positions::GetPortData>(m_db, *m_choices)
                                  : std::make_unique<positions::GetPortData>(m_db);
    positions::SetupRequest setup;
    setup.accounts = candidates;
    setup.start = startDate;
    setup.end = endDate;
    setup.visibility = m_visibility ? m_visibility() : Visibility::everyone();
    // The screening replaces the products and reads the prices it needs:
    // the accounts and the period are all it asks of the set-up.
    if (engine->GetPortDataQVH(setup) != positions::SetupResult::SetUp)
        return {};
    CrossReferenceRequest request;
    request.products = products;
    request.howHeld = performance::HowHeld(code);
    request.aggregate = true;
    const CrossReferenceScreening screening = nFirstCrossReference(*engine, m_db, request);
    // Thrown because an empty list would read as no account meeting the condition.
    if (!screening.message.isEmpty())
        throw catalog::ListError(screening.message);
    return AssignCrossRefAccounts(screening, *engine);
}

} // namespace tavrell::analysis
