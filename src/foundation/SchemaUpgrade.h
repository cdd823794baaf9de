#pragma once

namespace tavrell {

class DBase;

/// Brings an office database that an earlier build of the program created
/// up to the schema: adds the columns and indexes the schema has gained, and
/// turns price columns that an older file keeps as money (ten-thousandths)
/// or as doubles into exact prices (hundred-millionths), values converted in
/// place, and widens whole-number columns the schema now keeps as doubles.
/// Runs in one transaction: all of it lands or none. A database
/// without the system table (new, or not an office's) is left alone, and a
/// current one is only read.
///
/// Throws DbError when the engine refuses a change; nothing is changed then.
void upgradeOfficeSchema(DBase& db);

/// upgradeOfficeSchema for an office that holds this program's schema
/// version. One of an older or a newer version is left as it is: the logon
/// refuses it, and the database utility (or a newer program) upgrades it
/// from what it holds, not from what this program made of it.
void upgradeOfficeSchemaOfThisVersion(DBase& db);

} // namespace tavrell
