/*
 * Writes the history rows of a mailing or merged document, one per contact, and returns their ids.
 * `LogMergeCorrespondence` only supplies the type and text; `LogContactHistory` cleans the contact
 * list, holds the contacts still stored, inserts and commits, and only then stamps the change.
 */
#include "communication/MergeCorrespondence.h"

#include "foundation/BusyRetry.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/RowHolds.h"
#include "foundation/Schema.h"
#include "shell/HistoryItems.h"

#include <QDateTime>
#include <QSet>

namespace tavrell::communication {

QList<int> LogContactHistory(DBase& db, ChangeStamps& stamps, int userId, const QList<qint32>& contactIds,
                             const QString& type, const QString& text, const QString& attachmentPath)
{
    QList<qint32> contacts;
    QSet<qint32> seen;
    // The set only tests for repeats while the list keeps the order: 0, 7, 3, 7 becomes 7, 3.
    for (qint32 id : contactIds)
        if (id != 0 && !seen.contains(id)) {
            seen.insert(id);
            contacts << id;
        }
    QList<int> out;
    if (contacts.isEmpty())
        return out;
    // Taken once, outside the retried block, so all rows carry the same moment however many
    // attempts are needed.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime day(now.date(), QTime(0, 0));
    // The time of day sits on a fixed date and loses its milliseconds: 14:05:09.730 is kept as
    // 14:05:09.
    const QDateTime time(QDate(1899, 12, 30), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const int typeCode = shell::GetActivityTypeIndex(type);
    // An empty path is stored as NULL, not as an empty text.
    const QVariant attachment = attachmentPath.isEmpty() ? QVariant() : QVariant(attachmentPath);
    const QStringList columns{QStringLiteral("id"),     QStringLiteral("client_id"), QStringLiteral("userid"),
                              QStringLiteral("theDay"), QStringLiteral("theTime"),   QStringLiteral("Type"),
                              QStringLiteral("theText"), QStringLiteral("attach"),   AuditColumns::AddedOn,
                              AuditColumns::AddedBy,    AuditColumns::LastEdit,      AuditColumns::LastModBy};
    runRetryingBusy(db, [&] {
        // The block may run again from the top, so ids gathered by a failed attempt must go.
        out.clear();
        DBase::Transaction tx(db);
        // A contact deleted at another workstation while the mail was
        // opened or the document merged gets no row: it would belong to
        // nobody. The others are held until the rows are in.
        const QSet<qint32> left = HoldRowsNow(db, "clients", contacts);
        QList<qint32> writeTo;
        for (qint32 id : contacts)
            if (left.contains(id))
                writeTo << id;
        // Leaves `out` empty, so no stamp is set either.
        if (writeTo.isEmpty())
            return;
        // Keys are reserved only for contacts still there, and row i takes key i, which keeps the
        // returned ids in contact order.
        const QList<qint64> keys = db.reserveKeys(QStringLiteral("history"), int(writeTo.size()));
        QList<QVariantList> rows;
        rows.reserve(writeTo.size());
        for (qsizetype i = 0; i < writeTo.size(); ++i) {
            rows.append({keys[i], writeTo[i], userId, day, time, typeCode, text, attachment, now, userId, now, userId});
            out << int(keys[i]);
        }
        db.bulkInsert(QStringLiteral("history"), columns, rows);
        tx.commit();
    });
    // Stamped after the commit, so whoever reloads on the stamp finds the rows.
    if (!out.isEmpty())
        stamps.SetDataChanged(ChangeKind::ContactHistory);
    return out;
}

QList<int> LogMergeCorrespondence(DBase& db, ChangeStamps& stamps, int userId, const QList<qint32>& contactIds, const MergedDocument& document)
{
    return LogContactHistory(db, stamps, userId, contactIds, QStringLiteral("Mail"),
                             QStringLiteral("Mail Document: ") + document.name, document.path);
}

// 4 and 9 give "4,9"; no ids give an empty text.
QString joinIds(const QList<int>& ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (int id : ids)
        texts << QString::number(id);
    return texts.join(u',');
}

} // namespace tavrell::communication
