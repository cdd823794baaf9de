/*
 * Reads the standard reports from the program's resources, stores them in the office database and
 * copies single ones back into use on request. Two pairs of tables take part: reportsdef and
 * rptcntlsdef hold the factory copies, reports and rptcntls the reports in use.
 * readFactoryReportSet builds the set, and writeFactoryReports and CopyDefaultReports store it
 * through writeDefinitions and record its version in sysinfo.reportset. LoadReportsforRestore
 * supplies the ids that RestoreFactoryReport expects. Reports in the set are matched with stored
 * copies by reportKey, not by id.
 */
#include "reports/model/FactoryReports.h"

#include "foundation/DBase.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "reports/model/ReportDefinitionText.h"
#include "reports/model/ReportError.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace tavrell::reports {

namespace {

// Turns a table missing from the schema into a ReportError, so callers use the reference without a
// null check.
const TableDef& factoryTable(DBase& db, const QString& name)
{
    const TableDef* table = db.schema().table(name);
    if (!table)
        throw ReportError(QStringLiteral("The office database has no table %1.").arg(name));
    return *table;
}

/// The columns of a table but its key, as declared.
QList<ColumnDef> copiedColumns(const TableDef& table)
{
    QList<ColumnDef> columns;
    for (const ColumnDef& c : table.columns)
        if (c.name.compare(table.key, Qt::CaseInsensitive) != 0)
            columns << c;
    return columns;
}

// Quotes the names and keeps the list's order, which lets one list serve both the SELECT and the
// INSERT of a copy with the values lining up.
QString columnList(const QList<ColumnDef>& columns)
{
    QStringList names;
    for (const ColumnDef& c : columns)
        names << SqlDialect::identifier(c.name);
    return names.join(QStringLiteral(", "));
}

/// A header value as the row cursor reads it: a Null text is empty, a Null
/// number 0, a Null Yes/No false; dates and binaries keep their Null.
QVariant cursorValue(const QVariant& value, ColumnType type)
{
    if (value.isValid() && !value.isNull())
        return value;
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return QStringLiteral("");  // not a null text, which binds as Null
    case ColumnType::Boolean:
        return false;
    case ColumnType::Date:
    case ColumnType::Binary:
        return {};
    case ColumnType::Double:
        return 0.0;
    default:
        return 0;
    }
}

} // namespace

QList<FactoryReport> LoadReportsforRestore(DBase& db, ReportGroupKind group, const ReportRights& rights)
{
    QList<FactoryReport> reports;
    db.readRows(QStringLiteral("SELECT id, Name, Description, RptType FROM reportsdef WHERE RptGroup = ? ORDER BY id"),
                {code(group)}, [&](QSqlQuery& q) {
                    // The type is checked row by row in code, because CanUseReportType decides it
                    // from the user's rights; RptType is read for this test alone.
                    while (q.next())
                        if (CanUseReportType(ReportKind{q.value(3).toInt()}, rights))
                            reports.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
                });
    return reports;
}

qint32 RestoreFactoryReport(DBase& db, qint32 factoryId, const ReportRights& rights)
{
    // The columns come from the factory tables and are used for the insert into reports and
    // rptcntls as well, so those tables need every copied column under the same name.
    const TableDef& headers = factoryTable(db, QStringLiteral("reportsdef"));
    const TableDef& rows = factoryTable(db, QStringLiteral("rptcntlsdef"));
    const QList<ColumnDef> headerColumns = copiedColumns(headers);
    QList<ColumnDef> rowColumns = copiedColumns(rows);
    // RptID is left out because the copy sets it to the new report's id; kept, it would appear
    // twice in the INSERT.
    rowColumns.removeIf([](const ColumnDef& c) { return c.name.compare(QStringLiteral("RptID"), Qt::CaseInsensitive) == 0; });

    QVariantList values;
    db.readRows(QStringLiteral("SELECT ") + columnList(headerColumns) + QStringLiteral(" FROM reportsdef WHERE id = ?"),
                {factoryId}, [&](QSqlQuery& q) {
                    // A missing factory report leaves values empty, which ends the restore with 0
                    // before anything is written.
                    if (!q.next())
                        return;
                    for (int i = 0; i < headerColumns.size(); ++i)
                        values << cursorValue(SqlDialect::fromStorage(q.value(i), headerColumns[i].type),
                                              headerColumns[i].type);
                });
    if (values.isEmpty())
        return 0;
    // values was filled in the order of headerColumns, so a column's position there also finds its
    // value.
    const int typeAt = int(std::find_if(headerColumns.cbegin(), headerColumns.cend(),
                                        [](const ColumnDef& c) {
                                            return c.name.compare(QStringLiteral("RptType"), Qt::CaseInsensitive) == 0;
                                        })
                           - headerColumns.cbegin());
    // Takes the first column after the key as the title, which relies on the order reportsdef
    // declares; the text is used only in the message below.
    const QString name = values.value(0).toString();
    // The type is checked before the transaction opens, so a refusal writes nothing.
    if (!CanUseReportType(ReportKind{values.value(typeAt).toInt()}, rights))
        throw ReportError(QStringLiteral("The report \"%1\" is of a type you may not use; it was not restored.").arg(name));

    QStringList marks;
    for (int i = 0; i < headerColumns.size(); ++i)
        marks << QStringLiteral("?");
    DBase::Transaction tx(db);
    // The header goes in first because its new key becomes the RptID of the copied rows.
    const qint32 newId = qint32(db.insertReturningKey(QStringLiteral("INSERT INTO reports (") + columnList(headerColumns)
                                                          + QStringLiteral(") VALUES (") + marks.join(u',') + u')',
                                                      values));
    const QString copied = columnList(rowColumns);
    // The database copies the rows itself, so their Nulls stay. The first mark is the new RptID,
    // the second the factory report to read: with 57 and 12, every row of factory report 12 is
    // added again under report 57, in ctlid order.
    db.Execute(QStringLiteral("INSERT INTO rptcntls (RptID, ") + copied + QStringLiteral(") SELECT ?, ") + copied
                   + QStringLiteral(" FROM rptcntlsdef WHERE RptID = ? ORDER BY ctlid"),
               {newId, factoryId});
    tx.commit();
    return newId;
}

} // namespace tavrell::reports

// ---- the factory set ------------------------------------------------------------

namespace tavrell::reports {

namespace {

const QString FactoryFolder = QStringLiteral(":/reports/factory");
const QString ReportsSection = QStringLiteral("Reports");

// Returns the first positive number on a line that starts with "version:". For "version: 3" the
// eight characters of the prefix are cut off and " 3" is trimmed to 3. A line with 0 or with text
// that is no number is passed over and the search goes on; if none fits, it throws.
int readSetVersion(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("The factory report set has no %1.").arg(path));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QStringLiteral("version:")))
            continue;
        bool ok = false;
        const int version = line.mid(8).trimmed().toInt(&ok);
        if (ok && version > 0)
            return version;
    }
    throw ReportError(QStringLiteral("%1 gives no version (\"version: 1\").").arg(path));
}

/// Writes `reports` into a header table and its rows table, the keys
/// reserved first so that the rows know their report. Returns the keys.
QList<qint64> writeDefinitions(DBase& db, const QString& headers, const QString& rows,
                               const QList<const ReportDefinition*>& reports)
{
    if (reports.isEmpty())
        return {};
    const QList<qint64> ids = db.reserveKeys(headers, int(reports.size()));
    // One stamp serves the whole batch, so its reports carry the same time and user. A user id of
    // 0 is stored as Null.
    const RowStamp stamp{.when = QDateTime::currentDateTime(),
                         .user = db.currentUserId() != 0 ? QVariant(db.currentUserId()) : QVariant()};
    QList<QVariantList> headerRows;
    QList<QVariantList> controlRows;
    headerRows.reserve(reports.size());
    for (int i = 0; i < reports.size(); ++i) {
        const ReportDefinition& d = *reports[i];
        QVariantList header = reportHeaderValues(d, stamp);
        // The first header value is the key. It is replaced by the reserved id, and the same id
        // goes to reportRows, which ties the rows to their header.
        header[0] = ids[i];
        headerRows << header;
        controlRows += reportRows(qint32(ids[i]), d.sections, d.sortLevels, d.controls, stamp);
    }
    db.bulkInsert(headers, reportHeaderColumns(), headerRows);
    db.bulkInsert(rows, reportRowColumns(), controlRows);
    return ids;
}

// Identifies a report by group and title, ignoring case: group 3 with "Day Sheet" gives "3|day
// sheet". The same title may therefore occur in two groups.
QString reportKey(ReportGroupKind group, const QString& name)
{
    return QString::number(code(group)) + u'|' + name.toLower();
}

/// Marks each group's defaults as the office's shared choice, unless the
/// office has made one.
void writeDefaults(DBase& db, const QList<const ReportDefinition*>& reports, const QList<qint64>& ids)
{
    // Each group from 1 to 21 has its own column, named after its number. Defaults 4 and 9 of
    // group 3 become the text "4,9" in value3; a group without defaults gets no column in the
    // insert.
    QMap<int, QStringList> byGroup;
    for (int i = 0; i < reports.size(); ++i)
        if (reports[i]->isDefault && code(reports[i]->RptGroup) >= 1 && code(reports[i]->RptGroup) <= 21)
            byGroup[code(reports[i]->RptGroup)] << QString::number(ids[i]);
    if (byGroup.isEmpty())
        return;
    QStringList columns{QStringLiteral("userid"), QStringLiteral("section")};
    QVariantList values{0, ReportsSection};
    for (auto it = byGroup.cbegin(); it != byGroup.cend(); ++it) {
        columns << QStringLiteral("value%1").arg(it.key());
        values << db.dialect().toStorage(it.value().join(u','), ColumnType::Memo);
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    // The conflict test covers the whole row: if user 0 already has a "Reports" row, it stays as
    // it is, even for groups it holds no choice for.
    db.Execute(QStringLiteral("INSERT INTO options (%1) VALUES (%2) ON CONFLICT (userid, section) DO NOTHING")
                   .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               values);
}

// The pointers refer into set.reports, so the set must outlive the list and stay unchanged while
// it is used.
QList<const ReportDefinition*> everyReport(const FactoryReportSet& set)
{
    QList<const ReportDefinition*> all;
    for (const ReportDefinition& d : set.reports)
        all << &d;
    return all;
}

} // namespace

FactoryReportSet readFactoryReportSet(const QString& folder)
{
    FactoryReportSet set;
    set.version = readSetVersion(folder + QStringLiteral("/set.txt"));
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.report")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // A directory iterator promises no order, so the paths are sorted to give the same set on
    // every run.
    files.sort();
    QList<std::pair<ReportDefinition, QString>> read;
    QSet<QString> keys;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ReportError(QStringLiteral("The factory report %1 cannot be read.").arg(path));
        ReportDefinition d = ReportDefinitionText::read(QString::fromUtf8(file.readAll()), path);
        // Two files with the same group and title are refused, since writeFactoryReports could not
        // tell them apart by key.
        const QString key = reportKey(d.RptGroup, d.Name);
        if (keys.contains(key))
            throw ReportError(QStringLiteral("%1: the group has a factory report \"%2\" already.").arg(path, d.Name));
        keys.insert(key);
        read.append({std::move(d), path});
    }
    // The stable sort keeps path order within a group: files of groups 2, 1, 2 become 1, 2, 2 with
    // the two of group 2 in their former order.
    std::stable_sort(read.begin(), read.end(),
                     [](const auto& a, const auto& b) { return code(a.first.RptGroup) < code(b.first.RptGroup); });
    for (auto& [d, path] : read) {
        set.reports << d;
        set.files << path;
    }
    return set;
}

const FactoryReportSet& factoryReportSet()
{
    // Read on the first call and kept until the program ends. If reading throws, nothing is kept
    // and the next call tries again.
    static const FactoryReportSet set = readFactoryReportSet(FactoryFolder);
    return set;
}

int writeFactoryReports(DBase& db, const FactoryReportSet& set)
{
    // A Null version reads as 0, which is below any version readSetVersion accepts, so such an
    // office gets the set.
    const int held = db.scalar(QStringLiteral("SELECT reportset FROM sysinfo")).toInt();
    if (held >= set.version)
        return 0;
    DBase::Transaction tx(db);
    QSet<QString> shipped;
    for (const ReportDefinition& d : set.reports)
        shipped.insert(reportKey(d.RptGroup, d.Name));
    QSet<QString> copies;
    QVariantList renewed;  // the factory copies of the set's reports, which an older set may have laid out otherwise
    db.readRows(QStringLiteral("SELECT id, RptGroup, Name FROM reportsdef"), {}, [&](QSqlQuery& q) {
        while (q.next()) {
            const QString key = reportKey(ReportGroupKind{q.value(1).toInt()}, q.value(2).toString());
            copies.insert(key);
            if (shipped.contains(key))
                renewed << q.value(0);
        }
    });
    // Must be settled before the first write. A new office has neither copies nor reports; then
    // missing holds the whole set.
    const bool noReports = copies.isEmpty() && !db.scalar(QStringLiteral("SELECT 1 FROM reports")).isValid();
    QList<const ReportDefinition*> missing;
    for (const ReportDefinition& d : set.reports)
        if (!copies.contains(reportKey(d.RptGroup, d.Name)))
            missing << &d;
    if (noReports) {
        // The defaults need the ids given in reports, the table users work with, not those the
        // factory copies get further down.
        const QList<qint64> ids = writeDefinitions(db, QStringLiteral("reports"), QStringLiteral("rptcntls"), missing);
        writeDefaults(db, missing, ids);
    }
    // With A, B and C in the set and copies A, B and X stored, A and B are renewed and C is
    // missing: A and B are deleted, all three are written, X stays and the result is 1. The
    // deletion has to precede the insert, or the old copies would stand beside the new ones. The
    // guard also avoids an empty IN list.
    if (!renewed.isEmpty()) {
        const QString marks = QStringList(renewed.size(), QStringLiteral("?")).join(u',');
        db.Execute(QStringLiteral("DELETE FROM rptcntlsdef WHERE RptID IN (%1)").arg(marks), renewed);
        db.Execute(QStringLiteral("DELETE FROM reportsdef WHERE id IN (%1)").arg(marks), renewed);
    }
    // Restore Reports offers the set as this program ships it; the office's
    // own copies of other reports stay.
    writeDefinitions(db, QStringLiteral("reportsdef"), QStringLiteral("rptcntlsdef"),
                     renewed.isEmpty() ? missing : everyReport(set));
    // Recorded in the same transaction as the reports, so a failed run leaves the old version and
    // the next call does the work again.
    db.Execute(QStringLiteral("UPDATE sysinfo SET reportset = ?"), {set.version});
    tx.commit();
    // Counts only reports that had no factory copy; replaced copies are not included.
    return int(missing.size());
}

// Unlike writeFactoryReports, this compares no versions and removes every factory copy, including
// those the set does not contain. The rows go before their headers, and the version is recorded
// before the commit.
void CopyDefaultReports(DBase& db, const FactoryReportSet& set)
{
    DBase::Transaction tx(db);
    db.Execute(QStringLiteral("DELETE FROM rptcntlsdef"));
    db.Execute(QStringLiteral("DELETE FROM reportsdef"));
    writeDefinitions(db, QStringLiteral("reportsdef"), QStringLiteral("rptcntlsdef"), everyReport(set));
    db.Execute(QStringLiteral("UPDATE sysinfo SET reportset = ?"), {set.version});
    tx.commit();
}

} // namespace tavrell::reports
