#include "foundation/ui/GuardedApplication.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Currency.h"
#include "foundation/DbError.h"

namespace tavrell {

namespace {

// An error told while another is being told (its message box runs an event
// loop of its own) is told too, but a loop of errors ends at this depth.
constexpr int MaxToldAtOnce = 3;
int toldNow = 0;

void tell(const std::exception& error)
{
    HourglassOff();
    if (toldNow >= MaxToldAtOnce)
        return;
    ++toldNow;
    struct Done {
        ~Done() { --toldNow; }
    } done;
    AppMsgBox(GuardedApplication::uncaughtErrorText(error), vbExclamation);
}

} // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    return notifyGuarded(*this, receiver, event);
}

bool GuardedApplication::notifyGuarded(QApplication& application, QObject* receiver, QEvent* event)
{
    try {
        return application.QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        tell(error);
    }
    return false;
}

QString GuardedApplication::uncaughtErrorText(const std::exception& error)
{
    const QString stopped = QStringLiteral("The command was stopped before it finished.\n\n");
    if (dynamic_cast<const AmountOutOfRange*>(&error))
        return stopped + QStringLiteral("An amount it worked out is larger than the largest amount the program can "
                                        "hold, ")
               + largestAmountText() + QStringLiteral(". Check the amounts, quantities and prices it uses.");
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return stopped + db->text();
    return stopped + QString::fromUtf8(error.what());
}

} // namespace tavrell
