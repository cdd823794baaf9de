/*
 * Turns one reminder row into a prefilled charge by reads alone. Times, day and text come straight
 * from the row; the account is then looked up in files, first through the project and then, only
 * while accountId is still 0, through the contact. Finding no account is no failure: the charge is
 * returned with 0.
 */
#include "activities/ActivityCharge.h"

#include "foundation/DBase.h"
#include "foundation/Kinds.h"
#include "foundation/RecSet.h"
#include "foundation/Visibility.h"

namespace tavrell::activities {

std::optional<TimedCharge> ReadActivityCharge(DBase& db, const Visibility& visibility, int activityId,
                                              const QDate& occurrenceDay)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT client_id, accid, duration, StartT, EndT, StartD, theText, "
                                              "IsRecurring FROM reminder WHERE id = ?"),
                               {activityId});
    if (rs->eof())
        return std::nullopt;
    TimedCharge charge;
    charge.minutes = rs->Cols(QStringLiteral("duration")).toInt();
    // A Null column leaves its field invalid, which TimedCharge takes as no time, or as today for
    // the date.
    const QVariant start = rs->ColsWithNull(QStringLiteral("StartT"));
    const QVariant end = rs->ColsWithNull(QStringLiteral("EndT"));
    const QVariant day = rs->ColsWithNull(QStringLiteral("StartD"));
    charge.startTime = start.isNull() ? QDateTime() : start.toDateTime();
    charge.endTime = end.isNull() ? QDateTime() : end.toDateTime();
    charge.date = day.isNull() ? QDate() : day.toDateTime().date();
    // A series row holds the day it began; the time was spent on the occurrence's.
    if (occurrenceDay.isValid() && rs->Cols(QStringLiteral("IsRecurring")).toBool())
        charge.date = occurrenceDay;
    charge.description = rs->Cols(QStringLiteral("theText")).toString();

    const Visibility::Condition seen = visibility.fileCondition(u"id");
    const int project = rs->Cols(QStringLiteral("accid")).toInt();
    if (project != 0) {
        // The project's billing account, when the user may see it.
        QString sql = QStringLiteral("SELECT billacc FROM files WHERE id = ?");
        QVariantList params{project};
        const int billing = db.scalar(sql, params).toInt();
        if (billing != 0) {
            // A billacc that names another kind of record, or one the user may not see, leaves
            // accountId at 0, so the contact is tried next.
            sql = QStringLiteral("SELECT id FROM files WHERE id = ? AND intype = ?");
            params = {billing, int(RecordKind::BillingAccount)};
            Visibility::restrict(sql, params, seen);
            charge.accountId = db.scalar(sql, params).toInt();
        }
    }
    const int contact = rs->Cols(QStringLiteral("client_id")).toInt();
    if (charge.accountId == 0 && contact != 0) {
        // The contact's billing account, when it has just one.
        QString sql = QStringLiteral("SELECT id FROM files WHERE intype = ? AND ownerid = ?");
        QVariantList params{int(RecordKind::BillingAccount), contact};
        Visibility::restrict(sql, params, seen);
        // The order is appended last because the visibility condition belongs to the WHERE clause.
        auto accounts = db.OpenRecordset(sql + QStringLiteral(" ORDER BY id"), params);
        if (!accounts->eof()) {
            // The id is kept before MoveNext leaves its row. Only visible accounts count: 12 alone
            // gives 12, 12 and 15 give 0.
            const int first = accounts->Cols(QStringLiteral("id")).toInt();
            accounts->MoveNext();
            if (accounts->eof())
                charge.accountId = first;
        }
    }
    return charge;
}

} // namespace tavrell::activities
