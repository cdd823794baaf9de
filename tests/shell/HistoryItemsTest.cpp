/*
 * Checks how correspondence, edited history items and print flags reach the database, and how
 * activity names and user ids map to type numbers. The database tests share one pattern: call the
 * shell function, then query the table again, so that the assertions see what was stored and not
 * what a recordset still holds in memory. The session is built by hand, and its first visible user
 * is the one entries are logged under. A scripted editor takes the place of the dialog and either
 * saves the prepared recordset or leaves it unsaved.
 */
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "shell/HistoryItems.h"
#include "support/DbFixture.h"

#include <QDateTime>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

class HistoryItemsTest : public DbTest {
protected:
    Session session()
    {
        // Ann stands first, so her id 7 is the one expected in userid.
        Session s;
        s.VisibleUsers = {{"Ann", 7, 0, false}, {"Sales", 9, 1, false}, {"Bob", 8, 0, false}, {"Sales", 9, 3, false}};
        return s;
    }
    // Asking for id -1 gives a recordset with the columns of history but no existing row;
    // LogCorrespondence adds its own through it.
    std::unique_ptr<RecSet> history() { return db().OpenRecordset("SELECT * FROM history WHERE id = ?", {-1}); }
    std::unique_ptr<RecSet> row(const QString& table, int id)
    {
        // A placeholder can bind a value but not a table name, so the name is put in as text and
        // only the id is bound.
        auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
        EXPECT_FALSE(rs->eof());
        return rs;
    }
};

TEST_P(HistoryItemsTest, CorrespondenceKindsSetTypeAndText)
{
    struct Case {
        const char* kind;
        int type;
        const char* text;
    };
    // The stored text is a prefix chosen by kind plus the given text. Mail and Invoice share type
    // 2, so only the prefix tells them apart afterwards.
    const Case cases[] = {{"Mail", 2, "Mail Document: letter"},
                          {"E-Mail", 3, "E-Mail message: letter"},
                          {"Invoice", 2, "Invoice: letter"},
                          {"Charge", 6, "Charge: letter"}};
    for (const Case& c : cases) {
        // All four kinds run through the same assertions; the trace adds the kind to a failure
        // message.
        SCOPED_TRACE(c.kind);
        auto h = history();
        const int id = shell::LogCorrespondence(*h, session(), 12, c.kind, "letter", "", 6, 0, 0);
        auto r = row("history", id);
        EXPECT_EQ(r->Cols("client_id").toInt(), 12);
        EXPECT_EQ(r->Cols("userid").toInt(), 7);
        EXPECT_EQ(r->Cols("Type").toInt(), c.type);
        EXPECT_EQ(r->Cols("theText").toString(), c.text);
    }
}

TEST_P(HistoryItemsTest, UnknownKindWritesOnlyContactUserDayTimeAndAttachment)
{
    auto h = history();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // A null day and a null time count as not given, so the current ones are stored. An unknown
    // kind is no error: the row is still written and its id returned.
    const int id = shell::LogCorrespondence(*h, session(), 12, "Fax", "letter", "/docs/a.pdf", 6, QVariant(), QString());
    auto r = row("history", id);
    EXPECT_EQ(r->Cols("theText").toString(), "");
    // ColsWithNull keeps a null apart from 0, which toInt() alone would not: Type was left unset,
    // not set to zero.
    EXPECT_TRUE(r->ColsWithNull("Type").isNull());
    EXPECT_EQ(r->Cols("attach").toString(), "/docs/a.pdf");
    // Day and time are stored in two columns, and the day carries midnight as its time.
    EXPECT_EQ(r->ColsWithNull("theDay").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    const QTime t = r->ColsWithNull("theTime").toDateTime().time();
    // The bound is cut to whole seconds: 14:30:05.800 becomes 14:30:05, so a stored time without
    // milliseconds does not fall below it.
    EXPECT_GE(t, QTime(before.time().hour(), before.time().minute(), before.time().second()));
}

TEST_P(HistoryItemsTest, GivenDayAndTimeAreKept)
{
    auto h = history();
    const QDateTime day(QDate(2024, 3, 5), QTime(0, 0));
    // 30 December 1899 is the zero day of OLE dates, the usual date part of a value that holds
    // only a time. The check below compares the time part alone.
    const QDateTime time(QDate(1899, 12, 30), QTime(14, 30));
    const int id = shell::LogCorrespondence(*h, session(), 1, "Mail", "x", "", 0, day, time);
    auto r = row("history", id);
    EXPECT_EQ(r->ColsWithNull("theDay").toDateTime(), day);
    EXPECT_EQ(r->ColsWithNull("theTime").toDateTime().time(), QTime(14, 30));
}

TEST(HistoryItems, ActivityTypeAndUserKindLookups)
{
    EXPECT_EQ(shell::GetActivityTypeIndex("E-Mail"), 3);
    // The lookup is case-sensitive, and a name it does not find gives 0.
    EXPECT_EQ(shell::GetActivityTypeIndex("e-mail"), 0);
    EXPECT_EQ(shell::GetActivityTypeIndex("Dinner"), 0);
    Session s;
    s.VisibleUsers = {{"Ann", 7, 0, false}, {"Sales", 9, 1, false}, {"Sales", 9, 3, false}};
    // Id 9 is listed with type 1 and later with type 3, and 3 is returned. An id that is not
    // listed gives 0, the same number as Ann's type, so 0 does not prove that a user was found.
    EXPECT_EQ(shell::GetUserType(s, 9), 3) << "the last entry with the id counts";
    EXPECT_EQ(shell::GetUserType(s, 0), 0);
    EXPECT_EQ(shell::GetUserType(s, 42), 0);
}

// Stands in for the dialog: it notes what it was handed, then calls Update and returns true, or
// returns false with the recordset unsaved. Saving is thus the editor's part, and AddHistoryItem
// only prepares the row.
class ScriptedEditor : public shell::HistoryEditor {
public:
    explicit ScriptedEditor(bool ok) : m_ok(ok) {}
    bool ShowForm(int inType, RecSet& rs, shell::HistoryRowKind kind) override
    {
        shownInType = inType;
        shownKind = kind;
        preparedText = rs.Cols("theText").toString();
        if (m_ok)
            rs.Update();
        return m_ok;
    }
    // The tests pass 1, so -1 remaining here means that ShowForm was not called.
    int shownInType = -1;
    shell::HistoryRowKind shownKind = shell::HistoryRowKind::History;
    QString preparedText;

private:
    bool m_ok;
};

TEST_P(HistoryItemsTest, AddHistoryItemSavesWhatTheEditorConfirms)
{
    struct Case {
        const char* name;
        shell::HistoryRowKind kind;
        const char* table;
        const char* owner;
    };
    // Each kind has its own table, and the column holding the owner is client_id in history but
    // accid in the other two.
    const Case cases[] = {{"history", shell::HistoryRowKind::History, "history", "client_id"},
                          {"document", shell::HistoryRowKind::RelatedDocument, "reldocs", "accid"},
                          {"person", shell::HistoryRowKind::RelatedPerson, "relpple", "accid"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEditor ok(true);
        EXPECT_TRUE(shell::AddHistoryItem(db(), ok, 1, 33, 5, "prepared", c.kind));
        EXPECT_EQ(ok.preparedText, "prepared");
        EXPECT_EQ(ok.shownInType, 1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 33").arg(c.table, c.owner)).toInt(), 1);
        // A second owner, 34, keeps the cancelled item apart from the confirmed one of 33, so each
        // count speaks for one outcome.
        ScriptedEditor cancel(false);
        EXPECT_FALSE(shell::AddHistoryItem(db(), cancel, 1, 34, 5, "prepared", c.kind));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 34").arg(c.table, c.owner)).toInt(), 0);
    }
    // The 5 passed to AddHistoryItem ends up in Type, while the 1 before the owner goes to the
    // editor as inType.
    EXPECT_EQ(db().scalar("SELECT Type FROM history WHERE client_id = 33").toInt(), 5);
}

TEST_P(HistoryItemsTest, PrintFlags)
{
    db().Execute("INSERT INTO users (id, Name, type) VALUES (4, 'Dora', 0)");
    db().Execute("INSERT INTO clients (id, name) VALUES (12, 'Mary Smith')");
    // With the third field true a document is required, and a path of blanks counts as none.
    shell::PrintFlag missing{4, 12, true, "  ", "urgent"};
    EXPECT_EQ(shell::CheckPrintFlag(missing), "You must select a document.");

    // With the third field false the path is neither required nor kept: the typed one is dropped
    // and Document is stored empty.
    shell::PrintFlag label{4, 12, false, "/docs/typed-anyway.doc", "envelope only"};
    EXPECT_EQ(shell::CheckPrintFlag(label), "");
    const int id = shell::SavePrintFlag(db(), label);
    auto r = row("flags", id);
    EXPECT_EQ(r->Cols("UserID").toInt(), 4);
    EXPECT_EQ(r->Cols("ContactID").toInt(), 12);
    EXPECT_EQ(r->Cols("Document").toString(), "");
    EXPECT_EQ(r->Cols("Instructions").toString(), "envelope only");
    EXPECT_FALSE(r->Cols("printeddoc").toBool());
    EXPECT_FALSE(r->Cols("printedenv").toBool());
    EXPECT_FALSE(r->Cols("printedlabel").toBool());

    shell::PrintFlag doc{4, 12, true, "/docs/letter.doc", ""};
    EXPECT_EQ(row("flags", shell::SavePrintFlag(db(), doc))->Cols("Document").toString(), "/docs/letter.doc");
}

// The employee was chosen in a box filled before he was deleted: his flag
// would be listed in no one's flagged mailings.
TEST_P(HistoryItemsTest, AFlagForAnEmployeeDeletedSinceIsNotWritten)
{
    db().Execute("INSERT INTO users (id, Name, type) VALUES (4, 'Dora', 0)");
    db().Execute("INSERT INTO clients (id, name) VALUES (12, 'Mary Smith')");
    db().Execute("DELETE FROM users WHERE id = 4");
    // The result is the id of the new flag, or 0 when none was written, so a caller can tell the
    // two apart.
    EXPECT_EQ(shell::SavePrintFlag(db(), {4, 12, false, "", "envelope only"}), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM flags").toInt(), 0);
}

// TEST_P bodies run only once their suite is instantiated; the plain TEST for the lookups does not
// depend on this.
TAVRELL_BOTH_ENGINES(HistoryItemsTest);

} // namespace
