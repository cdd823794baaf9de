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
                Transaction& lot = fullLot(i);
                if (!m_lotsPositioned)
                    CalcLotPosition(lot, LotPositionMode::Full, m_end);
                const SecurityType type = baseTypeOf(lot);
                if (lot.nSecyType == 0 || !maturesAtAll(type))
                    continue;
                // A lot sold before the end has nothing left to mature.
                if (std::abs(lot.fQuanOnHand) <= ClosedLotTolerance)
                    continue;
                const Product* p = product(lot.lProdID);
                const QDate matures = p ? maturityDateOf(*p, type) : QDate();
                if (!matures.isValid())
                    continue;
                lot.nMaturityYear = matures.year();
                first = std::min(first, lot.nMaturityYear);
                last = std::max(last, lot.nMaturityYear);
                selected = AddReportRow(lot.lPurchaseID);
                if (!m_endIsToday && !p->price_date.isValid())
                    m_missingPrices.AddMissingPrice(p->id, p->symbol, m_end);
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
