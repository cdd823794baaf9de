/*
 * Runs a list's merges, e-mail, calling and loading and checks what goes out and which date
 * columns of the lists row change. Each run builds new commands from callbacks that write into the
 * fixture's members, so a test first sets the switches, then runs a key with a status mask, then
 * reads the records and the database. The last two tests go through the list view instead, where
 * the same commands hang on programOutreach and the rows shown must follow what the command did to
 * the database.
 */
#include "ListsViewFixture.h"

#include "foundation/ChangeStamps.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "lists/ui/ListOutreachCommands.h"
#include "shell/ui/WindowDispatcher.h"
#include "support/ScriptedMessages.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;
using namespace tavrell::lists;

namespace tavrell::test {
namespace {

/// The outreach of a list over a fake word processor that merges into a
/// temporary folder (or is cancelled) and a fake mail program.
class ListOutreachTest : public ListsOffice {
protected:
    // The base may skip the test or fail, so nothing below touches the database until both have
    // been ruled out. The early return has to stand in this function, since a skip or fatal
    // failure in the base's SetUp only returns from that call.
    void SetUp() override
    {
        ListsOffice::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        seesPatAndSam(m_session);
        m_stamps = std::make_unique<ChangeStamps>(db());
        mailing = addList("Mailing", ltContacts, Pat);
        addMembers(mailing, 1, 12);
        // Lee's contact, which these users may not see, is a member too.
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 1)", {mailing, Contacts + 1});
        products = addList("Products", ltProducts, Pat);
        addMembers(products, 1, 4);
    }

    // Returns new commands on each call, while the records survive because the callbacks capture
    // the fixture. A test can therefore flip mergeMakes or mailHandedOver between two calls, and
    // the next run reads the new value.
    ListOutreachCommands outreach()
    {
        ListOutreachServices s{db(), m_session, *m_stamps};
        s.runWPCommand = [this](const QString& command, qint32 id, int kind, const QString& path, const QString& status) {
            // Recorded before the outcome is decided, so a cancelled merge still shows what was
            // asked for. The path comes in the first brackets and the statuses in the second.
            merges << QStringLiteral("%1 %2 %3 [%4] [%5]").arg(command).arg(id).arg(kind).arg(path, status);
            // An empty path is the answer for a merge that was cancelled or failed; the commands
            // must then leave the list undated.
            if (!mergeMakes)
                return QString();
            // The number is the count of merges recorded so far, this one included: the first
            // writes merged1.rtf. After merges.clear() the count starts again and the same file is
            // overwritten.
            const QString file = m_folder.filePath(QStringLiteral("merged%1.rtf").arg(merges.size()));
            QFile out(file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("{\\rtf1 merged}");
            return file;
        };
        s.sendListEmail = [this](RecSet& contacts, const QString& listName) {
            QStringList ids;
            // Reads the record set to its end and keeps its order, so the tests can check the
            // sorting as well as the choice of contacts.
            for (; !contacts.eof(); contacts.MoveNext())
                ids << contacts.Cols("id").toString();
            mailed << listName + u':' + ids.join(u',');
            return mailHandedOver;
        };
        s.openWindow = [this](const shell::OpenRequest& r) { requests.append(r); };
        // A fixed clock lets a test compare the stored date exactly instead of only checking that
        // there is one.
        s.now = [] { return QDateTime(QDate(2026, 12, 18), QTime(10, 30)); };
        return ListOutreachCommands(std::move(s));
    }
    // Reads name and type back from the database, so the entry handed to a command agrees with the
    // stored row.
    ListEntry entry(qint32 id)
    {
        auto row = db().OpenRecordset("SELECT ListName, ListType FROM lists WHERE id = ?", {id});
        return {.id = id, .name = row->Cols("ListName").toString(), .type = ListTypeCode(row->Cols("ListType").toInt())};
    }
    // The column name is put into the text because a bound parameter can stand for a value but not
    // for a column. Callers pass literals.
    QVariant listColumn(qint32 id, const char* column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM lists WHERE id = ?").arg(column), {id});
    }
    /// The contacts the mail got for `list` with `mask`, as their ids in the order sent.
    static QString ids(std::initializer_list<int> list)
    {
        QStringList out;
        for (int id : list)
            out << QString::number(id);
        return out.join(u',');
    }

    Session m_session;
    std::unique_ptr<ChangeStamps> m_stamps;
    QTemporaryDir m_folder;
    ScriptedMessages messages;
    QStringList merges;
    QStringList mailed;
    QList<shell::OpenRequest> requests;
    bool mergeMakes = true;
    bool mailHandedOver = true;
    qint32 mailing = 0, products = 0;
};
// A TEST_P suite runs only once it is instantiated; gtest accepts the instantiation before the
// tests as well as after them.
TAVRELL_BOTH_ENGINES(ListOutreachTest);

TEST_P(ListOutreachTest, MergesSendTheListAndItsStatusesAndOnlyAMadeLetterDatesTheList)
{
    struct Case {
        const char* name;
        const char* key;
        // Bit n ticks status n, counted from 0: 0b1010 has bits 1 and 3 set and is sent as "1,3".
        // Both 0 and 255 mean no restriction and are sent as an empty text.
        int mask;
        bool makes;
        const char* sent;
        bool dated;
    };
    const QList<Case> cases = {
        {"a letter of statuses 1 and 3", "DocMerge", 0b1010, true, "WordListDocMerge %1 0 [] [1,3]", true},
        {"no status ticked: every member", "DocMerge", 0, true, "WordListDocMerge %1 0 [] []", true},
        {"all eight ticked: every member", "DocMerge", 255, true, "WordListDocMerge %1 0 [] []", true},
        {"a cancelled or failed letter", "DocMerge", 0b10, false, "WordListDocMerge %1 0 [] [1]", false},
        {"labels", "LabelMerge", 0b100, true, "WordListLabelMerge %1 0 [] [2]", false},
        {"envelopes", "EnvMerge", 0, true, "WordListEnvelopeMerge %1 0 [] []", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both dates are cleared for each case; otherwise the date left by an earlier letter would
        // make the labels and envelopes look as if they dated the list.
        db().Execute("UPDATE lists SET lastmail = NULL, lastedit = NULL WHERE id = ?", {mailing});
        merges.clear();
        mergeMakes = c.makes;
        outreach().run(c.key, entry(mailing), c.mask, nullptr);
        EXPECT_EQ(merges, QStringList{QString::fromLatin1(c.sent).arg(mailing)});
        EXPECT_EQ(!listColumn(mailing, "lastmail").isNull(), c.dated);
        EXPECT_EQ(!listColumn(mailing, "lastedit").isNull(), c.dated) << "the row's modification moves with it";
    }
    EXPECT_TRUE(listColumn(mailing, "lastemail").isNull()) << "merges never date the e-mail";
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(ListOutreachTest, EmailGoesToTheVisibleContactsOfTheTickedStatusesInNameOrder)
{
    // Surnames run opposite to the ids, so name order is descending ids.
    outreach().run("Email", entry(mailing), 0, nullptr);
    EXPECT_EQ(mailed, QStringList{"Mailing:" + ids({12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1})})
        << "Lee's contact, whom the user may not see, is not e-mailed";
    EXPECT_EQ(listColumn(mailing, "lastemail").toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(10, 30)));
    EXPECT_TRUE(listColumn(mailing, "lastmail").isNull());

    // The record grows with each mail, so it is emptied before the second run is compared as a
    // whole.
    mailed.clear();
    outreach().run("Email", entry(mailing), 0b110, nullptr);  // statuses 1 and 2: ids 1, 2, 9, 10
    EXPECT_EQ(mailed, QStringList{"Mailing:" + ids({10, 9, 2, 1})});
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(ListOutreachTest, EmailNotHandedOverLeavesTheListUndated)
{
    mailHandedOver = false;  // the user stopped at a question about a missing address
    outreach().run("Email", entry(mailing), 0, nullptr);
    // One mail was tried, so the missing date comes from the callback's false and not from a
    // command that stopped earlier.
    EXPECT_EQ(mailed.size(), 1);
    EXPECT_TRUE(listColumn(mailing, "lastemail").isNull());
    EXPECT_TRUE(listColumn(mailing, "lastedit").isNull());
}

TEST_P(ListOutreachTest, NoContactsToEmailOrCallIsToldAndNothingGoes)
{
    struct Case {
        const char* name;
        const char* key;
        bool products;
        int mask;
    };
    // The product list has members, so its refusal comes from the kind of list: its member ids are
    // product ids and must not be looked up as contacts.
    const QList<Case> cases = {
        {"a status no member has", "Email", false, 0},
        {"a product list e-mailed", "Email", true, 0},
        {"a product list called", "CallList", true, 0},
    };
    // No member has status 0 after this.
    db().Execute("UPDATE listmmbr SET Status = 5 WHERE ListID = ? AND Status = 0", {mailing});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // The contacts list is asked for mask 0b1, which is bit 0 and so status 0, the one the
        // update has just emptied. The product list gets 0, meaning all its members, and is
        // refused all the same.
        outreach().run(c.key, entry(c.products ? products : mailing), c.products ? 0 : 0b1, nullptr);
        EXPECT_EQ(messages.texts(), QStringList{ListOutreachCommands::noContactsText()});
    }
    EXPECT_TRUE(mailed.isEmpty());
    EXPECT_TRUE(requests.isEmpty()) << "the contact view never takes product ids for contacts";
    EXPECT_TRUE(listColumn(mailing, "lastemail").isNull());
    EXPECT_TRUE(listColumn(products, "lastemail").isNull());
}

TEST_P(ListOutreachTest, CallingAndLoadingOpenTheRecordViewOnTheList)
{
    const qint32 accounts = addList("Accounts", ltAccounts, Pat);
    const qint32 library = addList("Library", ltLibrary, Pat);
    struct Case {
        const char* name;
        const char* key;
        qint32 list;
        int mask;
        ViewKind kind;
        int filter;
    };
    // The filter goes along for calls only. A full mask of 255 arrives as 0, the same as nothing
    // ticked, and loading sends 0 even where 0b1010 was ticked.
    const QList<Case> cases = {
        {"calling passes the filter", "CallList", mailing, 0b1010, ViewKind::Contacts, 0b1010},
        {"all eight ticked is no filter", "CallList", mailing, 255, ViewKind::Contacts, 0},
        {"calling accounts reaches their owners", "CallList", accounts, 0b1, ViewKind::Contacts, 0b1},
        {"loading passes no filter", "LoadList", mailing, 0b1010, ViewKind::Contacts, 0},
        {"accounts load into their view", "LoadList", accounts, 0b1, ViewKind::Accounts, 0},
        {"products load into theirs", "LoadList", products, 0, ViewKind::Products, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        const ListEntry list = entry(c.list);
        outreach().run(c.key, list, c.mask, nullptr);
        // Fatal on purpose: first() below must not be called on an empty list.
        ASSERT_EQ(requests.size(), 1);
        const shell::OpenRequest& r = requests.first();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.listId, c.list);
        EXPECT_EQ(r.listType, int(list.type));
        EXPECT_EQ(r.listName, list.name);
        EXPECT_EQ(r.filter, c.filter);
        EXPECT_EQ(r.goToId, 0);
        EXPECT_EQ(r.script, -1);
        EXPECT_FALSE(r.forceNew);
    }
    requests.clear();
    outreach().run("LoadList", entry(library), 0, nullptr);
    EXPECT_TRUE(requests.isEmpty()) << "library documents have no record view";
    EXPECT_TRUE(listColumn(mailing, "lastcall").isNull()) << "the contact view dates the call";
}

TEST_P(ListOutreachTest, ACommandIsOfferedOnlyWithItsLink)
{
    // Only the three references are given, so each callback is an empty std::function. A command
    // without its callback must not be offered, and running it anyway must do nothing, without a
    // message, rather than call the empty function.
    ListOutreachCommands none(ListOutreachServices{db(), m_session, *m_stamps});
    for (const char* key : {"DocMerge", "LabelMerge", "EnvMerge", "Email", "CallList", "LoadList", "Other"}) {
        EXPECT_FALSE(none.offers(key)) << key;
        none.run(key, entry(mailing), 0, nullptr);
        EXPECT_EQ(outreach().offers(key), QString(key) != "Other") << key;
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

// gtest names a suite after its fixture class, so this empty class gives the view tests a suite of
// their own.
class ListOutreachViewTest : public ListsViewTest {};
TAVRELL_BOTH_ENGINES(ListOutreachViewTest);

TEST_P(ListOutreachViewTest, AMadeLetterShowsAsTheListsNewModification)
{
    ListOutreachServices s{db(), m_session, *m_stamps};
    // Captured by reference: empty at first, which cancels the merge, and filled in later to let
    // the next one succeed without building new commands.
    QString answer;
    s.runWPCommand = [&answer](const QString&, qint32, int, const QString&, const QString&) { return answer; };
    ListOutreachCommands commands(std::move(s));
    programOutreach = &commands;
    // Its Total right, choosing the list writes nothing.
    db().Execute("UPDATE lists SET Total = 100, lastedit = NULL WHERE id = ?", {alpha});
    Lists* view = open();
    ASSERT_EQ(view->chosenList()->name, "Alpha");
    // Looks the row up on each call instead of keeping an item, since the view may fill its rows
    // again after a command.
    const auto modified = [view] { return view->lvwLists->topLevelItem(0)->text(2); };
    ASSERT_EQ(modified(), "");
    view->tbClick("DocMerge");  // cancelled: nothing made
    EXPECT_EQ(modified(), "");
    // No file is written at this path; a path that isn't empty is enough for the letter to count
    // as made.
    answer = QStringLiteral("/tmp/merged.rtf");
    view->tbClick("DocMerge");
    EXPECT_FALSE(modified().isEmpty());
    EXPECT_EQ(view->chosenList()->name, "Alpha") << "the list stays chosen";
    EXPECT_FALSE(db().scalar("SELECT lastmail FROM lists WHERE id = ?", {alpha}).isNull());
}

// Alpha deleted at another workstation: the merge meets its absence (as the
// list's member query does) and says so; the view then lists what is left,
// where it kept Alpha chosen, with its members, for every command to fail on.
TEST_P(ListOutreachViewTest, AListDeletedElsewhereLeavesTheViewAfterItsMessage)
{
    ListOutreachServices s{db(), m_session, *m_stamps};
    s.runWPCommand = [](const QString&, qint32, int, const QString&, const QString&) -> QString {
        throw ListError(QStringLiteral("The list no longer exists."));
    };
    ListOutreachCommands commands(std::move(s));
    programOutreach = &commands;
    Lists* view = open();
    ASSERT_EQ(view->chosenList()->name, "Alpha");
    const auto deleteElsewhere = [this](qint32 id) {
        db().Execute("DELETE FROM listmmbr WHERE ListID = ?", {id});
        db().Execute("DELETE FROM lists WHERE id = ?", {id});
    };
    deleteElsewhere(alpha);
    test::ScriptedMessages messages;
    view->tbClick("DocMerge");
    EXPECT_EQ(messages.texts(), QStringList{"The list no longer exists."});
    EXPECT_FALSE(listNames().join(u',').contains("Alpha")) << listNames().join(u',').toStdString();
    ASSERT_TRUE(view->chosenList());
    EXPECT_NE(view->chosenList()->name, "Alpha");

    // The same through the view's own reading of the chosen list.
    const QString next = view->chosenList()->name;
    deleteElsewhere(view->chosenList()->id);
    view->tbClick("Properties");
    // The messages were not cleared, so two means the first one and exactly one more.
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_FALSE(listNames().join(u',').contains(next)) << listNames().join(u',').toStdString();
}

} // namespace
} // namespace tavrell::test
