#include "positions/MissingPriceList.h"

#include <algorithm>

namespace tavrell::positions {

void MissingPriceList::AddMissingPrice(qint32 prodId, const QString& symbol, const QDate& date)
{
    // Compared as values: a test on the date's text would take 1/1/2003 for
    // a part of 31/1/2003 in a day-first short date format.
    const bool listed = std::any_of(m_lines.cbegin(), m_lines.cend(), [&](const MissingPrice& line) {
        return line.prodId == prodId && line.date == date;
    });
    if (!listed)
        m_lines.append({prodId, symbol, date});
}

} // namespace tavrell::positions
