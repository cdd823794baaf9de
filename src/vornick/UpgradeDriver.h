#pragma once

#include "foundation/DBase.h"
#include "vornick/StagingOffice.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tavrell::vornick {

class OldOfficeReader;

/// One step of the upgrade chain, run on the working copy: a conversion
/// from one schema version to the next, or the refresh of the factory
/// reports. A step looks at the copy before it changes it, so that a copy
/// an earlier run left half done completes. Throws DbError (naming its
/// statement) or OfficeFileError; the upgrade then stops.
struct ConversionStep {
    QString name;          ///< "Convert6To65"
    QString progressText;  ///< "Converting 6 to 6.5..."
    std::function<void(StagingOffice& staging, const UpgradeProgress& progress)> run;
    /// The step's part on the new office, once the rows are written, in the
    /// same transaction; empty for most steps.
    std::function<void(DBase& office)> afterWrite;
};

/// The steps of the chain this program has; a step a later version brings is
/// not among them, and an office whose chain needs it is refused.
const QList<ConversionStep>& builtConversionSteps();

/// The names of the steps that bring an office of schema `version` (a
/// decimal as `decimalVersion` gives it) to the current version, in order;
/// nullopt for a version the upgrade does not know.
std::optional<QStringList> upgradeChain(const QString& version);

/// What the upgrade is asked to do.
struct UpgradeRequest {
    /// The old office: a Jet 4 .mdb file, only read.
    QString oldFile;
    /// The new office: a file (SQLite; an existing file is replaced only once
    /// the new one is complete, so the caller asks before) or an empty
    /// database on a PostgreSQL server.
    ConnectionSettings newOffice;
    /// Told each step, and the tables and rows of the copies.
    UpgradeProgress progress;
    /// The steps to take the chain's names from; empty: builtConversionSteps().
    QList<ConversionStep> steps;
    /// Opens the old file; empty: MdbToolsReader.
    std::function<std::unique_ptr<OldOfficeReader>(const QString& path)> openReader;
};

/// What the upgrade did.
struct UpgradeOutcome {
    QString oldVersion;     ///< as stored, in its shortest decimal form
    QStringList stepsRun;   ///< the names of the steps, in order
    qint64 rowsWritten = 0; ///< rows in the new office's tables
    /// Old values a conversion could not read, kept as they were: one line
    /// each, naming table, row id and column (unreadValueLine).
    QStringList unreadValues;
};

/// The line of `UpgradeOutcome::unreadValues` for one value.
QString unreadValueLine(const StagingOffice::UnreadValue& value);
/// The message of a finished upgrade with the values it kept unread listed
/// after upgradeSuccessText(); that text alone when there are none.
QString upgradeResultText(const QStringList& unreadValues);

/// Why the new office of an upgrade may not be written at `newOffice`: it is
/// the old file itself by any spelling (a link, "..", a relative path), or
/// one of the two is a journal of the other, so the new office put there
/// would replace the office the upgrade reads, which a failure midway would
/// then lose. Empty for any other file and for a server office.
QString newOfficeProblem(const QString& oldFile, const ConnectionSettings& newOffice);

/// Upgrades an old office into a new one: the old file's tables are copied
/// as they are into a working copy (StagingOffice), its version read as a
/// decimal, the chain of conversions run on the copy, and the result written
/// into a new office made from the schema (with its indexes), in one
/// transaction: every password stored as its hash (a Null as the empty
/// password the old program read it as), key generators past the highest
/// keys, `dbversion` the current version. A file office is made owner-only
/// in a private folder beside the target and renamed into place at the end.
///
/// Any failure stops the upgrade: OfficeFileError names the step and the
/// statement, no new office is left (an existing file at the target stays
/// as it was) and the old file is untouched. A target newOfficeProblem
/// refuses, a version the upgrade does not
/// know, and one whose chain needs a step this program lacks, are refused
/// before anything is written.
UpgradeOutcome UpgradeDatabase(const UpgradeRequest& request);

/// The part of UpgradeDatabase after the copy: the chain run on `staging`
/// and the new office written. Throws OfficeFileError as UpgradeDatabase.
UpgradeOutcome convertStagingOffice(StagingOffice& staging, const UpgradeRequest& request);

/// The message of a finished upgrade: "Data Conversion to 6.5 Successful."
/// with the version in the regional number form.
QString upgradeSuccessText();

} // namespace tavrell::vornick
