#pragma once

#include <QString>

namespace tavrell::vornick {

class OldOfficeReader;
class StagingOffice;

/// The schema changes the conversions of an old office make on its working
/// copy (StagingOffice). Each first looks whether its change is there
/// already and then does only what is missing, so that an office an earlier
/// upgrade left half converted completes. Table and column names come from
/// the conversions, never from a user, and are matched without regard to
/// case. A change the engine refuses throws DbError with its statement; the
/// caller stops the upgrade.

/// Gives `table` the columns `AddedOn` (the moment of the change in every
/// row) and `AddedBy` (0 in every row), each only when it is missing.
void AddAddedColumns(StagingOffice& staging, const QString& table);
/// Gives `table` the column `LastModBy`, set to each row's `addedby`, when it
/// is missing. Throws DbError when the table has no `addedby`.
void AddLastModByColumn(StagingOffice& staging, const QString& table);
/// Makes `column` of `table` a Text column of `size` characters, or a Memo
/// column with `memo`, keeping every value whole (a value longer than the
/// new size is kept, not cut: the new office's columns hold it). Nothing
/// when the column has that type already.
void ChangeFieldType(StagingOffice& staging, const QString& table, const QString& column, int size, bool memo);
/// Gives `table` the auto-increment key `id`, numbering the rows it holds
/// 1, 2, ... in their order; nothing when it has a column `id`.
void AddAutoIdField(StagingOffice& staging, const QString& table);
/// Whether the old office takes part in replication. Always false here: the
/// old file is only read and never converted in place, so a replicated
/// file is upgraded as any other (its replication columns stay behind).
bool IsReplicable(const OldOfficeReader& old);

/// Creates one index on the working copy: `columns` separated by ";", in
/// their order, unique with `unique`. Skipped, without a word, when the
/// table or a column is missing or the table has an index of that name.
void CreateTableIndex(StagingOffice& staging, const QString& name, const QString& table, const QString& columns,
                      bool unique);
/// Creates the office's index set (Schema::indexSet) on the working copy,
/// skipping what cannot be made there; the primary keys are the tables' `id`
/// keys and need nothing more.
void CreateSecondaryIndexes(StagingOffice& staging);

} // namespace tavrell::vornick
