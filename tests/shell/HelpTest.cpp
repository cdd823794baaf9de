/*
 * Opens the help the ways a user does, by F1, the Help menu and the Help button of a message, and
 * checks which page the help window then shows; later tests cover the About box and the support
 * panel. A context id is looked up in HelpTopics, a shared registry in which pages added by one
 * test can still be there for the next. Boxes that block are driven by a zero timer queued before
 * the call that opens them. Tests that replace the message presenter, the URL opener, the ini path
 * or the program folder must put them back, since later tests use them too.
 */
#include "foundation/Branding.h"
#include "foundation/DBase.h"
#include "foundation/Logon.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "foundation/ui/LogonDialog.h"
#include "foundation/ui/WidgetMessagePresenter.h"
#include "shell/HelpTopics.h"
#include "shell/ViewKind.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/WindowHelp.h"
#include "support/HelpPagesCheck.h"
#include "support/WidgetFixture.h"
#include "foundation/DocumentOpener.h"
#include "foundation/IniFile.h"
#include <QPushButton>
#include "shell/ui/frmChild.h"
#include "shell/ui/frmMain.h"
#include "ShellTestViews.h"
#include "support/DbFixture.h"
#include "support/Installation.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QPushButton>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

/// Closes the help window a test opened, so the next test starts without one.
void closeHelp()
{
    // Deleting a null pointer does nothing, so this can be called whether or not a help window was
    // opened.
    delete shell::HelpWindow::current();
}

// Looks the item up by its object name, such as mnHelp0, and not by its place in the menu, where
// separators would shift the count. The result is null if no item has that name.
QAction* helpItem(shell::frmMain& main, int index)
{
    return main.helpMenu()->findChild<QAction*>(QStringLiteral("mnHelp%1").arg(index));
}

} // namespace

TEST(HelpTopicsTest, AContextIdOpensThePageRegisteredForIt)
{
    shell::HelpTopics& topics = shell::HelpTopics::instance();
    shell::addShellHelpPages();
    // The "test-" in these addresses makes EveryShellPageIsAResourceWithATitle pass over them, as
    // they are made up for this test.
    const QUrl contacts("qrc:/help/test-contacts.html");
    const QUrl later("qrc:/help/test-contacts-2.html");
    const int contactsContext = shell::viewKindInfo(ViewKind::Contacts).helpContext;
    struct Case {
        const char* name;
        int context;
        QUrl expected;
    };
    // Two fall-backs are told apart: context 0 gives the start page, while a number that no page
    // has claimed gives the index. The contacts context is such a number until a page is added for
    // it below, so this table has to be checked first. Several contexts may share a page, as 122
    // and 125 do.
    const Case before[] = {
        {"none", 0, shell::HelpTopics::startPage()},
        {"an area not built yet: the index", contactsContext, shell::HelpTopics::contentsPage()},
        {"logon dialog", LogonHelpContext, QUrl("qrc:/help/office.html")},
        {"first-run dialog", NewOfficeHelpContext, QUrl("qrc:/help/office.html")},
        {"main window", shell::HelpContext::MainWindow, QUrl("qrc:/help/main-window.html")},
        {"Find Contact", 122, QUrl("qrc:/help/find.html")},
        {"Find Product", 125, QUrl("qrc:/help/find.html")},
    };
    for (const Case& c : before)
        EXPECT_EQ(topics.pageFor(c.context), c.expected) << c.name;

    topics.add({"Contacts", contacts, {contactsContext}});
    EXPECT_EQ(topics.pageFor(contactsContext), contacts) << "a subsystem's page";
    topics.add({"Contacts again", later, {contactsContext}});
    EXPECT_EQ(topics.pageFor(contactsContext), later) << "the later page wins";
    // Has the source of the entry before it and a new title. The source is what identifies a page,
    // so the entry is replaced and the contents show the new title, and registering the same pages
    // again does not double them.
    topics.add({"Contacts renamed", later, {contactsContext}});
    EXPECT_EQ(std::count_if(topics.pages().cbegin(), topics.pages().cend(),
                            [&](const shell::HelpPage& p) { return p.source == later; }),
              1)
        << "the same source is replaced, not added";
    EXPECT_TRUE(topics.contentsHtml().contains("Contacts renamed"));
    EXPECT_TRUE(topics.contentsHtml().contains("Getting started"));
}

// The topics list a page's sections under it, and the sections of a file
// that is no page of its own under the file's title; nothing twice.
TEST(HelpTopicsTest, TheTopicsListTheSectionsOfAPageUnderIt)
{
    shell::HelpTopics& topics = shell::HelpTopics::instance();
    shell::addShellHelpPages();
    // The part after "#" makes an entry a section of the file before it. The two sections of
    // find.html are added with another file's section between them, yet they must stand together
    // under their page in the order they were added.
    topics.add({"Finding by name", QUrl("qrc:/help/find.html#test-by-name"), {7101}});
    topics.add({"Intra-office messages", QUrl("qrc:/help/record-tools.html#message"), {7102}});
    topics.add({"Finding by number", QUrl("qrc:/help/find.html#test-by-number"), {7103}});
    const QString html = topics.contentsHtml();
    // The page's own list item closes only after the inner list, so a match proves that the
    // sections are nested in it. It also proves that there are exactly these two.
    const QString find = "<li><a href=\"qrc:/help/find.html\">Finding records</a><ul>"
                         "<li><a href=\"qrc:/help/find.html#test-by-name\">Finding by name</a></li>"
                         "<li><a href=\"qrc:/help/find.html#test-by-number\">Finding by number</a></li></ul></li>";
    EXPECT_TRUE(html.contains(find)) << html.toStdString();
    // This text stops after the first section without closing the list, so further sections of the
    // file may follow.
    EXPECT_TRUE(html.contains("<li><a href=\"qrc:/help/record-tools.html\">Record tools</a><ul>"
                              "<li><a href=\"qrc:/help/record-tools.html#message\">Intra-office messages</a></li>"))
        << "a file of sections only is listed by its title";
    // Guards against a section being listed a second time at the top level. The ">" and "<" around
    // the page's title limit the count to link texts that consist of that title alone.
    EXPECT_EQ(html.count("Finding by name"), 1);
    EXPECT_EQ(html.count(">Finding records<"), 1);
}

TEST(HelpTopicsTest, EveryShellPageIsAResourceWithATitle)
{
    shell::addShellHelpPages();
    shell::addShellWindowsHelp();
    shell::addCommonWindowsHelp();
    for (const shell::HelpPage& page : shell::HelpTopics::instance().pages()) {
        // The registry is shared, so it can hold addresses that other tests made up. Those with
        // "test-" in them are left out, as is anything that does not lie under the help resources.
        if (!page.source.toString().startsWith("qrc:/help/") || page.source.toString().contains("test-"))
            continue;
        // A whole page carries its title, a section ("#anchor") its heading.
        test::expectReadableTitledPage(page, page.title.toStdString());
    }
}

TEST(MessageHelpTest, TheHelpButtonOpensTheMessagesPageAndTheMessageStaysUp)
{
    shell::addShellHelpPages();
    shell::installHelpKey();
    WidgetMessagePresenter presenter;
    // A presenter that opens real message boxes is needed here, because the test looks for a
    // QMessageBox on the screen and clicks its buttons.
    setMessagePresenter(&presenter);
    struct Case {
        const char* name;
        int style;
        int helpContext;
        // The button the timer clicks; the next field is the value AppMsgBox must return for it,
        // so QMessageBox::No goes with vbNo.
        QMessageBox::StandardButton answerWith;
        int answer;
        QStringList buttons;    // as shown
        QUrl page;              // the help the Help button opened; empty: no Help button
    } cases[] = {
        {"a message with its page", vbOKOnly, LogonHelpContext, QMessageBox::Ok, vbOK, {"OK", "Help"},
         QUrl("qrc:/help/office.html")},
        {"a question, answered after reading", vbYesNo, shell::HelpContext::MainWindow, QMessageBox::No, vbNo,
         {"Yes", "No", "Help"}, QUrl("qrc:/help/main-window.html")},
        {"a context without a page: the index", vbOKCancel, 7777, QMessageBox::Cancel, vbCancel,
         {"OK", "Cancel", "Help"}, shell::HelpTopics::contentsPage()},
        {"no context: no Help button", vbOKOnly, 0, QMessageBox::Ok, vbOK, {"OK"}, QUrl()},
    };
    for (const Case& c : cases) {
        QStringList shownButtons;
        QUrl opened;
        bool upAfterHelp = false;
        QWidget* owner = nullptr;
        // Queued before AppMsgBox, which does not return until the box is answered. The timer
        // fires inside the box's own event loop, and the variables it fills by reference are read
        // after the call.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // With no box up, upAfterHelp stays false, and the check after the call reports it.
            if (!box)
                return;
            for (QAbstractButton* b : box->buttons())
                shownButtons << b->text().remove(u'&');
            // The order of buttons in a QMessageBox depends on the platform, so the shown and the
            // expected captions are both sorted before they are compared.
            shownButtons.sort();
            if (QAbstractButton* help = box->button(QMessageBox::Help)) {
                QTest::mouseClick(help, Qt::LeftButton);
                if (shell::HelpWindow* shown = shell::HelpWindow::current()) {
                    opened = shown->txtHelp->source();
                    // Read now because the message is still open. After the call the pointer
                    // serves only for a comparison with null, as the window it names may be gone
                    // by then.
                    owner = shown->parentWidget();
                }
            }
            // Taken after the click on Help and before the answer. A button of a QMessageBox
            // normally closes it, so this is where a Help button that ends the message would be
            // noticed.
            upAfterHelp = box->isVisible();
            QTest::mouseClick(box->button(c.answerWith), Qt::LeftButton);
        });
        EXPECT_EQ(AppMsgBox("Read this first.", c.style, "Message", c.helpContext), c.answer) << c.name;
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(shownButtons, expected) << c.name;
        EXPECT_EQ(opened, c.page) << c.name;
        EXPECT_TRUE(upAfterHelp) << c.name << ": Help is no answer";
        if (!c.page.isEmpty()) {
            EXPECT_TRUE(owner) << c.name << ": the help is one of the message's windows, else the message blocks it";
        }
        closeHelp();
    }
    // The presenter is a local object. Left in place, the next message would go to one that no
    // longer exists.
    setMessagePresenter(nullptr);
}

class HelpWindowTest : public DbTest {
protected:
    // The About box shows the office's server by its address.
    bool overNetwork() const override { return true; }
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function. Without
        // this check the main window would be built on a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        session.logon = QDateTime::currentDateTime();
        for (int i = 0; i < 100; ++i)
            session.rights << i;
        options = std::make_unique<OptionsStore>(db());
        // Must be registered before a window of this kind is opened, as the F1 test does; the
        // contacts area is then a simple TestView.
        shell::ViewRegistry::instance().add(ViewKind::Contacts, [](QWidget* parent) { return new TestView(1, parent); });
        main = std::make_unique<shell::frmMain>(db(), *options);
        main->MainStartSession(session);
        main->show();
        main->activateWindow();
        // show() and activateWindow() only ask the window system. F1 picks its page by the active
        // window, so keys sent before the window is active could miss it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of their making: the help window, the main window
        // that was given the options and the database, the options, and the database last in the
        // base class. Another order would leave the main window holding references to destroyed
        // objects.
        closeHelp();
        main.reset();
        shell::ViewRegistry::instance().remove(ViewKind::Contacts);
        options.reset();
        DbTest::TearDown();
    }

    // Collects the texts of messages, so that a test can check that none was shown.
    ScriptedMessages messages;
    FakeSession session;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<shell::frmMain> main;
};
TAVRELL_BOTH_ENGINES(HelpWindowTest);

TEST_P(HelpWindowTest, F1OpensTheHelpAtTheActiveWindowsPage)
{
    // No area open: the main window's own page.
    QTest::keyClick(main.get(), Qt::Key_F1);
    ASSERT_TRUE(shell::HelpWindow::current());
    EXPECT_EQ(shell::HelpWindow::current()->txtHelp->source(), QUrl("qrc:/help/main-window.html"));
    EXPECT_EQ(shell::HelpWindow::current()->windowTitle(), "Tavrell Help - The main window");
    EXPECT_TRUE(shell::HelpWindow::current()->isVisible());

    // The contacts area, once its page is registered, opens at that page.
    const int contactsContext = shell::viewKindInfo(ViewKind::Contacts).helpContext;
    // The anchor makes this source different from the plain getting-started page, so the
    // comparison below proves that the entry for the contacts context was used.
    shell::HelpTopics::instance().add({"Contacts", QUrl("qrc:/help/getting-started.html#contacts-test"), {contactsContext}});
    main->dispatcher().OpenWindow({.kind = ViewKind::Contacts});
    auto* child = qobject_cast<shell::frmChild*>(main->mdiArea()->currentSubWindow());
    ASSERT_TRUE(child);
    main->activateWindow();
    child->widget()->setFocus();
    // The key goes to the widget that has the focus, as a typed one would, and to the area's
    // window if none has it. Either way the page must be the area's and not the main window's.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : child, Qt::Key_F1);
    EXPECT_EQ(shell::HelpWindow::current()->txtHelp->source(), QUrl("qrc:/help/getting-started.html#contacts-test"));
    EXPECT_EQ(shell::activeHelpContext(), contactsContext);
    EXPECT_EQ(QApplication::topLevelWidgets().count(shell::HelpWindow::current()), 1) << "one help window";
}

TEST_P(HelpWindowTest, F1InADialogOpensItsPageAsOneOfTheDialogsWindows)
{
    // A session of the dialog's own, so that the one the main window runs on is not touched.
    Session logonSession;
    LogonDialog dialog(db(), logonSession);
    QPointer<shell::HelpWindow> shown;
    QUrl page;
    QWidget* owner = nullptr;
    // exec() blocks until the dialog closes, so the key press, the reading of the page and its
    // owner, and the click on Cancel all have to happen in here.
    QTimer::singleShot(0, [&] {
        QTest::keyClick(dialog.txtLogon, Qt::Key_F1);
        shown = shell::HelpWindow::current();
        if (shown) {
            page = shown->txtHelp->source();
            owner = shown->parentWidget();
        }
        // Stands outside the condition on purpose: if no help opened and Cancel were not clicked,
        // exec() would never return.
        dialog.cmdCancel->click();
    });
    dialog.exec();
    ASSERT_TRUE(owner) << "no help window";
    EXPECT_EQ(page, QUrl("qrc:/help/office.html"));
    EXPECT_EQ(owner, &dialog) << "a modal dialog would block a help window of its own";
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(HelpWindowTest, TheHelpMenuOpensTheStartPageTheTopicsAndAbout)
{
    QStringList captions;
    for (QAction* item : main->helpMenu()->actions())
        if (!item->isSeparator())
            captions << item->text();
    // In a menu text the part after the tab is shown as the item's key, and "&" marks the letter
    // that picks it.
    EXPECT_EQ(captions, (QStringList{"&Help and Tutorial\tF1", "Help &Topics", "&Getting Support...", "&About"}));
    EXPECT_EQ(main->menuBar()->actions().last(), main->helpMenu()->menuAction()) << "Help is the last menu";

    helpItem(*main, 0)->trigger();
    ASSERT_TRUE(shell::HelpWindow::current());
    EXPECT_EQ(shell::HelpWindow::current()->txtHelp->source(), shell::HelpTopics::startPage());
    EXPECT_TRUE(shell::HelpWindow::current()->txtHelp->toPlainText().contains("The first start on a computer"));

    helpItem(*main, 1)->trigger();
    // The topics open in the window that the first item opened, and links load into the same
    // browser, so the pointer can be kept for the rest of the test.
    shell::HelpBrowser* browser = shell::HelpWindow::current()->txtHelp;
    EXPECT_EQ(browser->source(), shell::HelpTopics::contentsPage());
    EXPECT_TRUE(browser->toPlainText().contains("The office database and the logon"));
    // A topic's link opens it, and Back returns to the list.
    emit browser->anchorClicked(QUrl("qrc:/help/office.html"));
    // The signal is emitted directly, which does the work of a click without having to find where
    // the link lies on the page.
    EXPECT_EQ(browser->source(), QUrl("qrc:/help/office.html"));
    EXPECT_TRUE(browser->toPlainText().contains("A second workstation"));
    EXPECT_TRUE(shell::HelpWindow::current()->cmdBack->isEnabled());
    shell::HelpWindow::current()->cmdBack->trigger();
    EXPECT_EQ(browser->source(), shell::HelpTopics::contentsPage());

    QString database;
    QString engine;
    QString qt;
    // The About item does not return until its box is closed. The labels are therefore copied
    // while it is up, and accept() lets the test go on.
    QTimer::singleShot(0, [&] {
        if (auto* about = qobject_cast<shell::frmAbout*>(QApplication::activeModalWidget())) {
            database = about->lblDatabase->text();
            engine = about->lblEngine->text();
            qt = about->lblQt->text();
            about->accept();
        }
    });
    helpItem(*main, 3)->trigger();
    // For SQLite the box shows the path of the database file with the platform's own separators,
    // for a server the description of the connection.
    const QString expected = GetParam() == Engine::SQLite ? QDir::toNativeSeparators(settings().path)
                                                          : settings().describe();
    EXPECT_EQ(database, expected);
    EXPECT_TRUE(engine.startsWith(GetParam() == Engine::SQLite ? "SQLite 3." : "PostgreSQL ")) << engine.toStdString();
    EXPECT_EQ(qt, QStringLiteral("Qt ") + qVersion());
}

TEST_P(HelpWindowTest, TheAboutBoxShowsTheProductTheUserAndTheOffice)
{
    // The name and the company come from the database, so they are set before the box is built for
    // user 1.
    db().Execute("UPDATE users SET Name = 'Ann Lee' WHERE id = 1");
    db().Execute("UPDATE sysinfo SET CompanyName = 'Lee Advisers'");
    shell::frmAbout about(db(), 1);
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.lblVersion->text(), LogonDialog::VersionText());
    EXPECT_EQ(about.lblUser->text(), "Ann Lee, Lee Advisers");
    EXPECT_FALSE(about.lblDatabase->text().contains("password", Qt::CaseInsensitive));
}

TEST_P(HelpWindowTest, TheAboutBoxShowsMarkupInTheCompanysNameAsTyped)
{
    const QString company = QStringLiteral("Lee <h1 style=\"color:red\">Advisers</h1>");
    db().Execute("UPDATE users SET Name = 'Ann Lee' WHERE id = 1");
    db().Execute("UPDATE sysinfo SET CompanyName = ?", {company});
    shell::frmAbout about(db(), 1);
    EXPECT_EQ(about.lblUser->text(), "Ann Lee, " + company);
    // By default a QLabel guesses from the text whether it is rich text, and a tag like this would
    // be drawn as a heading. text() returns the same string either way, so only the format and the
    // height below show the difference.
    EXPECT_EQ(about.lblUser->textFormat(), Qt::PlainText);
    // A heading would stand taller than a line of the box's text.
    EXPECT_LE(about.lblUser->sizeHint().height(), about.lblUser->fontMetrics().height() + 4);
}

TEST_P(HelpWindowTest, TheAboutBoxShowsMarkupInTheBrandAndSupportTextsAsWritten)
{
    // The brand file beside the program and the support texts of the ini
    // file are text files: a tag in them is part of the words.
    const QString markup = QStringLiteral("Lee <h1 style=\"color:red\">Advisers</h1>");
    const QString formerIni = iniFilePath();
    // The support texts are read from the ini file at this path. A temporary one keeps the test
    // from writing to the real file, and the former path is kept above for the guard.
    setIniFilePath(tempPath(QStringLiteral("support-markup.ini")));
    IniFile ini(iniFilePath());
    for (const char* key : {"Notice", "Slogan", "Legal", "Phone"})
        ini.write(QString::fromLatin1(key), "Support", markup);
    // brandFilePath() follows the program folder, so the folder has to be changed before the brand
    // is written.
    setProgramFolder(tempPath(QStringLiteral("app")));
    IniFile(brandFilePath()).write("LongBrand", "BrandName", markup);
    // Runs however the test ends, and its order counts. The brand file is removed while its path
    // still leads to the temporary folder, then the folder is reset, and only after that are the
    // names loaded again, so that they come from the usual place.
    const auto restore = qScopeGuard([&] {
        QFile::remove(brandFilePath());
        setProgramFolder({});
        LoadBrandNames();
        SetProductTitle();
        setIniFilePath(formerIni);
    });
    // The brand is read by this call and not by the box, so it must follow the writing of the file
    // and come before the box is built. The product title is set again after it.
    LoadBrandNames();
    SetProductTitle();
    shell::frmAbout about(db(), 1);
    about.show();
    EXPECT_EQ(about.lblTitle->text(), markup + " Tavrell");
    EXPECT_EQ(about.lblNotice->text(), markup);
    for (QLabel* label : {about.lblTitle, about.lblNotice, about.lblSlogan, about.lblLegal, about.lblPhoneLine,
                          about.lblDatabase, about.lblConnection}) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        // Not every label in the list need hold the markup, so only those that do are measured.
        // One that wraps may take three lines and the others one, with 4 pixels to spare.
        if (label->text().contains(markup)) {
            // A heading would stand taller than a line of the box's text.
            EXPECT_LE(label->sizeHint().height(), label->fontMetrics().height() * (label->wordWrap() ? 3 : 1) + 4)
                << label->text().toStdString();
        }
    }
}

// F1 in the About box and in the Getting Support panel opens their own
// pages, not the main window's over which they open.
TEST_P(HelpWindowTest, F1InAboutAndGettingSupportOpensTheirPages)
{
    shell::addCommonWindowsHelp();
    for (const bool isAbout : {true, false}) {
        shell::frmAbout about(db(), 1, main.get());
        about.bIsAbout = isAbout; // read when it is shown
        ASSERT_TRUE(test::showActive(&about));
        QTest::keyClick(&about, Qt::Key_F1);
        ASSERT_TRUE(shell::HelpWindow::current());
        // Both panels are the same class and share one help file, so only the anchor tells their
        // pages apart.
        EXPECT_EQ(shell::HelpWindow::current()->txtHelp->source().toString(),
                  isAbout ? "qrc:/help/about.html#about" : "qrc:/help/about.html#support");
        EXPECT_EQ(shell::HelpWindow::current()->windowTitle(), "Tavrell Help - About and support");
        // The window is deleted in each round, so the second panel cannot pass on a window left
        // from the first.
        delete shell::HelpWindow::current();
    }
}

namespace {

// Takes the place of the system's opener, so a click starts no browser or mail program. It answers
// true, as if the address had been opened, and keeps the addresses in the order of the clicks.
class RecordingUrls : public UrlOpener {
public:
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
};

} // namespace

TEST_P(HelpWindowTest, TheSupportPanelOffersTheWaysTheInstallationNames)
{
    const QString formerIni = iniFilePath();
    struct Case {
        const char* name;
        const char* web;
        const char* email;
        const char* phone;
        const char* webCaption;  // "" when the button is not offered
        bool emailOffered;
    };
    // A web button is captioned with the host alone but must open the whole address. In the third
    // case both values are filled in, yet neither is offered: a file address is no web page, and
    // "?subject=x" after the mail address makes it more than an address.
    const Case cases[] = {
        {"every way named", "https://support.example.org/help", "help@example.org", "+1 555 0100",
         "support.example.org", true},
        {"nothing named", "", "", "", "", false},
        {"not a web page, not an address", "file:///etc/passwd", "help@example.org?subject=x", "", "", false},
        {"an ampersand in the address", "", "r&d@example.org", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance of the case from the start of the array is its index. Each case thus writes
        // an ini file of its own and finds no value left by the one before.
        setIniFilePath(tempPath(QStringLiteral("support-%1.ini").arg(&c - cases)));
        IniFile ini(iniFilePath());
        ini.write("Web", "Support", QString::fromLatin1(c.web));
        ini.write("Email", "Support", QString::fromLatin1(c.email));
        ini.write("Phone", "Support", QString::fromLatin1(c.phone));
        RecordingUrls urls;
        setUrlOpener(&urls);
        shell::frmAbout panel(db(), 1);
        // Has to come before show(), which is when the flag decides between the two panels.
        panel.bIsAbout = false;
        panel.show();
        EXPECT_EQ(panel.windowTitle(), "Getting Support");
        EXPECT_FALSE(panel.Frame1->isVisible());
        EXPECT_TRUE(panel.frameSupport->isVisible());
        // A widget counts as visible only when the window around it is shown too, so these checks
        // need the open panel. The expected side asks whether the string has a first character,
        // that is, whether it is not empty.
        EXPECT_EQ(panel.cmdWeb->isVisible(), *c.webCaption != 0);
        EXPECT_EQ(panel.cmdEmail->isVisible(), c.emailOffered);
        EXPECT_EQ(panel.lblPhoneLine->isVisible(), *c.phone != 0);
        if (panel.cmdWeb->isVisible()) {
            EXPECT_EQ(panel.cmdWeb->text(), c.webCaption);
            QTest::mouseClick(panel.cmdWeb, Qt::LeftButton);
        }
        if (panel.cmdEmail->isVisible()) {
            // Shown as written: an "&" is no access key's mark.
            EXPECT_TRUE(panel.cmdEmail->shortcut().isEmpty()) << panel.cmdEmail->text().toStdString();
            // On a button an "&" is written "&&" to be shown as one. Undoing that must give back
            // the text of the ini file, so "r&&d" becomes "r&d".
            EXPECT_EQ(panel.cmdEmail->text().replace(QStringLiteral("&&"), QStringLiteral("&")), c.email);
            QTest::mouseClick(panel.cmdEmail, Qt::LeftButton);
        }
        // Built in the order of the clicks above, web before mail. It stays empty when nothing is
        // offered, and then no address may have been opened.
        QList<QUrl> expected;
        if (*c.webCaption)
            expected << QUrl(QString::fromLatin1(c.web));
        if (c.emailOffered)
            expected << QUrl(QStringLiteral("mailto:") + QString::fromLatin1(c.email));
        EXPECT_EQ(urls.opened, expected);
        QTest::keyClick(&panel, Qt::Key_Escape);
        EXPECT_FALSE(panel.isVisible());
        // The recorder ends with this round of the loop, so the opener must let go of it first.
        setUrlOpener(nullptr);
    }
    setIniFilePath(formerIni);

    // The flag is left alone here, which shows that the box is the About box unless told
    // otherwise.
    shell::frmAbout about(db(), 1);
    about.show();
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_TRUE(about.Frame1->isVisible());
    EXPECT_FALSE(about.frameSupport->isVisible()) << "the about box hides the support panel";
}

