#pragma once

// The records of the factory check's schedule, plan, employee, retainer and
// trade reports: a day of Sam's schedule with three timed commitments, a
// weekly one and an untimed one, two overdue to-dos, a list plan of two
// phases, two employees' bills and budgets, two retainer books and three
// more trades (six in all, with the run fixture's).
#include "activities/ReminderRec.h"
#include "foundation/Currency.h"
#include "foundation/DateText.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "reports/render/ScheduleLoaders.h"
#include "trading/TradeBlotterFilter.h"

#include <QDateTime>
#include <functional>

namespace tavrell::test {

/// The day the schedule reports print, and the day they are run on.
inline const QDate ScheduleCheckDay(2024, 5, 6); // a Monday

struct ScheduleCheckRecords {
    qint32 list = 0;
    Session session;

    /// The planner's print of the schedule of `first` to `last` for Sam.
    static reports::ScheduleReportParams print(const QDate& first, const QDate& last, bool todo)
    {
        reports::ScheduleReportParams p;
        p.oldTodos = todo;
        p.listType = todo ? 1 : 0;
        p.dayView = todo ? 0 : -1;
        p.first = first;
        p.last = last;
        p.userId = 9;
        return p;
    }

    /// The employees' names as the logged-on user sees them.
    std::function<QString(int)> employeeNames() const
    {
        return [users = session.VisibleUsers](int id) {
            for (const VisibleUser& u : users)
                if (u.ID == id)
                    return u.Name;
            return QString();
        };
    }

    /// What a run of the schedules reads with: Sam's session, a day of
    /// half-hour slots from 8 to 12, the check day as today.
    reports::ScheduleRunServices services() const
    {
        reports::ScheduleRunServices s;
        s.session = &session;
        s.settings.dayStart = QTime(8, 0);
        s.settings.dayEnd = QTime(12, 0);
        s.settings.slotMinutes = 30;
        s.today = ScheduleCheckDay;
        return s;
    }
};

/// Adds the records to the office of the run fixture (contacts Pat and Sam,
/// Pat's project, accounts P-1 and S-1 and the product).
inline ScheduleCheckRecords AddScheduleCheckRecords(DBase& db, qint32 pat, qint32 sam, qint32 project, qint32 accountPat,
                                                    qint32 accountSam, qint32 product)
{
    ScheduleCheckRecords r;
    r.session.VisibleUsers = {{QStringLiteral("Sam"), 9, 0, false}, {QStringLiteral("Pat"), 7, 0, false}};
    r.session.rights.setLevelRights(QString(245, u'1'));

    const auto store = [&](activities::ReminderRec rec) {
        if (rec.userid == 0)
            rec.userid = 9;
        auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = 0"));
        rs->AddNew();
        activities::WriteReminderRec(*rs, rec);
        rs->setCols(QStringLiteral("isphase"), rec.isphase);
        rs->setCols(QStringLiteral("listpar"), rec.listpar);
        rs->Update();
        return qint32(rs->newKey());
    };
    const auto timeOf = [](int hour, int minute) { return QDateTime(QDate(1899, 12, 30), QTime(hour, minute)); };
    const auto timed = [&](const QDate& day, int hour, int minute, int minutes, const char* text, qint32 contact) {
        activities::ReminderRec rec;
        rec.StartD = day;
        rec.StartT = timeOf(hour, minute);
        rec.EndT = timeOf(hour, minute).addSecs(minutes * 60);
        rec.theText = QString::fromUtf8(text);
        rec.Type = 5;
        rec.Priority = 2;
        rec.client_id = contact;
        return rec;
    };
    const auto todo = [&](const QDate& day, const char* text, int priority, int status, qint32 contact) {
        activities::ReminderRec rec;
        rec.StartD = day;
        rec.IsTask = true;
        rec.theText = QString::fromUtf8(text);
        rec.Type = 1;
        rec.Priority = priority;
        rec.status = status;
        rec.client_id = contact;
        return rec;
    };

    // The day: three timed commitments, the weekly review and an untimed call.
    activities::ReminderRec review = timed(ScheduleCheckDay, 8, 30, 60, "Review the portfolio with Pat", pat);
    review.accid = project;
    store(review);
    store(timed(ScheduleCheckDay, 10, 0, 30, "Rebalance Sam's accounts", sam));
    store(timed(ScheduleCheckDay, 11, 30, 30, "Lunch with the custodian", 0));
    activities::ReminderRec weekly = timed(ScheduleCheckDay.addDays(-14), 9, 30, 30, "Weekly desk meeting", 0);
    weekly.IsRecurring = true;
    weekly.RecurrenceType = int(activities::RecurrenceType::Weekly);
    weekly.Interval = 1;
    weekly.DayOfWeekMask = 1 << (ScheduleCheckDay.dayOfWeek() % 7);
    weekly.SeriesStart = weekly.StartD;
    store(weekly);
    store(todo(ScheduleCheckDay, "Call Pat about the transfer form", 2, 0, pat));
    // Two to-dos left open from before the day, one finished.
    store(todo(QDate(2024, 4, 22), "Send Sam the fee schedule", 1, 20, sam));
    store(todo(QDate(2024, 5, 2), "File the signed application", 3, 0, pat));
    store(todo(QDate(2024, 5, 1), "Finished long ago", 3, 100, pat));
    store(todo(QDate(2024, 5, 9), "Order the year-end letters", 4, 0, 0));

    // A list plan of two phases, the later one entered first.
    r.list = qint32(db.insertReturningKey(QStringLiteral("INSERT INTO lists (ListName, userid) VALUES ('Seminar', 9)"), {}));
    const auto planItem = [&](const QDate& day, const char* text, int phase, qint32 parent, int status) {
        activities::ReminderRec rec = todo(day, text, 3, status, 0);
        rec.listid = r.list;
        rec.isphase = phase;
        rec.listpar = parent;
        return store(rec);
    };
    const qint32 follow = planItem(QDate(2024, 6, 10), "Follow-up", 2, 0, 0);
    const qint32 invite = planItem(QDate(2024, 5, 20), "Invitations", 2, 0, 50);
    planItem(QDate(2024, 6, 12), "Call those who came", 0, follow, 0);
    planItem(QDate(2024, 5, 21), "Print the invitations", 0, invite, 75);

    // Two employees' shares of two bills, paid in the period, and their budgets.
    const auto money = [](const char* text) { return QVariant::fromValue(*Currency::parse(QString::fromLatin1(text))); };
    const auto percent = [](int units) { return QVariant::fromValue(Currency::fromUnits(units)); };
    const auto billingAccount = [&](qint32 contact, const char* number, const char* title, int book, const char* funds) {
        return qint32(db.insertReturningKey(
            QStringLiteral("INSERT INTO files (intype, ownerid, accnum, Title, Type, fundsbal) VALUES (3, ?, ?, ?, ?, ?)"),
            {contact, QString::fromLatin1(number), QString::fromLatin1(title), book, money(funds)}));
    };
    const qint32 billPat = billingAccount(pat, "B-100", "Pat's planning fees", 1, "1500.25");
    const qint32 billSam = billingAccount(sam, "B-200", "Sam's advice", 2, "250.50");
    billingAccount(pat, "B-101", "Pat's trust", 1, "99.99");
    const auto bill = [&](qint32 account, const char* number, const char* services, int first, int second,
                          const char* paid) {
        const qint32 id = qint32(db.insertReturningKey(
            QStringLiteral("INSERT INTO invoice (accid, type, INumber, Total, services, servtaxamt, alloc1, alloc2, "
                           "percent1, percent2, date) VALUES (?, 0, ?, ?, ?, 0, 7, 9, ?, ?, ?)"),
            {account, QString::fromLatin1(number), money(services), money(services), percent(first), percent(second),
             QDateTime(QDate(2024, 3, 1), QTime(0, 0))}));
        db.Execute(QStringLiteral("INSERT INTO disburse (paymentid, invoiceid, servpaid, exppaid, intpaid, datepaid) "
                                  "VALUES (0, ?, ?, 0, 0, ?)"),
                   {id, money(paid), QDateTime(QDate(2024, 3, 15), QTime(0, 0))});
    };
    bill(billPat, "1001", "1000.00", 60, 40, "1000.00");
    bill(billSam, "1002", "333.33", 50, 50, "333.33");
    const auto charge = [&](qint32 account, int type, const char* total, int user) {
        db.Execute(QStringLiteral("INSERT INTO charges (accid, type, iid, total, userid, date, billable, code) "
                                  "VALUES (?, ?, 0, ?, ?, ?, 0, 'FEE')"),
                   {account, type, money(total), user, QDateTime(QDate(2024, 2, 10), QTime(0, 0))});
    };
    charge(billPat, 0, "400.00", 7);
    charge(billPat, 2, "35.10", 7);
    charge(billSam, 0, "125.00", 9);
    const auto budget = [&](int employee, const char* total, const char* services, const char* expenses) {
        db.Execute(QStringLiteral("INSERT INTO budgets (type, parentid, Start, \"end\", tottot, totserv, totexp) "
                                  "VALUES (1, ?, ?, ?, ?, ?, ?)"),
                   {employee, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 6, 30), QTime(0, 0)),
                    money(total), money(services), money(expenses)});
    };
    budget(7, "500.00", "450.00", "50.00");
    budget(9, "300.00", "300.00", "0.00");

    // Three more trades: a sale and a second product's buy, in accounts of
    // their own, so that the positions the portfolio reports check are the
    // portfolio fixture's alone.
    const auto tradingAccount = [&](qint32 contact, const char* number) {
        return qint32(db.insertReturningKey(
            QStringLiteral("INSERT INTO files (intype, ownerid, accnum, Type) VALUES (2, ?, ?, 3)"),
            {contact, QString::fromLatin1(number)}));
    };
    (void)accountPat;
    (void)accountSam;
    const qint32 tradesPat = tradingAccount(pat, "T-1");
    const qint32 tradesSam = tradingAccount(sam, "T-2");
    const QVariant price = QVariant::fromValue(*Price::parse(QStringLiteral("12.75")));
    for (const auto& [account, day, quantity, type] :
         {std::tuple{tradesPat, QDate(2024, 2, 14), 4, 1}, std::tuple{tradesSam, QDate(2024, 4, 2), 20, 0},
          std::tuple{tradesSam, QDate(2024, 4, 3), 2, 1}}) {
        const QDateTime when(day, QTime(11, 0));
        db.Execute(QStringLiteral("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, "
                                  "qonhand, unitprice, carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, "
                                  "currmortfactor, dateentered) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?)"),
                   {account, product, type, when, when, quantity, quantity, price, price, price, price, when});
    }
    return r;
}

} // namespace tavrell::test
