#include "ControlsInstall.h"

#include "controls/UDFMaster.h"
#include "controls/ui/FieldPickers.h"
#include "controls/ui/ProgramFieldPickers.h"
#include "shell/SessionStartSteps.h"
#include "shell/ui/ProgramContext.h"

namespace tavrell {

void installControls(ProgramContext& program)
{
    static ProgramFieldPickers fieldPickersOfProgram;
    setFieldPickers(&fieldPickersOfProgram);
    // After the message polling starts, before the recent lists load.
    program.sessionStart().add(QStringLiteral("user-defined fields"), SessionStartRank::Messages + 100,
                               [] { UDFMaster1().LoadAllUDFs(); });
}

} // namespace tavrell
