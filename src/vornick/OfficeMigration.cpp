/*
 * Brings an office to a target schema version by running the chain of steps that leads there, then
 * hashes passwords still stored as typed and brings tables and indexes up to date. The whole chain
 * is worked out before the first change, and each step commits together with its version stamp.
 * The version last committed is carried along, so that an error can say where the office stands.
 * This program's own list of steps is empty, so with it only an office already at the current
 * version is accepted, and that office still gets the hashing and the schema pass.
 */
#include "vornick/OfficeMigration.h"

#include "foundation/DbError.h"
#include "foundation/PasswordHash.h"
#include "foundation/Schema.h"
#include "foundation/SchemaUpgrade.h"

#include <QSqlQuery>
#include "vornick/OfficeFile.h"

namespace tavrell::vornick {

namespace {

QString storedOfficeVersion(DBase& office)
{
    QVariant stored;
    try {
        stored = office.scalar(QStringLiteral("SELECT dbversion FROM sysinfo"));
    } catch (const DbError& e) {
        throw OfficeFileError(QStringLiteral("The database %1 is not an office database of this program: %2")
                                  .arg(office.settings().describe(), e.text()));
    }
    // Versions are compared as exact strings further on, so the stored value is first put into the
    // form decimalVersion gives; the steps and the target must be written in that form too.
    const std::optional<QString> version = decimalVersion(stored);
    if (!version)
        throw OfficeFileError(QStringLiteral("The version of the database %1 (sysinfo.dbversion) is not known.")
                                  .arg(office.settings().describe()));
    return *version;
}

// The version passed in must be the last one committed, since the text tells the user that the
// office is at it. An empty sql leaves out the part about the statement.
[[noreturn]] void stepFailed(const QString& step, const QString& why, const QString& sql, const QString& version)
{
    QString text = QStringLiteral("The upgrade stopped at \"%1\"").arg(step);
    text += sql.isEmpty() ? QStringLiteral(":\n\n") : QStringLiteral(", in the statement\n\n%1\n\n").arg(sql);
    text += why + QStringLiteral("\n\nThat step was undone; the database is at version %1.").arg(version);
    throw OfficeFileError(text);
}

/// The logon accepts nothing but a hash: an employee's password an older
/// file kept as it was typed is replaced by its hash, in one transaction.
/// Workgroups and equipment hold "na" and never log on.
void hashStoredPasswords(DBase& office)
{
    // The rows are gathered first, so that no UPDATE runs while the query is still reading, and an
    // office with nothing to hash opens no transaction. Values that are already hashes are passed
    // over, so a later run does not hash them twice.
    QList<QPair<int, QString>> clear;
    office.readRows(QStringLiteral("SELECT id, Password FROM users WHERE type = 0 AND Password IS NOT NULL"), {},
                    [&clear](QSqlQuery& q) {
                        while (q.next())
                            if (const QString stored = q.value(1).toString(); !PasswordHash::isHash(stored))
                                clear.append({q.value(0).toInt(), stored});
                    });
    if (clear.isEmpty())
        return;
    DBase::Transaction tx(office);
    for (auto& [id, password] : clear) {
        office.Execute(QStringLiteral("UPDATE users SET Password = ? WHERE id = ?"), {PasswordHash::hash(password), id});
        // The password is a reference into the list, so the wipe reaches the list's own string and
        // not a copy.
        PasswordHash::wipe(password);
    }
    tx.commit();
}

} // namespace

const QList<MigrationStep>& officeMigrationSteps()
{
    // Static, because callers keep the reference and migrationRoad returns pointers into the list.
    static const QList<MigrationStep> steps;
    return steps;
}

std::optional<QList<const MigrationStep*>> migrationRoad(const QString& version, const QList<MigrationStep>& steps,
                                                        const QString& target)
{
    QList<const MigrationStep*> road;
    QString at = version;
    // With steps 1 to 2 and 2 to 3 and target 3, version 1 gives both steps, version 3 an empty
    // road, and version 4 nullopt.
    while (at != target) {
        const MigrationStep* next = nullptr;
        // The search runs to the end of the list, so of two steps with the same starting version
        // the later one is taken.
        for (const MigrationStep& s : steps)
            if (s.from == at)
                next = &s;
        if (!next)
            return std::nullopt;
        // The road points into the caller's list, which must outlive it unchanged.
        road << next;
        at = next->to;
        // A road without a circle uses a step at most once. With steps 1 to 2 and 2 to 1 and
        // target 3, the third entry exceeds the two steps and ends the loop.
        if (road.size() > steps.size())
            throw OfficeFileError(QStringLiteral("The upgrade steps of version %1 lead round in a circle.").arg(at));
    }
    return road;
}

bool migratesToCurrent(const QString& version)
{
    const std::optional<QString> decimal = decimalVersion(version);
    // An empty road still counts as a value, so the current version itself gives true.
    return decimal && migrationRoad(*decimal, officeMigrationSteps(), Schema::version()).has_value();
}

MigrationOutcome migrateOffice(DBase& office, const QList<MigrationStep>& steps, const QString& target,
                               const UpgradeProgress& progress)
{
    MigrationOutcome outcome;
    tellProgress(progress, QStringLiteral("Checking database configuration..."));
    outcome.oldVersion = storedOfficeVersion(office);
    // The road is found first, so that a version without one changes nothing.
    const std::optional<QList<const MigrationStep*>> found = migrationRoad(outcome.oldVersion, steps, target);
    if (!found)
        throw OfficeFileError(QStringLiteral("The database %1 is of version %2, which this program cannot bring to "
                                             "version %3. Nothing was changed.")
                                  .arg(office.settings().describe(), outcome.oldVersion, target));
    const QList<const MigrationStep*>& road = *found;
    QString version = outcome.oldVersion;
    for (const MigrationStep* step : std::as_const(road)) {
        tellProgress(progress, step->progressText);
        try {
            DBase::Transaction tx(office);
            step->run(office);
            // Stamped in the same transaction as the step's work, so the recorded version cannot
            // part from what the tables hold.
            office.Execute(QStringLiteral("UPDATE sysinfo SET dbversion = ?"), {step->to});
            tx.commit();
        } catch (const DbError& e) {
            // The version is moved on only after the commit, so here it still names the state
            // before the failed step.
            stepFailed(step->progressText, e.text(), e.sql(), version);
        } catch (const OfficeFileError& e) {
            stepFailed(step->progressText, e.text(), QString(), version);
        }
        version = step->to;
        ++outcome.stepsRun;
    }
    const QString hashing = QStringLiteral("Replacing stored passwords by their hashes...");
    tellProgress(progress, hashing);
    try {
        hashStoredPasswords(office);
    } catch (const DbError& e) {
        stepFailed(hashing, e.text(), e.sql(), version);
    }
    const QString finishing = QStringLiteral("Bringing the tables and indexes up to date...");
    tellProgress(progress, finishing);
    try {
        // Runs even when no step did, because the schema can gain columns and indexes within a
        // version. A failure here leaves the steps and hashes already committed in place.
        upgradeOfficeSchema(office);
    } catch (const DbError& e) {
        stepFailed(finishing, e.text(), e.sql(), version);
    }
    outcome.newVersion = version;
    return outcome;
}

MigrationOutcome migrateOffice(DBase& office, const UpgradeProgress& progress)
{
    return migrateOffice(office, officeMigrationSteps(), Schema::version(), progress);
}

} // namespace tavrell::vornick
