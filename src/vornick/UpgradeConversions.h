#pragma once

#include "vornick/StagingOffice.h"

namespace tavrell::vornick {

/// The conversion of an office of version 6 to 6.5, on its working copy:
/// the picture of a contact (`clients.HasImage`, False for rows added later,
/// and `clients.Image`). Columns already there are left as they are; rows
/// already there are not changed.
void Convert6To65(StagingOffice& staging, const UpgradeProgress& progress);

} // namespace tavrell::vornick
