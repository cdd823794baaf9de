#pragma once

#include "vornick/StagingOffice.h"

namespace tavrell::vornick {

/// The conversion of an office of version 4.0 to 4.1, on its working copy:
/// the audit columns (`AddedOn`, `AddedBy` on four tables, `LastModBy` on
/// twenty-four), `lists.ListID` named `id`, `files.accnum` and
/// `rptcntls.data` widened, the activity duration and the columns
/// `palmid` and `billacc`, the person-type code list built from the
/// contacts, the user-field values in their sortable forms
/// (ConvertUdfValues) and the report captions of 4.1. Each step looks
/// first, so a copy converted once is left as it is.
void Convert40To41(StagingOffice& staging, const UpgradeProgress& progress);
/// Rewrites the date, time, number and currency values of the user-field
/// value table `table` (as `udfs` describes its columns) in their sortable
/// text forms, read with the old program's conventions (OldUserFieldValues)
/// whatever this machine's locale. A value that does not read is kept as it
/// was and noted on `staging` (noteUnreadValue). One read of the table and
/// one statement per column.
void ConvertUdfValues(StagingOffice& staging, const QString& table);
/// Gives every data-field row of the stored reports (`rptcntls`, `ctltype`
/// 2) whose text ends with `oldCaption` the caption `newCaption` after its
/// data reference ("table.column:"; the caption alone when there is no ":").
void ReplaceReportFieldCaption(StagingOffice& staging, const QString& oldCaption, const QString& newCaption);
/// Gives every section row (`ctltype` 3) whose text names `ListID` the
/// reference "<table>.id:Internal ID #".
void FixListIdReportSections(StagingOffice& staging);

/// The conversion of an office of version 4.1 to 4.2, on its working copy:
/// `choices.map` a whole number, the tables `modeling`, `rts` and `reflib`,
/// the fund and index links of `files` and the lot link `buyid` as whole
/// numbers keeping their values, seven text columns retyped keeping every
/// value whole, the new columns of `billsetup`, `ListFlds` and `Reports`,
/// the `id` keys of fifteen tables, `transaction` named `trans` and the code
/// columns `index` named `idx`. Each step looks first.
void Convert41To42(StagingOffice& staging, const UpgradeProgress& progress);

/// The conversion of an office of version 4.2 to 5, on its working copy:
/// the transaction types renumbered (MapOldTransType) in the transaction
/// that adds the lot columns of `trans`, so exactly once; the new columns of
/// `files`, `reminder`, `history`, `message` and `reflib` and the index
/// `fileidx`; the general tax columns of the mutual funds filled from their
/// `mut_` columns, which go; the tables of stored documents, their history
/// and permissions; the three library rights granted to every level; the
/// index set; and the lots of every investment account recomputed
/// (CalcAccountQuantities). Each step looks first.
void Convert42To5(StagingOffice& staging, const UpgradeProgress& progress);

/// The conversion of an office of version 5 to 6, on its working copy:
/// `sysinfo.NewsDelay` (1 in the first row), `users.ScheduleChanged`,
/// fourteen phone columns of `clients`, `Email` and `Email2` of 255
/// characters keeping every value whole, and the table `RSSFeeds`.
void Convert5To6(StagingOffice& staging, const UpgradeProgress& progress);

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
