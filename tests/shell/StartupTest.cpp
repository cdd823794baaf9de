#include "foundation/DBase.h"
#include "foundation/FirstRun.h"
#include "foundation/IniFile.h"
#include "foundation/Logon.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "foundation/ui/LogonDialog.h"
#include "shell/LogonSession.h"
#include "shell/ui/Startup.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/frmMain.h"
#include "ShellTestViews.h"
#include "support/Installation.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

FirstRunAnswers firstEmployee()
{
    FirstRunAnswers answers;
    answers.Name = QStringLiteral("Ann Lee");
    answers.Logon = QStringLiteral("ann");
    answers.Password = QStringLiteral("secret");
    answers.Company = QStringLiteral("Lee Advisers");
    return answers;
}

/// Runs `step` on the logon dialog once it is shown modally (the start may
/// let events run before it shows the dialog).
void onLogonDialog(std::function<void(LogonDialog&)> step)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, step, tries = 0]() mutable {
        if (auto* dialog = qobject_cast<LogonDialog*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            step(*dialog);
        } else if (++tries > 500) {
            poll->deleteLater();
            poll->stop();
            ADD_FAILURE() << "no logon dialog was shown";
        }
    });
    poll->start();
}

} // namespace

/// What one run of the program holds.
struct ProgramRun {
    Session session;
    shell::LogonSession shell{session};
    DBase db;
    OptionsStore options{db};
    shell::frmMain main{db, options};

    bool start(const shell::StartupOptions& start = {}) { return shell::StartTavrell(main, db, session, shell, start); }
};

/// A program run on an installation of its own (ini file, program folder
/// with a brand file, keyring) with its data folder in a temporary folder.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        installation = std::make_unique<Installation>(dir.path());
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
        QDir().mkpath(programFolder());
        QFile brand(QDir(programFolder()).filePath("nembra.brand"));
        ASSERT_TRUE(brand.open(QIODevice::WriteOnly));
        brand.write("[BrandName]\nLongBrand=Acme\n");
        brand.close();
        shell::ViewRegistry::instance().add(ViewKind::Contacts, [](QWidget* parent) { return new TestView(1, parent); });
    }

    void TearDown() override
    {
        shell::ViewRegistry::instance().remove(ViewKind::Contacts);
        qputenv("XDG_DATA_HOME", oldData);
        installation.reset();
    }

    /// A new office database file with its first employee, remembered in the ini file.
    QString createOffice()
    {
        const QString path = dir.filePath("office.db");
        DBase setup;
        shell::CreateOffice(setup, path, firstEmployee());
        return path;
    }

    int sessionRows(const QString& path)
    {
        DBase check;
        EXPECT_TRUE(check.DBInit(path));
        return check.scalar(QStringLiteral("SELECT count(*) FROM rts")).toInt();
    }

    QTemporaryDir dir;
    std::unique_ptr<Installation> installation;
    QByteArray oldData;
    ScriptedMessages messages;
};

TEST_F(StartupTest, LogonFromTheCommandLineOpensTheMainWindow)
{
    const QString path = createOffice();
    ProgramRun run;
    shell::StartupOptions start;
    start.commandLine = {"-lann", "-psecret"};
    ASSERT_TRUE(run.start(start)) << messages.texts().join(" / ").toStdString();

    EXPECT_TRUE(run.main.isVisible());
    EXPECT_EQ(run.main.windowTitle(), "Acme Tavrell");
    EXPECT_EQ(run.main.session(), &run.shell);
    EXPECT_EQ(run.shell.userId(), 1);
    EXPECT_TRUE(run.main.fileItem(1)->isVisible()); // the first employee holds every right
    EXPECT_EQ(sessionRows(path), 1);

    EXPECT_TRUE(run.main.close());
    EXPECT_FALSE(run.db.isOpen());
    EXPECT_EQ(sessionRows(path), 0);
}

TEST_F(StartupTest, RefusedLogonEndsTheProgramWithoutAWindow)
{
    const QString path = createOffice();
    ProgramRun run;
    shell::StartupOptions start;
    start.commandLine = {"-l", "ann", "-p", "wrong"};
    // The refused logon goes on in the dialog, filled with what was given; cancelled there.
    bool shown = false;
    onLogonDialog([&](LogonDialog& dialog) {
        shown = true;
        EXPECT_EQ(dialog.txtLogon->text(), "ann");
        EXPECT_EQ(dialog.txtPassword->text(), "wrong");
        dialog.cmdCancel->click();
    });
    EXPECT_FALSE(run.start(start));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(run.main.isVisible());
    EXPECT_FALSE(messages.texts().isEmpty());
    EXPECT_EQ(sessionRows(path), 0);
}

TEST_F(StartupTest, FirstStartCreatesTheOfficeAndLaterStartsAskForTheLogon)
{
    const QString path = defaultDatabasePath();
    ASSERT_TRUE(path.startsWith(dir.path())) << path.toStdString();
    {
        ProgramRun run;
        shell::StartupOptions start;
        int asked = 0;
        start.askFirstRun = [&](shell::frmMain&) {
            ++asked;
            return std::optional<FirstRunAnswers>(firstEmployee());
        };
        messages.answer(vbYes); // create a new office
        messages.answer(vbOK);  // it is ready
        QString shownLogon;
        onLogonDialog([&](LogonDialog& dialog) {
            shownLogon = dialog.txtLogon->text();
            dialog.txtPassword->setText("secret");
            dialog.cmdOK->click();
        });
        ASSERT_TRUE(run.start(start)) << messages.texts().join(" / ").toStdString();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(messages.titles().value(0), "New Office");
        // The question and the news name the file in full.
        EXPECT_TRUE(messages.texts().value(0).contains(QDir::toNativeSeparators(path))) << messages.texts().value(0).toStdString();
        EXPECT_TRUE(messages.texts().value(1).contains(QDir::toNativeSeparators(path))) << messages.texts().value(1).toStdString();
        EXPECT_EQ(shownLogon, "ann");
        EXPECT_TRUE(run.main.isVisible());
        EXPECT_TRUE(run.main.close());
    }

    // The next start opens the same database and asks for the logon.
    messages.clear();
    ProgramRun run;
    QString shownDatabase;
    onLogonDialog([&](LogonDialog& dialog) {
        shownDatabase = dialog.txtDatabase->text();
        dialog.cmdCancel->click();
    });
    EXPECT_FALSE(run.start());
    EXPECT_EQ(shownDatabase, path);
    EXPECT_TRUE(messages.texts().isEmpty()); // no new office offered again
    EXPECT_FALSE(run.main.isVisible());
}

TEST_F(StartupTest, AFirstStartWhereTheDataFolderCannotBeWrittenSaysSoAndAsksNothing)
{
    // A file stands where the data folder would be made.
    QFile inTheWay(dir.filePath("data"));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    ProgramRun run;
    shell::StartupOptions start;
    start.askFirstRun = [](shell::frmMain&) {
        ADD_FAILURE() << "the employee's details are not asked for";
        return std::optional<FirstRunAnswers>();
    };
    bool databasePartShown = false;
    onLogonDialog([&](LogonDialog& dialog) {
        databasePartShown = dialog.databaseShown();
        dialog.cmdCancel->click();
    });
    EXPECT_FALSE(run.start(start));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("cannot be written")) << messages.texts().first().toStdString();
    EXPECT_TRUE(databasePartShown) << "the logon dialog lets the user choose another place";
}

TEST_F(StartupTest, AnOfficeAStoppedRestoreLeftAsideIsPutBackBeforeTheLogonAndSaidSo)
{
    // A restore of an earlier program stopped between its two renames: no
    // file at the office's path, the office under its set-aside name.
    const QString path = createOffice();
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".before-restore")));
    ProgramRun run;
    shell::StartupOptions start;
    start.commandLine = {"-lann", "-psecret"};
    // A dialog (the logon's, a new office's) means the office was not
    // found: closed, and said.
    bool dialogShown = false;
    QTimer guard;
    guard.setInterval(10);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->reject();
        }
    });
    guard.start();
    const bool started = run.start(start);
    guard.stop();
    EXPECT_FALSE(dialogShown);
    ASSERT_TRUE(started) << messages.texts().join(" / ").toStdString();
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("has been put back in its place")))
        << messages.texts().first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".before-restore")));
    EXPECT_EQ(sessionRows(path), 1);
    EXPECT_TRUE(run.main.close());
}
