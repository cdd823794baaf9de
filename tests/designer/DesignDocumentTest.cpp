/*
 * Drives a DesignDocument through creating, opening, editing, saving, copying and closing a
 * report, and checks what each step leaves behind. Three places are compared: the document's
 * working copy in rpt() and controls(), the group's cached definition, and the rows in the
 * database. The fixture stands in for the user: m_propertyAnswers queues replies to the report
 * properties, m_propertiesAsked records the requests, and ScriptedMessages answers and records
 * message boxes. Replies therefore have to be queued before the call that asks for them. The tests
 * are parameterised by database engine, and some set up locks or triggers differently for each.
 */
#include "DesignerFixture.h"

#include "foundation/AppMsgBox.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportGroups.h"
#include "reports/window/ui/frmReportSelect.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Gives the tests a suite name of their own, which the instantiation at the end of the namespace
// refers to.
class DesignDocumentTest : public test::DesignerTest {};

TEST_P(DesignDocumentTest, ANewReportStartsWithFiveSectionsAndTheDefaultPage)
{
    // Leaves the body before it uses the database or services when the fixture has skipped the
    // test or failed fatally. The other tests here open with the same guard.
    if (IsSkipped() || HasFatalFailure())
        return;
    DesignDocument doc(services());
    // The spies are connected before NewReport() because the signals they count are emitted while
    // the report is being made.
    QSignalSpy names(&doc, &DesignDocument::ReportNameChanged);
    QSignalSpy save(&doc, &DesignDocument::SaveEnabled);
    QSignalSpy charts(&doc, &DesignDocument::ChartsAllowed);
    ReportKind type{0};
    ASSERT_TRUE(doc.NewReport(type, ReportGroupKind::Portfolio));
    const ReportDef& def = *doc.rpt();
    EXPECT_EQ(def.Name(), QStringLiteral("Untitled"));
    EXPECT_EQ(def.ReportGroup(), ReportGroupKind::Portfolio);
    EXPECT_EQ(def.UserID(), QString::number(Me));
    EXPECT_EQ(def.TopMargin, 1.0);
    EXPECT_EQ(def.BottomMargin, 1.0);
    EXPECT_EQ(def.LeftMargin, 0.75);
    EXPECT_EQ(def.RightMargin, 0.75);
    EXPECT_EQ(def.Orientation, 1);
    EXPECT_EQ(def.PaperSize, 0);
    ASSERT_EQ(def.NumSections(), 5);
    // The sections stack without gaps, so their tops are 0, 940, 1880, 2820 and 3760. Number
    // counts from 0 while the text in Data counts from 1: section 0 reads "Section 1".
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(def.Sections(i).Height, 940) << i;
        EXPECT_EQ(def.Sections(i).Top, 940 * i) << i;
        EXPECT_EQ(def.Sections(i).Number, i) << i;
        EXPECT_EQ(def.Sections(i).BackColor, 0xFFFFFF) << i;
        EXPECT_EQ(def.Sections(i).Data, QStringLiteral("Section %1").arg(i + 1)) << i;
    }
    // One entry is recorded per request for the properties. It is true when a new report is being
    // made and false when a save asks, as the next tests show.
    EXPECT_EQ(m_propertiesAsked, QList<bool>{true});
    EXPECT_TRUE(doc.isNewReport());
    // Accepting the properties makes a new report count as changed.
    EXPECT_TRUE(doc.isChanged());
    // The name may be announced more than once, so only the first signal is read. SaveEnabled and
    // ChartsAllowed must come exactly once.
    ASSERT_GE(names.size(), 1);
    EXPECT_EQ(names.first().at(0).toString(), QStringLiteral("Untitled"));
    ASSERT_EQ(save.size(), 1);
    EXPECT_TRUE(save.first().at(0).toBool());
    ASSERT_EQ(charts.size(), 1);
    EXPECT_TRUE(charts.first().at(0).toBool()) << "portfolio reports take charts";
}

TEST_P(DesignDocumentTest, NewReportCancelledAtItsPropertiesIsNotDesigned)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    DesignDocument doc(services());
    // An empty optional plays the user cancelling the properties.
    m_propertyAnswers << std::nullopt;
    // Starting from 7 rather than 0 shows that a cancelled NewReport() leaves the caller's
    // variable alone instead of resetting it.
    ReportKind type{7};
    EXPECT_FALSE(doc.NewReport(type, ReportGroupKind::Contact));
    EXPECT_EQ(code(type), 7);
}

TEST_P(DesignDocumentTest, ANewReportIsStoredAndJoinsItsGroup)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    test::ScriptedMessages messages;
    // The group is loaded before the report exists, so finding the id in it afterwards shows that
    // the save brought it in.
    m_groups->LoadReportGroup(ReportGroupKind::Contact);
    DesignDocument doc(services());
    ReportKind type{0};
    ASSERT_TRUE(doc.NewReport(type, ReportGroupKind::Contact));
    // The second member is the visible flag. A deleted control stays in the list with the flag
    // false, and the save leaves it out, so two entries give one stored row.
    doc.controls().append({control(QStringLiteral("Shown"), 2, 10, 10), true});
    doc.controls().append({control(QStringLiteral("Deleted"), 2, 10, 10), false});
    QSignalSpy saved(&doc, &DesignDocument::ReportSaved);
    // The title is still "Untitled": the properties are asked again.
    m_propertyAnswers << QStringLiteral("Clients by city");
    ASSERT_TRUE(doc.tbSave());
    EXPECT_EQ(m_propertiesAsked, (QList<bool>{true, false}));
    EXPECT_EQ(saved.size(), 1);
    EXPECT_FALSE(doc.isChanged());
    EXPECT_FALSE(doc.isNewReport());
    // The id is 0 until the first successful save, which takes over the one given by the database.
    const qint32 id = doc.rpt()->id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(storedName(id), QStringLiteral("Clients by city"));
    EXPECT_EQ(storedControls(id), 1) << "a deleted control is not stored";
    ASSERT_TRUE(m_groups->LoadReportGroup(ReportGroupKind::Contact).contains(id));
    ReportDef& inGroup = cached(id);
    EXPECT_NE(&inGroup, doc.rpt()) << "the group holds a definition of its own";
    EXPECT_EQ(inGroup.Name(), QStringLiteral("Clients by city"));
    // StartLoad() reports the number of controls loaded. It is 1 here because only the shown
    // control was stored.
    EXPECT_EQ(inGroup.StartLoad(), 1);
    const QStringList names{QStringLiteral("ReportHeader"), QStringLiteral("PageHeader"), QStringLiteral("Detail"),
                            QStringLiteral("ReportFooter"), QStringLiteral("PageFooter")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(inGroup.Sections(i).Name, names[i]) << i;
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_P(DesignDocumentTest, EditsDiscardedWithNoNeverReachTheCachedDefinition)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Addresses"));
    ReportDef& def = cached(id);
    DesignDocument doc(services());
    ASSERT_TRUE(doc.EditReport(def));
    // EditReport() works on a copy. The rest of this test depends on that: edits made through
    // doc.rpt() must not touch def.
    ASSERT_NE(doc.rpt(), &def);
    EXPECT_FALSE(doc.isChanged()) << "loading changes nothing";
    // Changes several kinds of state at once: a plain field, a section, the sort list and the
    // number of sections. A copy that shared any of them with the cached definition would show up
    // in the checks after closing.
    doc.rpt()->setName(QStringLiteral("Renamed"));
    doc.rpt()->TopMargin = 2.5;
    doc.rpt()->Sections(2).Height = 4000;
    doc.rpt()->SortFields = {{.SortField = QStringLiteral("clients.City"), .SortType = 0, .SortDirection = true}};
    int at = -1;
    doc.rpt()->AddSection({.Height = 500}, at);
    // Nothing called markChanged(), so the edits to the definition are enough for the document to
    // count as changed.
    EXPECT_TRUE(doc.isChanged());

    test::ScriptedMessages messages;
    messages.answer(vbNo);
    ASSERT_TRUE(doc.tbClose());
    ASSERT_EQ(messages.titles(), QStringList{QStringLiteral("Save Changes?")});
    EXPECT_EQ(messages.texts().first(), QStringLiteral("Would you like to save changes to Renamed before closing?"));
    // A completed close drops the working copy, so rpt() must not be used after it without a null
    // check.
    EXPECT_EQ(doc.rpt(), nullptr);

    // What the next report run reads: the group's definition and its stored rows.
    ReportDef& again = cached(id);
    EXPECT_EQ(&again, &def);
    EXPECT_EQ(again.Name(), QStringLiteral("Addresses"));
    EXPECT_EQ(again.TopMargin, 1.0);
    // Two controls are what storeReport() put there, and the section count below is back to five
    // although the working copy had gained one.
    EXPECT_EQ(again.StartLoad(), 2);
    EXPECT_EQ(again.NumSections(), 5);
    EXPECT_EQ(again.Sections(2).Height, 500);
    EXPECT_TRUE(again.SortFields.isEmpty());
    EXPECT_EQ(storedName(id), QStringLiteral("Addresses"));
}

TEST_P(DesignDocumentTest, ASavedEditReachesTheCachedDefinitionInPlace)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The last argument is the number of controls to store, labelled from 1, so index 1 in the
    // document is "Label 2".
    const qint32 id = storeReport(QStringLiteral("Addresses"), Me, 3);
    ReportDef& def = cached(id);
    DesignDocument doc(services());
    ASSERT_TRUE(doc.EditReport(def));
    ASSERT_EQ(doc.controls().size(), 3);
    EXPECT_EQ(doc.controls()[1].settings.Data, QStringLiteral("Label 2"));
    doc.rpt()->setName(QStringLiteral("Addresses by city"));
    doc.rpt()->Sections(2).Height = 1234;
    // Hiding one of the three controls makes the save store two, which both the row count and
    // StartLoad() confirm below.
    doc.controls()[0].visible = false;
    ASSERT_TRUE(doc.tbSave());
    EXPECT_TRUE(m_propertiesAsked.isEmpty()) << "a titled report saves without its properties";
    EXPECT_FALSE(doc.isChanged());
    EXPECT_EQ(storedName(id), QStringLiteral("Addresses by city"));
    EXPECT_EQ(storedControls(id), 2);
    ReportDef& after = cached(id);
    EXPECT_EQ(&after, &def) << "holders of the cached definition see the saved one";
    EXPECT_EQ(after.Name(), QStringLiteral("Addresses by city"));
    EXPECT_EQ(after.StartLoad(), 2);
    EXPECT_EQ(after.Sections(2).Height, 1234);
    // The cached definition saves again without a "Changes Detected" question.
    test::ScriptedMessages messages;
    EXPECT_TRUE(after.Save(false, {}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_P(DesignDocumentTest, ASaveTheDatabaseRefusesKeepsTheChangedMark)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Addresses"));
    ReportDef& def = cached(id);
    DesignDocument doc(services());
    ASSERT_TRUE(doc.EditReport(def));
    doc.rpt()->setName(QStringLiteral("Locked out"));
    QSignalSpy saved(&doc, &DesignDocument::ReportSaved);

    test::ScriptedMessages messages;
    {
        // Another workstation holds the report's row.
        DBase& other = second();
        // By default PostgreSQL waits without limit for a row lock. The lock is held by this same
        // thread until the scope ends, so without a timeout the save would never return. With it,
        // the wait becomes an error after 200 ms.
        if (GetParam() == Engine::PostgreSQL)
            db().run(QStringLiteral("SET lock_timeout = '200ms'"), {}, true);
        DBase::Transaction hold(other);
        // The update is left uncommitted. It locks the row on PostgreSQL and keeps other writers
        // out of the whole database on SQLite.
        other.Execute(QStringLiteral("UPDATE reports SET Comments = 'mine' WHERE id = ?"), {id});
        EXPECT_FALSE(doc.tbSave());
        EXPECT_EQ(messages.titles(), QStringList{QStringLiteral("Error Saving")});
        EXPECT_EQ(saved.size(), 0);
        EXPECT_TRUE(doc.isChanged());
        // The cached definition must keep the old name: it may only take over the edits once the
        // database has accepted them.
        EXPECT_EQ(cached(id).Name(), QStringLiteral("Addresses"));
    }  // the other workstation gives up its change

    // Once the row is free, Yes at "Save Changes?" stores the edit.
    messages.answer(vbYes);
    EXPECT_TRUE(doc.tbClose());
    EXPECT_EQ(storedName(id), QStringLiteral("Locked out"));
    EXPECT_EQ(cached(id).Name(), QStringLiteral("Locked out"));
}

TEST_P(DesignDocumentTest, ANewReportRefusedByTheDatabaseIsNotAddedToItsGroup)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The database refuses this title.
    if (GetParam() == Engine::SQLite) {
        db().run(QStringLiteral("CREATE TRIGGER refuse_title BEFORE INSERT ON reports WHEN NEW.Name = 'Refused' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                 {}, true);
    } else {
        db().run(QStringLiteral("CREATE FUNCTION refuse_title() RETURNS trigger AS $$ BEGIN "
                                "IF NEW.Name = 'Refused' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ "
                                "LANGUAGE plpgsql"),
                 {}, true);
        db().run(QStringLiteral("CREATE TRIGGER refuse_title BEFORE INSERT ON reports FOR EACH ROW EXECUTE FUNCTION refuse_title()"),
                 {}, true);
    }
    test::ScriptedMessages messages;
    const int before = m_groups->LoadReportGroup(ReportGroupKind::Contact).Count();
    DesignDocument doc(services());
    QSignalSpy saved(&doc, &DesignDocument::ReportSaved);
    ReportKind type{0};
    // This reply is used by NewReport(). The title is then no longer "Untitled", so tbSave() goes
    // to the database without asking for the properties again.
    m_propertyAnswers << QStringLiteral("Refused");
    ASSERT_TRUE(doc.NewReport(type, ReportGroupKind::Contact));
    EXPECT_FALSE(doc.tbSave());
    EXPECT_EQ(messages.titles(), QStringList{QStringLiteral("Error Saving")});
    EXPECT_EQ(saved.size(), 0);
    // After the refusal the document is as it was before the save: changed, new and with id 0.
    // Taking over an id or clearing the new mark too early would make the next save treat it as a
    // stored report.
    EXPECT_TRUE(doc.isChanged());
    EXPECT_TRUE(doc.isNewReport());
    EXPECT_EQ(doc.rpt()->id(), 0);
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Contact).Count(), before);
}

TEST_P(DesignDocumentTest, TheRightToStoreIsCheckedInTheSave)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 global = storeReport(QStringLiteral("Office list"), 0);
    const qint32 mine = storeReport(QStringLiteral("My list"), Me);
    // Which right counts depends on the owner: 75 for a global report, stored with user 0, and 74
    // for the user's own. Each report is tried without its own right and without the other one,
    // which must make no difference.
    struct Case {
        const char* name;
        qint32 id;
        int missingRight;
        bool canSave;
    };
    const Case cases[] = {
        {"global without 75", global, 75, false},
        {"global with 75", global, 74, true},
        {"personal without 74", mine, 74, false},
        {"personal with 74", mine, 75, true},
    };
    for (const Case& c : cases) {
        // The call replaces the previous restriction instead of adding to it. The second case
        // relies on this, as it needs 75 back after the first case took it away.
        withoutRight(c.missingRight);
        DesignDocument doc(services());
        QSignalSpy save(&doc, &DesignDocument::SaveEnabled);
        ASSERT_TRUE(doc.EditReport(cached(c.id))) << c.name;
        EXPECT_EQ(doc.canSave(), c.canSave) << c.name;
        // Opening the report announces once whether it can be saved, and the signal must agree
        // with canSave().
        ASSERT_EQ(save.size(), 1) << c.name;
        EXPECT_EQ(save.first().at(0).toBool(), c.canSave) << c.name;
        doc.rpt()->setName(QStringLiteral("Changed"));
        test::ScriptedMessages messages;
        // The document is edited and saved even where saving is disabled, because tbSave() has to
        // check the right itself. A refusal shows one message and leaves the stored name alone.
        EXPECT_EQ(doc.tbSave(), c.canSave) << c.name;
        EXPECT_EQ(messages.texts().size(), c.canSave ? 0 : 1) << c.name;
        EXPECT_EQ(storedName(c.id) == QStringLiteral("Changed"), c.canSave) << c.name;
        // Resets the name so that "Changed" in a later case can only come from that case's own
        // save. The SQL goes past the cache, so the group is read again with true.
        db().Execute(QStringLiteral("UPDATE reports SET Name = 'Again' WHERE id = ?"), {c.id});
        m_groups->LoadReportGroup(ReportGroupKind::Contact, true);
    }
}

TEST_P(DesignDocumentTest, WithoutTheRightYesAtCloseSavesAPersonalCopy)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 global = storeReport(QStringLiteral("Office list"), 0, 2);
    withoutRight(75);
    DesignDocument doc(services());
    ASSERT_TRUE(doc.EditReport(cached(global)));
    // Controls are edited directly in the list the document hands out, so the test marks the
    // change itself. The close then has something to ask about.
    doc.controls()[0].settings.RelLeft = 999;
    doc.markChanged();
    test::ScriptedMessages messages;
    messages.answer(vbYes);
    // Yes leads to a save under a new identity, which asks for the properties. This reply becomes
    // the title of the copy.
    m_propertyAnswers << QStringLiteral("My office list");
    ASSERT_TRUE(doc.tbClose());
    EXPECT_EQ(m_propertiesAsked, QList<bool>{false});
    // The copy is looked up by its title because the close has already dropped rpt(), and the id
    // with it.
    const qint32 copy = db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = ?"), {QStringLiteral("My office list")}).toInt();
    ASSERT_GT(copy, 0);
    EXPECT_NE(copy, global);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT UserID FROM reports WHERE id = ?"), {copy}).toInt(), Me);
    EXPECT_EQ(storedControls(copy), 2);
    // The global report keeps its name, and the personal copy has both of its controls.
    EXPECT_EQ(storedName(global), QStringLiteral("Office list"));
    EXPECT_TRUE(m_groups->LoadReportGroup(ReportGroupKind::Contact).contains(copy));
}

TEST_P(DesignDocumentTest, UntitledAsksForPropertiesOnlyWhenSpelledExactly)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        QString title;
        bool asked;
    };
    const Case cases[] = {
        {"exactly", QStringLiteral("Untitled"), true},
        {"other case", QStringLiteral("untitled"), false},
        {"other title", QStringLiteral("Balances"), false},
    };
    for (const Case& c : cases) {
        const qint32 id = storeReport(c.title);
        DesignDocument doc(services());
        ASSERT_TRUE(doc.EditReport(cached(id)));
        // The list of requests grows across the loop and has to start empty for each case.
        m_propertiesAsked.clear();
        // Assigned rather than appended: a case that is not asked leaves its reply unused, and it
        // would otherwise be handed to a later one.
        m_propertyAnswers = {c.title};
        EXPECT_TRUE(doc.tbSave()) << c.name;
        EXPECT_EQ(!m_propertiesAsked.isEmpty(), c.asked) << c.name;
    }
}

TEST_P(DesignDocumentTest, ACancelledSaveAsKeepsEditingTheUnsavedCopy)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // A global report, for a user who may not store over it.
    const qint32 id = storeReport(QStringLiteral("Original"), 0, 2);
    withoutRight(75);
    DesignDocument doc(services());
    ASSERT_TRUE(doc.EditReport(cached(id)));
    EXPECT_FALSE(doc.canSave());
    // Connected after EditReport(), so that it holds only signals from Save As and not the one for
    // the global report.
    QSignalSpy save(&doc, &DesignDocument::SaveEnabled);
    m_propertyAnswers << std::nullopt;
    EXPECT_FALSE(doc.tbSaveAs());
    // The copy is made before the properties are asked, and cancelling does not go back to the
    // original. The document now holds a new report with id 0 and the old title.
    EXPECT_TRUE(doc.isNewReport());
    EXPECT_EQ(doc.rpt()->id(), 0);
    EXPECT_EQ(doc.rpt()->Name(), QStringLiteral("Original"));
    ASSERT_FALSE(save.isEmpty());
    EXPECT_TRUE(save.last().at(0).toBool()) << "the copy is a report of its own";
    const int reports = db().scalar(QStringLiteral("SELECT COUNT(*) FROM reports")).toInt();
    // No reply is queued here: the title "Original" is not "Untitled", so this save does not ask.
    // It must insert one row and leave the global report with its owner and both controls.
    ASSERT_TRUE(doc.tbSave());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM reports")).toInt(), reports + 1);
    const qint32 copy = doc.rpt()->id();
    EXPECT_NE(copy, id);
    EXPECT_EQ(storedName(copy), QStringLiteral("Original"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT UserID FROM reports WHERE id = ?"), {copy}).toInt(), Me);
    EXPECT_EQ(storedControls(copy), 2);
    EXPECT_EQ(storedControls(id), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT UserID FROM reports WHERE id = ?"), {id}).toInt(), 0);
}

TEST_P(DesignDocumentTest, CloseAsksOnlyAboutUnsavedChanges)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Quiet"));
    // The values are the case name, whether to edit, the scripted answer, whether the document
    // closes and how many questions appear. The untouched case has an answer queued that must go
    // unused.
    const test::CloseCase cases[] = {
        {"untouched", false, vbYes, true, 0},
        {"changed, No", true, vbNo, true, 1},
        {"changed, Cancel", true, vbCancel, false, 1},
        {"changed, Yes", true, vbYes, true, 1},
    };
    for (const test::CloseCase& c : cases) {
        DesignDocument doc(services());
        ASSERT_TRUE(doc.EditReport(cached(id)));
        // The title is the one it already has. Calling setName() is what marks the change, with no
        // comparison to the old text, so the question still appears.
        if (c.edit)
            doc.rpt()->setName(QStringLiteral("Quiet"));
        test::ScriptedMessages messages;
        messages.answer(c.answer);
        EXPECT_EQ(doc.tbClose(), c.closes) << c.name;
        EXPECT_EQ(messages.texts().size(), c.questions) << c.name;
        // After Cancel the document must still hold its report, so rpt() stays non-null exactly
        // when the close was refused.
        EXPECT_EQ(doc.rpt() == nullptr, c.closes) << c.name;
    }
}

TEST_P(DesignDocumentTest, ANewReportAlwaysAsksAtClose)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    DesignDocument doc(services());
    ReportKind type{0};
    ASSERT_TRUE(doc.NewReport(type, ReportGroupKind::Contact));
    test::ScriptedMessages messages;
    messages.answer(vbNo);
    EXPECT_TRUE(doc.tbClose());
    EXPECT_EQ(messages.titles(), QStringList{QStringLiteral("Save Changes?")});
    // value(0) gives an empty string when no message was shown, so a missing question fails the
    // check instead of reading past the list.
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("Would you like to save changes to Untitled before closing?"));
}

TEST_P(DesignDocumentTest, WithoutShownControlsTheHeaderSectionsAndSortLevelsAreStored)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Emptied"), Me, 3);
    DesignDocument doc(services());
    ASSERT_TRUE(doc.EditReport(cached(id)));
    // Hides all controls, so the save has no control row to write and the remaining rows must not
    // depend on there being one.
    for (PlacedControl& c : doc.controls())
        c.visible = false;
    doc.rpt()->SortFields = {{.SortField = QStringLiteral("clients.City"), .SortType = 0, .SortDirection = true}};
    doc.rpt()->Description = QStringLiteral("Nothing placed");
    doc.markChanged();
    ASSERT_TRUE(doc.tbSave());
    EXPECT_EQ(storedControls(id), 0);
    // The rptcntls table holds more than controls: here the rows of type 3 are the five sections
    // and the one of type 8 is the sort level.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ? AND ctltype = 3"), {id}).toInt(), 5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ? AND ctltype = 8"), {id}).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Description FROM reports WHERE id = ?"), {id}).toString(),
              QStringLiteral("Nothing placed"));
    EXPECT_EQ(cached(id).Description, QStringLiteral("Nothing placed"));
}

TEST_P(DesignDocumentTest, ARowOfAMissingSectionStaysOnTheCanvas)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Odd"), Me, 1);
    // Restricting the update to type 0 moves only the label and leaves the section rows alone.
    // Section 9 does not exist in a report of five, and the control is put in the last one, index
    // 4, instead of being dropped.
    db().Execute(QStringLiteral("UPDATE rptcntls SET SectionID = 9 WHERE RptID = ? AND ctltype = 0"), {id});
    DesignDocument doc(services());
    ASSERT_TRUE(doc.EditReport(cached(id)));
    ASSERT_EQ(doc.controls().size(), 1);
    EXPECT_EQ(doc.controls()[0].settings.ContainerIndex, 4);
}

TEST_P(DesignDocumentTest, ACopySavedAsShowsInSelectReportWhereItsNameSorts)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    storeReport(QStringLiteral("Alpha"));
    storeReport(QStringLiteral("Charlie"));
    storeReport(QStringLiteral("Delta"));
    struct Case { QString title; QStringList shown; };
    // Names sort without regard to case, as the group reads them.
    const Case cases[] = {
        {QStringLiteral("Bravo"), {"Alpha", "Bravo", "Charlie", "Delta"}},
        {QStringLiteral("bravo"), {"Alpha", "bravo", "Charlie", "Delta"}},
        {QStringLiteral("Echo"), {"Alpha", "Charlie", "Delta", "Echo"}},
    };
    for (const Case& c : cases) {
        // Reads the group again because the previous case deleted its copy with plain SQL, which
        // the cached group does not notice.
        m_groups->LoadReportGroup(ReportGroupKind::Contact, true);
        ReportSelectServices select;
        select.groups = m_groups.get();
        select.options = m_options.get();
        select.session = &m_session;
        select.db = &db();
        qint32 copy = 0;
        // The designer's Save As, titled in the report properties.
        select.editReport = [&](const ReportDef& definition) {
            DesignDocument doc(services());
            EXPECT_TRUE(doc.EditReport(definition));
            m_propertyAnswers = {c.title};
            EXPECT_TRUE(doc.tbSaveAs());
            copy = doc.rpt()->id();
            return true;
        };
        frmReportSelect d(select);
        d.setReportGroup(ReportGroupKind::Contact);
        d.show();
        QTest::mouseClick(d.cmdConfigure, Qt::LeftButton);
        QTreeWidget* list = d.lstReports[std::size_t(d.tabType->currentIndex())];
        ASSERT_EQ(list->topLevelItemCount(), 3);
        QTreeWidgetItem* delta = list->findItems(QStringLiteral("Delta"), Qt::MatchExactly).value(0);
        ASSERT_NE(delta, nullptr);
        const QRect r = list->visualItemRect(delta);
        // visualItemRect() gives viewport coordinates, so the click is sent to the viewport and
        // not to the tree widget. The form has to be shown first for the row to have a position.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.center().y()));
        ASSERT_TRUE(d.cmdEdit->isEnabled());
        // The click is delivered before mouseClick() returns, so the copy is stored and its id
        // known when the list is read.
        QTest::mouseClick(d.cmdEdit, Qt::LeftButton);
        QStringList shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shown << list->topLevelItem(i)->text(0);
        // The order matters as well as the contents. In a case-sensitive sort "bravo" would come
        // after "Delta", because capitals sort before small letters.
        EXPECT_EQ(shown, c.shown) << c.title.toStdString();
        // Each case sees its own copy alone beside the three.
        db().Execute(QStringLiteral("DELETE FROM reports WHERE id = ?"), {copy});
    }
}

// Supplies the engines for the parameterised tests above, which have no parameter to run with
// until the suite is instantiated.
TAVRELL_BOTH_ENGINES(DesignDocumentTest);

} // namespace
