#pragma once

#include "controls/ui/LookupBox.h"

namespace tavrell {
class DBase;
}
namespace tavrell::controls {


/// The lookup boxes of the message and flag dialogs, made of the program's
/// lookup field `LUText`. An employee box offers every user (id 0) and none
/// (id -1), and starts at none, so nothing is sent before a user is chosen.
LookupBoxFactory luTextLookupBoxes(DBase& db);

} // namespace tavrell::controls
