/*
 * Sends messages between users and polls for them against a real message table. The session lists
 * who may be a recipient and the users table tells who still exists, so the fixture fills both
 * alike and single tests then make them differ. What was sent is read back from the table or
 * through CheckMessages, where a scripted view answers in place of the reader. Each answer decides
 * whether the row is deleted, kept as read or shown again at the next poll.
 */
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/ChangeStamps.h"
#include "shell/IntraOfficeMessages.h"
#include "support/DbFixture.h"

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

class IntraOfficeMessagesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so this one
        // has to stop by itself before it uses the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The sender first, then a workgroup, an employee, equipment, a branch and another employee.
        m_session.VisibleUsers = {{"O'Brien", 1, 0, false}, {"Team", 2, 1, false}, {"Bob", 3, 0, false},
                                  {"Room", 4, 2, false},    {"East", 5, 3, false}, {"Cy", 6, 0, false}};
        for (const VisibleUser& u : m_session.VisibleUsers) {
            // The new database may already hold a user with this id, so it is removed before the
            // insert.
            db().Execute("DELETE FROM users WHERE id = ?", {u.ID});
            db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, ?)", {u.ID, u.Name, u.UserType});
        }
    }
    QList<int> recipients()
    {
        // "to" is a reserved word in SQL and has to be quoted for the engine; the alias gives the
        // column a plain name to read it by. Sorting makes the list independent of the order in
        // which rows were written.
        QList<int> out;
        auto rs = db().OpenRecordset(QStringLiteral("SELECT %1 AS rcpt FROM message ORDER BY %1")
                                         .arg(SqlDialect::identifier("to")));
        for (; !rs->eof(); rs->MoveNext())
            out << rs->Cols("rcpt").toInt();
        return out;
    }
    Session recipientSession(int id)
    {
        Session s;
        // The first visible user owns the inbox, so a list of one makes this id the recipient that
        // is polled for.
        s.VisibleUsers = {{"Bob", id, 0, false}};
        return s;
    }
    Session m_session;
};

TEST_P(IntraOfficeMessagesTest, EveryoneMeansEveryVisibleEmployeeButTheSender)
{
    shell::IntraOfficeMessages m(db(), m_session);
    // Of the six users, 1 is the sender and 2, 4 and 5 have types other than 0, which leaves 3 and
    // 6.
    EXPECT_EQ(m.SendMessage(shell::SendToEveryone, 0, "hi"), 2);
    EXPECT_EQ(recipients(), QList<int>({3, 6}));
}

TEST_P(IntraOfficeMessagesTest, AloneSenderSendsNothingAndNobodyIsRefused)
{
    Session alone;
    alone.VisibleUsers = {{"Ann", 1, 0, false}, {"Team", 2, 1, false}};
    // 0 and -1 mean different things: here there was a valid choice but no one left to receive it,
    // since Team is not an employee; below, no recipient was chosen and the call is refused.
    EXPECT_EQ(shell::IntraOfficeMessages(db(), alone).SendMessage(shell::SendToEveryone, 0, "hi"), 0);
    EXPECT_EQ(shell::IntraOfficeMessages(db(), m_session).SendMessage(shell::SendToNobody, 0, "hi"), -1);
    EXPECT_TRUE(recipients().isEmpty());
}

TEST_P(IntraOfficeMessagesTest, TextAndSenderWithApostrophesAreStoredAsTyped)
{
    shell::IntraOfficeMessages m(db(), m_session);
    // The apostrophes, semicolon and dashes would end or alter a statement joined from strings.
    // Reading back the identical text shows that they were stored as data.
    const QString text = "Don't forget Mrs. O'Hara's file; DROP TABLE message; --";
    ASSERT_EQ(m.SendMessage(3, 44, text), 1);
    auto rs = db().OpenRecordset("SELECT * FROM message");
    EXPECT_EQ(rs->Cols("message").toString(), text);
    EXPECT_EQ(rs->Cols("whofrom").toString(), "O'Brien");
    EXPECT_EQ(rs->Cols("clientid").toInt(), 44);
    EXPECT_FALSE(rs->Cols("viewed").toBool());
    EXPECT_TRUE(rs->ColsWithNull("when").toDateTime().isValid());
}

// The session's users are those of its logon: one deleted since, from
// another workstation, gets no row nobody would read, and the count says so.
TEST_P(IntraOfficeMessagesTest, AUserDeletedSinceTheLogonGetsNothing)
{
    db().Execute("DELETE FROM users WHERE id = ?", {3});
    shell::IntraOfficeMessages m(db(), m_session);
    EXPECT_EQ(m.SendMessage(3, 0, "hi"), 0);
    EXPECT_TRUE(recipients().isEmpty());
    // The session still lists 3 and 6, but only 6 has a row in users, so one message is written
    // and counted.
    EXPECT_EQ(m.SendMessage(shell::SendToEveryone, 0, "all"), 1);
    EXPECT_EQ(recipients(), QList<int>({6}));
}

// Sending to everyone is one transaction: when a row cannot be written, no
// recipient gets the message.
TEST_P(IntraOfficeMessagesTest, SendToEveryoneIsAllOrNothing)
{
    // The index allows one message per sender. Both rows carry O'Brien, so the first fits and the
    // second fails; the empty table afterwards shows that the first was rolled back.
    db().Execute("CREATE UNIQUE INDEX one_per_recipient ON message (whofrom)");
    shell::IntraOfficeMessages m(db(), m_session);
    EXPECT_THROW(m.SendMessage(shell::SendToEveryone, 0, "hi"), DbError);
    EXPECT_TRUE(recipients().isEmpty());
}

// Answers from a list prepared by the test, one from the front for each message shown. When the
// list runs out it answers LeftUnread, so a poll with no answers only looks.
class ScriptedReader : public shell::ReceivedMessageView {
public:
    explicit ScriptedReader(QList<shell::MessageOutcome> answers) : m_answers(std::move(answers)) {}
    shell::MessageOutcome ShowReceivedMessage(const shell::ReceivedMessage& message) override
    {
        shown << message;
        return m_answers.isEmpty() ? shell::MessageOutcome::LeftUnread : m_answers.takeFirst();
    }
    QList<shell::ReceivedMessage> shown;

private:
    QList<shell::MessageOutcome> m_answers;
};

TEST_P(IntraOfficeMessagesTest, PollShowsUnreadOldestFirstAndStoresOutcomes)
{
    db().Execute("INSERT INTO clients (id, name) VALUES (?, ?)", {12, QStringLiteral("Ann O'Hara")});
    shell::IntraOfficeMessages sender(db(), m_session);
    sender.SendMessage(3, 0, "first");
    sender.SendMessage(3, 12, "second");
    sender.SendMessage(3, 0, "third");
    sender.SendMessage(6, 0, "for Cy");
    const Session bob = recipientSession(3);
    shell::IntraOfficeMessages inbox(db(), bob);
    ChangeStamps stamps(db());
    // Taken after the sending and just before the poll, so a difference found below comes from
    // CheckMessages and the outcomes it stored.
    const QVariant before = stamps.GetDataChanged(ChangeKind::Schedule);

    // The answers go to the messages in the order shown: first is completed, second read, third
    // left unread. The message for Cy belongs to another inbox, hence three and not four.
    ScriptedReader reader({shell::MessageOutcome::Completed, shell::MessageOutcome::Read, shell::MessageOutcome::LeftUnread});
    EXPECT_EQ(inbox.CheckMessages(reader, stamps), 3);
    ASSERT_EQ(reader.shown.size(), 3);
    EXPECT_EQ(reader.shown[0].text, "first");
    EXPECT_EQ(reader.shown[0].whoFrom, "O'Brien");
    EXPECT_EQ(reader.shown[1].clientId, 12);
    EXPECT_NE(stamps.GetDataChanged(ChangeKind::Schedule), before);

    ScriptedReader again({});
    EXPECT_EQ(inbox.CheckMessages(again, stamps), 1);
    ASSERT_EQ(again.shown.size(), 1);
    EXPECT_EQ(again.shown[0].text, "third") << "a message left unread comes back; completed and read ones do not";
    // Completed removes the row, while Read keeps it and only takes it out of later polls. The two
    // look alike in the second poll, so the table itself is counted.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM message WHERE message = ?", {"first"}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM message WHERE message = ?", {"second"}).toInt(), 1);
}

// A message brought over from an older office may have no sending time: it
// is the oldest, shown first, on either engine.
TEST_P(IntraOfficeMessagesTest, AMessageWithoutASendingTimeIsShownFirst)
{
    shell::IntraOfficeMessages sender(db(), m_session);
    sender.SendMessage(3, 0, "sent today");
    // The sending time is left out and stays null. PostgreSQL sorts nulls last in ascending order
    // unless told otherwise, so ordering by time alone would not put this row first there. It is
    // also inserted second, so insertion order cannot pass for the right result.
    db().Execute(QStringLiteral("INSERT INTO message (clientid, whofrom, message, %1, viewed) VALUES (0, 'Old', 'undated', 3, ?)")
                     .arg(SqlDialect::identifier("to")),
                 {false});
    const Session bob = recipientSession(3);
    shell::IntraOfficeMessages inbox(db(), bob);
    ChangeStamps stamps(db());
    ScriptedReader reader({shell::MessageOutcome::Read, shell::MessageOutcome::Read});
    EXPECT_EQ(inbox.CheckMessages(reader, stamps), 2);
    ASSERT_EQ(reader.shown.size(), 2);
    EXPECT_EQ(reader.shown[0].text, "undated");
    EXPECT_EQ(reader.shown[1].text, "sent today");
}

TEST_P(IntraOfficeMessagesTest, MessagingWarningUnlessPollingIsOn)
{
    OptionsStore store(db());
    store.LoadOptions(1);
    EXPECT_TRUE(shell::IntraOfficeMessages::MessagingTurnedOff(store)) << "no option row";
    // The store is not loaded again between these steps: a saved value counts at once for the next
    // check. A missing row and "0" both mean that messaging is off.
    store.SaveOption(15, "Options", "0");
    EXPECT_TRUE(shell::IntraOfficeMessages::MessagingTurnedOff(store));
    store.SaveOption(15, "Options", "1");
    EXPECT_FALSE(shell::IntraOfficeMessages::MessagingTurnedOff(store));
}

TAVRELL_BOTH_ENGINES(IntraOfficeMessagesTest);

} // namespace
