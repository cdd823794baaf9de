/*
 * Turns a batch of records into projects, each owned by the contact that the contact import gives
 * for the same record. write checks the rights, loads the class codes once, imports the contacts,
 * reserves keys, builds the project and user field rows in memory, and inserts them in bulk at the
 * end. Class codes found along the way by classCode stay in pending members and join the lasting
 * ones only after both inserts return, so a batch that throws leaves the importer's known classes
 * as they were.
 */
#include "exchange/ProjectImport.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Kinds.h"
#include "foundation/Schema.h"
#include "foundation/Vocabulary.h"
#include "shell/CodeListEdits.h"

#include <QDateTime>
#include <QSqlQuery>

namespace tavrell::exchange {

namespace {

const QString classesTag = QStringLiteral("projtypes");

} // namespace

ProjectImporter::ProjectImporter(const ImportOptions& options, ValueChecks checks)
    : m_options(options)
    , m_checks(checks)
    , m_contacts(options, checks)
{
}

// Looks in the kept classes, then in those this batch added, and only then adds a choice, so a
// text repeated over many records is added once.
int ProjectImporter::classCode(DBase& db, const QString& text)
{
    // A class is its text, case included, as the code-list editor keeps it.
    const QString& key = text;
    if (const auto it = m_classes.constFind(key); it != m_classes.constEnd())
        return *it;
    if (const auto it = m_pendingClasses.constFind(key); it != m_pendingClasses.constEnd())
        return *it;
    // As a person type's: after what another workstation added meanwhile.
    const int code = shell::AddChoice(db, classesTag, m_pendingCode, text);
    // The code returned may be higher than the one proposed: proposed 8, returned 10, the next
    // proposal is 11.
    m_pendingCode = code + 1;
    m_pendingClasses.insert(key, code);
    return code;
}

QStringList ProjectImporter::write(DBase& db, const QList<ImportRecord>& records, const FieldMap& map)
{
    // Options without a rights callback permit everything.
    const auto allowed = [&](Right right) { return !m_options.hasRight || m_options.hasRight(right); };
    if (!allowed(Right::Projects) || !allowed(Right::CreateDeleteProjects))
        return refusedRecords(records, QStringLiteral("You do not have the right to add projects."));
    if (!m_loaded) {
        // Put in before the rows are read, so this text keeps code 0 whatever the table holds for
        // it.
        m_classes.insert(QStringLiteral("Unspecified"), 0);
        int maxCode = 0;
        db.readRows(QStringLiteral("SELECT Descrpn, COALESCE(idx, 0) FROM choices WHERE tag = ? ORDER BY idx"), {classesTag},
                    [&](QSqlQuery& q) {
                        // Rows come in code order and the first of a repeated text wins, so it
                        // gets its lowest code. Repeats still count toward the maximum: codes 1, 3
                        // and 7 make 8 the next one.
                        while (q.next()) {
                            const QString key = q.value(0).toString();
                            if (!m_classes.contains(key))
                                m_classes.insert(key, q.value(1).toInt());
                            maxCode = qMax(maxCode, q.value(1).toInt());
                        }
                    });
        m_nextCode = maxCode + 1;
        // Set only after the read, so a read that throws is tried again by the next write.
        m_loaded = true;
    }
    // Drops what an earlier batch left pending when it threw, and proposes codes again from the
    // last kept one.
    m_pendingClasses.clear();
    m_pendingCode = m_nextCode;

    // Contacts come first because a project row needs its owner's id. The outcomes are matched to
    // the records by index.
    const QList<ContactOutcome> contacts = m_contacts.importContacts(db, records, map);
    QHash<QString, int> sizes;
    // Serves both as the list of known columns, in lower case, and as the length limits; 0 means
    // no cutting.
    if (const TableDef* t = db.schema().table(QStringLiteral("files")))
        for (const ColumnDef& c : t->columns)
            sizes.insert(c.name.toLower(), c.type == ColumnType::Text ? c.size : 0);
    const QStringList udfColumns = userFieldColumns(db, QStringLiteral("projudf"), ImportTargetTable::ProjectUserFields, map);
    int projects = 0;
    for (const ContactOutcome& c : contacts)
        projects += c.id > 0 ? 1 : 0;
    // One key for each record with a contact id above 0. The loop below takes a key under the same
    // condition, so the two must change together.
    const QList<qint64> keys = projects > 0 ? db.reserveKeys(QStringLiteral("files"), projects) : QList<qint64>();

    const QDateTime now = QDateTime::currentDateTime();
    const int user = m_options.ownerId;
    const QString term = QString::fromLatin1(Vocabulary::ProjectTerm);
    QList<QVariantList> rows, udfRows;
    QStringList lines;
    int next = 0;
    for (qsizetype r = 0; r < records.size(); ++r) {
        lines.append(contacts[r].line);
        // A refused contact still reports its line, but takes no key and adds no rows.
        if (contacts[r].id <= 0)
            continue;
        RecordWarnings warnings;
        QHash<QString, QString> texts;
        QVariant opened, closed;
        QString closedLabel;
        int type = 0;
        QHash<QString, QString> udf;
        for (int i = 0; i < map.size(); ++i) {
            const FieldMapEntry& e = map.at(i);
            if (!e.mapped())
                continue;
            const QString c = e.column.toLower();
            // Field i of the map reads value i of the record; a record shorter than the map gives
            // an empty text.
            const QString value = records[r].values.value(i);
            if (e.table == qint16(ImportTargetTable::ProjectUserFields)) {
                udf.insert(c, userFieldValue(m_checks, e, value, warnings));
                continue;
            }
            if (e.table != qint16(ImportTargetTable::Project))
                continue;
            // The class is stored as a code, so it skips the text checks below; an empty one stays
            // 0.
            if (c == QLatin1String("type")) {
                if (!value.isEmpty())
                    type = classCode(db, value);
                continue;
            }
            if (!sizes.contains(c))
                throw DbError(DbError::Kind::MissingObject, QStringLiteral("'%1' is not a column of table files.").arg(e.column));
            QString v = value;
            m_checks.Validate(e, v, sizes.value(c), warnings);
            if (c == QLatin1String("dateopen") || c == QLatin1String("dateclose")) {
                const QVariant d = !v.isEmpty() && m_checks.IsDateOK(v) ? m_checks.MakeVBDate(v) : QVariant();
                // Keeps the day alone: 5 March 14:30 becomes 5 March 0:00. Opened and closed on
                // the same day therefore compare equal, whatever their times.
                const QVariant day = d.isNull() ? QVariant()
                                                : QVariant(QDateTime(d.typeId() == QMetaType::QDateTime ? d.toDateTime().date()
                                                                                                       : d.toDate(),
                                                                     QTime(0, 0)));
                (c == QLatin1String("dateopen") ? opened : closed) = day;
                if (c == QLatin1String("dateclose"))
                    closedLabel = e.label;
                continue;
            }
            texts.insert(c, v);
        }
        // The project editor refuses a closed date before the opened one, so
        // a project stored with one could not be saved back unchanged.
        if (!opened.isNull() && !closed.isNull() && closed.toDateTime() < opened.toDateTime()) {
            closed = QVariant();
            warnings.clean = false;
            warnings.text += QStringLiteral(" Warning: Closed Before Opened, Left Out ") + closedLabel;
        }
        const int id = int(keys.at(next++));
        // The values stand in the order of the column list given to bulkInsert below; change both
        // together.
        rows.append({id, int(RecordKind::Project), texts.value(QStringLiteral("accnum")), texts.value(QStringLiteral("title")),
                     contacts[r].id, 0, texts.value(QStringLiteral("status")), type, texts.value(QStringLiteral("subtype")),
                     texts.value(QStringLiteral("notes")), opened, closed, texts.value(QStringLiteral("field1")), now, user,
                     now, user});
        // The id comes first, then the user fields in the order of udfColumns, as the insert names
        // them.
        QVariantList u{id};
        for (const QString& c : udfColumns)
            u.append(udf.value(c));
        udfRows.append(u);
        const QString line = QStringLiteral("     Importing ") + term + QStringLiteral(" - ") + texts.value(QStringLiteral("accnum"))
                             + u' ' + warnings.text;
        lines.append(warnings.clean ? line : line.toUpper());
    }
    db.bulkInsert(QStringLiteral("files"),
                  {QStringLiteral("id"), QStringLiteral("intype"), QStringLiteral("AccNum"), QStringLiteral("Title"),
                   QStringLiteral("OwnerID"), QStringLiteral("billacc"), QStringLiteral("Status"), QStringLiteral("Type"),
                   QStringLiteral("SubType"), QStringLiteral("Notes"), QStringLiteral("DateOpen"), QStringLiteral("DateClose"),
                   QStringLiteral("Field1"), AuditColumns::AddedOn, AuditColumns::AddedBy, AuditColumns::LastEdit,
                   AuditColumns::LastModBy},
                  rows);
    db.bulkInsert(QStringLiteral("projudf"), QStringList{QStringLiteral("id")} + udfColumns, udfRows);
    // Reached only when both inserts returned without throwing; the pending classes and the next
    // code are kept at the same point.
    m_contacts.keep();
    for (auto it = m_pendingClasses.cbegin(); it != m_pendingClasses.cend(); ++it)
        m_classes.insert(it.key(), it.value());
    m_pendingClasses.clear();
    m_nextCode = m_pendingCode;
    return lines;
}

} // namespace tavrell::exchange
