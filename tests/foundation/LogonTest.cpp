/*
 * Checks how a logon is accepted or refused and what it leaves behind, by sending requests through
 * DoLogon against an installed test database. The fixture adds one administrator and passes each
 * request along with a Session and a view that records calls; a test then compares the result, the
 * message texts, the focused field and the stored rows. A session is tied to its row in rts, so a
 * test that logs the same user on again first empties that table or scripts an answer to the
 * question that follows. Other tests change that row behind a running session and expect it to
 * notice. Command-line reading, password blanking and hash cost are tested apart, without the
 * fixture.
 */
#include "foundation/Branding.h"
#include "foundation/DBase.h"
#include "foundation/IniFile.h"
#include "foundation/Logon.h"
#include "foundation/LogonThrottle.h"
#include "foundation/PasswordHash.h"
#include "foundation/RecSet.h"
#include "foundation/SecretStore.h"
#include "foundation/Session.h"
#include "foundation/SysInfo.h"
#include "support/DbFixture.h"
#include "support/LocalTimeZone.h"
#include "support/Installation.h"
#include "support/ProgramArguments.h"
#include "support/ScriptedMessages.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

using namespace tavrell;
using namespace tavrell::test;

namespace {

// The tests compare message texts whole, so a changed blank or full stop in the program's wording
// has to be changed here too.
const QString InvalidLogon = "You have entered an invalid logon name.";
const QString InvalidPassword = "You have entered an invalid password.";
const QString AlreadyLoggedOn =
    "The network shows you already logged on.  Do you wish to continue, terminating the previous logon?";

// Counts the calls DoLogon makes on its view. The counters add up over the logons of one test, and
// an empty focus means that no field was asked for since the last reset.
class RecordingView : public LogonView {
public:
    void ShowDb() override { ++showDb; }
    void cancelLogon() override { ++cancelled; }
    void focusField(LogonField f) override { focus = f; }
    int showDb = 0;
    int cancelled = 0;
    std::optional<LogonField> focus;
};

} // namespace

class LogonTest : public InstalledDbTest {
protected:
    // The password has to go in as a hash: a stored plain text is refused even when the same text
    // is typed.
    void prepare() override
    {
        ann = addUser("Ann Adams", "ann", PasswordHash::hash("Secret1"));
    }

    // Returns the key of the new row. Logon and password are variants so that a group or a branch
    // can be stored with NULL in both. The defaults make an employee (type 0) with level 10, the
    // administrator's; the tests use type 1 for a group, 2 for equipment and 3 for a branch.
    int addUser(const QString& name, const QVariant& logon, const QVariant& password, int level = 10, int type = 0)
    {
        return int(db().insertReturningKey(
            "INSERT INTO users (Name, Logon, Password, accLevel, type) VALUES (?, ?, ?, ?, ?)",
            {name, logon, password, level, type}));
    }
    // The direction matters. With an employee first, the row lists the second user or branch for
    // that employee; with a group, equipment or branch first, the second is the employee who
    // belongs to it.
    void access(int user, int ext) { db().Execute("INSERT INTO extaccess (userid, extid) VALUES (?, ?)", {user, ext}); }

    // Gives a request that passes the database check. With a server engine there is no file path,
    // so any text that is not empty will do for the database name; an empty one is refused before
    // the logon is looked at.
    LogonRequest request(const QString& logon, const QString& password)
    {
        LogonRequest r;
        r.logon = logon;
        r.password = password;
        r.database = settings().engine == Engine::SQLite ? settings().path : QString("server");
        r.connection = settings();
        return r;
    }
    // Leaves the result for the caller to check, since many tests expect a refusal. The view is
    // the fixture's own, so its state carries over from one call to the next.
    LogonResult logon(const QString& logon, const QString& password, Session& s)
    {
        return DoLogon(db(), s, request(logon, password), &view);
    }
    // Keeps the order of the list, because the tests check the order as well as the members.
    QList<int> visibleIds(const Session& s)
    {
        QList<int> ids;
        for (const VisibleUser& u : s.VisibleUsers)
            ids << u.ID;
        return ids;
    }

    RecordingView view;
    int ann = 0;
};
TAVRELL_BOTH_ENGINES(LogonTest);

TEST_P(LogonTest, RefusedEntries)
{
    // Only two of these cases are failed passwords for "ann". After three failures in a row the
    // next try is answered with the wait text instead, so further cases for the same logon would
    // run into the throttle.
    struct Case {
        const char* name;
        QString logon, password;
        QString message;
        LogonField focus;
    } cases[] = {
        {"empty logon", "", "x", "You must enter a logon.", LogonField::Logon},
        {"apostrophe", "an'n", "x", "Invalid logon character.", LogonField::Logon},
        {"double quote", "an\"n", "x", "Invalid logon character.", LogonField::Logon},
        {"unknown logon", "nobody", "Secret1", InvalidLogon, LogonField::Logon},
        {"wrong password", "ann", "Secret2", InvalidPassword, LogonField::Password},
        {"password differs in case", "ann", "secret1", InvalidPassword, LogonField::Password},
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        Session s;
        // Without the reset, the focus left by the case before could satisfy this one, as several
        // cases in a row expect the same field.
        view.focus.reset();
        EXPECT_EQ(logon(c.logon, c.password, s), LogonResult::Failed) << c.name;
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(view.focus, c.focus) << c.name;
        EXPECT_FALSE(s.loggedOn()) << c.name;
    }
    // A refused logon must not leave a session row, or the user's next logon would be asked about
    // a session that never began.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rts").toInt(), 0);
}

TEST_P(LogonTest, EmptyDatabaseShowsTheDatabasePart)
{
    ScriptedMessages messages;
    Session s;
    LogonRequest r = request("ann", "Secret1");
    // Both are emptied, so that neither the name nor the connection settings say which database is
    // meant.
    r.database.clear();
    r.connection.reset();
    EXPECT_EQ(DoLogon(db(), s, r, &view), LogonResult::Failed);
    EXPECT_EQ(messages.texts(), QStringList{"Invalid database."});
    EXPECT_EQ(messages.titles(), QStringList{"Error"});
    EXPECT_EQ(view.showDb, 1);
    EXPECT_EQ(view.focus, LogonField::Database);
}

TEST_P(LogonTest, LogonIsFoundWhateverItsCase)
{
    ScriptedMessages messages;
    Session s;
    ASSERT_EQ(logon("ANN", "Secret1", s), LogonResult::LoggedOn) << messages.texts().join("|").toStdString();
    // Two spellings are kept apart: the session carries the logon from the users row, while the
    // ini file remembers what was typed.
    EXPECT_EQ(s.CurrentLogon, "ann") << "the logon as stored";
    EXPECT_EQ(s.AccessLevel, 10);
    EXPECT_EQ(db().currentUserId(), ann);
    EXPECT_EQ(ReadIniValue("LG", programSection()), "ANN") << "the logon as typed";
}

TEST_P(LogonTest, LogonIsFoundWhateverTheCaseOfItsLettersBeyondAscii)
{
    // One logon is stored in lower case and the other in capitals, so the comparison has to ignore
    // case on both sides. Folding only the typed text to lower case would find "åsa" but miss
    // "ÉMILE".
    const int asa = addUser("Åsa Öberg", "åsa", PasswordHash::hash("Secret2"));
    const int emile = addUser("Émile Zola", "ÉMILE", PasswordHash::hash("Secret3"));
    struct Case {
        const char* typed;
        const char* password;
        int id;
    } const cases[] = {
        {"ÅSA", "Secret2", asa}, {"Åsa", "Secret2", asa}, {"åsa", "Secret2", asa},
        {"émile", "Secret3", emile}, {"Émile", "Secret3", emile},
    };
    for (const Case& c : cases) {
        // The same user logs on several times here. A row left from the round before would bring
        // up the Already Logged On question, for which no answer is scripted.
        db().Execute("DELETE FROM rts");
        ScriptedMessages messages;
        Session s;
        EXPECT_EQ(logon(QString::fromUtf8(c.typed), c.password, s), LogonResult::LoggedOn)
            << c.typed << ": " << messages.texts().join("|").toStdString();
        EXPECT_EQ(db().currentUserId(), c.id) << c.typed;
    }
    // Other letters are still another logon, refused as any unknown one is.
    db().Execute("DELETE FROM rts");
    ScriptedMessages messages;
    Session s;
    EXPECT_EQ(logon("asa", "Secret2", s), LogonResult::Failed);
    EXPECT_EQ(messages.texts(), QStringList{InvalidLogon});
}

TEST_P(LogonTest, OnlyEmployeesLogOn)
{
    // The stored password is no hash, yet the expected message is the one for an unknown logon:
    // the user type rules the row out before its password counts.
    addUser("Sales", "sales", "pw", 0, 1);
    ScriptedMessages messages;
    Session s;
    EXPECT_EQ(logon("sales", "pw", s), LogonResult::Failed);
    EXPECT_EQ(messages.texts(), QStringList{InvalidLogon});
}

TEST_P(LogonTest, AStoredPasswordThatIsNoHashNeverLogsOn)
{
    // As a replica's change or an old file could leave it: the text itself.
    const int old = addUser("Old Timer", "old", "plain");
    // The exact stored text, another case of it and an empty entry get the same answer, so the
    // message does not tell whether the typed text matched.
    for (const char* typed : {"plain", "Plain", ""}) {
        ScriptedMessages messages;
        Session s;
        EXPECT_EQ(logon("old", typed, s), LogonResult::Failed) << typed;
        EXPECT_EQ(messages.texts(), QStringList{passwordToSetAgainText()}) << typed;
        EXPECT_EQ(view.focus, LogonField::Password) << typed;
        EXPECT_FALSE(s.loggedOn()) << typed;
    }
    // The refused tries must not turn the plain text into a hash on the way.
    EXPECT_EQ(db().scalar("SELECT Password FROM users WHERE id = ?", {old}).toString(), "plain")
        << "the logon makes nothing of it";
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rts").toInt(), 0);

    // The administrator sets a new one.
    db().Execute("UPDATE users SET Password = ? WHERE id = ?", {PasswordHash::hash("Brand-new1"), old});
    Session s;
    // Three refusals came just before, as many as make a wrong password wait, yet this try is
    // expected to log on at once.
    EXPECT_EQ(logon("old", "Brand-new1", s), LogonResult::LoggedOn);
}

TEST_P(LogonTest, FailedLogonsAreSlowedDoublingUpToACap)
{
    // The first two failures cost nothing; from the third on the wait is 2 to the power of
    // (failures - 3) seconds. Eight failures give 2^5 = 32, and nine would give 64 but are held at
    // 60. The count of 100000 makes sure that the doubling does not overflow on its way to the
    // cap.
    struct Case {
        int failures;
        int seconds;
    };
    for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{4, 2}, Case{5, 4}, Case{8, 32}, Case{9, 60},
                          Case{40, 60}, Case{100000, 60}})
        EXPECT_EQ(LogonThrottle::waitAfter(c.failures), c.seconds) << c.failures;
}

TEST_P(LogonTest, AfterAFewFailuresEachTryWaitsLongerAndIsToldHowLong)
{
    // The throttle reads this variable through the lambda, in milliseconds, so the test moves time
    // by adding to it and never sleeps.
    qint64 now = 1000000;
    LogonThrottle::shared().setClock([&now] { return now; });
    // Each try gets its own Session and message list; the throttle is what remembers the failures
    // between them. Joining the texts means that an unexpected second message also fails the
    // comparison.
    const auto attempt = [&](const QString& logonText, const QString& password) {
        ScriptedMessages messages;
        Session s;
        const LogonResult result = logon(logonText, password, s);
        return std::pair{result, messages.texts().join(" / ")};
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(attempt("ann", "wrong").second, InvalidPassword) << i;
    // The right password too waits: the wait says nothing of it.
    EXPECT_EQ(attempt("ANN", "Secret1"), std::pair(LogonResult::Failed, LogonThrottle::waitText(1)));
    EXPECT_EQ(LogonThrottle::waitText(1), "This logon has failed several times in a row.  Please wait 1 second before "
                                          "you try again.");
    EXPECT_EQ(attempt("bob", "x").second, InvalidLogon) << "another logon does not wait";
    // The wait of one second is just over, so this password is looked at again. It is the fourth
    // failure, at 1001000, and the next try is due two seconds later, at 1003000. The try refused
    // for waiting was not counted; as a fifth failure this one would have cost four seconds.
    now += 1000;
    EXPECT_EQ(attempt("ann", "wrong").second, InvalidPassword);
    now += 1500;
    // The clock stands at 1002500, so 500 ms are left. The text rounds up to a whole second, as "0
    // seconds" would invite a try that is refused again.
    EXPECT_EQ(attempt("ann", "Secret1").second, LogonThrottle::waitText(1)) << "two seconds from the last failure";
    EXPECT_EQ(LogonThrottle::waitText(2), "This logon has failed several times in a row.  Please wait 2 seconds before "
                                          "you try again.");
    // A logon that does not exist is slowed alike, so that waiting tells nothing.
    for (int i = 0; i < 3; ++i)
        attempt("nobody", "x");
    EXPECT_EQ(attempt("nobody", "x").second, LogonThrottle::waitText(1));
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rts").toInt(), 0);

    // Brings the clock to 1003000, exactly two seconds after the last failure of "ann". The limit
    // itself is already late enough, and the try refused at 1002500 has not moved it.
    now += 500;
    ASSERT_EQ(attempt("ann", "Secret1").first, LogonResult::LoggedOn);
    db().Execute("DELETE FROM rts");
    // Had the four earlier failures still counted, the second of these two tries would have met
    // the wait text.
    EXPECT_EQ(attempt("ann", "wrong").second, InvalidPassword) << "a logon that succeeded starts afresh";
    EXPECT_EQ(attempt("ann", "wrong").second, InvalidPassword);
}

TEST_P(LogonTest, ANullPasswordMatchesNothing)
{
    // A typed null, stored as NULL, which is not the same as an empty text. Typing nothing must
    // not match it, and the answer is the plain wrong password, not the request to set a new one.
    addUser("No Password", "nopw", QVariant(QMetaType(QMetaType::QString)));
    ScriptedMessages messages;
    Session s;
    EXPECT_EQ(logon("nopw", "", s), LogonResult::Failed);
    EXPECT_EQ(messages.texts(), QStringList{InvalidPassword});
}

TEST_P(LogonTest, SchemaVersionMustBeExactly65)
{
    // The accepted version is 6.5, so 6 and 6.6 lie close on either side. The number is written in
    // its short form in the message: a stored "5.0" is reported as 5, while 6.6 keeps its decimal.
    struct Case {
        const char* name;
        QVariant version;
        QString message;
    } cases[] = {
        {"older 6", "6", "The database you are trying to open is a 6 version of the database.  Use the Vornick program "
                         "from your Start Menu to upgrade it to the new version."},
        {"older 5", "5.0", "The database you are trying to open is a 5 version of the database.  Use the Vornick "
                           "program from your Start Menu to upgrade it to the new version."},
        {"newer 7", "7", "The database you are trying to open is a 7 version, which is more recent than the version "
                         "of  Tavrell you are running.  You must upgrade the program to this version before you can "
                         "open this database."},
        {"newer 6.6", "6.6", "The database you are trying to open is a 6.6 version, which is more recent than the "
                             "version of  Tavrell you are running.  You must upgrade the program to this version "
                             "before you can open this database."},
        {"no version", QVariant(QMetaType(QMetaType::QString)), "The database holds no readable schema version."},
        // A damaged text that reads as no number at all: "nan" compared as
        // neither older nor newer, and the office was opened as current.
        {"not a number", "nan", "The database holds no readable schema version."},
        {"infinite", "inf", "The database holds no readable schema version."},
    };
    // The expected messages hold product names, so the names and the title are set up before the
    // first logon.
    LoadBrandNames();
    SetProductTitle();
    for (const Case& c : cases) {
        db().Execute("UPDATE sysinfo SET dbversion = ?", {c.version});
        ScriptedMessages messages;
        Session s;
        // The password is right in each case. The result is EndProgram and not Failed, because
        // typing something else cannot help with a database of another version.
        EXPECT_EQ(logon("ann", "Secret1", s), LogonResult::EndProgram) << c.name;
        ASSERT_EQ(messages.texts().size(), 1) << c.name;
        EXPECT_EQ(messages.texts()[0], c.message) << c.name;
        EXPECT_FALSE(s.loggedOn()) << c.name;
    }
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rts").toInt(), 0);
}

TEST_P(LogonTest, SysInfoFillsTheCompanyAndNewsDelay)
{
    // The row mixes a value with a line break, a NULL and an empty name, to show which are taken
    // as they are and which are replaced: the missing news delay becomes 5 and the unnamed level
    // becomes "Level 3".
    db().Execute("UPDATE sysinfo SET CompanyName = 'Acme', Address = ?, NewsDelay = NULL, level3name = ''",
                 {"1 Main St\nSpringfield"});
    Session s;
    std::unique_ptr<RecSet> rs;
    ASSERT_TRUE(LoadSysInfo(db(), s, rs));
    EXPECT_EQ(s.companyInfo.CompanyName, "Acme");
    EXPECT_EQ(s.companyInfo.Address, "1 Main St\nSpringfield");
    EXPECT_EQ(s.NewsDelay, 5);
    EXPECT_FALSE(s.IsReplicaDatabase);
    // Reads from the record set that LoadSysInfo has just handed back, so rs has to stay open
    // until the rights are loaded.
    s.rights.LoadRights(9, *rs);
    EXPECT_EQ(s.rights.LevelNames(3), "Level 3");
    EXPECT_EQ(s.rights.LevelNames(10), "Administrator");
    EXPECT_TRUE(s.rights.Rights(Right::AccessAllClientsAndNonClients));
}

// A field can be created only on a slot row: a new office has one for every
// column of the value tables, and an older office gets its missing ones when
// it is opened, keeping the slots it has.
TEST_P(LogonTest, EveryUserFieldColumnHasItsSlotRow)
{
    const char* tables[] = {"clntudf", "clntudf2", "projudf", "acctudf", "produdf", "listudf"};
    for (const char* table : tables)
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM udfs WHERE Parent = ? AND userid = 0 AND Descrpn = '' AND Class = 1",
                              {QString::fromLatin1(table)}).toInt(), 20) << table;
    // Six tables with 20 slot rows each.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM udfs").toInt(), 120);

    // Leaves projudf with one slot of its 20, as an older office might have. The office then holds
    // 101 rows.
    db().Execute("DELETE FROM udfs WHERE Parent = 'projudf' AND Col <> 'udf3'");
    db().Execute("UPDATE udfs SET Descrpn = 'Budget', Class = 2 WHERE Parent = 'projudf'");
    // A field of user 9 on the same column. It is no slot row, so it must neither be counted as
    // one nor be changed. With it there are 102 rows, and the 19 missing slots bring them to 121.
    db().Execute("INSERT INTO udfs (Parent, Col, Descrpn, Type, Decimals, Class, userid) VALUES ('projudf', 'udf3', 'Mine', 0, 0, 2, 9)");
    Session s;
    std::unique_ptr<RecSet> rs;
    ASSERT_TRUE(LoadSysInfo(db(), s, rs));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM udfs WHERE Parent = 'projudf' AND userid = 0").toInt(), 20);
    // The slot that was kept still has its description; filling the gaps must not write over a
    // field already in use.
    EXPECT_EQ(db().scalar("SELECT Descrpn FROM udfs WHERE Parent = 'projudf' AND Col = 'udf3' AND userid = 0").toString(), "Budget");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM udfs").toInt(), 121);
    ASSERT_TRUE(LoadSysInfo(db(), s, rs));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM udfs").toInt(), 121) << "a second opening adds nothing";
}

TEST_P(LogonTest, AnEmptySysInfoTableEndsTheProgram)
{
    db().Execute("DELETE FROM sysinfo");
    ScriptedMessages messages;
    Session s;
    EXPECT_EQ(logon("ann", "Secret1", s), LogonResult::EndProgram);
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST_P(LogonTest, SessionRowAndAlreadyLoggedOn)
{
    Session first;
    ASSERT_EQ(logon("ann", "Secret1", first), LogonResult::LoggedOn);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rts WHERE uid = ?", {ann}).toInt(), 1);
    ASSERT_TRUE(first.LogonTime.isValid());
    // Logon times are whole seconds. Two logons within the same second would therefore get equal
    // times if nothing moved them apart, which TwoLogonsInOneSecondAreTwoSessions tests.
    EXPECT_EQ(first.LogonTime.time().msec(), 0);

    {
        ScriptedMessages messages;
        // The answer has to be queued before the logon, which asks its question while it runs.
        messages.answer(vbNo);
        Session s;
        EXPECT_EQ(logon("ann", "Secret1", s), LogonResult::Cancelled);
        EXPECT_EQ(messages.texts(), QStringList{AlreadyLoggedOn});
        EXPECT_EQ(messages.titles(), QStringList{"Already Logged On"});
        EXPECT_EQ(view.cancelled, 1);
        EXPECT_EQ(db().scalar("SELECT count(*) FROM rts WHERE uid = ?", {ann}).toInt(), 1) << "No keeps the old row";
    }
    {
        // A second, older row for the same user, so that Yes has two rows to remove. One row left
        // afterwards means that both went and the new one was written.
        db().Execute("INSERT INTO rts (lt, uid) VALUES (?, ?)", {QDateTime::currentDateTime().addDays(-1), ann});
        ScriptedMessages messages;
        messages.answer(vbYes);
        Session s;
        EXPECT_EQ(logon("ann", "Secret1", s), LogonResult::LoggedOn);
        EXPECT_EQ(messages.texts(), QStringList{AlreadyLoggedOn});
        EXPECT_EQ(db().scalar("SELECT count(*) FROM rts WHERE uid = ?", {ann}).toInt(), 1)
            << "Yes removes every older row and writes its own";
    }
}

TEST_P(LogonTest, AdministrationLogonWritesNoSessionRow)
{
    // This row would bring up the question in a normal logon. Here it is neither asked about nor
    // removed, and the session gets no logon time because it has no row of its own.
    db().Execute("INSERT INTO rts (lt, uid) VALUES (?, ?)", {QDateTime::currentDateTime(), ann});
    ScriptedMessages messages;
    Session s;
    LogonRequest r = request("ann", "Secret1");
    r.isAdminIn = true;
    EXPECT_EQ(DoLogon(db(), s, r, &view), LogonResult::LoggedOn);
    EXPECT_TRUE(messages.texts().isEmpty()) << "no Already Logged On question";
    EXPECT_FALSE(s.LogonTime.isValid());
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rts").toInt(), 1);
}

TEST_P(LogonTest, SessionIsTerminatedWhenItsRowIsRemovedElsewhere)
{
    Session s;
    ASSERT_EQ(logon("ann", "Secret1", s), LogonResult::LoggedOn);
    InitConfig(s);
    ScriptedMessages messages;
    // The query itself does not matter: opening record sets on db() is what moves the session
    // check forward, as this test never calls CheckSession.
    const auto openCursors = [this](int n) {
        for (int i = 0; i < n; ++i)
            db().OpenRecordset("SELECT id FROM users WHERE id = 1");
    };
    // The row is looked up about every fifty openings, so sixty are sure to include one check that
    // finds it.
    openCursors(60);
    EXPECT_FALSE(s.SessionTerminated) << "the own row is still there";
    EXPECT_TRUE(messages.texts().isEmpty());

    // Goes through the second connection, as a logon at another workstation would. The session has
    // no other way to learn of it than by looking at the table.
    second().Execute("DELETE FROM rts WHERE uid = ?", {ann});
    openCursors(50);
    EXPECT_TRUE(s.SessionTerminated);
    // Drops what was shown when the check first failed. From then on each opening repeats the
    // message, so three openings give three texts.
    messages.clear();
    openCursors(3);
    EXPECT_EQ(messages.texts(),
              QStringList(3, "You're logon has been terminated by another user.  Please press OK until you no longer "
                             "receive this message and then exit the application."));
}

TEST_P(LogonTest, SessionTakenOverByANewerLogonIsTerminated)
{
    Session s;
    ASSERT_EQ(logon("ann", "Secret1", s), LogonResult::LoggedOn);
    InitConfig(s);
    // The row still exists for this user but carries another time. A check that only asked whether
    // there is a row would take it for its own.
    second().Execute("UPDATE rts SET lt = ? WHERE uid = ?", {s.LogonTime.addSecs(5), ann});
    ScriptedMessages messages;
    for (int i = 0; i < 52; ++i)
        db().OpenRecordset("SELECT id FROM users WHERE id = 1");
    EXPECT_TRUE(s.SessionTerminated);
}

TEST_P(LogonTest, VisibleUsersWithoutTheRightToSeeAll)
{
    const QString pw = PasswordHash::hash("pw");
    // Level 3 gets '1' for each right except the one at index 76, counted from zero. That single
    // '0' separates this test from one where the user sees everyone.
    db().Execute("UPDATE sysinfo SET level3 = ?", {QString(245, u'1').replace(76, 1, u'0')});
    const int me = addUser("Me", "me", pw, 3);
    const int zed = addUser("Zed", "zed", pw, 3);
    const int amy = addUser("Amy", "amy", pw, 3);
    const int hidden = addUser("Hidden", "hid", pw, 3);
    const int group = addUser("Group", {}, {}, 0, 1);
    const int tools = addUser("Tools", {}, {}, 0, 2);
    const int branch = addUser("Branch", {}, {}, 0, 3);
    const int clerk = addUser("Clerk", "clerk", pw, 3);
    access(me, zed);        // listed for me
    access(me, amy);
    access(group, me);      // I am a member of the group
    access(tools, me);      // and of the equipment
    access(me, branch);     // a branch listed for me...
    access(branch, clerk);  // ...brings its employees
    Q_UNUSED(hidden);

    Session s;
    ASSERT_EQ(logon("me", "pw", s), LogonResult::LoggedOn);
    // The user comes first, then the employees by name (Amy, Clerk, Zed), then the group, the
    // equipment and the branch in order of their type; by name alone, Branch would stand before
    // Group. Hidden has no extaccess row and Ann none either, so both are missing.
    EXPECT_EQ(visibleIds(s), (QList<int>{me, amy, clerk, zed, group, tools, branch}));
    EXPECT_EQ(s.VisibleUsers[0].Name, "Me");
    // The user belongs to the equipment as well, but IsMember is set for groups only.
    for (const VisibleUser& u : s.VisibleUsers)
        EXPECT_EQ(u.IsMember, u.UserType == 1) << u.Name.toStdString();
}

TEST_P(LogonTest, VisibleUsersWithoutExtaccessHoldOnlyTheUser)
{
    const QString pw = PasswordHash::hash("pw");
    db().Execute("UPDATE sysinfo SET level3 = ?", {QString(245, u'1').replace(76, 1, u'0')});
    const int me = addUser("Me", "me", pw, 3);
    Session s;
    ASSERT_EQ(logon("me", "pw", s), LogonResult::LoggedOn);
    // With no extaccess rows the list must still hold the user, as entry 0 stands for whoever
    // logged on.
    EXPECT_EQ(visibleIds(s), QList<int>{me});
}

// An employee row without a level of the ten (an older office's, or one
// written outside the administration) logged on with every right, and so saw
// every employee's records.
TEST_P(LogonTest, AnEmployeeWithoutALevelOfTheTenHasNoRights)
{
    const QString pw = PasswordHash::hash("pw");
    const int other = addUser("Other", "other", pw, 3);
    // NULL, one below the lowest level and one above the highest.
    for (const QVariant& level : {QVariant(QMetaType(QMetaType::Int)), QVariant(0), QVariant(11)}) {
        const int me = addUser("Me", "me", pw, 3);
        // Set by an update because addUser takes the level as an int and so cannot write NULL.
        db().Execute("UPDATE users SET accLevel = ? WHERE id = ?", {level, me});
        Session s;
        ASSERT_EQ(logon("me", "pw", s), LogonResult::LoggedOn) << level.toString().toStdString();
        EXPECT_FALSE(s.Rights(Right::AccessAllClientsAndNonClients)) << level.toString().toStdString();
        EXPECT_FALSE(s.Rights(Right::Contacts)) << level.toString().toStdString();
        EXPECT_FALSE(s.Rights(Right::ModifySetupConfiguration)) << level.toString().toStdString();
        EXPECT_EQ(visibleIds(s), QList<int>{me}) << level.toString().toStdString();
        // Both rows go before the next round adds "me" again, or there would be two users with
        // that logon.
        db().Execute("DELETE FROM rts");
        db().Execute("DELETE FROM users WHERE id = ?", {me});
    }
    Q_UNUSED(other);
}

TEST_P(LogonTest, VisibleUsersWithTheRightToSeeAll)
{
    const int group = addUser("Group", {}, {}, 0, 1);
    const int other = addUser("Another Group", {}, {}, 0, 1);
    const int bob = addUser("Bob", "bob", "pw");
    access(group, ann);
    Session s;
    ASSERT_EQ(logon("ann", "Secret1", s), LogonResult::LoggedOn);
    // Entry 0 first, then everyone else by name, the placeholder first user included.
    EXPECT_EQ(visibleIds(s), (QList<int>{ann, other, bob, group, 1}));
    EXPECT_FALSE(s.VisibleUsers[1].IsMember);
    EXPECT_TRUE(s.VisibleUsers[3].IsMember);
}

TEST_P(LogonTest, SavedPasswordGoesToTheKeyringNeverToTheIniFile)
{
    const QString section = programSection();
    LogonRequest r = request("ann", "Secret1");
    r.savePassword = true;
    Session s;
    ASSERT_EQ(DoLogon(db(), s, r, &view), LogonResult::LoggedOn);
    // The ini entry is filled to show that a password was saved, but the file as a whole must not
    // contain its text; the password comes back through the keyring.
    EXPECT_NE(ReadIniValue("WP", section), "");
    QFile ini(iniFilePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("Secret1"));
    EXPECT_EQ(readSavedPassword(section), std::optional<QString>("Secret1"));

    db().Execute("DELETE FROM rts");
    // Logging on with the option off has to clear both places, the ini entry and the secret in the
    // keyring.
    r.savePassword = false;
    Session again;
    ASSERT_EQ(DoLogon(db(), again, r, &view), LogonResult::LoggedOn);
    EXPECT_EQ(ReadIniValue("WP", section), "");
    EXPECT_EQ(readSavedPassword(section), std::nullopt);
    EXPECT_TRUE(installation->keyring.secrets.isEmpty());
}

TEST_P(LogonTest, WithoutAKeyringNothingIsSaved)
{
    NoSecretStore none;
    setSecretStore(&none);
    LogonRequest r = request("ann", "Secret1");
    r.savePassword = true;
    Session s;
    ASSERT_EQ(DoLogon(db(), s, r, &view), LogonResult::LoggedOn);
    // There is no falling back to the ini file: without a keyring the password is not kept, and
    // the logon itself still succeeds.
    EXPECT_EQ(ReadIniValue("WP", programSection()), "");
    EXPECT_FALSE(canSavePassword());
}

TEST_P(LogonTest, AnOlderClearSavedPasswordIsReadThenReplaced)
{
    const QString section = programSection();
    // Writes the password straight into the entry, as it was once saved. It has to be readable,
    // and the next saving logon moves it to the keyring and puts something else in its place.
    WriteIniValue("WP", section, "Secret1");
    EXPECT_EQ(readSavedPassword(section), std::optional<QString>("Secret1"));
    LogonRequest r = request("ann", *readSavedPassword(section));
    r.savePassword = true;
    Session s;
    ASSERT_EQ(DoLogon(db(), s, r, &view), LogonResult::LoggedOn);
    EXPECT_NE(ReadIniValue("WP", section), "Secret1");
    EXPECT_EQ(readSavedPassword(section), std::optional<QString>("Secret1"));
}

TEST_P(LogonTest, AnUnreadableKeyringEntryIsNoSavedPassword)
{
    const QString section = programSection();
    writeSavedPassword(section, "Secret1", true);
    installation->keyring.secrets.clear(); // saved by another user, or the keyring was reset
    // The ini entry is still filled at this point. Its content must not be taken for an older
    // clear password and offered as one.
    EXPECT_EQ(readSavedPassword(section), std::nullopt);
}

TEST(CommandLineTest, Switches)
{
    // A value ends at the next blank, except after -d, where a path may contain blanks and takes
    // the rest of the line. Switches match in either case, but the value keeps its own.
    struct Case {
        const char* name;
        QString line, sw, value;
    } cases[] = {
        {"logon", "-lann -psecret", "-l", "ann"},
        {"password", "-lann -psecret", "-p", "secret"},
        {"upper-case switch", "-LANN -psecret", "-l", "ANN"},
        {"missing", "report.rtf", "-l", ""},
        {"rest of the line for -d", "-lann -d/home/my docs/a.db", "-d", "/home/my docs/a.db"},
        {"first occurrence", "-lann -lbob", "-l", "ann"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCommandArg(c.line, c.sw), c.value) << c.name;
}

TEST_P(LogonTest, TwoLogonsInOneSecondAreTwoSessions)
{
    // Both logons within one second, as a double start or two workstations would.
    while (QTime::currentTime().msec() > 200)
        QThread::msleep(10);
    Session older;
    ASSERT_EQ(logon("ann", "Secret1", older), LogonResult::LoggedOn);
    ScriptedMessages messages;
    messages.answer(vbYes);
    Session newer;
    ASSERT_EQ(logon("ann", "Secret1", newer), LogonResult::LoggedOn);
    EXPECT_NE(newer.LogonTime, older.LogonTime);

    // The older session is told that it was taken over.
    InitConfig(older);
    // Puts the counter where the next check looks at the row, instead of opening fifty record
    // sets.
    older.SessionCheckCount = 50;
    older.CheckSession(db());
    EXPECT_TRUE(older.SessionTerminated);

    // Its log-off removes its own row by its logon time: the newer one stays.
    second().Execute("DELETE FROM rts WHERE uid = ? AND lt = ?", {ann, older.LogonTime});
    auto rows = second().OpenRecordset("SELECT lt FROM rts WHERE uid = ?", {ann});
    ASSERT_FALSE(rows->eof());
    EXPECT_EQ(rows->Cols("lt").toDateTime(), newer.LogonTime);
    rows->MoveNext();
    EXPECT_TRUE(rows->eof());
}

TEST_P(LogonTest, ASessionStartedInTheHourTheClocksRepeatIsStillItsOwn)
{
    // London's clocks go back from 02:00 to 01:00 on 25 October 2026: 01:30
    // comes twice. The session row holds the time as the clock showed it,
    // which reads back as one of the two: a logon at the other one was told
    // at its first check that another user had terminated it.
    const test::LocalTimeZone london("Europe/London");
    // 00:30:15 UTC is 01:30:15 in summer time, and one hour later 01:30:15 UTC is 01:30:15 again
    // in winter time. Both rounds therefore store the same clock time.
    const QDateTime firstTime(QDate(2026, 10, 25), QTime(0, 30, 15), Qt::UTC);
    for (const QDateTime& utc : {firstTime, firstTime.addSecs(3600)}) {
        db().Execute("DELETE FROM rts");
        Session s;
        // The session is put together by hand so that its time can be chosen: the user as entry 0,
        // the logon time and a matching row are what the comparison needs here.
        s.VisibleUsers.append({"Ann Adams", ann, 0, false});
        s.LogonTime = utc.toLocalTime();
        ASSERT_EQ(s.LogonTime.time(), QTime(1, 30, 15));
        db().Execute("INSERT INTO rts (lt, uid) VALUES (?, ?)", {s.LogonTime, ann});
        EXPECT_TRUE(s.compareSessionRow(db())) << utc.toString(Qt::ISODate).toStdString();
        EXPECT_FALSE(s.SessionTerminated);
        // Taken over by a later logon it still hears of it.
        db().Execute("UPDATE rts SET lt = ? WHERE uid = ?", {s.LogonTime.addSecs(1), ann});
        // Accepting both readings of the repeated hour must not make the comparison loose: a row
        // only one second later belongs to someone else.
        EXPECT_FALSE(s.compareSessionRow(db()));
    }
}

TEST(CommandLineTest, LogonAndPasswordJoinedOrAfterABlank)
{
    // Once a switch stands alone, the next argument is its value whatever it looks like, so "-p"
    // followed by "-lbob" gives that password and no second logon. A switch at the end has no next
    // argument and gives an empty value.
    struct Case {
        const char* name;
        QStringList arguments;
        QString logon, password;
    } cases[] = {
        {"joined", {"-lann", "-psecret"}, "ann", "secret"},
        {"after a blank", {"-l", "ann", "-p", "secret"}, "ann", "secret"},
        {"mixed", {"-l", "ann", "-psecret"}, "ann", "secret"},
        {"upper-case switches", {"-L", "ANN", "-P", "Secret"}, "ANN", "Secret"},
        {"a password with blanks", {"-l", "ann", "-p", "two words"}, "ann", "two words"},
        {"a password that looks like a switch", {"-l", "ann", "-p", "-lbob"}, "ann", "-lbob"},
        {"a logon with a dash", {"-l", "mary-pat", "-p", "pw"}, "mary-pat", "pw"},
        {"first occurrence", {"-lann", "-lbob", "-pone", "-ptwo"}, "ann", "one"},
        {"switch without a value", {"-l"}, "", ""},
        {"no logon", {"report.rtf"}, "", ""},
    };
    for (const Case& c : cases) {
        const CommandLineLogon given = ReadCommandLineLogon(c.arguments);
        EXPECT_EQ(given.logon, c.logon) << c.name;
        EXPECT_EQ(given.password, c.password) << c.name;
    }
}

TEST(CommandLineTest, APasswordIsBlankedInTheProgramsOwnArguments)
{
    // The password is overwritten with as many x as it has characters, seven for "Secret1", and a
    // joined switch keeps its first two characters. "-pat" after "-l" is a logon, so it stays, and
    // the real "-p" after it is still found.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {"after a blank", {"tavrell", "-l", "ann", "-p", "Secret1"}, {"tavrell", "-l", "ann", "-p", "xxxxxxx"}},
        {"joined", {"tavrell", "-lann", "-PSecret1"}, {"tavrell", "-lann", "-Pxxxxxxx"}},
        {"a logon like a switch", {"tavrell", "-l", "-pat", "-p", "pw"}, {"tavrell", "-l", "-pat", "-p", "xx"}},
        {"no password", {"tavrell", "-lann"}, {"tavrell", "-lann"}},
    };
    for (Case& c : cases) {
        // The pointers lead into the strings of the case itself, so the blanking writes into
        // c.arguments. Those strings must not be changed or moved while argv is in use. The
        // closing null pointer is how main receives its arguments.
        std::vector<char*> argv;
        for (std::string& a : c.arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        HidePasswordArgument(int(c.arguments.size()), argv.data());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(std::string(argv[i]), c.expected[i]) << c.name << " argument " << i;
    }
}

// Run in a child of the test program, with a password on its command line:
// what other users of the computer read in /proc/<pid>/cmdline.
TEST(CommandLineTest, AChildShowsNoPasswordInItsProcessList)
{
    // The child takes this branch and returns. Without the variable it would go on to start
    // children of its own.
    if (qEnvironmentVariableIsSet("TAVRELL_CMDLINE_CHILD")) {
        // Needs the argument memory the process was started with, since /proc shows that memory;
        // blanking a copy would change nothing there.
        HidePasswordArgument(programArgc(), programArgv());
        QFile cmdline("/proc/self/cmdline");
        ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
        QByteArray seen = cmdline.readAll();
        // The arguments are separated by zero bytes, at the first of which printf would stop.
        seen.replace('\0', ' ');
        printf("CMDLINE[%s]\n", seen.constData());
        return;
    }
    if (!QFile::exists("/proc/self/cmdline"))
        GTEST_SKIP() << "no /proc on this system";
    for (const QStringList& given : {QStringList{"-l", "ann", "-p", "Hush4Secret"}, QStringList{"-lann", "-pHush4Secret"}}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVRELL_CMDLINE_CHILD", "1");
        // The child runs this one test, whichever shard the parent is.
        env.remove("GTEST_SHARD_INDEX");
        env.remove("GTEST_TOTAL_SHARDS");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{"--gtest_filter=CommandLineTest.AChildShowsNoPasswordInItsProcessList"} + given);
        ASSERT_TRUE(child.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        // The child also prints the test framework's own lines, so the command line is searched
        // for by its marker.
        const qsizetype at = out.indexOf("CMDLINE[");
        ASSERT_GE(at, 0) << out.toStdString();
        const QString seen = out.mid(at, out.indexOf(']', at) - at);
        EXPECT_FALSE(seen.contains("Hush4Secret")) << seen.toStdString();
        // Shows that the arguments really were read; an empty line would pass the check for the
        // password as well.
        EXPECT_TRUE(seen.contains("ann")) << seen.toStdString();
    }
}

// The test programs hash at the lowest cost; the programs themselves must not.
TEST(PasswordHashCostTest, TheProgramsCostIsInteractiveAndEitherCostVerifies)
{
    // The cost is one setting for the whole process. The destructor puts the low one back however
    // the test is left, so that later tests do not hash at the slow cost.
    struct Restore {
        ~Restore() { PasswordHash::setCost(PasswordHash::Cost::Minimum); }
    } restore;
    PasswordHash::setCost(PasswordHash::Cost::Interactive);
    const QString interactive = PasswordHash::hash("Secret1");
    PasswordHash::setCost(PasswordHash::Cost::Minimum);
    const QString minimum = PasswordHash::hash("Secret1");

    // The hash text names its own cost: m=65536 is memory in KiB, which is 64 MiB, and t=2 is two
    // passes.
    EXPECT_TRUE(interactive.startsWith("$argon2id$v=19$m=65536,t=2,")) << interactive.toStdString();
    EXPECT_FALSE(minimum.startsWith("$argon2id$v=19$m=65536,")) << minimum.toStdString();
    // The cost is set to the minimum by now, yet the expensive hash must still verify, because the
    // figures are taken from the stored text. A change of cost therefore does not shut out users
    // with older hashes.
    for (const QString& stored : {interactive, minimum}) {
        EXPECT_TRUE(PasswordHash::verify(stored, "Secret1")) << stored.toStdString();
        EXPECT_FALSE(PasswordHash::verify(stored, "secret1")) << stored.toStdString();
    }
}
