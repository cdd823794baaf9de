#pragma once

#include "shell/AutoScripts.h"

namespace tavrell::test {

/// A script step of `code` with its instructions, its five numbers and its text (strfld1).
inline shell::AutoStep autoStep(shell::AutoStepCode code, const QString& instructions, std::array<qint32, 5> ints = {},
                                const QString& text = {})
{
    shell::AutoStep s;
    s.activity = int(code);
    s.InStruc = instructions;
    s.intfld = ints;
    s.strfld[0] = text;
    return s;
}

} // namespace tavrell::test
