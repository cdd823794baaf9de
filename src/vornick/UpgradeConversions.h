#pragma once

#include "vornick/StagingOffice.h"

namespace tavrell::vornick {

/// The conversion of an office of version 6 to 6.5, on its working copy:
/// the picture of a contact (`clients.HasImage`, False for rows added later,
/// and `clients.Image`). Columns already there are left as they are; rows
/// already there are not changed.
void Convert6To65(StagingOffice& staging, const UpgradeProgress& progress);

/// The factory reports of an office of 4.0 or 4.1, after its conversion to
/// 4.2: its own factory copies (`reportsdef`, `rptcntlsdef`) are left
/// behind on the working copy, and the new office gets the program's set
/// in their place (CopyDefaultReportsIntoOffice) once its rows are in.
void CopyDefaultReports(StagingOffice& staging, const UpgradeProgress& progress);
/// The new office's part of CopyDefaultReports: the factory copies made
/// from the set the program ships.
void CopyDefaultReportsIntoOffice(DBase& office);

} // namespace tavrell::vornick
