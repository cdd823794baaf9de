/*
 * Puts the engine's collected messages before the user; an empty list opens no box.
 */
#include "positions/EngineMessages.h"

#include "foundation/AppMsgBox.h"

namespace tavrell::positions {

void showEngineMessages(const EngineMessages& messages)
{
    for (const EngineMessage& m : messages)
        AppMsgBox(m.text, vbOKOnly, m.title);
}

} // namespace tavrell::positions
