/*
 * Tests the sample office offered at first run from three sides: the setup applied to a database
 * on either engine, the dialog with its choice, and the office file made at the first start. The
 * sides share one registration kept outside the test objects, which an OfferedSample makes and
 * withdraws again, so a test creates one before the setup or dialog that should see it. The
 * database tests fill the answers by hand, apply them and read the rows back with SQL or log on;
 * the dialog tests type and click, then read the answers from the widgets.
 */
#include "activities/ActivityQuery.h"
#include "foundation/DBase.h"
#include "foundation/FirstRun.h"
#include "foundation/Logon.h"
#include "foundation/Session.h"
#include "foundation/SqlDialect.h"
#include "foundation/ui/FirstRunDialog.h"
#include "setup/SampleOffice.h"
#include "setup/ui/SampleOfficeChoice.h"
#include "shell/ui/Startup.h"
#include "support/Installation.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::setup;

namespace {

/// The sample office of the tests' size offered at first run, and taken away again.
struct OfferedSample {
    OfferedSample() { registerSampleOffice(SampleShape{}); }
    // Runs also when a failed ASSERT leaves a test early; otherwise the offer would stay for later
    // tests in the process, and the dialog expected to have no sample choice would show one.
    ~OfferedSample() { setSampleOfficeChoice(std::nullopt); }
};

class SampleFirstRunTest : public test::InstalledDbTest {
protected:
    // Logs on through a DBase and a Session of its own, not the fixture's open connection, so the
    // result rests on what the first run stored. Both end with the call; only the result and the
    // recorded messages remain.
    LogonResult logOn(const QString& logon, const QString& password)
    {
        LogonRequest r;
        r.logon = logon;
        r.password = password;
        r.database = settings().engine == Engine::SQLite ? settings().path : QStringLiteral("server");
        r.connection = settings();
        DBase office;
        Session session;
        return DoLogon(office, session, r, nullptr);
    }
    // Collects texts over several logons, so a test that compares the exact list clears it before
    // each try.
    test::ScriptedMessages messages;
};
TAVRELL_BOTH_ENGINES(SampleFirstRunTest);

TEST_P(SampleFirstRunTest, TheFirstUserLogsOnToTheSampleOfficeAndTheOthersCannot)
{
    OfferedSample offered;
    ASSERT_TRUE(FirstRunSetup::isDue(db()));
    FirstRunAnswers answers;
    answers.Name = QStringLiteral("Pat Morgan");
    answers.Logon = QStringLiteral("pat");
    answers.Password = QStringLiteral("Secret1");
    answers.Company = QStringLiteral("Morgan Advisers");
    answers.sampleOffice = true;
    FirstRunSetup::apply(db(), answers);

    EXPECT_FALSE(FirstRunSetup::isDue(db()));
    EXPECT_GE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM clients")).toInt(), 40);
    // The first user and the sample's two other employees make three, in line with the exact count
    // of the others below.
    EXPECT_GE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE type = 0")).toInt(), 3);
    // The dates lie around today, not around the sample date.
    const QDate latest = SqlDialect::dateFromStorage(db().scalar(QStringLiteral("SELECT MAX(StartD) FROM reminder"))).date();
    EXPECT_GE(latest, QDate::currentDate());
    const QDate traded = SqlDialect::dateFromStorage(db().scalar(QStringLiteral("SELECT MAX(transdate) FROM trans"))).date();
    EXPECT_LE(traded, QDate::currentDate());
    // Allows a gap of up to three months: on 20 December the last trade must lie between 20
    // September and that day.
    EXPECT_GE(traded, QDate::currentDate().addMonths(-3));

    // The planner's own query finds the first user's week around today.
    Session pat;
    // Filled by hand rather than by a logon, so that the planner's query is checked apart from
    // DoLogon. The first user has the id 1.
    pat.VisibleUsers = {{QStringLiteral("Pat Morgan"), 1, 0, false}};
    activities::ActivityFilter week;
    week.userId = 1;
    week.from = QDate::currentDate().addDays(-3);
    week.to = QDate::currentDate().addDays(3);
    EXPECT_GE(activities::LoadActivities(db(), pat, week, {}, QDate::currentDate(), nullptr).size(), 3);

    EXPECT_EQ(logOn(QStringLiteral("pat"), QStringLiteral("Secret1")), LogonResult::LoggedOn) << messages.texts().join(u'\n').toStdString();
    // The sample's other employees have no password until the administrator gives them one.
    const QStringList others = [&] {
        QStringList logons;
        db().readRows(QStringLiteral("SELECT Logon FROM users WHERE type = 0 AND id <> 1 ORDER BY id"), {}, [&](QSqlQuery& q) {
            while (q.next())
                logons << q.value(0).toString();
        });
        return logons;
    }();
    // Stops the test here if the list is wrong: with no names the loop below would pass without
    // trying a single logon.
    ASSERT_EQ(others.size(), 2);
    // Two logons with three passwords each, an empty one, the first user's and the logon itself,
    // make six tries, and each must fail with the same single message.
    for (const QString& logon : others)
        for (const QString& password : {QString(), QStringLiteral("Secret1"), logon}) {
            messages.clear();
            EXPECT_EQ(logOn(logon, password), LogonResult::Failed) << logon.toStdString() << " / " << password.toStdString();
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("You have entered an invalid password.")});
        }
    // Refused guesses can't rule out some other stored password, so the column itself is checked.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE type = 0 AND id <> 1 AND Password IS NOT NULL")).toInt(), 0)
        << "no built-in password";
    // The workgroup and the room never log on: "na", as the administration stores it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE type <> 0 AND (Logon <> 'na' OR Password <> 'na')")).toInt(), 0);
}

TEST_P(SampleFirstRunTest, AnEmptyOfficeStaysEmpty)
{
    // The sample is on offer but the answers leave sampleOffice unset: an offer alone must not
    // fill the office.
    OfferedSample offered;
    FirstRunAnswers answers;
    answers.Logon = QStringLiteral("pat");
    FirstRunSetup::apply(db(), answers);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM clients")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM trans")).toInt(), 0);
}

TEST(SampleFirstRunDialog, OffersTheSampleOfficeBesideAnEmptyOne)
{
    {
        // Lives in a block of its own before the offer is made. Its optSample is null, so code
        // that uses the pointer has to check it first.
        FirstRunDialog plain;
        EXPECT_EQ(plain.optSample, nullptr) << "nothing to offer without a sample office";
        EXPECT_FALSE(plain.answers().sampleOffice);
    }
    OfferedSample offered;
    FirstRunDialog dialog;
    dialog.show();
    ASSERT_NE(dialog.optSample, nullptr);
    EXPECT_EQ(dialog.optSample->text(), QStringLiteral("Start with a &sample office"));
    EXPECT_TRUE(dialog.optEmpty->isChecked()) << "an empty office unless the user asks";
    QTest::keyClicks(dialog.txtName, QStringLiteral("Pat Morgan"));
    QTest::keyClicks(dialog.txtLogon, QStringLiteral("pat"));
    QTest::keyClicks(dialog.txtPassword, QStringLiteral("Secret123"));
    QTest::keyClicks(dialog.txtConfirm, QStringLiteral("Secret123"));
    EXPECT_FALSE(dialog.answers().sampleOffice);
    // Clicks near the left edge, on the button's indicator: a radio button can be wider than its
    // caption, and a click in its middle may then miss the part that reacts.
    QTest::mouseClick(dialog.optSample, Qt::LeftButton, {}, QPoint(5, dialog.optSample->height() / 2));
    EXPECT_TRUE(dialog.optSample->isChecked());
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog is closed but not destroyed, so its answers can still be read.
    EXPECT_TRUE(dialog.answers().sampleOffice);
    EXPECT_EQ(dialog.answers().Logon, QStringLiteral("pat"));
}

TEST(SampleFirstRunDialog, AltAndALetterReachesTheSampleOfficeAndNoLetterServesTwo)
{
    OfferedSample offered;
    FirstRunDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Qt delivers Alt shortcuts only within the active window, hence the wait before any key is
    // sent.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_NE(dialog.optSample, nullptr);
    // Every underlined letter of the dialog, of its captions, choices and buttons.
    QMap<QChar, QStringList> owners;
    // Files a caption under the letter after its first marking ampersand. "Start with a &sample
    // office" has it at index 13, so the caption goes under "s". Lower case makes "&S" and "&s"
    // clash, as they do on the keyboard.
    const auto note = [&](const QString& text) {
        const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
        if (at >= 0)
            owners[text.at(at + 1).toLower()] << QString(text).remove(u'&');
    };
    for (QLabel* label : dialog.findChildren<QLabel*>())
        note(label->text());
    // QAbstractButton takes in the radio buttons as well as the push buttons.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        note(button->text());
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << "Alt+" << QString(it.key()).toStdString() << " serves "
                                        << it.value().join(QStringLiteral(", ")).toStdString();
    // Keeps the loop above from passing merely because few or no letters were found.
    EXPECT_GE(owners.size(), 10);

    // Starts in a text field, where a plain S would be typed, to show that Alt+S still reaches the
    // choice.
    dialog.txtName->setFocus();
    EXPECT_TRUE(dialog.optEmpty->isChecked());
    QTest::keyClick(dialog.txtName, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.optSample);
    // The key clicks the choice as a mouse would, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.optSample->isChecked(); }, 2000));
    EXPECT_TRUE(dialog.answers().sampleOffice);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.optEmpty->isChecked(); }, 2000)) << "and back to the empty office";
}

} // namespace

namespace {

// The first start on a computer: the office file made with the sample in it
// is its owner's only, like any other office file.
TEST(SampleFirstRunFile, TheNewOfficeFileIsTheOwnersOnly)
{
    // Declared first and so destroyed last, after the database below has let go of its file in the
    // folder.
    QTemporaryDir dir;
    test::Installation installation(dir.path());
    OfferedSample offered;
    FirstRunAnswers answers;
    answers.Name = QStringLiteral("Pat Morgan");
    answers.Logon = QStringLiteral("pat");
    answers.Password = QStringLiteral("Secret1");
    answers.sampleOffice = true;
    const QString path = dir.filePath(QStringLiteral("offices/office.db"));
    DBase db;
    shell::CreateOffice(db, path, answers);
    // Only the group's and others' read and write bits count. A file of mode 600 leaves nothing
    // under this mask; one of mode 644 leaves two read bits and fails.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(path) & others, QFile::Permissions{});
    ASSERT_TRUE(db.DBInit(ConnectionSettings::sqlite(path)));
    EXPECT_GE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM trans")).toInt(), 700);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Logon FROM users WHERE id = 1")).toString(), QStringLiteral("pat"));
}

} // namespace
