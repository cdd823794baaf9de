#pragma once

#include "activities/ReminderRec.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include "ActivityTestDates.h"

#include <QDateTime>
#include <memory>

namespace tavrell::test {

/// The office of the schedule tests: Ann (1) logged on with every right,
/// seeing Bob (3) and the workgroup Desk (5); Carl (4) exists but is not
/// visible to her; contact 7, Smith.
class ScheduleDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_session.VisibleUsers = {{"Ann", 1, 0, false}, {"Bob", 3, 0, false}, {"Desk", 5, 1, false}};
        m_session.rights.setLevelRights(QString(245, u'1'));
        db().Execute("DELETE FROM users");
        for (int id : {1, 3, 4, 5})
            db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, ?)",
                         {id, QString("U%1").arg(id), id == 5 ? 1 : 0});
        db().syncKeyGenerator("users");
        db().setCurrentUserId(1);
        db().Execute("INSERT INTO clients (id, Name) VALUES (7, 'Smith')");
        m_stamps = std::make_unique<ChangeStamps>(db());
    }

    /// One stored activity; an invalid start makes it untimed unless `timed` says otherwise.
    struct Item {
        QDate day = Today;
        QVariant start;
        QVariant end;
        QString text = "item";
        int userid = 1;
        int client = 0;
        int status = 0;
        int priority = 3;
        int id = 0;           ///< 0: the next key
        QVariant alarm;       ///< AlarmT
        bool timed = false;   ///< timed even without a start
        int duration = 0;
    };
    int add(const Item& r)
    {
        const bool isTask = !r.start.isValid() && !r.timed;
        const QVariantList values{r.userid, QDateTime(r.day, QTime(0, 0)), r.start, r.end, isTask, r.status,
                                  r.duration, r.text, r.client, r.priority, r.alarm};
        const QString columns = "userid, StartD, StartT, EndT, IsTask, status, duration, theText, client_id, Priority, "
                                "AlarmT, accid, listid, isphase, projpar, listpar, IsRecurring, RHasEnd, Type";
        const QString tail = ", 0, 0, 0, 0, 0, ?, ?, 1";
        if (r.id != 0) {
            QVariantList withId = values;
            withId << false << false << r.id;
            db().Execute("INSERT INTO reminder (" + columns + ", id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?" + tail
                             + ", ?)",
                         withId);
            db().syncKeyGenerator("reminder");
            return r.id;
        }
        QVariantList params = values;
        params << false << false;
        return int(db().insertReturningKey(
            "INSERT INTO reminder (" + columns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?" + tail + ")", params));
    }
    /// A weekly series from `first` on its weekday at `hour`, for one hour.
    int weekly(const QDate& first, int hour = 8, const QString& text = "weekly")
    {
        const int id = add({.day = first, .start = at(hour), .end = at(hour + 1), .text = text});
        db().Execute("UPDATE reminder SET IsRecurring = ?, RecurrenceType = 1, Interval = 1, DayOfWeekMask = ? "
                     "WHERE id = ?",
                     {true, 1 << (first.dayOfWeek() % 7), id});
        return id;
    }
    QVariant value(int id, const QString& column)
    {
        // Through a cursor, so the stored value comes back typed on both engines.
        return db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id})->Cols(column);
    }
    QTime timeOf(int id, const QString& column)
    {
        const QVariant v = value(id, column);
        return v.isNull() ? QTime() : v.toDateTime().time();
    }
    QDate dayOf(int id) { return value(id, "StartD").toDateTime().date(); }

    Session m_session;
    std::unique_ptr<ChangeStamps> m_stamps;
    ScriptedMessages m_messages;
};

} // namespace tavrell::test
