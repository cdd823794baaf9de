/*
 * Works the report design window as a user would, by menu, toolbar, shortcut, keyboard and close
 * box, on reports stored in the test database. Most tests store a report, open it with edit(),
 * change it through the canvas ReportDesign1 and compare the window, its Saved flag and the stored
 * report. Nothing waits for a person: ScriptedMessages answers the message boxes, and functions
 * set on the canvas supply file names and run the control properties dialog. Those answers have to
 * be in place before the action that asks for them.
 */
#include "DesignerFixture.h"

#include "foundation/AppMsgBox.h"
#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/designer/ui/frmReportDesign.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/model/ReportDefinitionText.h"
#include "foundation/RecSet.h"
#include "support/OfficeFileSpellings.h"
#include "support/WidgetFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

class frmReportDesignTest : public test::DesignerTest {
protected:
    void TearDown() override
    {
        // The window was built on the fixture's services, so it goes before the base class takes
        // them down.
        m_window.reset();
        DesignerTest::TearDown();
    }

    // Opens a stored report in a new window that the fixture owns. The next edit() or a reset of
    // m_window destroys that window, so a returned reference must not be used after either. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    frmReportDesign& edit(qint32 id)
    {
        m_window = std::make_unique<frmReportDesign>(services());
        EXPECT_TRUE(m_window->ReportDesign1->EditReport(cached(id)));
        EXPECT_TRUE(test::showActive(m_window.get()));
        return *m_window;
    }

    static QStringList menuTitles(const frmReportDesign& w)
    {
        QStringList titles;
        for (QAction* a : w.menuBar->actions())
            titles << a->text();
        return titles;
    }

    std::unique_ptr<frmReportDesign> m_window;
};

TEST_P(frmReportDesignTest, CaptionFollowsTheReportsTitle)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    frmReportDesign fresh(services());
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Custom Report Design"));
    ReportKind type{0};
    ASSERT_TRUE(fresh.ReportDesign1->NewReport(type, ReportGroupKind::Contact));
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Report Design - Untitled"));
    // Queues the title that the fixture gives as the answer when Report Properties is triggered on
    // the next line.
    m_propertyAnswers << QStringLiteral("Birthdays");
    fresh.item(DesignCommand::ReportProperties)->trigger();
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Report Design - Birthdays"));
    EXPECT_TRUE(fresh.ReportDesign1->document().isChanged());
}

TEST_P(frmReportDesignTest, OpensShowingThePageWidthWhollyOnTheScreen)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        qint32 pageWidth;   ///< twips
        bool fitsTheScreen; ///< the page and the tray fit the test screen's width
    };
    // An inch is 1440 twips, so 7200 is a page of five inches and 14400 one of ten.
    const Case cases[] = {{"five inches", 7200, true}, {"a landscape page", 14400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmReportDesign window(services());
        ReportKind type{0};
        ASSERT_TRUE(window.ReportDesign1->NewReport(type, ReportGroupKind::Contact));
        // The width is set before the window is shown, because the size it opens with is what is
        // tested.
        window.ReportDesign1->SetPageWidth(c.pageWidth);
        ASSERT_TRUE(test::showActive(&window));
        EXPECT_TRUE(available.contains(window.frameGeometry())) << "the window lies on the screen";
        // A page that fits needs no horizontal scroll bar. For a wider one the window must take at
        // least nine tenths of the available width, so 900 of 1000 pixels would do.
        if (c.fitsTheScreen)
            EXPECT_FALSE(window.ReportDesign1->sbHorizontal->isVisible()) << "the page's width in sight";
        else
            EXPECT_GE(window.frameGeometry().width(), available.width() * 9 / 10) << "as wide as the screen allows";
        EXPECT_GT(window.height(), 363);
    }
}

// The menus are compared as whole lists in order, so a command that is added, removed or moved has
// to be changed here too.
TEST_P(frmReportDesignTest, OnlyTheCommandsTheCanvasCarriesOutAreShown)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    frmReportDesign& w = edit(storeReport(QStringLiteral("Menus")));
    EXPECT_EQ(menuTitles(w), (QStringList{QStringLiteral("&Report"), QStringLiteral("&Controls"), QStringLiteral("&Sections")}));
    const auto itemsOf = [](QMenu* menu) {
        QStringList items;
        for (QAction* a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return items;
    };
    EXPECT_EQ(itemsOf(w.menuBar->actions().first()->menu()), (QStringList{"&Properties", "&Page Setup", "-", "&Save", "Save &As", "&Export to Text...", "-", "&Close"}));
    QMenu* controls = w.menuBar->actions().at(1)->menu();
    EXPECT_EQ(itemsOf(controls), (QStringList{"&Add", "&Delete", "-", "Ali&gn", "&Size", "-", "&Properties"}));
    EXPECT_EQ(itemsOf(w.menuBar->actions().at(2)->menu()),
              (QStringList{"&Add Section", "&Delete Section", "-", "Grouping &Field", "Section &Color", "&Auto Shrink",
                           "Print Only &With Data"}));
    EXPECT_TRUE(w.item(DesignCommand::SectionCanShrink)->isCheckable());
    EXPECT_TRUE(w.item(DesignCommand::SectionOnlyWithData)->isCheckable());
    // The submenus are reached by position, and separators count: "&Add" is 0, "&Delete" 1, the
    // separator 2, "Ali&gn" 3 and "&Size" 4.
    EXPECT_EQ(itemsOf(controls->actions().first()->menu()),
              (QStringList{"&Text", "&Data", "&Picture", "&Line", "&Chart", "&Summary", "&Mathematical Operation",
                           "&Report Field"}));
    EXPECT_EQ(itemsOf(controls->actions().at(3)->menu()),
              (QStringList{"&Lefts", "&Centers", "&Rights", "-", "&Tops", "&Middles", "&Bottoms"}));
    EXPECT_EQ(itemsOf(controls->actions().at(4)->menu()), (QStringList{"&Height", "&Width", "&Both"}));
    EXPECT_EQ(w.item(DesignCommand::Save)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(w.item(DesignCommand::DeleteControls)->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
    // button() returns a pointer, so the test stops here if there is no such button and does not
    // go on to read its tooltip.
    ASSERT_NE(w.button(QStringLiteral("Save")), nullptr);
    EXPECT_EQ(w.button(QStringLiteral("Save"))->toolTip(), QStringLiteral("Save Report"));
    ASSERT_NE(w.button(QStringLiteral("Left")), nullptr);
    EXPECT_EQ(w.button(QStringLiteral("Left"))->toolTip(), QStringLiteral("Align Lefts"));
    ASSERT_NE(w.button(QStringLiteral("Properties")), nullptr);
    EXPECT_EQ(w.button(QStringLiteral("Properties"))->toolTip(), QStringLiteral("Control Properties"));
    ASSERT_NE(w.button(QStringLiteral("AddSection")), nullptr);
    ASSERT_NE(w.item(DesignCommand::PageSetup), nullptr);
    EXPECT_EQ(w.item(DesignCommand::PageSetup)->text(), QStringLiteral("&Page Setup"));
}

// A report reworked in the designer is kept as text: the text is what a save stores.
TEST_P(frmReportDesignTest, ExportToTextWritesWhatASaveStores)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Kept as text"), Me, 3);
    frmReportDesign& w = edit(id);
    QTemporaryDir dir;
    QString proposed;
    const QString path = dir.filePath(QStringLiteral("kept.report"));
    // Takes the place of the file name question: it receives the proposed name and returns the
    // path to write to. An empty return means the user cancelled.
    w.ReportDesign1->exportFileName = [&](const QString& name) {
        proposed = name;
        return path;
    };
    w.item(DesignCommand::ExportText)->trigger();
    EXPECT_EQ(proposed, QStringLiteral("Kept as text.report"));
    // Titled with nothing (Report Properties takes an empty title), the name
    // proposed is no hidden file.
    for (const QString& blank : {QString(), QStringLiteral("  ")}) {
        w.ReportDesign1->document().rpt()->setName(blank);
        // Returning no name keeps these two rounds from writing over the text exported above,
        // which is still to be read.
        w.ReportDesign1->exportFileName = [&](const QString& name) {
            proposed = name;
            return QString();
        };
        w.item(DesignCommand::ExportText)->trigger();
        EXPECT_EQ(proposed, QStringLiteral("Untitled.report")) << '"' << blank.toStdString() << '"';
    }
    // The title is part of what is compared, so it has to be back to the exported one before the
    // report is saved.
    w.ReportDesign1->document().rpt()->setName(QStringLiteral("Kept as text"));
    w.ReportDesign1->exportFileName = [&](const QString& name) {
        proposed = name;
        return path;
    };
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());

    w.toolbarClick(QStringLiteral("Save"));
    ASSERT_TRUE(w.Saved);
    ReportDef stored(db());
    // Loads the row from the database itself and not from the cache, so the comparison is with
    // what the save really stored.
    auto header = db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id});
    stored.Load(*header);
    EXPECT_EQ(ReportDefinitionText::write(definitionOf(stored)), text);
    EXPECT_EQ(ReportDefinitionText::read(text, path).controls.size(), 3);

    // Cancelled, nothing is written; a folder that is not there is told.
    w.ReportDesign1->exportFileName = [](const QString&) { return QString(); };
    EXPECT_FALSE(w.ReportDesign1->tbExportText());
    test::ScriptedMessages messages;
    // The folder "missing" is never created, so the file cannot be opened for writing and one
    // message is expected.
    w.ReportDesign1->exportFileName = [&](const QString&) { return dir.filePath(QStringLiteral("missing/kept.report")); };
    EXPECT_FALSE(w.ReportDesign1->tbExportText());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("could not be written"))) << messages.texts().front().toStdString();

    // A text marked read-only is kept and the user told why (also when the
    // program may write anything); the mark taken off, it is written.
    messages.clear();
    {
        // The inner block closes the file, so its content is written out before the permissions
        // change and the export tries the path.
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("old report");
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    w.ReportDesign1->exportFileName = [&](const QString&) { return path; };
    EXPECT_FALSE(w.ReportDesign1->tbExportText());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("kept.report is read-only")))
        << messages.texts().front().toStdString();
    EXPECT_EQ(test::fileHead(path), QByteArray("old report"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(w.ReportDesign1->tbExportText());
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Equality with the whole text also shows that nothing of "old report" is left in the file.
    EXPECT_EQ(QString::fromUtf8(again.readAll()), text);
}

TEST_P(frmReportDesignTest, ExportToTextNeverWritesOverTheOfficeDatabase)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    if (db().settings().engine != Engine::SQLite)
        GTEST_SKIP() << "a server office is no file a report could be written over";
    const qint32 id = storeReport(QStringLiteral("Kept as text"), Me, 3);
    frmReportDesign& w = edit(id);
    // Tells the canvas which database is open, so that it can recognise that database's file among
    // the paths below.
    w.ReportDesign1->office = [this] { return &db(); };
    const QString office = db().settings().path;
    const QByteArray head = test::fileHead(office);
    // An SQLite file begins with these characters. The check makes sure that the path leads to the
    // real database before the file's head is used to prove it untouched.
    ASSERT_TRUE(head.startsWith("SQLite format 3"));
    QTemporaryDir dir;
    // Tries the same office file under different spellings of its path. For each of them the
    // export must fail with a single message containing the expected words and leave the start of
    // the file as it was.
    for (const test::OfficeFileSpelling& c : test::officeFileSpellings(office, QDir(dir.path()))) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages messages;
        w.ReportDesign1->exportFileName = [&](const QString&) { return c.path; };
        EXPECT_FALSE(w.ReportDesign1->tbExportText());
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().front().contains(QLatin1String(c.part))) << messages.texts().front().toStdString();
        EXPECT_EQ(test::fileHead(office), head);
    }
}

TEST_P(frmReportDesignTest, CtrlSSavesOnlyWhileSaveIsEnabled)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 global = storeReport(QStringLiteral("Office list"), 0);
    struct Case {
        const char* name;
        int missingRight;
        bool saves;
    };
    // The report has owner 0, so it is an office report and right 75 decides. Without 75 Save is
    // disabled; without 74, the right to personal reports, it still works.
    const Case cases[] = {{"without the right", 75, false}, {"with the right", 74, true}};
    for (const Case& c : cases) {
        withoutRight(c.missingRight);
        frmReportDesign& w = edit(global);
        EXPECT_EQ(w.item(DesignCommand::Save)->isEnabled(), c.saves) << c.name;
        EXPECT_EQ(w.button(QStringLiteral("Save"))->isEnabled(), c.saves) << c.name;
        EXPECT_TRUE(w.item(DesignCommand::SaveAs)->isEnabled()) << c.name;
        // The flag becomes part of the name, giving "Office list, 0" or "Office list, 1", so both
        // cases have a change to save.
        w.ReportDesign1->setReportName(QStringLiteral("Office list, %1").arg(c.saves));
        test::ScriptedMessages messages;
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(w.Saved, c.saves) << c.name;
        // The case that must not save has to run first: the other leaves "Office list, 1" in the
        // database, and the stored name would then differ from "Office list" whatever the shortcut
        // did.
        EXPECT_EQ(storedName(global) != QStringLiteral("Office list"), c.saves) << c.name;
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join(u'|').toStdString();
        messages.answer(vbNo);
        m_window.reset();
    }
}

// Saved records that a save took place in this window, not that the latest state is stored.
// Answering No on closing drops the later name but does not undo the earlier save.
TEST_P(frmReportDesignTest, SavedStaysTrueWhenLaterEditsAreDiscarded)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Saved once"));
    frmReportDesign& w = edit(id);
    w.ReportDesign1->setReportName(QStringLiteral("Saved twice"));
    w.toolbarClick(QStringLiteral("Save"));
    EXPECT_TRUE(w.Saved);
    w.ReportDesign1->setReportName(QStringLiteral("Never saved"));
    test::ScriptedMessages messages;
    messages.answer(vbNo);
    w.item(DesignCommand::Close)->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(messages.titles(), QStringList{QStringLiteral("Save Changes?")});
    EXPECT_TRUE(w.Saved);
    EXPECT_EQ(cached(id).Name(), QStringLiteral("Saved twice"));
}

TEST_P(frmReportDesignTest, TheTitleBarCloseAsksTheCanvas)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Closing"));
    // The columns are the name, whether the report is changed, the answer given, whether the
    // window closes and the number of questions. The untouched case has Cancel ready as well, so a
    // question asked there by mistake would keep the window open and fail the test.
    const test::CloseCase cases[] = {
        {"untouched", false, vbCancel, true, 0},
        {"changed, Cancel", true, vbCancel, false, 1},
        {"changed, No", true, vbNo, true, 1},
    };
    for (const test::CloseCase& c : cases) {
        frmReportDesign& w = edit(id);
        if (c.edit)
            w.ReportDesign1->setReportName(QStringLiteral("Closing soon"));
        test::ScriptedMessages messages;
        messages.answer(c.answer);
        w.close();
        EXPECT_EQ(!w.isVisible(), c.closes) << c.name;
        EXPECT_EQ(messages.texts().size(), c.questions) << c.name;
        EXPECT_FALSE(w.Saved) << c.name;
        // After Cancel the window is still open with its change, so it is closed here with No
        // before the next case.
        if (!c.closes) {
            messages.answer(vbNo);
            w.close();
        }
        m_window.reset();
    }
}

TEST_P(frmReportDesignTest, EscapeClosesAsTheCloseBoxDoes)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    frmReportDesign& w = edit(storeReport(QStringLiteral("Escaping")));
    // Clicks into a section first, so that Escape is tried from the canvas. The click changes
    // nothing in the report, and so closing must not ask.
    QTest::mouseClick(w.ReportDesign1->designArea(), Qt::LeftButton, {}, w.ReportDesign1->bandRect(1).center());
    test::ScriptedMessages messages;
    // Keys go to the widget that has the focus, as a user's would; the window itself takes them if
    // none has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(frmReportDesignTest, TheKeyboardWorksOnTheCanvasWithoutAClickFirst)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    frmReportDesign& w = edit(storeReport(QStringLiteral("Keys"), Me, 1));
    ReportDesign& c = *w.ReportDesign1;
    // Adding a control opens its properties dialog, which this confirms at once with OK.
    c.runPropertiesDialog = [](frmRptCtlConfig& d) {
        d.show();
        QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
    };
    // A label added by its shortcut, then the Delete key: the keyboard alone.
    const auto key = [&w](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, k, m);
    };
    key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(c.document().controls().size(), 2);
    ReportControlWidget* added = c.control(1);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->isVisible());
    key(Qt::Key_Delete);
    EXPECT_TRUE(added->isHidden()) << "the Delete key deletes the control just added";
    EXPECT_TRUE(c.control(0)->isVisible());
    // The arrow keys bring a new label from the report header (300 twips
    // high) down into the next section, a grid step at a time.
    key(Qt::Key_T, Qt::ControlModifier);
    // The index is 2 and not 1, because the deleted label was only hidden and keeps its place in
    // the list.
    ReportControlWidget* moved = c.control(2);
    ASSERT_NE(moved, nullptr);
    const ReportControl placed = moved->settings();
    const QRect shown = moved->geometry();
    ASSERT_EQ(placed.ContainerIndex, 0);
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    EXPECT_EQ(moved->settings().RelLeft, placed.RelLeft + 50);
    EXPECT_EQ(moved->settings().RelTop, placed.RelTop + 50);
    EXPECT_GT(moved->geometry().x(), shown.x());
    EXPECT_GT(moved->geometry().y(), shown.y());
    // With the step above this makes ten steps of 50 twips, 500 in all, which is more than the 300
    // of the report header and so takes the label over its lower edge.
    for (int i = 0; i < 9; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(moved->settings().ContainerIndex, 1) << "moved into the section below";
    EXPECT_EQ(c.selection(), QList<ReportControlWidget*>{moved}) << "still selected";
    // Twenty steps would move the label up to 1000 twips to the left; RelLeft has to stop at 0 and
    // not turn negative.
    for (int i = 0; i < 20; ++i)
        key(Qt::Key_Left);
    EXPECT_EQ(moved->settings().RelLeft, 0) << "kept on the page";
    EXPECT_TRUE(c.document().isChanged());
    // Tab from the window's other widgets comes back to the canvas.
    EXPECT_EQ(c.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    test::ScriptedMessages messages;
    // The report has been changed, so closing asks about saving and needs this answer.
    messages.answer(vbNo);
    w.close();
}

TAVRELL_BOTH_ENGINES(frmReportDesignTest);

} // namespace
