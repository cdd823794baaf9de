#pragma once

#include "foundation/DBase.h"
#include "vornick/StagingOffice.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tavrell::vornick {

/// One step of the upgrade of an office of this program: from the schema
/// version `from` to `to`, run in one transaction with the stamp of `to`.
struct MigrationStep {
    QString from;
    QString to;
    QString progressText;
    std::function<void(DBase& office)> run;
};

/// The steps of this program after the first version it made; none yet.
const QList<MigrationStep>& officeMigrationSteps();

/// The steps of `steps` that lead from `version` to `target`, in order
/// (none when it is `target`); nullopt when no road leads there.
std::optional<QList<const MigrationStep*>> migrationRoad(const QString& version, const QList<MigrationStep>& steps,
                                                        const QString& target);

/// Whether an office stamped `version` is the current one or one that
/// migrateOffice brings up to date: the only offices the programs can open.
bool migratesToCurrent(const QString& version);

/// What the migration found and did.
struct MigrationOutcome {
    QString oldVersion;
    QString newVersion;
    int stepsRun = 0;
};

/// Brings an office of this program (an SQLite file or a PostgreSQL
/// server), which `office` has open as it is (DBase::openAsIs), to the
/// version `target` in place: from its `dbversion` the steps of `steps` are
/// run in the order they lead on, each in one transaction that also stamps
/// its version, and then the office gets what the schema has gained within
/// the version (upgradeOfficeSchema, one transaction of its own: columns,
/// indexes, price columns). A version newer than `target`, or one from which
/// no step leads on, is refused before anything changes; a failing step
/// leaves the office at the version of the last step that landed and throws
/// OfficeFileError naming the step and the statement.
MigrationOutcome migrateOffice(DBase& office, const QList<MigrationStep>& steps, const QString& target,
                               const UpgradeProgress& progress = {});

/// migrateOffice with this program's steps to the current version.
MigrationOutcome migrateOffice(DBase& office, const UpgradeProgress& progress = {});

} // namespace tavrell::vornick
