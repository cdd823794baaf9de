/*
 * Checks the e-mail sent to a contact list, from the building of one mailto link to the history
 * rows that a finished send leaves. The first tests call the link, splitting, subject and text
 * functions directly, without a database. The fixture then runs SendListEmail on a test database:
 * a recording opener collects the links and scripted messages answer the questions, so that a test
 * can compare the links opened with the contacts logged. The opener is a member of the fixture, so
 * it is set after the base set-up and withdrawn before the base tear-down.
 */
#include "foundation/RecSet.h"
#include "MergeOffice.h"
#include "foundation/RecSet.h"
#include "RecordingOpener.h"

#include "communication/ListEmail.h"
#include "communication/ui/ListMail.h"
#include "foundation/DocumentOpener.h"
#include "foundation/EmailItem.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::communication;

namespace {

// The arguments of one mailtoUrl call and the exact encoded link it must give. The name becomes
// part of the test's name, so it must be unique in the table and made of letters and digits.
struct LinkCase {
    const char* name;
    QStringList addresses;
    RecipientClass recipients;
    const char* subject;
    const char* body;
    const char* link;
};

class MailtoLinkTest : public ::testing::TestWithParam<LinkCase> {};

// Nothing of an address or a text may end its field: "?" would start the
// headers, "&" another header, "," another recipient.
TEST_P(MailtoLinkTest, EncodesEveryAddressAndText)
{
    const LinkCase& c = GetParam();
    const QUrl url = mailtoUrl(c.addresses, c.recipients, QString::fromUtf8(c.subject), QString::fromUtf8(c.body));
    ASSERT_TRUE(url.isValid());
    // Compared as encoded bytes, the form in which a reserved character and its escape differ.
    EXPECT_EQ(url.toEncoded(), QByteArray(c.link));
}

INSTANTIATE_TEST_SUITE_P(
    Links, MailtoLinkTest,
    ::testing::Values(
        LinkCase{"plain", {"ann@example.org"}, RecipientClass::To, "", "", "mailto:ann@example.org"},
        LinkCase{"ampersandAndQuestion", {"a&b?cc=eve@evil.org"}, RecipientClass::To, "", "",
                 "mailto:a%26b%3Fcc%3Deve@evil.org"},
        LinkCase{"commaInAddress", {"x,eve@evil.org"}, RecipientClass::To, "", "", "mailto:x%2Ceve@evil.org"},
        LinkCase{"twoAsCc", {"a@x.org", "b@x.org"}, RecipientClass::Cc, "", "", "mailto:?cc=a@x.org,b@x.org"},
        LinkCase{"bccWithSubject", {"a@x.org"}, RecipientClass::Bcc, "Rates & you", "",
                 "mailto:?bcc=a@x.org&subject=Rates%20%26%20you"},
        LinkCase{"subjectCannotAddABody", {"a@x.org"}, RecipientClass::To, "Hi&body=gotcha", "",
                 "mailto:a@x.org?subject=Hi%26body%3Dgotcha"},
        LinkCase{"bodyWithLineBreak", {}, RecipientClass::To, "", "Dear Ann,\r\nsee you", "mailto:?body=Dear%20Ann%2C%0D%0Asee%20you"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MailtoLink, LongerThanMailProgramsTakeIsInvalid)
{
    // The letters need no escape, so "mailto:?body=" adds 13 characters: 2013 in all still fit,
    // while the 2113 of the next line do not.
    EXPECT_TRUE(mailtoUrl({}, RecipientClass::To, {}, QString(2000, u'a')).isValid());
    EXPECT_FALSE(mailtoUrl({}, RecipientClass::To, {}, QString(2100, u'a')).isValid());
    // Counted raw, 700 characters would fit. As "%26" they are 2100, so the refusal shows that the
    // limit counts the encoded length.
    EXPECT_FALSE(mailtoBodyUrl(QString(700, u'&')).isValid());  // three characters each once encoded
}

TEST(ListEmailMessages, SplitsAListTooLongForOneLinkKeepingEveryContactInOrder)
{
    QList<EmailContact> contacts;
    for (int i = 1; i <= 200; ++i)
        contacts.append({i, QStringLiteral("C%1").arg(i), QStringLiteral("client.number%1@example.org").arg(i)});
    // Stands between contacts 5 and 6 and must vanish without a gap. It does not count as unfit
    // either, since that number is for addresses too long for a link.
    contacts.insert(5, {999, QStringLiteral("No address"), {}});
    // Starts at -1 so that the 0 expected below can only have been written by the function.
    int unfit = -1;
    const QList<ListEmailMessage> messages = ListEmailMessages(contacts, RecipientClass::Bcc, QStringLiteral("News"), &unfit);
    // An address here takes at least 26 characters, so the 200 come to more than 5200 and cannot
    // share one link.
    ASSERT_GT(messages.size(), 1);
    EXPECT_EQ(unfit, 0);
    QList<qint32> all;
    for (const ListEmailMessage& m : messages) {
        ASSERT_TRUE(m.url.isValid());
        EXPECT_LE(m.url.toEncoded().size(), MaxMailLinkLength);
        EXPECT_EQ(QUrlQuery(m.url).queryItemValue(QStringLiteral("subject")), QStringLiteral("News"));
        // Each id must stand for an address in the same link. Splitting at commas counts them
        // rightly because none of these addresses holds one.
        EXPECT_EQ(QUrlQuery(m.url).queryItemValue(QStringLiteral("bcc")).split(u',').size(), m.contactIds.size());
        all << m.contactIds;
    }
    // Asserted before the loop, which reads 200 elements by index.
    ASSERT_EQ(all.size(), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(all[i], i + 1);
}

TEST(ListEmailMessages, AnAddressTooLongForAnyLinkIsCountedNotSent)
{
    const QList<EmailContact> contacts{{1, "A", QString(2100, u'a') + "@x.org"}, {2, "B", "b@x.org"}};
    int unfit = 0;
    const QList<ListEmailMessage> messages = ListEmailMessages(contacts, RecipientClass::To, {}, &unfit);
    // The first address alone is over the limit, so no splitting helps it. It must not leave an
    // empty message behind, nor keep the second contact from getting a link.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].contactIds, QList<qint32>{2});
    EXPECT_EQ(unfit, 1);
}

TEST(AskEmailSubject, ThePresetAndCancelGiveNoSubject)
{
    struct Case {
        const char* typed;  // null: the preset left as it stands
        bool accept;
        const char* subject;
    };
    const Case cases[] = {{nullptr, true, ""}, {"Rates", false, ""}, {"Rates & you", true, "Rates & you"}};
    for (const Case& c : cases) {
        QString shown;
        // AskEmailSubject does not return while its dialog is open, so the answer has to be queued
        // before the call. The timer fires in the dialog's own event loop, when the dialog is the
        // active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->labelText() + u'|' + box->textValue();
            if (c.typed)
                box->setTextValue(QString::fromUtf8(c.typed));
            // Closing the dialog ends its event loop; without it the call below would not return.
            c.accept ? box->accept() : box->reject();
        });
        EXPECT_EQ(AskEmailSubject(nullptr), QString::fromUtf8(c.subject));
        // Filled in by the timer, so this also shows that the dialog opened with its label and
        // preset.
        EXPECT_EQ(shown, "Subject:|No Subject");
    }
}

TEST(ListEmailHistory, TextNamesTheListAndTheSubject)
{
    EXPECT_EQ(ListEmailHistoryText("Clients", {}), "E-Mail message: From list \"Clients\".");
    EXPECT_EQ(ListEmailHistoryText("Clients", "News"), "E-Mail message: From list \"Clients\".  Subject: News");
}

/// A contact list's e-mail: contacts 1 to 12 (Pat's and Sam's) and the
/// hidden contact of Lee, all members of one list.
class ListEmailTest : public test::MergeOffice {
protected:
    void SetUp() override
    {
        MergeOffice::SetUp();
        // A skip or fatal failure in the base set-up returns from that function only. Going on
        // here would use the environment and tables before they exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        setUrlOpener(&opener);
        // The hidden contact gets an address too, so that it is left out for being invisible and
        // not for lacking one.
        for (int id = 1; id <= Hidden; ++id)
            db().Execute("UPDATE clients SET Email = ? WHERE id = ?", {QStringLiteral("c%1@example.org").arg(id), id});
        list = addList("Clients");
        QList<int> ids;
        for (int id = 1; id <= Hidden; ++id)
            ids << id;
        addMembers(list, ids);
    }
    void TearDown() override
    {
        // The opener dies with the fixture, so the pointer to it must be withdrawn first.
        setUrlOpener(nullptr);
        MergeOffice::TearDown();
    }
    // Returns what SendListEmail returns: the number of messages opened, 0 when nothing was sent.
    int send(RecipientClass recipients = RecipientClass::Bcc, const QString& subject = {})
    {
        MergeSource source;
        source.listId = list;
        return SendListEmail(*env, source, "Clients", subject, recipients);
    }
    // The decoded addresses in one field of a recorded link. A missing link or field gives a list
    // of one empty text, not an empty list, so a test for "nothing sent" must look at opener.urls
    // instead.
    QStringList recipients(int message = 0, const QString& field = "bcc") const
    {
        return QUrlQuery(opener.urls.value(message)).queryItemValue(field, QUrl::FullyDecoded).split(u',');
    }
    // One id for each history row in ascending order, so a contact logged twice would appear twice
    // and the size counts the rows.
    QList<int> loggedContacts()
    {
        QList<int> ids;
        auto rs = db().OpenRecordset("SELECT client_id FROM history ORDER BY client_id");
        for (; !rs->eof(); rs->MoveNext())
            ids << rs->Cols("client_id").toInt();
        return ids;
    }

    test::RecordingOpener opener;
    test::ScriptedMessages messages;
    qint32 list = 0;
};

TEST_P(ListEmailTest, OneBccLinkForTheVisibleMembersEachLogged)
{
    ASSERT_EQ(send(RecipientClass::Bcc, "News"), 1);
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_TRUE(opener.urls[0].path().isEmpty()) << "no address is shown as a To recipient";
    const QStringList to = recipients();
    EXPECT_EQ(to.size(), Visible);
    EXPECT_FALSE(to.contains(QStringLiteral("c13@example.org"))) << "an invisible contact is left out";
    EXPECT_EQ(loggedContacts().size(), Visible);
    EXPECT_FALSE(loggedContacts().contains(Hidden));
    EXPECT_EQ(db().scalar("SELECT theText FROM history WHERE client_id = 1").toString(),
              "E-Mail message: From list \"Clients\".  Subject: News");
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(ListEmailTest, RecipientClassPutsTheAddressesInTheirField)
{
    send(RecipientClass::Cc);
    EXPECT_EQ(recipients(0, "cc").size(), Visible);
    send(RecipientClass::To);
    // The opener still holds the Cc link, so the To link is the second. Its addresses stand in the
    // path, not in a query field.
    EXPECT_EQ(opener.urls[1].path().split(u',').size(), Visible);
}

TEST_P(ListEmailTest, SecondAddressServesWhenTheFirstIsEmpty)
{
    db().Execute("UPDATE clients SET Email = NULL, email2 = 'second@example.org' WHERE id = 2");
    send();
    EXPECT_TRUE(recipients().contains(QStringLiteral("second@example.org")));
}

// Contacts 3 and 5 have no address; each case answers the questions in turn.
TEST_P(ListEmailTest, ContactsWithoutAddressAskAsTheUserAnswers)
{
    struct Case {
        const char* name;
        QList<int> answers;
        int questions;
        int sent;  // contacts the link goes to; 0: nothing opened, nothing logged
    };
    // The first question is whether to go on without the contact, and No abandons the send. After
    // Yes a second one asks whether to skip the others too. Yes, No, Yes, No thus puts two
    // questions for each of the two contacts, four in all, while Yes, No, No abandons at the
    // third.
    const Case cases[] = {
        {"No abandons", {vbNo}, 1, 0},
        {"Yes, then skip all", {vbYes, vbYes}, 2, Visible - 2},
        {"Yes, then ask again", {vbYes, vbNo, vbYes, vbNo}, 4, Visible - 2},
        {"Yes, then No at the second", {vbYes, vbNo, vbNo}, 3, 0},
    };
    db().Execute("UPDATE clients SET Email = NULL WHERE id IN (3, 5)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The newest ScriptedMessages takes the questions, so each case counts its own and unused
        // answers do not reach the next.
        test::ScriptedMessages answers;
        for (int a : c.answers)
            answers.answer(a);
        opener.urls.clear();
        db().Execute("DELETE FROM history");
        send();
        EXPECT_EQ(answers.texts().size(), c.questions) << answers.texts().join(" | ").toStdString();
        // The text is cut after "Contact 0", so it fits both Contact 03 and Contact 05, whichever
        // comes first.
        EXPECT_TRUE(answers.texts().value(0).startsWith("No e-mail address has been specified for Contact 0"));
        if (c.sent == 0) {
            EXPECT_TRUE(opener.urls.isEmpty());
            EXPECT_EQ(historyRows(), 0);
        } else {
            EXPECT_EQ(recipients().size(), c.sent);
            EXPECT_EQ(historyRows(), c.sent);
        }
    }
}

// The questions about contacts without an address may stay open a while:
// a member deleted at another workstation meanwhile was still logged.
TEST_P(ListEmailTest, AMemberDeletedWhileTheUserAnswersIsNotLogged)
{
    db().Execute("UPDATE clients SET Email = NULL WHERE id = 3");
    test::ScriptedMessages answers;
    answers.answer(vbYes);
    answers.answer(vbYes);
    // Runs while a question is open, after the addresses were read: the link still carries contact
    // 1, but its history row must not be written.
    answers.whileShown = [this] { db().Execute("DELETE FROM clients WHERE id = 1"); };
    ASSERT_EQ(send(), 1);
    EXPECT_TRUE(recipients().contains(QStringLiteral("c1@example.org"))) << "read before it was deleted";
    EXPECT_FALSE(loggedContacts().contains(1));
    // Twelve visible contacts, less contact 3 without an address and contact 1 deleted.
    EXPECT_EQ(loggedContacts().size(), Visible - 2);
}

TEST_P(ListEmailTest, NoAddressAtAllEndsWithEmptyList)
{
    db().Execute("UPDATE clients SET Email = NULL");
    // The first Yes goes on without the contact, the second skips the others unasked, so two
    // answers serve for all twelve.
    messages.answer(vbYes);
    messages.answer(vbYes);
    EXPECT_EQ(send(), 0);
    EXPECT_EQ(messages.texts().last(), "Empty list.");
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_EQ(historyRows(), 0);
}

// A subject that fills a link by itself (350 Cyrillic letters take six
// characters each, encoded) made every message an empty link, handed to the
// desktop and logged as sent. Addresses each too long for a link were
// "Empty list.".
TEST_P(ListEmailTest, ASubjectOrAddressesTooLongForALinkAreSaidNotAnEmptyList)
{
    QString subject;
    for (int i = 0; i < 350; ++i)
        subject += QChar(0x0430 + i % 32);
    EXPECT_EQ(send(RecipientClass::Bcc, subject), 0);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], "The subject is too long for a mail link: nothing was sent.  Shorten the subject and "
                                   "send the e-mail again.");
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_EQ(historyRows(), 0);
    // 200 letters take 1200 characters, which leaves room for the twelve short addresses in one
    // link.
    EXPECT_EQ(send(RecipientClass::Bcc, subject.left(200)), 1) << "a shorter one goes";
    EXPECT_EQ(historyRows(), Visible);

    for (int id = 1; id <= Visible; ++id)
        db().Execute("UPDATE clients SET Email = ? WHERE id = ?", {QString(2100, u'x') + QStringLiteral("%1@example.org").arg(id), id});
    EXPECT_EQ(send(), 0);
    EXPECT_EQ(messages.texts().last(), QString::number(Visible) + " addresses were too long for a mail link and left out.");
    EXPECT_FALSE(messages.texts().contains("Empty list."));
    // Still the link of the shortened subject: neither of the failed sends opened another.
    EXPECT_EQ(opener.urls.size(), 1);
}

// A couple sharing one mailbox: the address goes once, both are logged.
TEST_P(ListEmailTest, AnAddressContactsShareIsSentOnceAndLoggedForEach)
{
    db().Execute("UPDATE clients SET Email = 'Family@example.org' WHERE id = 1");
    // Differs from contact 1's address in letter case only and stands in the second field. The
    // comparison must therefore ignore case and see the address chosen for each contact; the
    // spelling of the first is the one sent.
    db().Execute("UPDATE clients SET Email = NULL, email2 = 'family@EXAMPLE.org' WHERE id = 2");
    ASSERT_EQ(send(), 1);
    const QStringList bcc = recipients();
    EXPECT_EQ(bcc.size(), Visible - 1);
    EXPECT_EQ(bcc.count(QStringLiteral("Family@example.org")), 1) << bcc.join(u',').toStdString();
    EXPECT_FALSE(bcc.contains(QStringLiteral("family@EXAMPLE.org")));
    EXPECT_EQ(loggedContacts().size(), Visible);
    EXPECT_TRUE(loggedContacts().contains(2));
}

TEST_P(ListEmailTest, TooManyAddressesGoAsSeveralMessagesEachLogged)
{
    // Makes addresses of over 190 characters: each fits a link alone, but twelve take more than
    // 2300, so they must be split and none left out.
    const QString longPart(180, u'x');
    for (int id = 1; id <= Visible; ++id)
        db().Execute("UPDATE clients SET Email = ? WHERE id = ?", {longPart + QStringLiteral("%1@example.org").arg(id), id});
    const int sent = send();
    ASSERT_GT(sent, 1);
    EXPECT_EQ(opener.urls.size(), sent);
    int addresses = 0;
    for (int m = 0; m < sent; ++m) {
        EXPECT_LE(opener.urls[m].toEncoded().size(), MaxMailLinkLength);
        addresses += int(recipients(m).size());
    }
    EXPECT_EQ(addresses, Visible);
    // One row for each contact, not for each message.
    EXPECT_EQ(historyRows(), Visible);
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(messages.texts().last().contains(QString::number(sent) + " messages"));
}

TAVRELL_BOTH_ENGINES(ListEmailTest);

} // namespace
