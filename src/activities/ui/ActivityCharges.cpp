#include "activities/ui/ActivityCharges.h"

namespace tavrell::activities {

namespace {

ChargeEntry& installedChargeEntry()
{
    static ChargeEntry entry;
    return entry;
}

} // namespace

void setChargeEntry(ChargeEntry entry)
{
    installedChargeEntry() = std::move(entry);
}

bool hasChargeEntry()
{
    return bool(installedChargeEntry());
}

bool EnterCharge(const TimedCharge& charge, QWidget* owner)
{
    const ChargeEntry& entry = installedChargeEntry();
    return entry && entry(charge, owner);
}

bool BillActivityTime(DBase& db, const Visibility& visibility, int activityId, QWidget* owner,
                      const QDate& occurrenceDay)
{
    if (!hasChargeEntry())
        return false;
    const auto charge = ReadActivityCharge(db, visibility, activityId, occurrenceDay);
    return charge && EnterCharge(*charge, owner);
}

} // namespace tavrell::activities
