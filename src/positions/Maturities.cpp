// The maturity schedule: which held lots mature, are called or expire, and
// in which year.
#include "positions/GetPortData.h"

#include <algorithm>
#include <cmath>

namespace tavrell::positions {

using trading::SecurityType;
using trading::Transaction;
using trading::TransType;

namespace {

/// Products that never mature as far as the schedule is concerned: shares
/// and options do not, and a mortgage pays its principal back over its life.
bool maturesAtAll(SecurityType type)
{
    return type != SecurityType::None && type != SecurityType::CommonStock && type != SecurityType::Option
        && type != SecurityType::Mortgage;
}

bool isCallableDebt(SecurityType type)
{
    return type == SecurityType::MuniBond || type == SecurityType::CorporateBond || type == SecurityType::Treasury
        || type == SecurityType::CD;
}

/// The day a product of `type` is paid off; null when it has none.
QDate maturityDateOf(const Product& product, SecurityType type)
{
    if (!isCallableDebt(type) || !product.bnd_prerefunded)
        return product.expiration_date;
    // A prerefunded issue is paid off at its call, not at its stated maturity.
    return product.bnd_call_date.isValid() ? product.bnd_call_date : product.bnd_par_call_date;
}

} // namespace

qint32 GetPortData::nFirstMaturityRec(qint32& firstYear, qint32& lastYear)
{
    m_missingPrices.vClearList();
    startSelection();
    qint32 first = 3000;
    qint32 last = 0;
    bool selectedAll = !m_accountsLoaded || !productsLoaded();
    const qint32 count = selectedAll ? 0 : guardedSelection(
        QStringLiteral("An error has occurred while creating the Maturity Schedule.\n\n"), [&] {
            qint32 selected = 0;
            if (!LoadTransactions(LotRequest::Positions, {}, true))
                return selected; // told by the loading; nothing is selected
            for (qint32 i = 0; i < lotCount(); ++i) {
                if (!trading::IsOpeningTrans(TransType(compactLot(i).nTypeOfTrans)))
                    continue;
                // Positioned on a copy unless it has a full record; kept
                // when it holds something at the end, as the appraisal keeps it.
                const bool fresh = !hasFullLot(i);
                Transaction copy;
                Transaction& lot = lotToPosition(i, copy);
                const bool position = !m_lotsPositioned || fresh;
                if (position)
                    CalcLotPosition(lot, LotPositionMode::Full, m_end);
                // A lot sold before the end has nothing left to mature.
                const bool held = std::abs(lot.fQuanOnHand) > ClosedLotTolerance;
                const SecurityType type = baseTypeOf(lot);
                const Product* p = product(lot.lProdID);
                const QDate matures =
                    held && lot.nSecyType != 0 && maturesAtAll(type) && p ? maturityDateOf(*p, type) : QDate();
                if (matures.isValid()) {
                    lot.nMaturityYear = matures.year();
                    first = std::min(first, lot.nMaturityYear);
                    last = std::max(last, lot.nMaturityYear);
                    selected = AddReportRow(lot.lPurchaseID);
                    if (!m_endIsToday && !p->price_date.isValid())
                        m_missingPrices.AddMissingPrice(p->id, p->symbol, m_end);
                }
                if (fresh && (held || lot.bWhatIfFlag))
                    keepLot(i, std::move(copy), position ? m_end : QDate());
            }
            m_lotsPositioned = true;
            selectedAll = true;
            return selected;
        });
    // After a failure the caller's years stay as they were.
    if (selectedAll) {
        firstYear = first;
        lastYear = last;
    }
    return count;
}

} // namespace tavrell::positions
