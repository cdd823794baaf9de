#include "support/DbFixture.h"
#include "support/ProgramArguments.h"
#include "foundation/LogonThrottle.h"
#include "foundation/PasswordHash.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace tavrell::test {
int& programArgc()
{
    static int argc = 0;
    return argc;
}
char**& programArgv()
{
    static char** argv = nullptr;
    return argv;
}
namespace {

/// The program's count of failed logons starts afresh with each test, on
/// the steady clock: tests log on wrongly on purpose.
class FreshLogonThrottle : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        tavrell::LogonThrottle::shared().clear();
        tavrell::LogonThrottle::shared().setClock({});
    }
};

} // namespace

} // namespace tavrell::test

// Every suite runs with a QApplication, so widget tests and logic tests share
// one main; the platform is offscreen unless the environment says otherwise.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own dialogs, never the desktop's: a test drives and
    // closes a file dialog as a widget, and a desktop's dialog (through a
    // portal the machine may or may not run) is none it could reach.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    // The suites' expected dates, amounts and typed entries are written in
    // the forms of a machine set to the C locale ("1,234.50"); the machine's
    // own locale (a German one reads "1,5" where they type "1.5") must not
    // change what a test sees. That locale groups thousands, which
    // QLocale::c() leaves out. A test of another locale sets it and puts
    // this one back.
    QLocale fixed(QLocale::C);
    fixed.setNumberOptions(QLocale::DefaultNumberOptions);
    QLocale::setDefault(fixed);
    // Hashing at the programs' cost made up most of the suites' time; what a
    // test checks of a password never depends on the cost.
    tavrell::PasswordHash::setCost(tavrell::PasswordHash::Cost::Minimum);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new tavrell::test::FreshLogonThrottle);
    tavrell::test::programArgc() = argc;
    tavrell::test::programArgv() = argv;
    const int result = RUN_ALL_TESTS();
    tavrell::test::dropLentOffice();
    return result;
}
