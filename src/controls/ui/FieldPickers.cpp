/*
 * Holds the program's single FieldPickers pointer, null until one is installed.
 */
#include "controls/ui/FieldPickers.h"

namespace tavrell::controls {

namespace {
FieldPickers* g_pickers = nullptr;
}

void setFieldPickers(FieldPickers* pickers)
{
    g_pickers = pickers;
}

FieldPickers* fieldPickers()
{
    return g_pickers;
}

} // namespace tavrell
