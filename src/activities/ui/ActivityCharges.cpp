/*
 * Keeps one charge editor callback for the whole program and sends Bill Time through it: the
 * activity's charge is read first, and only a charge that was found reaches the editor.
 */
#include "activities/ui/ActivityCharges.h"

#include "foundation/AppMsgBox.h"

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
    // Calling an empty `std::function` throws, so the test has to come before the call.
    return entry && entry(charge, owner);
}

ActivityOutcome BillActivityTime(DBase& db, const Visibility& visibility, int activityId, QWidget* owner,
                                 const QDate& occurrenceDay)
{
    // Without an editor nothing is read, and the default outcome is returned.
    if (!hasChargeEntry())
        return {};
    const auto charge = ReadActivityCharge(db, visibility, activityId, occurrenceDay);
    if (!charge) {
        // Its contact deleted at another workstation, say: the list showed it still.
        AppMsgBox(CompletionText::DeletedMeanwhile, vbExclamation);
        return {.stale = true};
    }
    return {.saved = EnterCharge(*charge, owner)};
}

} // namespace tavrell::activities
