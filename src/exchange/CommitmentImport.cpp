#include "exchange/CommitmentImport.h"

#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/RowHolds.h"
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

QString contactNotFound(const QString& name)
{
    return QStringLiteral(" WARNING: CONTACT NAME ") + name + QStringLiteral(" NOT FOUND.");
}

QString projectNotFound(const QString& number)
{
    return QStringLiteral(" WARNING: ") + QString::fromLatin1(Vocabulary::ProjectTerm) + u' ' + number
           + QStringLiteral(" NOT FOUND.");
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

QStringList CommitmentImporter::write(DBase& db, const QList<ImportRecord>& records, const FieldMap& map)
{
    if (m_options.hasRight && !m_options.hasRight(Right::PlannerAndScheduling))
        return refusedRecords(records, QStringLiteral("You do not have the right to add commitments."));
    QStringList lines;
    loadRun(db);
    const QDateTime now = QDateTime::currentDateTime();
    const int user = m_options.ownerId;
    QList<QVariantList> rows;
    // A written record's line is made once its links are known still stored.
    struct Written {
        qsizetype line;
        QString contactName, projectName, contactWarning, projectWarning, endWarning;
        QString start;
    };
    QList<Written> written;
    QSet<int> contactIds, projectIds;
    for (const ImportRecord& record : records) {
        QDate day;
        QDateTime start, end;
        QString endText;
        bool task = true;
        QString text;
        int contact = 0, file = 0;
        QString contactName, projectName, contactWarning, projectWarning, endWarning;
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
                contactName = v;
                contact = m_contacts.value(v.toCaseFolded());
                if (contact == 0)
                    contactWarning = contactNotFound(v);
            } else if (c == QLatin1String("project")) {
                if (v.isEmpty())
                    continue;
                projectName = v;
                file = m_projects.value(v.toCaseFolded());
                if (file == 0)
                    projectWarning = projectNotFound(v);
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
            endWarning = QStringLiteral(" WARNING: END TIME ") + endText
                        + QStringLiteral(" IS NOT AFTER THE START TIME, LEFT OUT.");
            end = QDateTime();
        }
        rows.append({user, contact, file, 0, otherActivityType, normalPriority, 0, 0, 0, 0, 0, day,
                     start.isValid() ? QVariant(start) : QVariant(), end.isValid() ? QVariant(end) : QVariant(), task, text,
                     false, now, user, now, user});
        if (contact != 0)
            contactIds.insert(contact);
        if (file != 0)
            projectIds.insert(file);
        written.append({lines.size(), contactName, projectName, contactWarning, projectWarning, endWarning,
                        QString::number(record.number) + QStringLiteral(".  Importing ")
                            + QLocale().toString(day, QLocale::ShortFormat) + u' '});
        lines.append(QString());
    }
    // The names were matched against the contacts and projects read at the
    // run's start; on a server another workstation may have deleted one
    // since. A commitment is not linked to a record that is gone: it is
    // told as a name not found.
    // Held until the import ends: a delete that takes its row first (a
    // project's) waits for the commitments linked to it and then deletes
    // them with it.
    const QSet<int> contactsLeft = HoldRowsNow(db, "clients", QList<qint32>(contactIds.cbegin(), contactIds.cend()));
    const QSet<int> projectsLeft = HoldRowsNow(db, "files", QList<qint32>(projectIds.cbegin(), projectIds.cend()));
    for (qsizetype i = 0; i < written.size(); ++i) {
        Written& w = written[i];
        QVariantList& row = rows[i];
        if (row[1].toInt() != 0 && !contactsLeft.contains(row[1].toInt())) {
            row[1] = 0;
            w.contactWarning = contactNotFound(w.contactName);
        }
        if (row[2].toInt() != 0 && !projectsLeft.contains(row[2].toInt())) {
            row[2] = 0;
            w.projectWarning = projectNotFound(w.projectName);
        }
        // The commitment's line is never put in capitals, whatever its warnings.
        lines[w.line] = w.start + w.contactWarning + w.projectWarning + w.endWarning;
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
