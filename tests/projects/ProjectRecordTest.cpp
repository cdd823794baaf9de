// The project record as a plain class: load, save, delete and the change
// check, without a window.

#include "support/RightNumber.h"
#include "ProjectsTestSupport.h"
#include "support/RefusedWrites.h"

using namespace tavrell;
using namespace tavrell::projects;
using namespace tavrell::test;

namespace {

// Shared base of the database tests in this file. Save, load and delete are called directly on
// ProjectRecord, so the fixture holds what those calls are handed: the access rules, the change
// stamps and the recent lists, plus one client to file projects under.
class ProjectRecordTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function. Without
        // this check the lines below would go on and use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        access.grantAll();
        // Held by pointer because it is built on db(), which is ready only after the base set-up
        // has run.
        stamps = std::make_unique<ChangeStamps>(db());
        // The tests count on user 5 being the one at work: contacts made for owner 9 belong to
        // somebody else, and the racing write below signs itself as user 6.
        db().setCurrentUserId(5);
        client = contact("Carla Client");
    }
    // Gives the smallest set of values that passes the checks in save: defaults for a project of
    // type 3 opened on 15 June 2026, plus a name and a client. Leaving out either of the last two
    // gives Invalid, as the first two refusal cases show.
    ProjectFields fields(const QString& number)
    {
        ProjectFields f = newProjectFields(QDate(2026, 6, 15), 3);
        f.number = number;
        f.ownerId = client;
        return f;
    }
    // Holds the answers queued for questions and the texts and titles that were shown. Save is not
    // passed this object, yet the question it asks arrives here.
    ScriptedMessages messages;
    // Tests narrow this in two ways: taking single rights out of rights, or replacing the set of
    // visible owners. It is shared state, so a test with several cases must restore it between
    // them.
    ProjectAccess access;
    std::unique_ptr<ChangeStamps> stamps;
    shell::RecentLists recent;
    int client = 0;
};
TAVRELL_BOTH_ENGINES(ProjectRecordTest);

TEST_P(ProjectRecordTest, ANewProjectIsWrittenWithItsUserFieldRowAndReadsBackAsWritten)
{
    // The name has exactly ProjectNumberLength characters, so a value cut short on its way to the
    // row or back would fail the comparison at the end.
    ProjectFields f = fields(QString(ProjectNumberLength, u'N'));
    f.title = QStringLiteral("Estate plan");
    f.billingAccount = 0;
    f.status = QStringLiteral("Waiting on bank");   // typed, not in the list
    f.subType = QStringLiteral("Unspecified");
    f.notes = QStringLiteral("line 1\nline 2");
    f.dateClose = QVariant();
    f.fileStorage = QStringLiteral("Cabinet 4");
    // A default LoadedProject means a project not stored yet. Save inserts a row for it and puts
    // the new key into project.id, which the checks below rely on.
    LoadedProject project;
    const ProjectSaveResult r = ProjectRecord::save(db(), access, project, f);
    ASSERT_EQ(r.outcome, ProjectSaveOutcome::Saved) << r.message.toStdString();
    ASSERT_GT(project.id, 0);
    // Projects share the files table with other kinds of record. The value 1 marks a project; rows
    // with 2 or 3 are an account and a billing account, and load must not return those.
    EXPECT_EQ(stored("intype", project.id).toInt(), 1);
    EXPECT_EQ(count("projudf", "id = ?", {project.id}), 1);
    EXPECT_TRUE(stored("DateClose", project.id).isNull());
    EXPECT_EQ(stored("Type", project.id).toInt(), 3);

    // Read again from the database instead of looking at project, so that the comparison covers
    // what was stored and not what save left in memory.
    const auto loaded = ProjectRecord::load(db(), access, project.id);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->fields == f) << loaded->fields.number.toStdString() << " / "
                                     << loaded->fields.status.toStdString();
    EXPECT_EQ(loaded->fields.dateOpen.toDateTime().date(), QDate(2026, 6, 15));
}

TEST_P(ProjectRecordTest, EmptyTextsAreStoredAsEmptyTextAndEmptyDatesAsNull)
{
    ProjectFields f = fields(QStringLiteral("P-1"));
    f.dateOpen = QVariant();
    LoadedProject project;
    ASSERT_EQ(ProjectRecord::save(db(), access, project, f).outcome, ProjectSaveOutcome::Saved);
    for (const char* column : {"Title", "Status", "SubType", "Notes", "Field1"}) {
        const QVariant v = stored(QString::fromLatin1(column), project.id);
        // Both checks are needed. A null QVariant also turns into an empty string, so the
        // comparison with QString() alone would pass for a NULL column.
        EXPECT_FALSE(v.isNull()) << column;
        EXPECT_EQ(v.toString(), QString()) << column;
    }
    EXPECT_TRUE(stored("DateOpen", project.id).isNull());
}

TEST_P(ProjectRecordTest, TheChecksAndRightsRefuseBeforeAnythingIsWritten)
{
    static constexpr const char* DeletedClient = "Either this client has been deleted or you do not have access to "
                                                 "his/her information. You must select a client before saving.";
    // The cases with isNew false all work on this one project. A refused case must leave it as P-1
    // under its client for the next one, and the single case that saves stands last because it
    // renames the project to P-1b.
    const int existing = project("P-1", client);
    const struct {
        const char* name;
        bool isNew;
        QList<int> taken;  ///< rights taken away
        std::function<void(ProjectFields&)> edit;
        ProjectSaveOutcome outcome;
        // The number of the right that was lacking, or -1 when the outcome has nothing to do with
        // rights.
        int right;
        const char* message;
    } cases[] = {
        {"new without a name", true, {}, [](ProjectFields& f) { f.number.clear(); }, ProjectSaveOutcome::Invalid, -1,
         "You must enter a Project name/#."},
        {"new without a client", true, {}, [](ProjectFields& f) { f.ownerId = 0; }, ProjectSaveOutcome::Invalid, -1,
         "You must select a client before saving."},
        {"new without right 49", true, {49}, [](ProjectFields&) {}, ProjectSaveOutcome::NoRight, 49, ""},
        {"name changed without 50", false, {50}, [](ProjectFields& f) { f.number = "P-2"; },
         ProjectSaveOutcome::NoRight, 50, ""},
        {"client changed without 51", false, {51}, [this](ProjectFields& f) { f.ownerId = contact("New Client"); },
         ProjectSaveOutcome::NoRight, 51, ""},
        {"notes changed without 54", false, {54}, [](ProjectFields& f) { f.notes = "x"; },
         ProjectSaveOutcome::NoRight, 54, ""},
        {"status changed without 54", false, {54}, [](ProjectFields& f) { f.status = "Closed"; },
         ProjectSaveOutcome::NoRight, 54, ""},
        // Picked, then deleted in another window or given to another user:
        // saved, the project would be filed under no contact the user sees.
        {"new for a client deleted since it was picked", true, {},
         [this](ProjectFields& f) {
             // An id that was valid once but has no row any more. It is not the same as ownerId 0,
             // which means nothing was picked and gives the shorter message.
             f.ownerId = contact("Gone Client");
             db().Execute("DELETE FROM clients WHERE id = ?", {f.ownerId});
         },
         ProjectSaveOutcome::Invalid, -1, DeletedClient},
        {"client changed to one deleted since", false, {},
         [this](ProjectFields& f) {
             // No right is taken away in this case, so the refusal can only come from the missing
             // client and not from right 51.
             f.ownerId = contact("Gone Client");
             db().Execute("DELETE FROM clients WHERE id = ?", {f.ownerId});
         },
         ProjectSaveOutcome::Invalid, -1, DeletedClient},
        {"client changed to another user's", false, {}, [this](ProjectFields& f) { f.ownerId = contact("Theirs", 9); },
         ProjectSaveOutcome::Invalid, -1, DeletedClient},
        {"name changed with 50 but without 54", false, {54}, [](ProjectFields& f) { f.number = "P-1b"; },
         ProjectSaveOutcome::Saved, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rights removed for the previous case would otherwise still be missing here, and the
        // wrong right could cause the refusal.
        access.grantAll();
        for (int r : c.taken)
            access.rights.remove(r);
        // Counted before the edit runs. An edit may add or delete a client, but a refused save has
        // to leave the number of rows in files as it was.
        const int before = count("files");
        LoadedProject project;
        ProjectFields f;
        if (c.isNew) {
            f = fields(QStringLiteral("New one"));
        } else {
            // Still found: a refused save left it under its own client.
            const std::optional<LoadedProject> loaded = ProjectRecord::load(db(), access, existing);
            ASSERT_TRUE(loaded);
            project = *loaded;
            // A second copy is edited while project keeps the values as loaded. Save needs both,
            // since which right it asks for depends on which fields differ: 50 for the name, 51
            // for the client, 54 for notes or status.
            f = project.fields;
        }
        c.edit(f);
        const ProjectSaveResult r = ProjectRecord::save(db(), access, project, f);
        EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
        EXPECT_EQ(test::rightNumber(r.right), c.right);
        EXPECT_EQ(r.message.toStdString(), c.message);
        // Checked for the refused new projects too: they must neither add a row nor touch the
        // existing project.
        if (c.outcome != ProjectSaveOutcome::Saved) {
            EXPECT_EQ(count("files"), before);
            EXPECT_EQ(stored("accnum", existing).toString(), "P-1");
            EXPECT_EQ(stored("ownerid", existing).toInt(), client);
        }
    }
}

TEST_P(ProjectRecordTest, OnlyAVisibleProjectLoadsById)
{
    const int other = contact("Otto Other", 9);
    const int mine = project("Mine", client);
    const int theirs = project("Theirs", other);
    // These two rows belong to the user's own client, so only their kind can keep them from
    // loading. The project named Theirs has the right kind and fails on its owner alone.
    const int account = file(2, "Acc-1", client);
    const int billing = file(3, "Bill-1", client);
    const struct {
        const char* name;
        int id;
        bool loads;
    } cases[] = {{"mine", mine, true},          {"another owner's", theirs, false}, {"an account", account, false},
                 {"a billing account", billing, false}, {"no id", 0, false},     {"deleted", theirs + 1000, false}};
    for (const auto& c : cases) {
        const auto loaded = ProjectRecord::load(db(), access, c.id);
        EXPECT_EQ(loaded.has_value(), c.loads) << c.name;
    }
    // A user who sees every contact loads the other owner's project too.
    access.visible = {5, 6, 9};
    EXPECT_TRUE(ProjectRecord::load(db(), access, theirs));
}

// Each case runs the same race on a project of its own: load, a write from elsewhere, then a save
// based on the older copy. Only the answer to the question differs.
TEST_P(ProjectRecordTest, ASaveRacingAnotherWorkstationAsksAndKeepsOrOverwrites)
{
    const struct {
        const char* name;
        int answer;
        ProjectSaveOutcome outcome;
        const char* title;
    } cases[] = {{"Yes overwrites", vbYes, ProjectSaveOutcome::Saved, "Mine"},
                 {"No keeps theirs", vbNo, ProjectSaveOutcome::Refused, "Theirs"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = project(QString::fromLatin1(c.name), client);
        // Must come before the other write. The values loaded here are what save compares with the
        // row to notice that it has changed meanwhile.
        LoadedProject loaded = *ProjectRecord::load(db(), access, id);
        second().Execute("UPDATE files SET Title = 'Theirs', lastmodby = 6 WHERE id = ?", {id});
        ProjectFields f = loaded.fields;
        f.title = QStringLiteral("Mine");
        messages.clear();
        // Queued before the save because the question is asked and answered inside that call.
        // Clearing first keeps the previous case's title out of the count of one.
        messages.answer(c.answer);
        const ProjectSaveResult r = ProjectRecord::save(db(), access, loaded, f);
        EXPECT_EQ(r.outcome, c.outcome);
        ASSERT_EQ(messages.titles().size(), 1);
        EXPECT_EQ(messages.titles().first(), shell::changesDetectedTitle());
        EXPECT_EQ(stored("Title", id).toString().toStdString(), c.title);
    }
}

// The files row also carries columns that are not project fields. The change check must compare
// only the project's own, or an update to the others would raise a needless question.
TEST_P(ProjectRecordTest, AChangeToTheAccountColumnsOfTheRowIsNoChangeOfTheProject)
{
    const int id = project("P-1", client);
    LoadedProject loaded = *ProjectRecord::load(db(), access, id);
    // Follows the load, just as in the race test, so the two differ only in which column was
    // written.
    second().Execute("UPDATE files SET market_val = 5 WHERE id = ?", {id});
    ProjectFields f = loaded.fields;
    f.title = QStringLiteral("Mine");
    EXPECT_EQ(ProjectRecord::save(db(), access, loaded, f).outcome, ProjectSaveOutcome::Saved);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

TEST_P(ProjectRecordTest, AFailedWriteThrowsAndWritesNothing)
{
    const int id = project("P-1", client);
    // From here on the database refuses any row of files whose new Title is Refused. The title
    // thus decides which write fails, and loading or reading the project still works.
    refuseWrites(db(), QStringLiteral("files"), QStringLiteral("NEW.Title = 'Refused'"));
    LoadedProject loaded = *ProjectRecord::load(db(), access, id);
    ProjectFields f = loaded.fields;
    f.title = QStringLiteral("Refused");
    // Changed along with the title so that the test can see whether part of the refused update
    // stayed behind: the notes must still be those the project was made with.
    f.notes = QStringLiteral("changed");
    EXPECT_THROW(ProjectRecord::save(db(), access, loaded, f), DbError);
    EXPECT_EQ(stored("Notes", id).toString(), "notes of P-1");
    // A new project refused leaves neither its row nor its user-field row.
    LoadedProject fresh;
    ProjectFields g = fields(QStringLiteral("P-2"));
    g.title = QStringLiteral("Refused");
    EXPECT_THROW(ProjectRecord::save(db(), access, fresh, g), DbError);
    // The id is set only by a save that went through. Still 0, the object goes on counting as a
    // new project.
    EXPECT_EQ(fresh.id, 0);
    EXPECT_EQ(count("files", "accnum = 'P-2'"), 0);
    // The whole table can be counted because nothing else in this test puts a row into projudf.
    EXPECT_EQ(count("projudf"), 0);
}

TEST_P(ProjectRecordTest, DeleteRemovesWhatTheProjectOwnsAndNothingOfAnother)
{
    const int id = project("P-1", client);
    const int kept = project("P-2", client);
    // Both projects get the same belongings, so a delete with too wide a condition would show up
    // as a missing row of the kept one.
    for (int p : {id, kept}) {
        // This makes the row in reminder that is counted under accid below.
        activity(p, QStringLiteral("call"));
        db().Execute("INSERT INTO projudf (id) VALUES (?)", {p});
        db().Execute("INSERT INTO reldocs (accid, attach) VALUES (?, 'a.txt')", {p});
        db().Execute("INSERT INTO relpple (accid, clientid) VALUES (?, ?)", {p, client});
    }
    const int list = int(db().insertReturningKey("INSERT INTO lists (ListName, ListType) VALUES (?, 1)", {QStringLiteral("L")}));
    // Only the project to be deleted joins the list. That is why the kept one is expected to have
    // 0 rows in listmmbr, against 1 in the other tables.
    db().Execute("INSERT INTO listmmbr (ListID, LstMemID) VALUES (?, ?)", {list, id});

    // First without the right: remove has to answer NoRight and leave the row, so that the second
    // call still finds the project whole.
    access.rights.remove(rightIndex(Right::CreateDeleteProjects));
    EXPECT_EQ(ProjectRecord::remove(db(), access, *stamps, recent, id), ProjectDeleteOutcome::NoRight);
    EXPECT_EQ(count("files", "id = ?", {id}), 1);
    access.grantAll();
    EXPECT_EQ(ProjectRecord::remove(db(), access, *stamps, recent, id), ProjectDeleteOutcome::Deleted);
    const struct {
        const char* table;
        const char* column;
    } owned[] = {{"files", "id"}, {"reminder", "accid"}, {"projudf", "id"}, {"reldocs", "accid"},
                 {"relpple", "accid"}, {"listmmbr", "LstMemID"}};
    for (const auto& o : owned) {
        const QString where = QString::fromLatin1(o.column) + QStringLiteral(" = ?");
        EXPECT_EQ(count(QString::fromLatin1(o.table), where, {id}), 0) << o.table;
        // The std::string makes this a comparison of the text; two const char pointers would be
        // compared by address.
        EXPECT_EQ(count(QString::fromLatin1(o.table), where, {kept}), o.table == std::string("listmmbr") ? 0 : 1)
            << o.table;
    }
    // The recent delete left no row, so a repeated call must report NotFound and not a second
    // success.
    EXPECT_EQ(ProjectRecord::remove(db(), access, *stamps, recent, id), ProjectDeleteOutcome::NotFound);
}

// A plain TEST, since these functions only build texts and need neither fixture nor database. The
// caption goes by the id: 0 gives New, and any list name is put in front of the usual text.
TEST(ProjectTexts, CaptionsAndQuestionsBuildOnTheProjectNoun)
{
    const struct {
        const char* name;
        QString got;
        const char* expected;
    } cases[] = {
        {"new", projectCaption(0, QString()), "Project - New"},
        {"shown", projectCaption(7, "P-7"), "Project - P-7"},
        {"list mode", projectCaption(7, "P-7", "Spring"), "List - Spring: Project - P-7"},
        {"save", projectSaveQuestion("P-7"), "Project P-7 has changed.  Do you wish to save changes?"},
        {"delete", projectDeleteQuestion(),
         "Are you sure you want to delete this Project, including ALL information (ie. reminders, related "
         "documents) associated with it?"},
        {"unavailable", projectUnavailableMessage(),
         "Either this Project has been deleted or you do not have access to the information."},
        {"tab 0", projectTabCaption(ProjectTab::Plan), " Project P&lan"},
        {"tab 1", projectTabCaption(ProjectTab::RelatedDocuments), "& Related &Documents"},
        {"tab 2", projectTabCaption(ProjectTab::RelatedContacts), "&  Related &Contacts"},
        {"tab 4", projectTabCaption(ProjectTab::UserFields), "Us&er Fields"},
        {"tab 5", projectTabCaption(ProjectTab::Notes), "&Notes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got.toStdString(), c.expected) << c.name;
    // Without the library five of the six tabs remain. The tabs after it keep their numbers, so
    // User Fields stays 4 and Notes stays 5, as the labels above show.
    EXPECT_EQ(projectTabs(false).size(), 5);
    EXPECT_FALSE(projectTabs(false).contains(ProjectTab::Library));
}

} // namespace
