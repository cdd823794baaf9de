#include "records/ui/RecordsInstall.h"

#include "records/ui/frmEditSplitPrice.h"
#include "shell/ui/ProgramContext.h"

namespace tavrell::records {

void installRecords(shell::ProgramContext& program)
{
    DBase& db = program.db();
    const auto editor = [&db] { return std::make_unique<PriceSplitEditor>(db); };
    program.addGridEditor(QStringLiteral("price"), editor);
    program.addGridEditor(QStringLiteral("split"), editor);
}

} // namespace tavrell::records
