/*
 * Checks which files and people are listed for one contact, with which relation text, and how a
 * selection of those rows is summed up. The fixture seeds the relation texts and three contacts; a
 * database test then adds files, relations or dates for Ann and reads them back. What belongs to
 * Bob may show up in Ann's list, what belongs to Eve may not. A contact row carries the id of its
 * relation, which RelatedContactId turns into the contact. The selection test works on rows built
 * in memory and needs no database.
 */
#include "ContactTestSupport.h"
#include "contacts/ContactStore.h"
#include "contacts/RelatedFiles.h"
#include "foundation/CodeLists.h"
#include "support/DbFixture.h"

#include <QDateTime>

using namespace tavrell;
using namespace tavrell::contacts;
using namespace tavrell::contacts::test;
using namespace tavrell::test;

namespace {

class RelatedFilesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base set-up ends only that function, so it has to be
        // looked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        access.rights = {1, 2, 3};
        choices = std::make_unique<ChoiceCache>(db());
        // The same code has a different text under each tag: 1 is Sponsor for a project but
        // Trustee for an account. A lookup under the wrong tag therefore shows up in the expected
        // lines.
        const struct {
            const char* tag;
            const char* text;
            int code;
        } codes[] = {{"projrelations", "Sponsor", 1}, {"projrelations", "Reviewer", 2},
                     {"accountrelations", "Trustee", 1}, {"accountrelations", "Spouse", 2}};
        for (const auto& c : codes)
            db().Execute("INSERT INTO choices (tag, Descrpn, idx) VALUES (?, ?, ?)",
                         {QString::fromLatin1(c.tag), QString::fromLatin1(c.text), c.code});
        ann = addContact(db(), "Ann Smith", 5);
        bob = addContact(db(), "Bob Jones", 6);
        eve = addContact(db(), "Eve Other", 9);
    }
public:
    // Public because the arrange functions work through a RelatedFilesTest reference, and a test
    // class derived from the fixture may not reach protected members that way.
    DBase& base() { return db(); }
    QList<RelatedFileRow> load() { return LoadRelatedFiles(db(), access, *choices, ann); }
    static QStringList lines(const QList<RelatedFileRow>& rows)
    {
        QStringList out;
        // A row without a title keeps its last bar, as in "B-9|Client|".
        for (const RelatedFileRow& r : rows)
            out << (r.heading ? QStringLiteral("# ") + r.name : r.name + u'|' + r.relation + u'|' + r.title);
        return out;
    }

    ContactAccess access;
    std::unique_ptr<ChoiceCache> choices;
    int ann = 0, bob = 0, eve = 0;
};
TAVRELL_BOTH_ENGINES(RelatedFilesTest);

TEST_P(RelatedFilesTest, ListsWhatTheUserMaySeeGroupedByKind)
{
    struct Case {
        const char* name;
        std::function<void(RelatedFilesTest&)> arrange;
        QStringList expected;
    };
    const Case cases[] = {
        {"no files", [](RelatedFilesTest&) {}, {}},
        {"one file",
         [](RelatedFilesTest& t) { addFile(t.base(), 1, "P-1", t.ann, "Estate plan"); },
         {"# Project(s)", "P-1|Client|Estate plan"}},
        {"related only",
         [](RelatedFilesTest& t) {
             // The billing account is expected as Client although its relation row holds code 2,
             // while the account below gets its text from its code.
             relateToFile(t.base(), t.ann, addFile(t.base(), 3, "B-9", t.bob), 2);
             relateToFile(t.base(), t.ann, addFile(t.base(), 2, "A-7", t.bob, "Joint"), 1);
             // A null relation code does not drop the file: it is listed as Unspecified.
             relateToFile(t.base(), t.ann, addFile(t.base(), 1, "P-3", t.bob), QVariant());
         },
         {"# Bill. Acct(s)", "B-9|Client|", "# Account(s)", "A-7|Trustee|Joint", "# Project(s)", "P-3|Unspecified|"}},
        {"two relation rows",
         [](RelatedFilesTest& t) {
             // Two relation rows lead to one file. It must be listed once, here with code 2, which
             // was added first, and not a second time as Sponsor.
             const int p = addFile(t.base(), 1, "P-2", t.bob);
             relateToFile(t.base(), t.ann, p, 2);
             relateToFile(t.base(), t.ann, p, 1);
         },
         {"# Project(s)", "P-2|Reviewer|"}},
        {"no right to billing accounts",
         [](RelatedFilesTest& t) {
             // Rights are not numbered like file types: taking away right 2 hides the file of type
             // 3, while the file of type 2 stays.
             t.access.rights.remove(2);
             addFile(t.base(), 3, "B-1", t.ann);
             addFile(t.base(), 2, "A-1", t.ann);
         },
         {"# Account(s)", "A-1|Client|"}},
        {"another owner's file",
         [](RelatedFilesTest& t) {
             // Both the file and the person belong to Eve, so the relation rows that tie them to
             // Ann are not enough to list them, and no Contacts heading appears.
             relateToFile(t.base(), t.ann, addFile(t.base(), 2, "A-EVE", t.eve), 1);
             relateToContact(t.base(), t.ann, t.eve, 2);
             addFile(t.base(), 2, "A-2", t.ann);
         },
         {"# Account(s)", "A-2|Client|"}},
        {"related contacts",
         [](RelatedFilesTest& t) {
             const int cy = addContact(t.base(), "Cy Adams", 5);
             // The remark has 33 characters and is expected cut to its first 30, ending in "cha".
             // Bob is added before Cy but listed after him, so the order is not that of insertion.
             relateToContact(t.base(), t.ann, t.bob, 2, QStringLiteral("Married in 1990 at the old chapel"));
             relateToContact(t.base(), t.ann, cy, 1);
             relateToContact(t.base(), t.bob, t.ann, 1);  // Bob's relation, not Ann's
         },
         {"# Contacts", "Cy Adams|Trustee|", "Bob Jones|Spouse|Married in 1990 at the old cha"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and one fixture, so files, relations and rights are put
        // back before each of them. The contacts stay, which keeps the ids of Ann, Bob and Eve
        // valid.
        db().Execute("DELETE FROM relpple");
        db().Execute("DELETE FROM files");
        access.rights = {1, 2, 3};
        c.arrange(*this);
        EXPECT_EQ(lines(load()), c.expected);
    }
}

TEST_P(RelatedFilesTest, RowsCarryTheirKindAndId)
{
    const int project = addFile(db(), 1, "P-1", ann);
    const int relation = relateToContact(db(), ann, bob, 1);
    const QList<RelatedFileRow> rows = load();
    // Two headings and two entries: the project is row 1 and the person row 3. The assertion stops
    // the test before a shorter list is indexed.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].heading);
    EXPECT_EQ(rows[1].kind, RelatedKind::Project);
    EXPECT_EQ(rows[1].id, project);
    EXPECT_EQ(rows[3].kind, RelatedKind::Contact);
    // The id is that of the relation row, not Bob's own, because one contact can be related to Ann
    // in more than one row.
    EXPECT_EQ(rows[3].id, relation);
}

TEST_P(RelatedFilesTest, TheRelatedContactIsOnlyFoundWhenVisible)
{
    EXPECT_EQ(RelatedContactId(db(), access, relateToContact(db(), ann, bob, 1)), bob);
    EXPECT_EQ(RelatedContactId(db(), access, relateToContact(db(), ann, eve, 1)), 0) << "another owner's contact";
    EXPECT_EQ(RelatedContactId(db(), access, relateToContact(db(), ann, QVariant(), 1)), 0) << "a lost contact";
    EXPECT_EQ(RelatedContactId(db(), access, 999999), 0) << "a deleted relation";
}

TEST_P(RelatedFilesTest, TheDatesAreTheContactsOwn)
{
    const auto day = [](int d) { return QDateTime(QDate(2026, 3, d), QTime(0, 0)); };
    EXPECT_FALSE(LoadContactDates(db(), ann).lastHistory.isValid());
    // The 5th is inserted before the 2nd, so taking the newest row instead of the latest date
    // would give the wrong day. Bob's later entry must not count for Ann.
    for (const auto& [contact, d] : {std::pair{ann, 5}, std::pair{ann, 2}, std::pair{bob, 20}})
        db().Execute("INSERT INTO history (client_id, theDay) VALUES (?, ?)", {contact, day(d)});
    // Of Ann's reminders the 7th is earliest but done, with status 100, which leaves the 9th ahead
    // of the 12th. Bob's on the 1st must not be picked up.
    for (const auto& [contact, d, status] : {std::tuple{ann, 9, 0}, std::tuple{ann, 7, 100}, std::tuple{ann, 12, 0},
                                             std::tuple{bob, 1, 0}})
        db().Execute("INSERT INTO reminder (client_id, StartD, status) VALUES (?, ?, ?)", {contact, day(d), status});
    const ContactDates dates = LoadContactDates(db(), ann);
    EXPECT_EQ(dates.lastHistory, QDate(2026, 3, 5));
    EXPECT_EQ(dates.nextCommitment, QDate(2026, 3, 9)) << "the done one of the 7th is not next";
}

TEST(RelatedSelection, SumsUpTheSelection)
{
    const RelatedFileRow heading{.heading = true, .kind = RelatedKind::Project};
    const RelatedFileRow project{.kind = RelatedKind::Project, .id = 1};
    const RelatedFileRow account{.kind = RelatedKind::Account, .id = 2};
    const RelatedFileRow person{.kind = RelatedKind::Contact, .id = 3};
    struct Case {
        const char* name;
        QList<RelatedFileRow> selected;
        bool goTo;
        bool report;
        // The kind shared by the selected rows, or -1 for an empty selection and -2 when the kinds
        // differ or a heading is among them. A heading gives -2 even if its own kind matches the
        // other rows.
        int kind;
    };
    const Case cases[] = {
        {"nothing", {}, false, false, -1},
        {"one project", {project}, true, true, 1},
        {"one related contact", {person}, true, true, 0},
        {"two projects", {project, project}, false, true, 1},
        {"a project and an account", {project, account}, false, false, -2},
        {"a heading", {heading}, false, false, -2},
        {"a heading and a project", {heading, project}, false, false, -2},
    };
    for (const Case& c : cases) {
        const RelatedSelection s = relatedSelection(c.selected);
        EXPECT_EQ(s.canGoTo(), c.goTo) << c.name;
        EXPECT_EQ(s.canReport(), c.report) << c.name;
        EXPECT_EQ(s.kind, c.kind) << c.name;
    }
}

} // namespace
