#include "exchange/CommitmentImport.h"

#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/Schema.h"
#include "foundation/Vocabulary.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>

namespace tavrell::exchange {

namespace {

constexpr int otherActivityType = 8;    // the last activity type, "Other"
constexpr int normalPriority = 3;

// The time of day a text names, on the zero date as times are stored; invalid for none.
QDateTime timeOf(const ValueChecks& checks, const QString& text)
{
    if (text.trimmed().isEmpty() || !checks.isTimeOK(text))
        return {};
    const QVariant v = checks.MakeVBDate(text);
    const QTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : QTime(0, 0);
    return QDateTime(ZeroDate(), t);
}

} // namespace

CommitmentImporter::CommitmentImporter(const ImportOptions& options, ValueChecks checks)
    : m_options(options)
    , m_checks(std::move(checks))
{
}

void CommitmentImporter::loadRun(DBase& db)
{
    if (m_loaded)
        return;
    const Visibility::Condition owners = m_options.visibility.condition(u"userid");
    db.readRows(QStringLiteral("SELECT id, COALESCE(Name, '') FROM clients")
                    + (owners.all() ? QString() : QStringLiteral(" WHERE ") + owners.sql) + QStringLiteral(" ORDER BY id"),
                owners.params, [&](QSqlQuery& q) {
                    while (q.next()) {
                        const QString key = q.value(1).toString().toCaseFolded();
                        if (!m_contacts.contains(key))
                            m_contacts.insert(key, q.value(0).toInt());
                    }
                });
    const Visibility::Condition files = m_options.visibility.fileCondition(u"id");
    db.readRows(QStringLiteral("SELECT id, COALESCE(accnum, '') FROM files WHERE intype = 1")
                    + (files.all() ? QString() : QStringLiteral(" AND ") + files.sql) + QStringLiteral(" ORDER BY id"),
                files.params, [&](QSqlQuery& q) {
                    while (q.next()) {
                        const QString key = q.value(1).toString().toCaseFolded();
                        if (!m_projects.contains(key))
                            m_projects.insert(key, q.value(0).toInt());
                    }
                });
    m_loaded = true;
}

void CommitmentImporter::forgetDeleted(DBase& db, const QList<ImportRecord>& records, const FieldMap& map)
{
    // The contacts and projects were read when the run began. One deleted
    // since (another workstation, while a long file was imported) linked
    // its commitments to a record nobody has: the office deletes a
    // contact's or project's commitments with it. The batch's links are
    // checked in one query per table and a deleted one is not found.
    QSet<int> contacts, projects;
    for (const ImportRecord& record : records)
        for (int i = 0; i < map.size(); ++i) {
            const FieldMapEntry& e = map.at(i);
            if (!e.mapped() || e.table != qint16(ImportTargetTable::Commitment))
                continue;
            const QString c = e.column.toLower();
            const QString key = record.values.value(i).toCaseFolded();
            if (c == QLatin1String("contact"))
                contacts.insert(m_contacts.value(key));
            else if (c == QLatin1String("project"))
                projects.insert(m_projects.value(key));
        }
    const auto forget = [&](const QString& table, QSet<int> ids, QHash<QString, int>& known) {
        ids.remove(0);
        if (ids.isEmpty())
            return;
        QStringList marks;
        QVariantList params;
        for (const int id : std::as_const(ids)) {
            marks.append(QStringLiteral("?"));
            params.append(id);
        }
        db.readRows(QStringLiteral("SELECT id FROM %1 WHERE id IN (%2)").arg(table, marks.join(u',')), params,
                    [&](QSqlQuery& q) {
                        while (q.next())
                            ids.remove(q.value(0).toInt());
                    });
        if (!ids.isEmpty())
            known.removeIf([&](const QHash<QString, int>::iterator it) { return ids.contains(it.value()); });
    };
    forget(QStringLiteral("clients"), std::move(contacts), m_contacts);
    forget(QStringLiteral("files"), std::move(projects), m_projects);
}

QStringList CommitmentImporter::write(DBase& db, const QList<ImportRecord>& records, const FieldMap& map)
{
    if (m_options.hasRight && !m_options.hasRight(Right::PlannerAndScheduling))
        return refusedRecords(records, QStringLiteral("You do not have the right to add commitments."));
    QStringList lines;
    loadRun(db);
    forgetDeleted(db, records, map);
    const QDateTime now = QDateTime::currentDateTime();
    const int user = m_options.ownerId;
    const QString project = QString::fromLatin1(Vocabulary::ProjectTerm);
    QList<QVariantList> rows;
    for (const ImportRecord& record : records) {
        QDate day;
        QDateTime start, end;
        QString endText;
        bool task = true;
        QString text;
        int contact = 0, file = 0;
        QString warnings;
        QString refusal;
        for (int i = 0; i < map.size() && refusal.isEmpty(); ++i) {
            const FieldMapEntry& e = map.at(i);
            if (!e.mapped() || e.table != qint16(ImportTargetTable::Commitment))
                continue;
            const QString c = e.column.toLower();
            const QString v = record.values.value(i);
            if (c == QLatin1String("startt")) {
                start = timeOf(m_checks, v);
                task = !start.isValid();
            } else if (c == QLatin1String("endt")) {
                if (const QDateTime t = timeOf(m_checks, v); t.isValid()) {
                    end = t;
                    endText = v.trimmed();
                }
            } else if (c == QLatin1String("startd")) {
                const QVariant d = m_checks.IsDateOK(v) ? m_checks.MakeVBDate(v) : QVariant();
                if (d.isNull())
                    refusal = QStringLiteral("Error: Invalid date, not created.");
                else
                    day = d.typeId() == QMetaType::QDateTime ? d.toDateTime().date() : d.toDate();
            } else if (c == QLatin1String("thetext")) {
                if (v.isEmpty())
                    refusal = QStringLiteral("Error: No Description, not created.");
                text = v;
            } else if (c == QLatin1String("contact")) {
                if (v.isEmpty())
                    continue;
                contact = m_contacts.value(v.toCaseFolded());
                if (contact == 0)
                    warnings += QStringLiteral(" WARNING: CONTACT NAME ") + v + QStringLiteral(" NOT FOUND.");
            } else if (c == QLatin1String("project")) {
                if (v.isEmpty())
                    continue;
                file = m_projects.value(v.toCaseFolded());
                if (file == 0)
                    warnings += QStringLiteral(" WARNING: ") + project + u' ' + v + QStringLiteral(" NOT FOUND.");
            }
        }
        // A file without a date or description column (the wizard insists on both, a caller need not) must not make
        // a commitment that no plan or planner shows: such records are refused as an invalid date or a missing text.
        if (refusal.isEmpty() && !day.isValid())
            refusal = QStringLiteral("Error: Invalid date, not created.");
        if (refusal.isEmpty() && text.isEmpty())
            refusal = QStringLiteral("Error: No Description, not created.");
        if (!refusal.isEmpty()) {
            lines.append((QString::number(record.number) + QStringLiteral(".  ") + refusal).toUpper());
            continue;
        }
        // The activity editor refuses an end that is not after the start, so
        // a commitment stored with one could not be saved back unchanged.
        if (start.isValid() && end.isValid() && end <= start) {
            warnings += QStringLiteral(" WARNING: END TIME ") + endText
                        + QStringLiteral(" IS NOT AFTER THE START TIME, LEFT OUT.");
            end = QDateTime();
        }
        rows.append({user, contact, file, 0, otherActivityType, normalPriority, 0, 0, 0, 0, 0, day,
                     start.isValid() ? QVariant(start) : QVariant(), end.isValid() ? QVariant(end) : QVariant(), task, text,
                     false, now, user, now, user});
        // The commitment's line is never put in capitals, whatever its warnings.
        lines.append(QString::number(record.number) + QStringLiteral(".  Importing ")
                     + QLocale().toString(day, QLocale::ShortFormat) + u' ' + warnings);
    }
    db.bulkInsert(QStringLiteral("reminder"),
                  {QStringLiteral("userid"), QStringLiteral("client_id"), QStringLiteral("accid"), QStringLiteral("listid"),
                   QStringLiteral("Type"), QStringLiteral("Priority"), QStringLiteral("status"), QStringLiteral("isphase"),
                   QStringLiteral("projpar"), QStringLiteral("listpar"), QStringLiteral("duration"), QStringLiteral("StartD"),
                   QStringLiteral("StartT"), QStringLiteral("EndT"), QStringLiteral("IsTask"), QStringLiteral("theText"),
                   QStringLiteral("IsRecurring"), AuditColumns::AddedOn, AuditColumns::AddedBy, AuditColumns::LastEdit,
                   AuditColumns::LastModBy},
                  rows);
    return lines;
}

} // namespace tavrell::exchange
