/*
 * Gives the controls the program's field pickers and queues the loading of user-defined fields for
 * the session start.
 */
#include "ControlsInstall.h"

#include "controls/UDFMaster.h"
#include "controls/ui/FieldPickers.h"
#include "controls/ui/ProgramFieldPickers.h"
#include "shell/SessionStartSteps.h"
#include "shell/ui/ProgramContext.h"

namespace tavrell {

void installControls(shell::ProgramContext& program)
{
    // Static, because only its address is handed over and must stay valid after this returns.
    static controls::ProgramFieldPickers fieldPickersOfProgram;
    controls::setFieldPickers(&fieldPickersOfProgram);
    // After the message polling starts, before the recent lists load.
    program.sessionStart().add(QStringLiteral("user-defined fields"), shell::SessionStartRank::Messages + 100,
                               [] { controls::UDFMaster1().LoadAllUDFs(); });
}

} // namespace tavrell
