// The projects view: its header, finding, new projects, saving and deleting.

#include "ProjectsTestSupport.h"
#include "foundation/DateText.h"
#include "support/CodeListEditing.h"
#include "support/RefusedWrites.h"

using namespace tavrell;
using namespace tavrell::projects;
using namespace tavrell::test;

namespace {

// A class of its own gives these tests their own suite name, while other suites can build on the
// same fixture.
class ProjectsViewTest : public ProjectsViewFixture {};
TAVRELL_BOTH_ENGINES(ProjectsViewTest);

TEST_P(ProjectsViewTest, AProjectLoadsIntoTheHeaderAndTheNotes)
{
    const int id = project("P-100", client);
    // The row is written past the view, so only loading is tested. Type 4 is the code of
    // "Retirement", while "Typed type" is in no list and must still show.
    db().Execute("UPDATE files SET Status = 'In Progress', Type = 4, SubType = 'Typed type', "
                 "DateOpen = ?, Field1 = 'Shelf 2' WHERE id = ?",
                 {QDateTime(QDate(2026, 2, 3), QTime(0, 0)), id});
    open(id);
    EXPECT_EQ(view->txtNumber->text(), "P-100");
    EXPECT_EQ(view->txtTitle->text(), "P-100 title");
    EXPECT_EQ(view->txtContact->id(), client);
    EXPECT_EQ(view->cmbStatus->currentText(), "In Progress");
    EXPECT_EQ(view->cmbType->currentText(), "Retirement");
    EXPECT_EQ(view->cmbSubType->currentText(), "Typed type");
    EXPECT_EQ(view->txtNotes->toPlainText(), "notes of P-100");
    EXPECT_EQ(view->txtFile->text(), "Shelf 2");
    EXPECT_EQ(view->txtDateOpen->text().toDateTime().date(), QDate(2026, 2, 3));
    EXPECT_EQ(view->txtDateCompleted->text().toString(), "");
    EXPECT_EQ(view->caption(), "Project - P-100");
    // Filling the boxes from the row must not count as an edit, or leaving an untouched project
    // would ask to save it.
    EXPECT_FALSE(view->changed());
    // The second tab opens up only for a stored project; the test of a new project checks that it
    // is closed there.
    EXPECT_TRUE(view->tabProjects->isTabEnabled(1));
}

TEST_P(ProjectsViewTest, TheHeaderShowsTitleAndClientFromTheirStartAtTheViewsSmallestSize)
{
    const QString title = QStringLiteral("Retirement income review for Carla Client and her late husband's estate");
    const int id = project("P-100", client);
    db().Execute("UPDATE files SET title = ? WHERE id = ?", {title, id});
    // The view is made small before the project is opened, so the texts are set into boxes too
    // narrow for the long title.
    view->resize(view->minimumSizeHint());
    open(id);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->txtTitle->text(), title);
    // Qt puts the cursor at the end after `setText` and scrolls there. Position 0 shows that the
    // view moved it back, so the beginning is what the user reads.
    EXPECT_EQ(view->txtTitle->cursorPosition(), 0) << "the title shows its end";
    QLineEdit* name = view->txtContact->txtField();
    EXPECT_EQ(name->cursorPosition(), 0);
    // The cursor at the start is not enough: the box must also be wide enough for the whole name
    // in its own font.
    EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(QStringLiteral("Carla Client"))) << "the client is cut";
}

// The row holds a longer title and file storage than the boxes let a user
// type (an import writes them whole): showing such a project, changing its
// status and saving must keep them as stored.
TEST_P(ProjectsViewTest, AStoredTitleAndFileStorageLongerThanTheBoxesTakeSurviveAnotherEdit)
{
    const QString number = QStringLiteral("P-2026-0117 Retirement income review, second stage");
    // The piece has 43 characters, so four of them make 172.
    const QString title = QStringLiteral("Retirement income review for Carla Client: ").repeated(4);
    const QString storage = QStringLiteral("\\\\fileserver\\clients\\Client, Carla\\2026\\retirement income review, second stage\\");
    // Guards the premise: if the limits grew past these texts, the test would pass without testing
    // anything.
    ASSERT_GT(title.size(), ProjectTitleLength);
    ASSERT_GT(storage.size(), ProjectFileStorageLength);
    const int id = project(number, client);
    db().Execute("UPDATE files SET title = ?, Field1 = ? WHERE id = ?", {title, storage, id});
    view->resize(view->minimumSizeHint());
    open(id);
    QCoreApplication::processEvents();
    // A length limit on a QLineEdit also cuts text set from code, so the box has to make room for
    // a longer stored value before it is filled.
    EXPECT_EQ(view->txtTitle->text(), title) << "the title is cut";
    EXPECT_EQ(view->txtFile->text(), storage) << "the file storage is cut";
    EXPECT_EQ(view->txtNumber->cursorPosition(), 0) << "the name shows its end";
    EXPECT_EQ(view->txtFile->cursorPosition(), 0) << "the file storage shows its end";
    EXPECT_FALSE(view->changed());

    // Changing another field makes the save write the row, which is when a title cut in its box
    // would replace the stored one.
    type(view->cmbStatus->lineEdit(), "In Progress");
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored("Status", id).toString(), "In Progress");
    EXPECT_EQ(stored("title", id).toString(), title);
    EXPECT_EQ(stored("Field1", id).toString(), storage);

    // On a project stored within the limit, typing is held to it again.
    open(project("P-2", client));
    // Five characters over the limit are typed and exactly the limit remains. This shows that the
    // room made for the long project does not stay for the next one.
    type(view->txtFile, QString(ProjectFileStorageLength + 5, u'x'));
    EXPECT_EQ(view->txtFile->text().size(), ProjectFileStorageLength);
}

// The keyboard goes down each column of the header as it reads: the
// status is followed by the file storage below it, then the dates.
TEST_P(ProjectsViewTest, TabGoesDownTheMiddleColumnBeforeTheDates)
{
    open(project("P-1", client));
    // Asked anew at each step, so each key goes to the widget the previous key moved to and the
    // whole chain is followed.
    const auto focused = [] { return QApplication::focusWidget(); };
    view->cmbStatus->lineEdit()->setFocus();
    ASSERT_TRUE(view->cmbStatus->lineEdit()->hasFocus());
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), view->txtFile) << "after the status";
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), view->txtDateOpen->field()) << "after the file storage";
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), view->txtDateCompleted->field()) << "after the opened date";
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), view->tabProjects->tabBar()) << "after the closed date";
    // Three steps back from the tab bar pass the closed date and the opened date and end in the
    // file storage, so the order holds in both directions.
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QTest::keyClick(focused(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), view->txtFile) << "back from the opened date";
}

TEST_P(ProjectsViewTest, ANewProjectStartsOpenedTodayWithThePreviousClassAndIsStoredOnceItHasANameAndAClient)
{
    const int id = project("P-1", client);
    // Gives the shown project class 3, "Estate", which the new project is to take over.
    db().Execute("UPDATE files SET Type = 3 WHERE id = ?", {id});
    open(id);
    view->tbClick(QStringLiteral("New"));
    EXPECT_EQ(view->ProjectID, 0);
    EXPECT_EQ(view->caption(), "Project - New");
    // The date comes from `services.today`, which the fixture fixes at 15 June 2026, not from the
    // machine's clock.
    EXPECT_EQ(view->txtDateOpen->text().toDateTime().date(), QDate(2026, 6, 15));
    EXPECT_EQ(view->txtDateCompleted->text().toString(), "");
    EXPECT_EQ(view->cmbType->currentText(), "Estate");
    EXPECT_EQ(view->txtNumber->text(), "");
    EXPECT_FALSE(view->tabProjects->isTabEnabled(1));
    // The opened date and the class filled in by the view are not the user's edits.
    EXPECT_FALSE(view->changed());

    type(view->txtNumber, "N-1");
    // The name alone is not enough: the save is refused with a message and no row is written.
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages.texts(), QStringList{"You must select a client before saving."});
    EXPECT_EQ(count("files", "accnum = 'N-1'"), 0);

    // Choosing the client stores the project at once, without a question.
    pickClient(client);
    // The signal from `pickClient` did the saving, as the name was already there; the test does
    // not call `tbSave` again.
    ASSERT_NE(view->ProjectID, 0);
    // The one message is still the refusal from above, so storing the project added none.
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(stored("intype", view->ProjectID).toInt(), 1);
    // The class carried over from the earlier project is stored with the new one, not merely
    // shown.
    EXPECT_EQ(stored("Type", view->ProjectID).toInt(), 3);
    EXPECT_EQ(stored("ownerid", view->ProjectID).toInt(), client);
    EXPECT_EQ(view->caption(), "Project - N-1");
    EXPECT_TRUE(view->tabProjects->isTabEnabled(1));
    EXPECT_FALSE(view->changed());
}

// A client picked and then deleted in another window (or at another
// workstation) before the project has its name: stored, the project would
// be filed under no contact and never found again.
TEST_P(ProjectsViewTest, ANewProjectForAClientDeletedSinceItWasPickedIsRefusedWithTheFocusInTheClient)
{
    open(project("P-1", client));
    view->tbClick(QStringLiteral("New"));
    const int gone = contact("Gone Client");
    pickClient(gone);
    // Without a name the pick does not store the project, which leaves the gap in which the client
    // can disappear.
    ASSERT_EQ(view->ProjectID, 0);
    // Deleted behind the view's back: the view still holds the id, so the save has to look the
    // client up again.
    db().Execute("DELETE FROM clients WHERE id = ?", {gone});
    type(view->txtNumber, "N-1");
    messages.clear();
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages.texts(), QStringList{"Either this client has been deleted or you do not have access to "
                                            "his/her information. You must select a client before saving."});
    EXPECT_EQ(count("files", "accnum = 'N-1'"), 0);
    EXPECT_EQ(view->ProjectID, 0);
    // In the client's box, where the next keys type a name.
    EXPECT_EQ(view->focusWidget(), view->txtContact->txtField());

    // Another client picked, the project is stored under it.
    pickClient(client);
    // The refusal left the typed name in place, so picking a living client is enough to store the
    // project.
    ASSERT_NE(view->ProjectID, 0);
    EXPECT_EQ(stored("ownerid", view->ProjectID).toInt(), client);
}

// A client typed into the field and then deleted elsewhere: the save on
// leaving the name/# refuses it. The name typed over it is looked up before
// the save on leaving the client's field, and the project is stored under it.
TEST_P(ProjectsViewTest, AClientTypedOverOneDeletedMeanwhileIsLookedUpBeforeTheSaveOnLeaving)
{
    open(project("P-1", client));
    view->tbClick(QStringLiteral("New"));
    const int gone = contact("Gina Goner");
    type(view->txtContact->txtField(), "Gina Goner");
    // Leaving the client's field is what turns the typed name into an id, checked two lines below.
    view->txtTitle->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(view->txtContact->id(), gone);
    db().Execute("DELETE FROM clients WHERE id = ?", {gone});
    messages.clear();
    // Typing here and then leaving the box sets off the save by itself; there is no call to
    // `tbSave` in this test.
    type(view->txtNumber, "N-7");
    view->txtTitle->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(), QStringList{"Either this client has been deleted or you do not have access to "
                                            "his/her information. You must select a client before saving."});
    EXPECT_EQ(count("files", "accnum = 'N-7'"), 0);
    EXPECT_EQ(view->focusWidget(), view->txtContact->txtField()) << "the client is to be chosen again";

    messages.clear();
    type(view->txtContact->txtField(), "Carla Client");
    view->txtTitle->setFocus();
    QApplication::processEvents();
    // An empty list shows the order: had the save run before the lookup, it would have met the
    // deleted client's id and refused again.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    ASSERT_NE(view->ProjectID, 0);
    EXPECT_EQ(stored("ownerid", view->ProjectID).toInt(), client);
    // One row, so the lookup and the leaving of the field together did not store the project
    // twice.
    EXPECT_EQ(count("files", "accnum = 'N-7'"), 1);
}

TEST_P(ProjectsViewTest, ANewProjectWithoutAShownOneStartsUnspecifiedAndWithoutTheRightIsRefused)
{
    // The fixture loads the view with project 0, so there is no earlier class to take over.
    EXPECT_EQ(view->cmbType->currentText(), "Unspecified");
    // Taken away after the view was made: the right is asked for when a new project is started,
    // not remembered from the view's creation.
    access.rights.remove(rightIndex(Right::CreateDeleteProjects));
    // Called directly, not through the toolbar, because the outcome tells a missing right apart
    // from other results.
    EXPECT_EQ(view->newProject(), recordview::NewOutcome::NoRight);
    EXPECT_EQ(refused, QList<int>{rightIndex(Right::CreateDeleteProjects)});
}

TEST_P(ProjectsViewTest, FindForcingNewShowsTheClientAndCountsAsChanged)
{
    // Id 0 with the fourth argument true asks for a new project, and the last argument fills in
    // its client.
    view->Find(0, false, std::nullopt, true, client);
    EXPECT_EQ(view->ProjectID, 0);
    EXPECT_EQ(view->txtContact->id(), client);
    // A client given by the caller counts as content, so leaving the project must ask before
    // dropping it.
    EXPECT_TRUE(view->changed());
    // Leaving asks; Yes needs a name first.
    messages.answer(vbYes);
    // The answer Yes leads into the ordinary save, which fails for want of a name, so the caller
    // is told to stay.
    EXPECT_FALSE(view->tbSave(true));
    // `last` is used because the save question itself was recorded before this message.
    EXPECT_EQ(messages.texts().last(), "You must enter a Project name/#.");
    EXPECT_EQ(count("files"), 0);
}

// Started with no client (the home page's Lookup, "Create New Project"), the
// new project is untouched: closed at once it asked "Project  has changed",
// where a new contact or account closes without a word.
TEST_P(ProjectsViewTest, FindForcingNewWithoutAClientIsNoChange)
{
    view->Find(0, false, std::nullopt, true, 0);
    EXPECT_EQ(view->ProjectID, 0);
    EXPECT_EQ(view->caption(), "Project - New");
    EXPECT_EQ(view->txtContact->id(), 0);
    EXPECT_FALSE(view->changed());
    // Zero lets the window close; the test of a failed save checks the other answer.
    EXPECT_EQ(view->StopUnload(), 0) << "the window may close";
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(count("files"), 0);

    // Typed into, it is a change again.
    view->Find(0, false, std::nullopt, true, 0);
    // The blank project still notices real typing, so being unchanged is its starting state and
    // not a mark that is switched off.
    type(view->txtTitle, "Estate plan");
    EXPECT_TRUE(view->changed());
}

TEST_P(ProjectsViewTest, TheSaveQuestionsAnswersDecideWhatIsWritten)
{
    const struct {
        const char* name;
        // `answer` is scripted for the question, `result` is whether the caller may go on, and
        // `title` and `changed` are what must be left afterwards. No goes on without writing;
        // Cancel stays and keeps the edit.
        int answer;
        bool result;
        const char* title;
        bool changed;
    } cases[] = {{"Yes", vbYes, true, "Edited", false},
                 {"No", vbNo, true, "P title", false},
                 {"Cancel", vbCancel, false, "P title", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own row with the same number, so a title saved by one case cannot
        // show up in the next.
        const int id = project("P", client);
        open(id);
        type(view->txtTitle, "Edited");
        messages.clear();
        messages.answer(c.answer);
        EXPECT_EQ(view->tbSave(true), c.result);
        EXPECT_EQ(messages.titles(), QStringList{"Save?"});
        EXPECT_EQ(messages.texts(), QStringList{"Project P has changed.  Do you wish to save changes?"});
        EXPECT_EQ(stored("Title", id).toString().toStdString(), c.title);
        EXPECT_EQ(view->changed(), c.changed);
        // Cancel leaves the edit standing. Answering No drops it, so no unsaved project is left
        // for whatever follows.
        if (view->changed()) {
            messages.answer(vbNo);
            view->tbSave(true);
        }
    }
}

TEST_P(ProjectsViewTest, EditsOfEveryHeaderFieldAreSavedAndStampTheProjects)
{
    const int id = project("P-1", client);
    open(id);
    // Taken before the edits; the stamp is how others learn that projects have changed, and only
    // the difference matters, not its value.
    const QVariant stampBefore = stamps->GetDataChanged(ChangeKind::Projects);
    type(view->txtNumber, "P-1b");
    type(view->txtFile, "Cabinet");
    // "Stalled" is typed into the combo's line edit, since status and type accept free text,
    // whereas the class is chosen from its list.
    type(view->cmbStatus->lineEdit(), "Stalled");        // typed, not in the list
    choose(view->cmbType, "Estate");
    type(view->cmbSubType->lineEdit(), "Own type");
    view->txtDateCompleted->setText(QDateTime(QDate(2026, 7, 1), QTime(0, 0)));
    view->txtDateOpen->setText(QString());
    // The notes box sits on a tab and can take the focus only while its page is shown.
    view->showTab(ProjectTab::Notes);
    type(view->txtNotes, "new notes");
    EXPECT_TRUE(view->changed());
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored("accnum", id).toString(), "P-1b");
    EXPECT_EQ(stored("Field1", id).toString(), "Cabinet");
    EXPECT_EQ(stored("Status", id).toString(), "Stalled");
    EXPECT_EQ(stored("Type", id).toInt(), 3);
    EXPECT_EQ(stored("SubType", id).toString(), "Own type");
    EXPECT_EQ(stored("Notes", id).toString(), "new notes");
    // An emptied date must reach the table as NULL, not as some default day.
    EXPECT_TRUE(stored("DateOpen", id).isNull());
    EXPECT_EQ(stored("DateClose", id).toDateTime().date(), QDate(2026, 7, 1));
    // A successful save moves the stamp; the failed save further down must leave it alone.
    EXPECT_NE(stamps->GetDataChanged(ChangeKind::Projects), stampBefore);
    EXPECT_EQ(view->caption(), "Project - P-1b");

    // Read back, the typed texts show as typed and the empty date stays empty.
    view->ProjectChange(id);
    EXPECT_EQ(view->cmbStatus->currentText(), "Stalled");
    EXPECT_EQ(view->cmbSubType->currentText(), "Own type");
    EXPECT_EQ(view->txtDateOpen->text().toString(), "");
}

// A date that does not read is emptied when its box is left; the save
// refuses it as typed rather than clear the project's date.
TEST_P(ProjectsViewTest, ADateThatDoesNotReadIsRefusedAsTypedAndNotSavedEmpty)
{
    const int id = project("P-1", client);
    db().Execute("UPDATE files SET DateOpen = ?, DateClose = ? WHERE id = ?",
                 {QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 6, 1), QTime(0, 0)), id});
    open(id);
    // `box` points into the view, so the cases hold only as long as this view lives and `makeView`
    // must not be called in between.
    struct Case { const char* name; controls::vText* box; QString typed; QString message; };
    const Case cases[] = {
        {"opened", view->txtDateOpen, "31/31/2026",
         "\"Opened\" is not a date. Enter it as, for example, " + FormatShortDate(QDate::currentDate())
             + ", or leave it empty."},
        {"closed", view->txtDateCompleted, "abc",
         "\"Closed\" is not a date. Enter it as, for example, " + FormatShortDate(QDate::currentDate())
             + ", or leave it empty."},
    };
    for (const Case& c : cases) {
        type(c.box->field(), c.typed);
        type(view->txtTitle, "Renamed");  // the box is left
        // The second attempt checks that the refusal is not used up by the first: the box must
        // still know the bad text and not pass as an empty date.
        for (const char* attempt : {"first save", "saved again"}) {
            messages.clear();
            EXPECT_FALSE(view->tbSave(false)) << c.name << ", " << attempt;
            EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.name << ", " << attempt;
            // The text emptied on leaving the box is back as typed, so the user can correct it
            // instead of starting over.
            EXPECT_EQ(c.box->displayText(), c.typed) << c.name << ", " << attempt;
            EXPECT_TRUE(c.box->field()->hasFocus()) << c.name << ", " << attempt;
        }
        EXPECT_EQ(stored("DateOpen", id).toDateTime().date(), QDate(2026, 3, 1)) << c.name;
        EXPECT_EQ(stored("DateClose", id).toDateTime().date(), QDate(2026, 6, 1)) << c.name;
        // The title was valid, yet it is not written either: a refused save leaves the whole row
        // alone.
        EXPECT_EQ(stored("Title", id).toString(), "P-1 title") << c.name;
        // Clears the bad entry before the next case. Both boxes end at 1 March, which is allowed
        // because the closed date may equal the opened one.
        c.box->setText(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    }
    messages.clear();
    // Once both dates read, the title kept in its box through all the refusals is saved.
    ASSERT_TRUE(view->tbSave(false)) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(stored("Title", id).toString(), "Renamed");
}

// A project cannot close before it opened: the save says so, keeps the
// stored dates and puts the user in the closed date; the same day, or either
// date left empty, saves.
TEST_P(ProjectsViewTest, AClosedDateBeforeTheOpenedDateIsRefused)
{
    const int id = project("P-1", client);
    db().Execute("UPDATE files SET DateOpen = ?, DateClose = NULL WHERE id = ?",
                 {QDateTime(QDate(2026, 3, 1), QTime(0, 0)), id});
    open(id);
    // Wraps the day in a QVariant because the date boxes take one, which lets an empty text stand
    // for no date in the cases below.
    const auto day = [](int y, int m, int d) { return QVariant(QDateTime(QDate(y, m, d), QTime(0, 0))); };
    // 27 February is before the opened date of 1 March. Each date is valid by itself, so only the
    // comparison can refuse it.
    view->txtDateCompleted->setText(day(2026, 2, 27));
    type(view->txtTitle, "Renamed");
    // Saving again without correcting anything must be refused again, with the focus back in the
    // closed date and the edit still marked.
    for (const char* attempt : {"first save", "saved again"}) {
        messages.clear();
        EXPECT_FALSE(view->tbSave(false)) << attempt;
        EXPECT_EQ(messages.texts(), QStringList{"The closed date cannot be before the opened date."}) << attempt;
        EXPECT_TRUE(view->txtDateCompleted->field()->hasFocus()) << attempt;
        EXPECT_TRUE(view->changed()) << attempt;
    }
    EXPECT_TRUE(stored("DateClose", id).isNull());
    EXPECT_EQ(stored("Title", id).toString(), "P-1 title");

    struct Case { const char* name; QVariant opened; QVariant closed; };
    const Case saved[] = {
        {"the same day", day(2026, 3, 1), day(2026, 3, 1)},
        {"no opened date", QString(), day(2026, 2, 27)},
        {"no closed date", day(2026, 3, 1), QString()},
    };
    for (const Case& c : saved) {
        messages.clear();
        // Both dates are set in each round, so nothing is left over from the case before or from
        // the refused pair.
        view->txtDateOpen->setText(c.opened);
        view->txtDateCompleted->setText(c.closed);
        // The case's name becomes the title, so every round has a change to save and the stored
        // title proves that this round wrote it.
        type(view->txtTitle, QString::fromLatin1(c.name));
        EXPECT_TRUE(view->tbSave(false)) << c.name << ": " << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(stored("Title", id).toString(), QString::fromLatin1(c.name));
    }
}

TEST_P(ProjectsViewTest, ATypedStatusAndTypeTakeNoMoreThanTheProjectHoldsAndSave)
{
    const int id = project("P-1", client);
    open(id);
    const QString longText(70, u'S');
    // Both boxes take free text and have the same limit. 70 characters are typed and the first 50
    // stay, so the text is held back in the box and the save has nothing to complain about.
    for (QComboBox* box : {view->cmbStatus, view->cmbSubType}) {
        type(box->lineEdit(), longText);
        EXPECT_EQ(box->currentText(), QString(50, u'S')) << box->objectName().toStdString();
    }
    messages.clear();
    ASSERT_TRUE(view->tbSave(false)) << messages.texts().join("; ").toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    // The table holds the same 50 characters the box showed, so the user saw before saving what
    // would be kept.
    EXPECT_EQ(stored("Status", id).toString(), QString(50, u'S'));
    EXPECT_EQ(stored("SubType", id).toString(), QString(50, u'S'));
}

TEST_P(ProjectsViewTest, UnspecifiedIsStoredAsCodeZeroInTheClassAndAsTextInTheType)
{
    const int id = project("P-1", client);
    // Starts from a real class and type, so that the stored values below can only come from the
    // choices made here.
    db().Execute("UPDATE files SET Type = 3, SubType = 'Review' WHERE id = ?", {id});
    open(id);
    choose(view->cmbType, "Unspecified");
    choose(view->cmbSubType, "Unspecified");
    ASSERT_TRUE(view->tbSave(false));
    // The class column holds a code, with 0 for none, while the type column holds the text itself,
    // so the same entry is stored in two ways.
    EXPECT_EQ(stored("Type", id).toInt(), 0);
    EXPECT_EQ(stored("SubType", id).toString(), "Unspecified");
}

TEST_P(ProjectsViewTest, TheSeparatorAndEditChoicesLeaveThePreviousEntrySelected)
{
    const int id = project("P-1", client);
    db().Execute("UPDATE files SET Type = 4, SubType = 'Review' WHERE id = ?", {id});
    open(id);
    // `kept` is the entry that must be back after the choice. `editor` is what the fixture records
    // as caption and tag; the separator cases expect no editor to open.
    const struct {
        const char* name;
        QComboBox* combo;
        const char* entry;
        const char* kept;
        const char* editor;
    } cases[] = {
        {"class separator", view->cmbType, "-----------------", "Retirement", ""},
        {"class edit", view->cmbType, "Edit Choices...", "Retirement", "Project Classes|projtypes"},
        {"type separator", view->cmbSubType, "-----------------", "Review", ""},
        {"type edit", view->cmbSubType, "Edit Choices...", "Review", "Project Types|projsubtypes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edited.clear();
        // This really moves the combo to the separator or the edit entry, so the view has to put
        // the earlier entry back.
        choose(c.combo, QString::fromLatin1(c.entry));
        EXPECT_EQ(c.combo->currentText().toStdString(), c.kept);
        EXPECT_EQ(edited.join(",").toStdString(), c.editor);
        EXPECT_EQ(view->cmbType->currentText(), "Retirement") << "the types' refill keeps the class";
    }
    // After all the detours the save still writes class 4, so neither the separator nor the edit
    // entry reached the project.
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(db().scalar("SELECT Type FROM files WHERE id = ?", {id}).toInt(), 4);
}

TEST_P(ProjectsViewTest, FindOfAProjectThatCannotBeReadKeepsTheShownOneAndWritesNothingElsewhere)
{
    const struct {
        const char* name;
        std::function<int()> make;
    } cases[] = {
        {"deleted elsewhere", [this] {
             const int gone = project("Gone", client);
             // Deleted over a second database connection, as another workstation would do it.
             second().Execute("DELETE FROM files WHERE id = ?", {gone});
             return gone;
         }},
        {"another owner's", [this] { return project("Theirs", hidden); }},
        {"an investment account", [this] { return file(2, "Acc", client); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int shown = project(QStringLiteral("Shown ") + QString::fromLatin1(c.name), client);
        open(shown);
        // Made after the shown project is open, so the view cannot have seen the row earlier.
        const int other = c.make();
        // For the deleted row this reads as empty, and the comparison at the end then shows that
        // the save did not bring it back.
        const QString otherTitle = stored("Title", other).toString();
        messages.clear();
        view->Find(other, false, std::nullopt, false, 0);
        // All three cases get the same words, so the message does not tell whether the row is
        // missing or merely out of reach.
        EXPECT_EQ(messages.texts(),
                  QStringList{"Either this Project has been deleted or you do not have access to the information."});
        EXPECT_EQ(messages.titles(), QStringList{"Can't Load Contact"});
        EXPECT_EQ(view->ProjectID, shown);
        EXPECT_EQ(view->txtNumber->text(), QStringLiteral("Shown ") + QString::fromLatin1(c.name));

        // A later save writes the shown project, never the other row.
        type(view->txtTitle, "Saved here");
        // If the failed find had already switched the id, this save would write the shown boxes
        // over the other row.
        ASSERT_TRUE(view->tbSave(false));
        EXPECT_EQ(stored("Title", shown).toString(), "Saved here");
        EXPECT_EQ(stored("Title", other).toString(), otherTitle);
    }
}

TEST_P(ProjectsViewTest, AFailedSaveReturnsFalseAndKeepsTheChangedMark)
{
    const int id = project("P-1", client);
    open(id);
    // Only a write that sets this title is refused, so the project could be created and opened as
    // usual.
    refuseWrites(db(), QStringLiteral("files"), QStringLiteral("NEW.Title = 'Refused'"));
    const QVariant stampBefore = stamps->GetDataChanged(ChangeKind::Projects);
    type(view->txtTitle, "Refused");
    messages.clear();
    EXPECT_FALSE(view->tbSave(false));
    // The mark has to stay, or the user could leave without a question and lose the edit.
    EXPECT_TRUE(view->changed());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("write refused by the test")) << messages.texts().first().toStdString();
    EXPECT_EQ(stored("Title", id).toString(), "P-1 title");
    // Nothing was written, so other windows must not be told to reload.
    EXPECT_EQ(stamps->GetDataChanged(ChangeKind::Projects), stampBefore);

    // Leaving the project with Yes stays with the edits; the window is not closed.
    messages.answer(vbYes);
    // Yes leads into the same refused write, and a value other than zero keeps the window open.
    EXPECT_NE(view->StopUnload(), 0);
    EXPECT_TRUE(view->changed());
}

TEST_P(ProjectsViewTest, ASaveRacingAnotherWorkstationAsksAndNoReloadsTheirs)
{
    const int id = project("P-1", client);
    open(id);
    // A second connection changes the row after it was loaded, under user 6, while the view works
    // as user 5. That is what the save has to detect.
    second().Execute("UPDATE files SET Title = 'Theirs', lastmodby = 6 WHERE id = ?", {id});
    type(view->txtTitle, "Mine");
    messages.answer(vbNo);
    // True although the user's own title was dropped: the question is settled, and the row now
    // shown is the stored one.
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(messages.titles(), QStringList{shell::changesDetectedTitle()});
    EXPECT_EQ(stored("Title", id).toString(), "Theirs");
    EXPECT_EQ(view->txtTitle->text(), "Theirs");
    // After the reload the boxes match the row, so there is nothing left to save.
    EXPECT_FALSE(view->changed());

    // Yes overwrites theirs.
    second().Execute("UPDATE files SET Title = 'Theirs again', lastmodby = 6 WHERE id = ?", {id});
    // The reload took over their version, so this round meets only the newer change made just
    // above and asks about that one.
    type(view->txtTitle, "Mine");
    messages.answer(vbYes);
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored("Title", id).toString(), "Mine");
}

TEST_P(ProjectsViewTest, ARestrictedUserCannotOpenAnotherOwnersProjectById)
{
    const int theirs = project("Theirs", hidden);
    messages.clear();
    // No project was open before, so the refused find must leave the view empty instead of
    // returning to an earlier project.
    view->Find(theirs, false, std::nullopt, false, 0);
    EXPECT_EQ(view->ProjectID, 0);
    EXPECT_EQ(view->txtNumber->text(), "");
    EXPECT_EQ(messages.titles(), QStringList{"Can't Load Contact"});
}

TEST_P(ProjectsViewTest, DeleteAsksRemovesTheProjectAndOpensTheFindDialog)
{
    const int id = project("P-1", client);
    // Gives the project an activity, so the test can see that deleting does not leave it behind.
    activity(id, QStringLiteral("call"));
    open(id);
    messages.answer(vbNo);
    view->tbClick(QStringLiteral("Delete"));
    EXPECT_EQ(count("files", "id = ?", {id}), 1);
    ASSERT_EQ(messages.titles(), QStringList{"Delete?"});
    // Both flags must be set: the critical sign, and the second button as default, so that
    // pressing Enter does not delete.
    EXPECT_EQ(messages.styles().first() & (vbDefaultButton2 | vbCritical), vbDefaultButton2 | vbCritical);

    // The find dialog that follows the delete is left without a choice, which is why the view ends
    // on an empty project below.
    pickResult = -1;
    messages.answer(vbYes);
    view->tbClick(QStringLiteral("Delete"));
    EXPECT_EQ(count("files", "id = ?", {id}), 0);
    // The activities hang on the project by `accid` and go with it.
    EXPECT_EQ(count("reminder", "accid = ?", {id}), 0);
    EXPECT_EQ(view->ProjectID, 0);
    EXPECT_EQ(view->caption(), "Project - New");

    // Without the right nothing is asked or removed.
    const int other = project("P-2", client);
    open(other);
    // Removed while the project is already open, so the right has to be checked at the click.
    access.rights.remove(rightIndex(Right::CreateDeleteProjects));
    messages.clear();
    view->tbClick(QStringLiteral("Delete"));
    EXPECT_TRUE(messages.texts().isEmpty());
    // `last` picks the refusal of this click, whatever was refused before it.
    EXPECT_EQ(refused.last(), rightIndex(Right::CreateDeleteProjects));
    EXPECT_EQ(count("files", "id = ?", {other}), 1);
}

TEST_P(ProjectsViewTest, FindPicksAProjectAndAddsItToTheRecentAndHistoryOnlyWhenShown)
{
    const int id = project("P-1", client);
    pickId = id;
    pickResult = 1;
    view->tbClick(QStringLiteral("Find"));
    EXPECT_EQ(view->ProjectID, id);
    // One entry for the one project shown through the dialog.
    EXPECT_EQ(view->commands()->history().count(), 1);
    // `pickId` still names a project, so the view must go by the result and not by the id alone.
    pickResult = -1;
    view->tbClick(QStringLiteral("Find"));
    EXPECT_EQ(view->ProjectID, id);
    view->tbClick(QStringLiteral("Properties"));
    // The properties callback gets the row of the project on show, still there after the find was
    // given up.
    EXPECT_EQ(propertiesOf, QList<int>{id});
}

TEST_P(ProjectsViewTest, RightsLockTheHeaderFieldsTheyGuard)
{
    // Each number is one that `grantAll` hands out. 50 guards the name, 51 the client, 54 the
    // remaining header fields and the notes, and 2 the billing account.
    const struct {
        const char* name;
        int right;
    } cases[] = {{"without 50", 50}, {"without 51", 51}, {"without 54", 54}, {"without 2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The set lives on between the rounds, so the right removed by the last case is given back
        // first.
        access.grantAll();
        access.rights.remove(c.right);
        // The locks are checked on a view built under the reduced rights, not on the one from
        // SetUp.
        makeView();
        // Comparing with the case number checks both sides: the field is locked without its right
        // and open when some other right is missing.
        EXPECT_EQ(view->txtNumber->isReadOnly(), c.right == 50);
        EXPECT_EQ(view->txtContact->Locked(), c.right == 51);
        EXPECT_EQ(view->txtTitle->isReadOnly(), c.right == 54);
        EXPECT_EQ(view->txtNotes->isReadOnly(), c.right == 54);
        EXPECT_EQ(view->txtFile->isReadOnly(), c.right == 54);
        EXPECT_EQ(view->txtDateOpen->Locked(), c.right == 54);
        EXPECT_EQ(view->cmbType->isEnabled(), c.right != 54);
        EXPECT_EQ(view->cmbStatus->isEnabled(), c.right != 54);
        // Right 2 hides its controls instead of locking them. `isVisibleTo` asks about hiding
        // below the view, whether or not the view itself is on screen.
        EXPECT_EQ(view->txtBillingAccount->isVisibleTo(view.get()), c.right != 2);
        EXPECT_EQ(view->cmdBillingAccount->isVisibleTo(view.get()), c.right != 2);
    }
}

TEST_P(ProjectsViewTest, AClassDeletedInItsEditChoicesOrTheSetupIsNoOtherUsersChange)
{
    // The code-list delete resets the class of every project carrying it, the
    // one shown too: the user's own change, so the next save of another
    // field neither reports another user nor writes the deleted class back.
    adjustServices = [this](projects::ProjectsServices& services) {
        // Replaces the recording callback with the real editor, so that choosing to edit the list
        // can really delete an entry.
        services.editChoices = [this](const QString& caption, const QString& tag, QWidget* parent) {
            shell::frmChoices editor(db(), *choices, parent);
            editor.ShowForm(caption, tag);
        };
    };
    // The view from SetUp was made before `adjustServices` was set, so it is built again to get
    // the new callback.
    makeView();
    // The cases use different classes, 4 and 3 as `codes` writes them, because the first one has
    // removed its entry from the list by the time the second runs.
    const CodeDelete cases[] = {{"own editor", false, 4, "Retirement"}, {"set-up", true, 3, "Estate"}};
    for (const CodeDelete& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = project(QStringLiteral("P-%1").arg(c.code), client);
        db().Execute("UPDATE files SET Type = ? WHERE id = ?", {c.code, id});
        open(id);
        // Makes sure the class is still listed and shown before it is deleted; otherwise
        // "Unspecified" below would prove nothing.
        ASSERT_EQ(view->cmbType->currentText(), c.entry);
        messages.clear();
        // The callback activates the view, as happens when the user comes back to it from another
        // window.
        EXPECT_TRUE(deleteCodeEntry(c, view->cmbType, QStringLiteral("projtypes"), db(), *choices, *stamps, messages,
                                    [this] { view->tbActivate(); }));
        EXPECT_EQ(view->cmbType->currentText(), "Unspecified");
        // The reset is already in the table, so showing it must not look like an unsaved edit.
        EXPECT_FALSE(view->changed());

        type(view->txtTitle, "Touched");
        messages.clear();
        ASSERT_TRUE(view->tbSave(false));
        // No message means the save did not take the class reset for another user's change.
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
        EXPECT_EQ(stored("Title", id).toString(), "Touched");
        // Code 0 is still stored after the save, so the view did not write back the class it had
        // loaded.
        EXPECT_EQ(stored("Type", id).toInt(), 0);
    }
}

} // namespace
