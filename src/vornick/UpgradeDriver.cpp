#include "vornick/UpgradeDriver.h"

#include "foundation/OfficeLocation.h"
#include "foundation/PasswordHash.h"
#include "vornick/MdbToolsReader.h"
#include "vornick/OfficeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace tavrell::vornick {

namespace {

/// Rows handed to the new office's bulk insert at a time.
constexpr int WriteBatch = 2000;

const QString UpgradeStepName = QStringLiteral("Writing the new database...");

/// The words every failure ends with: what was and was not changed.
QString nothingWritten(const UpgradeRequest& request)
{
    QString text = QStringLiteral("No new database was written");
    if (request.newOffice.engine == Engine::SQLite && QFileInfo::exists(request.newOffice.path))
        text += QStringLiteral(" (%1 is as it was)").arg(QDir::toNativeSeparators(request.newOffice.path));
    text += QStringLiteral(".");
    if (!request.oldFile.isEmpty())
        text += QStringLiteral(" The old database %1 was not changed.").arg(QDir::toNativeSeparators(request.oldFile));
    return text;
}

/// The upgrade's own message, passed on as it is by the steps around it.
class UpgradeStopped : public OfficeFileError {
public:
    using OfficeFileError::OfficeFileError;
};

[[noreturn]] void stopped(const UpgradeRequest& request, const QString& step, const QString& why, const QString& sql = {})
{
    QString text = QStringLiteral("The upgrade stopped at \"%1\"").arg(step);
    if (!sql.isEmpty())
        text += QStringLiteral(", in the statement\n\n%1\n\n").arg(sql);
    else
        text += QStringLiteral(":\n\n");
    text += why + QStringLiteral("\n\n") + nothingWritten(request);
    throw UpgradeStopped(text);
}

/// Runs `work` as the part `step` of the upgrade: a failure becomes the
/// upgrade's message, naming the step and the statement.
template <typename Work>
void asStep(const UpgradeRequest& request, const QString& step, Work&& work)
{
    try {
        work();
    } catch (const UpgradeStopped&) {
        throw;
    } catch (const DbError& e) {
        stopped(request, step, e.text(), e.sql());
    } catch (const OfficeFileError& e) {
        stopped(request, step, e.text());
    } catch (const std::exception& e) {
        stopped(request, step, QString::fromLocal8Bit(e.what()));
    }
}

QString readVersion(StagingOffice& staging)
{
    if (!staging.hasColumn(QStringLiteral("sysinfo"), QStringLiteral("dbversion")))
        throw OfficeFileError(QStringLiteral("The old database has no table sysinfo with the column dbversion: it is "
                                             "not an office database of the program."));
    QVariant stored;
    bool found = false;
    staging.db().readRows(QStringLiteral("SELECT dbversion FROM sysinfo ORDER BY rowid LIMIT 1"), {},
                          [&](QSqlQuery& q) {
                              if (q.next()) {
                                  found = true;
                                  stored = q.value(0);
                              }
                          });
    if (!found)
        throw OfficeFileError(QStringLiteral("The table sysinfo of the old database has no row: its version is not "
                                             "known."));
    const std::optional<QString> version = decimalVersion(stored);
    if (!version)
        throw OfficeFileError(QStringLiteral("The version of the old database (sysinfo.dbversion) is %1, not a number.")
                                  .arg(stored.isNull() ? QStringLiteral("empty") : u'"' + stored.toString() + u'"'));
    return *version;
}

/// The steps of `chain`, from `steps`; refused when one is missing.
QList<const ConversionStep*> chainSteps(const QStringList& chain, const QList<ConversionStep>& steps,
                                        const QString& version)
{
    QList<const ConversionStep*> found;
    for (const QString& name : chain) {
        const ConversionStep* step = nullptr;
        for (const ConversionStep& s : steps)
            if (s.name == name)
                step = &s;
        if (!step)
            throw OfficeFileError(QStringLiteral("An office of version %1 needs the conversion step %2, which this "
                                                 "version of the program does not have yet.")
                                      .arg(version, name));
        found << step;
    }
    return found;
}

/// A column of the new office and the column of the working copy it is filled from.
struct CopiedColumn {
    const ColumnDef* target;
    const ColumnDef* source;
};

/// Writes the rows of one table of the copy into the new office.
qint64 writeTable(StagingOffice& staging, DBase& office, const TableDef& target, const TableDef& source,
                  const std::function<void(qint64)>& rowsDone)
{
    QList<CopiedColumn> shared;
    for (const ColumnDef& c : target.columns)
        if (const ColumnDef* s = source.column(c.name))
            shared.append(CopiedColumn{&c, s});
    if (shared.isEmpty())
        return 0;
    // A column Null in every row is left to the new office's own default
    // (Null, or the default its schema gives): a wide old table of few
    // columns in use is written by those columns only. One pass counts them.
    QList<CopiedColumn> columns;
    {
        QStringList counts;
        for (const CopiedColumn& c : std::as_const(shared))
            counts << QStringLiteral("count(%1)").arg(StagingOffice::quoted(c.source->name));
        staging.db().readRows(QStringLiteral("SELECT %1 FROM %2").arg(counts.join(QStringLiteral(", ")), StagingOffice::quoted(source.name)),
                              {}, [&](QSqlQuery& q) {
                                  if (!q.next())
                                      return;
                                  for (int i = 0; i < shared.size(); ++i)
                                      if (q.value(i).toLongLong() > 0
                                          || shared[i].target->name.compare(QStringLiteral("Password"), Qt::CaseInsensitive) == 0)
                                          columns << shared[i];
                              });
    }
    if (columns.isEmpty())
        return 0;
    QStringList names;
    QStringList selected;
    for (const CopiedColumn& c : std::as_const(columns)) {
        names << c.target->name;
        selected << StagingOffice::quoted(c.source->name);
    }
    const bool users = target.name.compare(QStringLiteral("users"), Qt::CaseInsensitive) == 0;
    const int password = users ? int(names.indexOf(QStringLiteral("Password"))) : -1;
    const int key = int(names.indexOf(target.key));
    const SqlDialect& dialect = office.dialect();

    office.Execute(QStringLiteral("DELETE FROM %1").arg(target.name));
    QList<QVariantList> batch;
    batch.reserve(WriteBatch);
    qint64 written = 0;
    staging.db().readAllRows(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(selected.join(QStringLiteral(", ")), StagingOffice::quoted(source.name)),
        {}, [&](QSqlQuery& q) {
            while (q.next()) {
                QVariantList row;
                row.reserve(columns.size());
                for (int i = 0; i < columns.size(); ++i) {
                    const CopiedColumn& c = columns[i];
                    QVariant value = SqlDialect::fromStorage(q.value(i), c.source->type);
                    if (i == password) {
                        // The old program read a Null password as an empty one.
                        const QString clear = value.toString();
                        if (!PasswordHash::isHash(clear))
                            value = PasswordHash::hash(clear);
                    } else if (!value.isNull() && c.source->type != c.target->type
                               && dialect.toStorage(value, c.target->type).isNull()) {
                        throw OfficeFileError(
                            QStringLiteral("The value \"%1\" of the column %2 of the table %3 (row %4) is no value of "
                                           "the column's type in the new database.")
                                .arg(value.toString(), c.target->name, target.name,
                                     key >= 0 ? q.value(key).toString() : QString::number(written + batch.size() + 1)));
                    }
                    row << value;
                }
                batch << row;
                if (batch.size() == WriteBatch) {
                    written += office.bulkInsert(target.name, names, batch);
                    batch.clear();
                    rowsDone(written);
                }
            }
        });
    if (!batch.isEmpty())
        written += office.bulkInsert(target.name, names, batch);
    rowsDone(written);
    if (target.autoKey() && names.contains(target.key, Qt::CaseInsensitive))
        office.syncKeyGenerator(target.name);
    return written;
}

/// Makes an index of the new office. A unique one that rows of the old
/// office would break (two month-end rows of one account and day) is made
/// without the promise, so that no row is lost; it still serves the reads.
void createIndex(DBase& office, const TableDef& table, const IndexDef& index)
{
    const QString sql = office.dialect().createIndexSql(table, index);
    if (sql.isEmpty())
        return;
    if (!index.unique) {
        office.Execute(sql);
        return;
    }
    try {
        DBase::Transaction attempt(office);
        office.Execute(sql);
        attempt.commit();
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::Constraint)
            throw;
        // Made at an open once the rows are mended (two employees of one logon).
        if (index.onlyWhenUnique)
            return;
        IndexDef plain = index;
        plain.unique = false;
        office.Execute(office.dialect().createIndexSql(table, plain));
    }
}

/// Fills the new office `office` has open (empty, just made from the
/// schema) from the working copy, in one transaction.
qint64 writeOffice(StagingOffice& staging, DBase& office, const UpgradeRequest& request,
                   const QList<const ConversionStep*>& steps)
{
    QList<QPair<const TableDef*, const TableDef*>> tables;
    qint64 total = 0;
    for (const TableDef& t : Schema::office().tables()) {
        const TableDef* source = staging.table(t.name);
        // A table the old office left empty keeps the new office's own rows
        // (the first user, the code lists, the user-field slots).
        if (!source)
            continue;
        const qint64 rows = staging.rowCount(source->name);
        if (rows == 0)
            continue;
        tables.append(qMakePair(&t, source));
        total += rows;
    }
    DBase::Transaction tx(office);
    office.createSchema();
    // The indexes are made once the rows are in: built from the loaded rows
    // at once, not grown row by row.
    for (const TableDef& t : Schema::office().tables())
        for (const IndexDef& i : t.indexes)
            if (!office.dialect().createIndexSql(t, i).isEmpty())
                office.Execute(QStringLiteral("DROP INDEX %1").arg(i.name));
    qint64 done = 0;
    for (const auto& [target, source] : std::as_const(tables)) {
        const QString text = QStringLiteral("Writing the new database: %1...").arg(target->name);
        tellProgress(request.progress, text, done, total);
        const qint64 before = done;
        done += writeTable(staging, office, *target, *source,
                           [&](qint64 rows) { tellProgress(request.progress, text, before + rows, total); });
    }
    for (const ConversionStep* step : steps)
        if (step->afterWrite)
            asStep(request, step->progressText, [&] {
                tellProgress(request.progress, step->progressText, done, total);
                step->afterWrite(office);
            });
    tellProgress(request.progress, QStringLiteral("Writing the new database: indexes..."), done, total);
    for (const TableDef& t : Schema::office().tables())
        for (const IndexDef& i : t.indexes)
            createIndex(office, t, i);
    office.Execute(QStringLiteral("UPDATE sysinfo SET dbversion = ?"), {Schema::version()});
    tx.commit();
    return done;
}

void writeNewOffice(StagingOffice& staging, const UpgradeRequest& request, const QList<const ConversionStep*>& steps,
                    UpgradeOutcome& outcome)
{
    const ConnectionSettings& target = request.newOffice;
    if (target.engine == Engine::SQLite) {
        if (target.path.isEmpty())
            throw OfficeFileError(QStringLiteral("No path was given for the new database."));
        if (const QString problem = newOfficeFolderProblem(target.path); !problem.isEmpty())
            throw OfficeFileError(problem);
        // A file there is replaced with its journals, and never while a
        // program works in it: a log left there would be read into the new office.
        std::optional<OfficeLock> replaced;
        if (QFileInfo::exists(target.path))
            replaced.emplace(target.path);
        // Made owner-only in a private folder beside the target, and put in
        // its place only once complete: a failure leaves no new office.
        const auto folder = privateFolderBeside(target.path);
        const QString file = folder->filePath(QStringLiteral("upgraded.db"));
        createOwnerOnlyFile(file);
        {
            DBase office;
            QString error;
            if (!office.openAsIs(ConnectionSettings::sqlite(file), &error))
                throw OfficeFileError(error);
            outcome.rowsWritten = writeOffice(staging, office, request, steps);
            office.CloseDB();
        }
        try {
            swapInOffice(file, target.path, QStringLiteral(".before-upgrade"), QStringLiteral("upgrade"),
                         replaced ? &*replaced : nullptr);
        } catch (const OfficeFileError& e) {
            throw OfficeFileError(QStringLiteral("The new database could not be put at %1: %2")
                                      .arg(QDir::toNativeSeparators(target.path), e.text()));
        }
        return;
    }
    DBase office;
    QString error;
    if (!office.openAsIs(target, &error))
        throw OfficeFileError(error);
    if (!holdsNoTables(office))
        throw OfficeFileError(QStringLiteral("The database %1 already holds tables; a new office is written only into "
                                             "an empty database.")
                                  .arg(target.describe()));
    // The server undoes the whole transaction, tables included, on a failure.
    outcome.rowsWritten = writeOffice(staging, office, request, steps);
    office.CloseDB();
}

} // namespace

std::optional<QStringList> upgradeChain(const QString& version)
{
    static const QList<QPair<QString, QStringList>> chains = {
        {QStringLiteral("4"),
         {QStringLiteral("Convert40To41"), QStringLiteral("Convert41To42"), QStringLiteral("CopyDefaultReports"),
          QStringLiteral("Convert42To5"), QStringLiteral("Convert5To6"), QStringLiteral("Convert6To65")}},
        {QStringLiteral("4.1"),
         {QStringLiteral("Convert41To42"), QStringLiteral("CopyDefaultReports"), QStringLiteral("Convert42To5"),
          QStringLiteral("Convert5To6"), QStringLiteral("Convert6To65")}},
        {QStringLiteral("4.2"), {QStringLiteral("Convert42To5"), QStringLiteral("Convert5To6"), QStringLiteral("Convert6To65")}},
        {QStringLiteral("5"), {QStringLiteral("Convert5To6"), QStringLiteral("Convert6To65")}},
        {QStringLiteral("6"), {QStringLiteral("Convert6To65")}},
        {Schema::version(), {}},
    };
    for (const auto& [from, steps] : chains)
        if (from == version)
            return steps;
    return std::nullopt;
}

UpgradeOutcome convertStagingOffice(StagingOffice& staging, const UpgradeRequest& request)
{
    UpgradeOutcome outcome;
    QList<const ConversionStep*> steps;
    const QString checking = QStringLiteral("Checking database configuration...");
    asStep(request, checking, [&] {
        tellProgress(request.progress, checking);
        outcome.oldVersion = readVersion(staging);
        const std::optional<QStringList> chain = upgradeChain(outcome.oldVersion);
        if (!chain)
            throw OfficeFileError(QStringLiteral("The old database is of version %1, which the upgrade does not know: "
                                                 "it upgrades databases of the versions 4.0, 4.1, 4.2, 5, 6 and %2.")
                                      .arg(outcome.oldVersion, Schema::version()));
        steps = chainSteps(*chain, request.steps.isEmpty() ? builtConversionSteps() : request.steps, outcome.oldVersion);
    });
    for (const ConversionStep* step : std::as_const(steps)) {
        asStep(request, step->progressText, [&] {
            tellProgress(request.progress, step->progressText);
            step->run(staging, request.progress);
            staging.refresh();
        });
        outcome.stepsRun << step->name;
    }
    asStep(request, UpgradeStepName, [&] {
        tellProgress(request.progress, UpgradeStepName);
        writeNewOffice(staging, request, steps, outcome);
    });
    for (const StagingOffice::UnreadValue& value : staging.unreadValues())
        outcome.unreadValues << unreadValueLine(value);
    return outcome;
}

QString newOfficeProblem(const QString& oldFile, const ConnectionSettings& newOffice)
{
    if (newOffice.engine != Engine::SQLite)
        return {};
    std::optional<QString> part = officeFileNamed(oldFile, newOffice.path);
    // The new office's journals beside it would be the old file: SQLite
    // takes a -wal it finds for its own and removes it at the last close.
    if (!part)
        part = officeFileNamed(newOffice.path, oldFile);
    if (!part)
        return {};
    const QString what = part->isEmpty() ? QStringLiteral("The new database %1 is the old database %2 itself")
                                         : QStringLiteral("The new database %1 and the old database %2 are a "
                                                          "database and its journal");
    return what.arg(QDir::toNativeSeparators(newOffice.path), QDir::toNativeSeparators(oldFile))
           + QStringLiteral(": the upgrade never writes the office it reads. Please enter another path and name "
                            "for the new database. Nothing was changed.");
}

UpgradeOutcome UpgradeDatabase(const UpgradeRequest& request)
{
    const QString copying = QStringLiteral("Copying database...");
    std::unique_ptr<StagingOffice> staging;
    asStep(request, copying, [&] {
        tellProgress(request.progress, copying);
        // An empty name would be said as "The old database  does not exist."
        if (request.oldFile.trimmed().isEmpty())
            throw OfficeFileError(QStringLiteral("No old database was named: enter the path and name of the database "
                                                 "from the old version."));
        if (!QFileInfo(request.oldFile).isFile())
            throw OfficeFileError(QStringLiteral("The old database %1 does not exist.")
                                      .arg(QDir::toNativeSeparators(request.oldFile)));
        if (const QString problem = newOfficeProblem(request.oldFile, request.newOffice); !problem.isEmpty())
            throw OfficeFileError(problem);
        std::unique_ptr<OldOfficeReader> reader = request.openReader
                                                      ? request.openReader(request.oldFile)
                                                      : std::make_unique<MdbToolsReader>(request.oldFile);
        staging = std::make_unique<StagingOffice>();
        staging->copyFrom(*reader, request.progress);
    });
    return convertStagingOffice(*staging, request);
}

QString upgradeSuccessText()
{
    return QStringLiteral("Data Conversion to %1 Successful.").arg(QLocale().toString(Schema::version().toDouble()));
}

QString unreadValueLine(const StagingOffice::UnreadValue& value)
{
    return QStringLiteral("%1, row %2, column %3: \"%4\"").arg(value.table, value.rowId, value.column, value.value);
}

QString upgradeResultText(const QStringList& unreadValues)
{
    if (unreadValues.isEmpty())
        return upgradeSuccessText();
    return upgradeSuccessText()
           + QStringLiteral("\n\nThese values could not be read as their fields' type and were kept as they were:\n")
           + unreadValues.join(u'\n');
}

} // namespace tavrell::vornick
