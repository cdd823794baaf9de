/*
 * Checks the reminders that business has stopped growing: too many days since the last record of a
 * kind, or too small a total of billable charges. The fixture inserts rows dated back from a fixed
 * moment, and settings and session go through BusDevAlerts or straight into BusDevChecks. The
 * later tests follow the alerts into the rows of the today list and the settings into their table
 * and back. Alerts come in a fixed order that many tests rely on, and changes to the session's
 * rights last until the end of a test.
 */
#include "home/BusDev.h"

#include "foundation/CodeLists.h"
#include "foundation/InvoiceType.h"
#include "home/TodayList.h"
#include "home/TodayRows.h"
#include "foundation/Rights.h"

#include "HomeTestOffice.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::home;
using namespace tavrell::test;

namespace {

constexpr int Ann = 1, Bob = 3, Carl = 4;
// Ann sees Bob, not Carl, unless she holds the right to see every contact.
constexpr int AccessAll = 76;

// The checks are given this moment instead of the clock, so a cutoff falls on exactly 10:00.
const QDateTime Now(Today, QTime(10, 0));

// The default hour is that of Now, so daysAgo(30) lies exactly on the cutoff of a 30-day check and
// not merely on the same day.
QDateTime daysAgo(int days, QTime at = QTime(10, 0))
{
    return QDateTime(Today.addDays(-days), at);
}

// The text must be one Currency::parse accepts, since the result is dereferenced at once. Text
// keeps amounts such as 0.7 out of binary floating point.
Currency money(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// The order is that of the alerts, and tests pick from it by index: 0 contacts, 1 projects, 2
// accounts, 3 trades, 4 charges, 5 invoices, 6 payments, 7 to 10 lists. The total of charges, when
// it trips, stands between 6 and 7.
const QStringList EveryDayAlert = {
    "Over 30 days since last new contact created.",  "Over 30 days since last new project created.",
    "Over 30 days since last new account created.",  "Over 30 days since last trade posted.",
    "Over 30 days since last charge created.",       "Over 30 days since last invoice created.",
    "Over 30 days since last payment received.",     "Over 30 days since last marketing list created.",
    "Over 30 days since last list mailed.",          "Over 30 days since last list e-mailed.",
    "Over 30 days since last list called."};

class BusDevTest : public HomeDbTest {
protected:
    void SetUp() override
    {
        HomeDbTest::SetUp();
        // The base SetUp may have skipped or failed without leaving this function, and then the
        // update below must not run.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Smith came before any period the tests look at.
        db().Execute("UPDATE clients SET userid = ?, addedon = ? WHERE id = 7", {Ann, daysAgo(400)});
    }

    int contact(int owner, const QDateTime& added)
    {
        return int(db().insertReturningKey("INSERT INTO clients (Name, userid, addedon) VALUES (?, ?, ?)",
                                           {QString("C%1").arg(++m_seq), owner, added}));
    }
    // The ownerid of a file is a contact, not a user. Whose growth a project or account is can
    // only be found through that contact's userid.
    int file(RecordKind kind, int contactId, const QDateTime& added)
    {
        return int(db().insertReturningKey("INSERT INTO files (intype, ownerid, addedon) VALUES (?, ?, ?)",
                                           {int(kind), contactId, added}));
    }
    // A trade names just its account, so its user is two steps away: the account's contact, then
    // that contact's userid.
    void trade(int account, const QDateTime& added)
    {
        db().Execute("INSERT INTO trans (acc_id, addedon) VALUES (?, ?)", {account, added});
    }
    // The flag reads the other way round: 0 is a charge that counts towards the billable total and
    // 1 is one marked Do Not Bill.
    void charge(int owner, Currency total, const QDateTime& added, int billable = 0)
    {
        db().Execute("INSERT INTO charges (userid, total, billable, addedon) VALUES (?, ?, ?, ?)",
                     {owner, QVariant::fromValue(total), billable, added});
    }
    void bill(int owner, InvoiceType type, const QDateTime& added)
    {
        db().Execute("INSERT INTO invoice (UserID, type, addedon) VALUES (?, ?, ?)", {owner, int(type), added});
    }
    // A date left out is stored as NULL and stands for a list never mailed, e-mailed or called.
    void list(int owner, const QDateTime& added, const QVariant& mailed = {}, const QVariant& emailed = {},
              const QVariant& called = {})
    {
        db().Execute("INSERT INTO lists (ListName, UserID, addedon, lastmail, lastemail, lastcall) VALUES (?, ?, ?, ?, ?, ?)",
                     {QString("L%1").arg(++m_seq), owner, added, mailed, emailed, called});
    }
    /// Every record kind, new for `owner` (yesterday): nothing trips for him.
    void growth(int owner)
    {
        const int c = contact(owner, daysAgo(1));
        file(RecordKind::Project, c, daysAgo(1));
        trade(file(RecordKind::Account, c, daysAgo(1)), daysAgo(1));
        charge(owner, money("5000"), daysAgo(1));
        bill(owner, InvoiceType::Invoice, daysAgo(1));
        bill(owner, InvoiceType::Payment, daysAgo(1));
        list(owner, daysAgo(1), daysAgo(1), daysAgo(1), daysAgo(1));
    }

    // BusDevAlerts fills in settings that are not yet loaded. Marking these as loaded keeps the
    // values a test sets; the day counts it leaves alone stay at their default of 30.
    BusDevSettings settings(int style = 0)
    {
        BusDevSettings s;
        s.loaded = true;
        s.Style = style;
        return s;
    }
    // The settings are taken by value because BusDevAlerts writes to those it is given; the
    // caller's own stay as the test set them.
    QList<BusDevAlert> alerts(BusDevSettings s)
    {
        return BusDevAlerts({.db = db(), .session = m_session, .settings = s, .now = Now});
    }
    QStringList texts(const BusDevSettings& s)
    {
        QStringList out;
        for (const BusDevAlert& a : alerts(s))
            out << a.text;
        return out;
    }
    // The owners are worked out from m_session at each call, so a test has to change rights before
    // it calls this.
    BusDevChecks checks(int style = 0)
    {
        return BusDevChecks(db(), BusDevChecks::ownersOf(m_session, settings(style)), Now);
    }

    // One counter serves contacts and lists, which gives each inserted row a name of its own, such
    // as C1 and then L2.
    int m_seq = 0;
};

} // namespace

TEST_P(BusDevTest, AUserWithoutARowIsCheckedAtThirtyDaysWithoutTheTotal)
{
    // These settings are deliberately not marked as loaded, so the call has to look for the user's
    // row. Finding none leaves stored false and the defaults in force.
    BusDevSettings s;
    const QList<BusDevAlert> got = BusDevAlerts({.db = db(), .session = m_session, .settings = s, .now = Now});
    EXPECT_TRUE(s.loaded);
    EXPECT_FALSE(s.stored);
    QStringList textsGot;
    QList<int> kinds;
    for (const BusDevAlert& a : got) {
        textsGot << a.text;
        kinds << a.type;
    }
    EXPECT_EQ(textsGot, EveryDayAlert) << textsGot.join(" | ").toStdString();
    const int f = TodayType::BusDev, m = TodayType::News;
    // Charges, invoices and payments, the fifth to seventh alerts, are of type News; the others
    // are of type BusDev.
    EXPECT_EQ(kinds, (QList<int>{f, f, f, f, m, m, m, f, f, f, f}));
}

TEST_P(BusDevTest, GrowthOfEveryKindTripsNothing)
{
    growth(Ann);
    EXPECT_EQ(texts(settings()), QStringList());
}

TEST_P(BusDevTest, TheCutoffCountsBackToTheMinute)
{
    struct Case {
        const char* name;
        QDateTime added;
        int days;
        bool tooLong;
    };
    // For 30 days the cutoff is 10:00 on the day 30 days back. A newest record at 10:00 or earlier
    // trips, one at 10:01 does not. A count of 0 turns the check off, however old the record is.
    const Case cases[] = {
        {"29 days ago", daysAgo(29), 30, false},
        {"30 days ago at a later hour", daysAgo(30, QTime(11, 0)), 30, false},
        {"30 days ago a minute later", daysAgo(30, QTime(10, 1)), 30, false},
        {"on the cutoff", daysAgo(30), 30, true},
        {"30 days ago at an earlier hour", daysAgo(30, QTime(9, 0)), 30, true},
        {"a year ago", daysAgo(365), 30, true},
        {"a year ago, a 400-day check", daysAgo(365), 400, false},
        {"a day count of 0 is off", daysAgo(365), 0, false},
    };
    for (const Case& c : cases) {
        // This also removes the Smith contact from SetUp, leaving the case's own row as the
        // newest.
        db().Execute("DELETE FROM clients");
        contact(Ann, c.added);
        EXPECT_EQ(checks().TooLong({.table = "clients", .days = c.days}), c.tooLong)
            << c.name << ": added " << c.added.toString(Qt::ISODate).toStdString();
    }
}

TEST_P(BusDevTest, StyleDecidesWhoseRecordsAreGrowth)
{
    struct Case {
        const char* name;
        int owner;
        int style;
        bool seesAll;
        bool tooLong;
    };
    // Style 0 counts only Ann's own records, whatever she may see. Style 1 counts those of every
    // user visible to her, which brings in Bob, and Carl only with the right to all contacts.
    // Records of owner 0 are nobody's growth, even in style 1.
    const Case cases[] = {
        {"own, personal", Ann, 0, false, false},
        {"Bob's, personal", Bob, 0, false, true},
        {"Bob's, managerial", Bob, 1, false, false},
        {"Carl's, managerial, not visible", Carl, 1, false, true},
        {"Carl's, managerial, every contact visible", Carl, 1, true, false},
        {"Carl's, personal, every contact visible", Carl, 0, true, true},
        {"the shared owner 0, managerial", 0, 1, false, true},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM clients");
        contact(c.owner, daysAgo(1));
        // The session lives on from case to case, so both branches set the rights. Otherwise the
        // last case would inherit the full rights of the two before it.
        if (c.seesAll)
            m_session.rights.setLevelRights(QString(245, u'1'));
        else
            withoutRight(AccessAll);
        EXPECT_EQ(checks(c.style).TooLong({.table = "clients", .days = 30}), c.tooLong) << c.name;
    }
}

TEST_P(BusDevTest, ProjectsAndAccountsCountForTheirContactsOwnerTradesForTheAccounts)
{
    // Contacts and accounts are dated far back, so at first only Bob's new project and new trade
    // can keep a check quiet.
    const int bobs = contact(Bob, daysAgo(400));
    const int anns = contact(Ann, daysAgo(400));
    const int bobsAccount = file(RecordKind::Account, bobs, daysAgo(400));
    const int annsAccount = file(RecordKind::Account, anns, daysAgo(400));
    file(RecordKind::Project, bobs, daysAgo(1));
    trade(bobsAccount, daysAgo(1));
    // Projects and accounts share one table and are told apart by intype, 1 for projects and 2 for
    // accounts; the value is bound like any other.
    const AgeCheck projects{.table = "files", .days = 30, .where = "intype = ?", .whereParams = {1},
                            .owner = BusDevOwner::Contact};
    const AgeCheck accounts{.table = "files", .days = 30, .where = "intype = ?", .whereParams = {2},
                            .owner = BusDevOwner::Contact};
    // Followed through, Bob's trade leads to bobsAccount, then to the contact bobs and so to user
    // 3. That is outside Ann's own records in style 0 and inside the visible ones in style 1.
    const AgeCheck trades{.table = "trans", .days = 30, .owner = BusDevOwner::Account};
    withoutRight(AccessAll);
    EXPECT_TRUE(checks(0).TooLong(projects)) << "Bob's contact's project is not Ann's growth";
    EXPECT_FALSE(checks(1).TooLong(projects)) << "but it is her office's";
    EXPECT_TRUE(checks(0).TooLong(trades));
    EXPECT_FALSE(checks(1).TooLong(trades));
    EXPECT_TRUE(checks(1).TooLong(accounts)) << "the accounts are a year old";

    // Now Ann's own contact gets a trade and an account, which quiets both checks in style 0 while
    // the project check still trips.
    trade(annsAccount, daysAgo(2));
    file(RecordKind::Account, anns, daysAgo(2));
    EXPECT_FALSE(checks(0).TooLong(trades));
    EXPECT_FALSE(checks(0).TooLong(accounts));
    EXPECT_TRUE(checks(0).TooLong(projects)) << "an account is no project";
}

TEST_P(BusDevTest, BillsAndPaymentsByTheirTypes)
{
    struct Case {
        const char* name;
        InvoiceType type;
        bool invoiceAlert;
        bool paymentAlert;
    };
    // A sale counts as an invoice and as a payment at once. An estimate or a refund is neither, so
    // both alerts remain.
    const Case cases[] = {
        {"invoice", InvoiceType::Invoice, false, true},
        {"time sheet", InvoiceType::TimeSheet, false, true},
        {"sale", InvoiceType::Sale, false, false},
        {"payment", InvoiceType::Payment, true, false},
        {"payment from retainer", InvoiceType::PaymentFromRetainer, true, false},
        {"estimate", InvoiceType::Estimate, true, true},
        {"refund", InvoiceType::Refund, true, true},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM invoice");
        bill(Ann, c.type, daysAgo(3));
        const QStringList got = texts(settings());
        EXPECT_EQ(got.contains("Over 30 days since last invoice created."), c.invoiceAlert) << c.name;
        EXPECT_EQ(got.contains("Over 30 days since last payment received."), c.paymentAlert) << c.name;
    }
}

TEST_P(BusDevTest, ListsByTheirOwnDates)
{
    list(Ann, daysAgo(400), daysAgo(2), QVariant(), daysAgo(40));
    BusDevSettings s = settings();
    // A count of 0 switches a check off. Without this the empty tables would add their alerts to
    // the result.
    s.Contacts = s.Projects = s.Accounts = s.trades = s.charge = s.Invoice = s.payment = 0;
    // The last mailing, 2 days ago, is within 7 days and stays quiet. The creation 400 days ago
    // and the call 40 days ago exceed the default 30.
    s.maillist = 7;
    EXPECT_EQ(texts(s), (QStringList{"Over 30 days since last marketing list created.", "Over 30 days since last list e-mailed.",
                                     "Over 30 days since last list called."}))
        << "a list never e-mailed has no date, which is no growth";
}

TEST_P(BusDevTest, TheTotalOfBillableChargesIsExactAndAnEqualTotalDoesNotTrip)
{
    struct Case {
        const char* name;
        QList<const char*> charges;   // each billable, added yesterday
        int days;
        const char* threshold;
        QString expected;             // empty: no alert
    };
    // The alert needs a total strictly below the threshold: 99.99 trips at 100 and 100.00 does
    // not. No charges at all make a total of zero, not a missing one, and so trip as well.
    const Case cases[] = {
        {"no charges", {}, 30, "100", "Total charges over last 30 days : $0.00."},
        {"below", {"60", "39.99"}, 30, "100", "Total charges over last 30 days : $99.99."},
        {"equal", {"60", "40"}, 30, "100", ""},
        {"above", {"60", "40.01"}, 30, "100", ""},
        // 0.7 + 0.1 falls short of 0.8 in binary floating point.
        {"equal in tenths", {"0.7", "0.1"}, 30, "0.8", ""},
        {"a period of 0 is off", {}, 0, "100", ""},
        {"a threshold of 0 is off", {}, 30, "0", ""},
        {"a credit below the threshold", {"-25"}, 30, "100", "Total charges over last 30 days : ($25.00)."},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM charges");
        for (const char* amount : c.charges)
            charge(Ann, money(amount), daysAgo(1));
        BusDevSettings s = settings();
        // All eleven dated checks are switched off here and on the next line, so whatever comes
        // back is the alert for the total.
        s.Contacts = s.Projects = s.Accounts = s.trades = s.charge = s.Invoice = s.payment = 0;
        s.Lists = s.maillist = s.emaillist = s.CallList = 0;
        s.billdays = c.days;
        s.billamount = money(c.threshold);
        const QList<BusDevAlert> got = alerts(s);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(got.isEmpty()) << c.name << ": " << (got.isEmpty() ? "" : got[0].text.toStdString());
        } else {
            ASSERT_EQ(got.size(), 1) << c.name;
            EXPECT_EQ(got[0].text, c.expected) << c.name;
            EXPECT_EQ(got[0].type, TodayType::News) << c.name;
        }
    }
}

TEST_P(BusDevTest, TheTotalCountsOnlyOwnedBillableChargesOfThePeriod)
{
    // Each amount is double the one before, so a wrong sum shows which charge slipped in or fell
    // out. Style 0 leaves 10, style 1 adds Bob's 80 to make 90, and a period of 0 gives no value
    // instead of zero.
    charge(Ann, money("10"), daysAgo(1));
    charge(Ann, money("20"), daysAgo(1), 1);    // Do Not Bill
    charge(Ann, money("40"), daysAgo(31));      // before the period
    charge(Bob, money("80"), daysAgo(1));
    charge(Carl, money("160"), daysAgo(1));
    withoutRight(AccessAll);
    EXPECT_EQ(checks(0).TooLittleCharges(30), money("10"));
    EXPECT_EQ(checks(1).TooLittleCharges(30), money("90"));
    EXPECT_EQ(checks(0).TooLittleCharges(0), std::nullopt);
}

TEST_P(BusDevTest, EachCheckNeedsItsRight)
{
    struct Case {
        const char* name;
        int right;
        QStringList gone;
    };
    // The accounts right covers trades too, and the billing right covers charges, invoices,
    // payments and the total of charges.
    const Case cases[] = {
        // Projects, accounts and billing accounts are children of the contacts right.
        {"contacts", rightIndex(Right::Contacts), EveryDayAlert.mid(0, 7) << "Total charges over last 30 days : $0.00."},
        {"projects", rightIndex(Right::Projects), {EveryDayAlert[1]}},
        {"accounts", rightIndex(Right::Accounts), {EveryDayAlert[2], EveryDayAlert[3]}},
        {"billing", rightIndex(Right::BillingAccounts),
         {EveryDayAlert[4], EveryDayAlert[5], EveryDayAlert[6], "Total charges over last 30 days : $0.00."}},
        {"lists", rightIndex(Right::ListsAndMarketing), {EveryDayAlert[7], EveryDayAlert[8], EveryDayAlert[9], EveryDayAlert[10]}},
    };
    BusDevSettings s = settings();
    s.billdays = 30;
    s.billamount = money("100");
    QStringList all = EveryDayAlert;
    all.insert(7, "Total charges over last 30 days : $0.00.");
    EXPECT_EQ(texts(s), all);
    for (const Case& c : cases) {
        // The expected list starts from the full one in each round, so the test relies on this
        // call leaving one right missing at a time and not adding up over the cases.
        withoutRight(c.right);
        QStringList expected = all;
        for (const QString& g : c.gone)
            expected.removeAll(g);
        EXPECT_EQ(texts(s), expected) << c.name;
    }
}

TEST_P(BusDevTest, TheProjectAlertSpeaksTheProjectTerm)
{
    BusDevSettings s = settings();
    const QList<BusDevAlert> got =
        BusDevAlerts({.db = db(), .session = m_session, .settings = s, .now = Now, .projectTerm = "Matter"});
    // This must be fatal, because the next line reads the second alert by index.
    ASSERT_GE(got.size(), 2);
    // The term is passed as "Matter" and appears in lower case within the sentence.
    EXPECT_EQ(got[1].text, "Over 30 days since last new matter created.");
}

TEST_P(BusDevTest, TheSectionKeepsItsHeadingRowWithHeightZeroWhenNothingTrips)
{
    growth(Ann);
    BusDevSettings s = settings();
    TodayRows rows(Today);
    DoBusDev(rows, {.db = db(), .session = m_session, .settings = s, .now = Now});
    // A spacer and the heading are added even when there are no alerts; only the heading's height
    // of 0 hides it.
    ASSERT_EQ(rows.rows().size(), 2);
    EXPECT_EQ(rows.rows()[0].height, TodayHeight::Spacer);
    EXPECT_EQ(rows.rows()[1].text, BusDevHeading);
    EXPECT_EQ(rows.rows()[1].height, 0);

    // Contact 7 stays but is 400 days old, so contacts trip. With projects, accounts, trades and
    // charges that makes five alerts, and seven rows with the spacer and the heading. The invoice,
    // payment and list from growth are still new.
    db().Execute("DELETE FROM clients WHERE id <> 7");
    db().Execute("DELETE FROM charges");
    TodayRows tripped(Today);
    DoBusDev(tripped, {.db = db(), .session = m_session, .settings = s, .now = Now});
    // Without their contact the project, account and trade are nobody's growth either.
    ASSERT_EQ(tripped.rows().size(), 7);
    EXPECT_EQ(tripped.rows()[1].height, TodayHeight::Header);
    const TodayRow& contactRow = tripped.rows()[2];
    EXPECT_EQ(contactRow.text, EveryDayAlert[0]);
    EXPECT_EQ(contactRow.picture, TodayPicture::BusDev);
    EXPECT_EQ(contactRow.key, "0");
    EXPECT_FALSE(contactRow.hasItem()) << "the row commands take an alert for no item";
    EXPECT_FALSE(contactRow.date.isValid());
    const TodayRow& chargeRow = tripped.rows()[6];
    EXPECT_EQ(chargeRow.text, EveryDayAlert[4]);
    EXPECT_EQ(chargeRow.picture, TodayPicture::None);
    EXPECT_EQ(chargeRow.itemType(), TodayType::News);
}

TEST_P(BusDevTest, TheTodayListShowsTheSectionAfterTheMessagesForAUserWithSettings)
{
    message("Lunch?");
    // Without the planner right the texts compared below consist of the messages and this section
    // alone.
    withoutRight(rightIndex(Right::PlannerAndScheduling));
    BusDevSettings s;
    const auto build = [&] {
        // The list gets a pointer to s, so whatever a build loads into the settings is still there
        // for the next one.
        TodayList list({.db = db(), .session = m_session, .busDev = &s, .now = [] { return Now; }});
        TodaySettings settings;
        settings.today = Today;
        list.DoToday(settings);
        QStringList out;
        for (const TodayRow& row : list.rows())
            out << row.text;
        return out;
    };
    EXPECT_EQ(build(), (QStringList{"", "Messages", "Lunch?"})) << "no row, never opened: no section";

    // Having opened the settings is enough to show the section, even though no row is stored yet.
    s.opened = true;
    QStringList expected{"", "Messages", "Lunch?", "", BusDevHeading};
    expected += EveryDayAlert;
    EXPECT_EQ(build(), expected);

    BusDevSettings fresh;
    // Starting again from settings neither opened nor loaded means the section can only come from
    // the row saved below.
    s = fresh;
    BusDevSettings stored;
    stored.Contacts = 10;
    SaveBusDevSettings(db(), Ann, stored);
    // Index 5 is the first alert, after the messages, the spacer and the heading. value() gives an
    // empty string past the end, so a missing section fails the comparison and does not crash.
    EXPECT_EQ(build().value(5), "Over 10 days since last new contact created.") << "a stored row shows it";
}

TEST_P(BusDevTest, SavingAddsTheUsersRowOnceAndChangesOnlyIt)
{
    // Bob's row is saved first, so that a save for Ann which touched other rows would show up in
    // his 5.
    BusDevSettings bobs;
    bobs.Contacts = 5;
    SaveBusDevSettings(db(), Bob, bobs);

    BusDevSettings s;
    s.Contacts = 12;
    s.Projects = 0;
    s.billdays = 14;
    s.billamount = money("1234.5678");
    s.Style = 1;
    SaveBusDevSettings(db(), Ann, s);
    EXPECT_TRUE(s.stored);
    EXPECT_TRUE(s.loaded);
    s.CallList = 45;
    // The first save has marked s as stored, so this one must change the row already there; the
    // count below would otherwise be 2.
    SaveBusDevSettings(db(), Ann, s);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM busdev WHERE userid = ?", {Ann}).toInt(), 1);
    EXPECT_EQ(db().scalar("SELECT Contacts FROM busdev WHERE userid = ?", {Bob}).toInt(), 5);

    // A fresh object proves the values come from the table. Projects must come back as the saved 0
    // and not as the default, and the amount must keep all four decimals.
    BusDevSettings read;
    read.LoadBusDevSettings(db(), Ann);
    EXPECT_TRUE(read.stored);
    EXPECT_EQ(read.Contacts, 12);
    EXPECT_EQ(read.Projects, 0);
    EXPECT_EQ(read.CallList, 45);
    EXPECT_EQ(read.billdays, 14);
    EXPECT_EQ(read.billamount, money("1234.5678"));
    EXPECT_EQ(read.Style, 1);
}

TEST(BusDevEntries, DayCountsAndAmountsThatCanBeStored)
{
    struct Case {
        const char* text;
        std::optional<int> days;
    };
    // Whole numbers from 0 to 36500 are taken, with spaces around them or a thousands separator.
    // Anything else gives no value, including a number too large for an int.
    const Case days[] = {{"30", 30},        {"0", 0},          {" 7 ", 7},          {"36500", 36500},
                         {"36,500", 36500}, {"36501", {}},     {"-1", {}},          {"abc", {}},
                         {"1.5", {}},       {"", {}},          {"99999999999", {}}, {"30 days", {}}};
    for (const Case& c : days)
        EXPECT_EQ(BusDevDays(QString::fromLatin1(c.text)), c.days) << '"' << c.text << '"';

    struct AmountCase {
        const char* text;
        const char* amount;  // nullptr: refused
    };
    // A currency sign and thousands separators are accepted and four decimals survive. Negative,
    // empty and non-numeric entries are refused.
    const AmountCase amounts[] = {{"1000", "1000"},  {"0", "0"},     {"1,234.56", "1234.56"}, {"$5", "5"},
                                  {"0.0001", "0.0001"}, {"-1", nullptr}, {"abc", nullptr},      {"", nullptr}};
    for (const AmountCase& c : amounts) {
        const std::optional<Currency> got = BusDevAmount(QString::fromLatin1(c.text));
        if (c.amount)
            EXPECT_EQ(got, money(c.amount)) << '"' << c.text << '"';
        else
            EXPECT_EQ(got, std::nullopt) << '"' << c.text << '"';
    }
}

TAVRELL_BOTH_ENGINES(BusDevTest);
