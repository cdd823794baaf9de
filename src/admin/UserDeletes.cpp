#include "admin/UserDeletes.h"

#include "admin/AdminSession.h"
#include "admin/UserFieldClasses.h"
#include "foundation/BusyRetry.h"
#include "foundation/DbError.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/Kinds.h"
#include "foundation/Schema.h"
#include "foundation/Session.h"
#include "foundation/SqlDialect.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace tavrell::admin {

namespace {

// The sets a cascade reaches its rows through, each a sub-select evaluated
// when its statement runs: his contacts (C), their files (F), his lists (L)
// and his reports (R).
const QString Contacts = QStringLiteral("SELECT id FROM clients WHERE userid = :id");
const QString Files = QStringLiteral("SELECT id FROM files WHERE ownerid IN (%1)").arg(Contacts);
const QString Lists = QStringLiteral("SELECT id FROM lists WHERE UserID = :id");
const QString Reports = QStringLiteral("SELECT id FROM reports WHERE UserID = :id");

CascadeStep step(const QString& sql, QStringList needs = {})
{
    return {sql, std::move(needs)};
}

QString inContacts(const char* text)
{
    return QString::fromLatin1(text).arg(Contacts);
}

QString inFiles(const char* text)
{
    return QString::fromLatin1(text).arg(Files);
}

QList<CascadeStep> commonSteps()
{
    return {
        step(QStringLiteral("DELETE FROM udfs WHERE userid = :id")),
        step(QStringLiteral("DELETE FROM reminder WHERE userid = :id")),
        step(QStringLiteral("DELETE FROM billcode WHERE UserID = :id")),
        step(QStringLiteral("DELETE FROM options WHERE userid = :id")),
        step(QStringLiteral("DELETE FROM autostep WHERE autoid IN (SELECT id FROM auto WHERE userid = :id)"),
             {QStringLiteral("autostep.autoid"), QStringLiteral("auto.userid")}),
        step(QStringLiteral("DELETE FROM auto WHERE userid = :id"), {QStringLiteral("auto.userid")}),
        step(QStringLiteral("DELETE FROM budgets WHERE parentid = :id AND type = 1")),
        step(inFiles("DELETE FROM budgets WHERE type = 0 AND parentid IN (%1)")),
        step(QStringLiteral("DELETE FROM busdev WHERE userid = :id")),
        step(QStringLiteral("DELETE FROM rptcntls WHERE RptID IN (%1)").arg(Reports)),
        step(QStringLiteral("DELETE FROM reports WHERE UserID = :id")),
        step(QStringLiteral("DELETE FROM modeling WHERE userid = :id")),
    };
}

QList<CascadeStep> deleteAllSteps()
{
    return {
        step(inFiles("DELETE FROM acctudf WHERE id IN (%1)")),
        step(inFiles("DELETE FROM projudf WHERE id IN (%1)")),
        step(inContacts("DELETE FROM clntudf WHERE id IN (%1)")),
        step(inContacts("DELETE FROM clntudf2 WHERE id IN (%1)")),
        // Other users' entries in his books go to the top of the library,
        // as the library's own delete of a book leaves them: under a book
        // that is gone no tree shows them.
        step(QStringLiteral("UPDATE reflib SET ParentID = 0 WHERE COALESCE(userid, 0) <> :id "
                            "AND ParentID IN (SELECT id FROM reflib WHERE userid = :id)")),
        // His documents leave the library lists of others, as a library
        // delete takes them off (the totals are counted with the others below).
        step(QStringLiteral("DELETE FROM listmmbr WHERE LstMemID IN (SELECT id FROM reflib WHERE userid = :id) "
                            "AND ListID IN (SELECT id FROM lists WHERE ListType = 6)")),
        step(QStringLiteral("DELETE FROM reflib WHERE userid = :id")),
        step(inFiles("DELETE FROM reldocs WHERE accid IN (%1)")),
        step(inFiles("DELETE FROM relpple WHERE accid IN (%1)")),
        step(inFiles("DELETE FROM balance WHERE accid IN (%1)")),
        step(inFiles("DELETE FROM trans WHERE acc_id IN (%1)")),
        step(inFiles("DELETE FROM billsetup WHERE accid IN (%1)")),
        step(inFiles("DELETE FROM disburse WHERE invoiceid IN (SELECT id FROM invoice WHERE accid IN (%1))")),
        step(inFiles("DELETE FROM charges WHERE accid IN (%1)")),
        step(inFiles("DELETE FROM invoice WHERE accid IN (%1)")),
        step(inFiles("DELETE FROM funds WHERE accid IN (%1)")),
        // What other users' rows say of his contacts and files goes before
        // they do: their memberships in other employees' lists, the people
        // related to other files or contacts, print requests, and the links
        // of other users' activities (his own went with the common steps).
        step(inContacts("DELETE FROM listmmbr WHERE LstMemID IN (%1) AND ListID IN (SELECT id FROM lists WHERE ListType = 0)")),
        step(inContacts("DELETE FROM listmmbr WHERE EXISTS (SELECT 1 FROM files f, lists l WHERE f.id = listmmbr.LstMemID "
                        "AND l.id = listmmbr.ListID AND l.ListType = f.intype AND f.ownerid IN (%1))")),
        // Those lists count what is left, as a record's own delete keeps
        // them: the list of lists shows the stored Total.
        step(QStringLiteral("UPDATE lists SET Total = (SELECT COUNT(*) FROM listmmbr WHERE listmmbr.ListID = lists.id) "
                            "WHERE COALESCE(UserID, 0) <> :id AND COALESCE(Total, -1) <> "
                            "(SELECT COUNT(*) FROM listmmbr WHERE listmmbr.ListID = lists.id)")),
        step(inContacts("DELETE FROM relpple WHERE clientid IN (%1)")),
        step(inContacts("DELETE FROM relpple WHERE reltype = 'contact' AND relationid IN (%1)")),
        step(inContacts("DELETE FROM flags WHERE ContactID IN (%1)")),
        // The mailings he was to print go with the rest of his work: no one
        // could list them again.
        step(QStringLiteral("DELETE FROM flags WHERE UserID = :id")),
        step(inContacts("UPDATE reminder SET client_id = 0 WHERE client_id IN (%1)")),
        step(inFiles("UPDATE reminder SET accid = 0 WHERE accid IN (%1)")),
        step(QStringLiteral("UPDATE reminder SET listid = 0 WHERE listid IN (%1)").arg(Lists)),
        // Other users' library documents filed under his projects stay in
        // the library, filed under no project, as a project's own delete
        // leaves them.
        step(inFiles("UPDATE reflib SET FileID = 0 WHERE FileID IN (%1)")),
        step(inContacts("DELETE FROM files WHERE ownerid IN (%1)")),
        step(QStringLiteral("DELETE FROM listflds WHERE ListId IN (%1)").arg(Lists)),
        step(QStringLiteral("DELETE FROM listmmbr WHERE ListID IN (%1)").arg(Lists)),
        step(QStringLiteral("DELETE FROM listudf WHERE id IN (%1)").arg(Lists)),
        step(QStringLiteral("DELETE FROM lists WHERE UserID = :id")),
        step(inContacts("DELETE FROM history WHERE client_id IN (%1)")),
        step(QStringLiteral("DELETE FROM clients WHERE userid = :id")),
        step(QStringLiteral("DELETE FROM charges WHERE userid = :id")),
        step(QStringLiteral("DELETE FROM invoice WHERE UserID = :id")),
    };
}

QList<CascadeStep> giveAwaySteps()
{
    return {
        step(inFiles("UPDATE invoice SET UserID = :to WHERE accid IN (%1)")),
        step(inFiles("UPDATE charges SET userid = :to WHERE accid IN (%1)")),
        step(QStringLiteral("UPDATE clients SET userid = :to WHERE userid = :id")),
        step(QStringLiteral("UPDATE lists SET UserID = :to WHERE UserID = :id")),
        step(QStringLiteral("UPDATE reflib SET userid = :to WHERE userid = :id")),
        // The mailings he was to print are the receiver's to print, as his
        // contacts are: left his, they were listed under nobody.
        step(QStringLiteral("UPDATE flags SET UserID = :to WHERE UserID = :id")),
    };
}

bool schemaHas(const DBase& db, const QStringList& needs)
{
    for (const QString& need : needs) {
        const QString table = need.section(u'.', 0, 0);
        const QString column = need.section(u'.', 1);
        const TableDef* def = db.schema().table(table);
        if (!def || !def->hasColumn(column))
            return false;
    }
    return true;
}

struct BoundSql {
    QString sql;
    QVariantList params;
};

/// The statement with `?` for each `:id` and `:to`, their values in the order they stand.
BoundSql bind(const QString& text, int id, int to)
{
    static const QRegularExpression names(QStringLiteral(":(id|to)\\b"));
    BoundSql bound;
    qsizetype from = 0;
    for (auto match = names.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        bound.sql += text.mid(from, m.capturedStart() - from) + u'?';
        bound.params << (m.captured(1) == QLatin1String("id") ? id : to);
        from = m.capturedEnd();
    }
    bound.sql += text.mid(from);
    return bound;
}

void runStep(DBase& db, const CascadeStep& s, int id, int to)
{
    const BoundSql bound = bind(s.sql, id, to);
    db.Execute(bound.sql, bound.params);
}

QList<int> ids(DBase& db, const QString& sql, const QVariantList& params)
{
    QList<int> found;
    db.readRows(sql, params, [&found](QSqlQuery& q) {
        while (q.next())
            found << q.value(0).toInt();
    });
    return found;
}

void stampSchedules(DBase& db, const QList<int>& owners)
{
    ChangeStamps stamps(db);
    // One row per employee concerned, not per activity.
    for (int owner : QSet<int>(owners.begin(), owners.end()))
        stamps.SetScheduleChanged(owner);
}

/// Empties the cells his personal fields hold on the records given away.
/// The records show their owner's personal fields: left, the receiver's own
/// field on the column (or the next one he makes there) would show them.
void clearPersonalValues(DBase& db, int id)
{
    struct Owned {
        const char* table;
        QString records;
    };
    const Owned owned[] = {{"clntudf", Contacts}, {"clntudf2", Contacts}, {"projudf", Files},
                           {"acctudf", Files},    {"listudf", Lists}};
    QList<std::pair<QString, QString>> fields;
    db.readRows(QStringLiteral("SELECT Parent, Col FROM udfs WHERE userid = ? AND Class = 2"), {id}, [&](QSqlQuery& q) {
        while (q.next())
            fields.append({q.value(0).toString(), q.value(1).toString()});
    });
    for (const auto& [parent, col] : fields) {
        for (const Owned& o : owned) {
            if (parent.compare(QLatin1String(o.table), Qt::CaseInsensitive) != 0)
                continue;
            std::pair<QString, QString> slot;
            try {
                slot = checkedUserFieldSlot(db, parent, col);
            } catch (const DbError&) {
                // A definition naming no column of the table holds no values.
                continue;
            }
            const BoundSql clear = bind(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE id IN (%3)")
                                            .arg(slot.first, SqlDialect::identifier(slot.second), o.records),
                                        id, 0);
            db.Execute(clear.sql, clear.params);
        }
    }
}

std::optional<int> rowKind(DBase& db, int id)
{
    const QVariant kind = db.scalar(QStringLiteral("SELECT type FROM users WHERE id = ?"), {id});
    if (!kind.isValid() || kind.isNull())
        return std::nullopt;
    return kind.toInt();
}

} // namespace

QList<CascadeStep> employeeCascade(EmployeeData data)
{
    QList<CascadeStep> steps = commonSteps();
    steps += data == EmployeeData::DeleteAll ? deleteAllSteps() : giveAwaySteps();
    steps += {
        step(QStringLiteral("DELETE FROM extaccess WHERE userid = :id")),
        // The workgroups he was a member of, and whoever extended access to
        // him, count their links without him: "Number of Members" says so.
        step(QStringLiteral("UPDATE users SET Num = (SELECT count(*) FROM extaccess e WHERE e.userid = users.id "
                            "AND e.extid <> :id) WHERE id IN (SELECT userid FROM extaccess WHERE extid = :id)")),
        step(QStringLiteral("DELETE FROM extaccess WHERE extid = :id")),
        // His sessions end with him, as Log User Off ends them: a program he
        // is logged on to notices at its next session check, where it would
        // otherwise go on writing rows for an employee who is no more.
        step(QStringLiteral("DELETE FROM rts WHERE uid = :id")),
        // Messages to him could no more be read by anyone; those he sent
        // stay, part of their recipients' history.
        step(QStringLiteral("DELETE FROM message WHERE %1 = :id").arg(SqlDialect::identifier(QStringLiteral("to")))),
        step(QStringLiteral("DELETE FROM users WHERE id = :id")),
    };
    return steps;
}

QList<CascadeStep> scheduleRowCascade()
{
    return {
        step(QStringLiteral("DELETE FROM extaccess WHERE userid = :id")),
        step(QStringLiteral("DELETE FROM reminder WHERE userid = :id")),
        step(QStringLiteral("DELETE FROM users WHERE id = :id")),
    };
}

DeleteOutcome DeleteEmployee(DBase& db, int id, int administratorId, EmployeeData data, std::optional<int> receiver,
                             const CascadeProgress& progress)
{
    if (id == administratorId)
        return DeleteOutcome::Self;
    if (data == EmployeeData::GiveAway && (!receiver || *receiver == id))
        return DeleteOutcome::NoReceiver;
    const int to = receiver.value_or(0);
    QList<CascadeStep> steps = employeeCascade(data);
    steps.erase(std::remove_if(steps.begin(), steps.end(), [&db](const CascadeStep& s) { return !schemaHas(db, s.needs); }),
                steps.end());

    DeleteOutcome outcome = DeleteOutcome::Deleted;
    runRetryingBusy(db, [&] {
        outcome = DeleteOutcome::Deleted;
        DBase::Transaction tx(db);
        lockAdministrators(db, administratorId);
        if (rowKind(db, id) != int(UserKind::Employee)) {
            outcome = DeleteOutcome::Gone;
            return;
        }
        if (data == EmployeeData::GiveAway && rowKind(db, to) != int(UserKind::Employee)) {
            outcome = DeleteOutcome::NoReceiver;
            return;
        }
        // Whose schedules change besides his own: other users' activities
        // that name his contacts, files or lists lose those links.
        QList<int> owners;
        if (data == EmployeeData::DeleteAll) {
            const BoundSql activities =
                bind(QStringLiteral("SELECT DISTINCT userid FROM reminder WHERE userid <> :id AND "
                                    "(client_id IN (%1) OR accid IN (%2) OR listid IN (%3))")
                         .arg(Contacts, Files, Lists),
                     id, to);
            owners = ids(db, activities.sql, activities.params);
        }
        // Before the steps: they give his contacts and lists away, and his
        // definitions go with the first of them.
        if (data == EmployeeData::GiveAway)
            clearPersonalValues(db, id);
        for (int done = 0; done < steps.size(); ++done) {
            if (progress)
                progress(done, int(steps.size()));
            runStep(db, steps[done], id, to);
        }
        if (progress)
            progress(int(steps.size()), int(steps.size()));
        stampSchedules(db, owners);
        requireAnAdministrator(db);
        tx.commit();
    });
    return outcome;
}

DeleteOutcome DeleteScheduleRow(DBase& db, int id, int kind, int administratorId)
{
    DeleteOutcome outcome = DeleteOutcome::Deleted;
    runRetryingBusy(db, [&] {
        outcome = DeleteOutcome::Deleted;
        DBase::Transaction tx(db);
        lockAdministrators(db, administratorId);
        if (rowKind(db, id) != kind) {
            outcome = DeleteOutcome::Gone;
            return;
        }
        // Those who saw its schedule in theirs: its members, or those who may book it.
        const QList<int> members = ids(db, QStringLiteral("SELECT extid FROM extaccess WHERE userid = ?"), {id});
        for (const CascadeStep& s : scheduleRowCascade())
            runStep(db, s, id, 0);
        stampSchedules(db, members);
        tx.commit();
    });
    return outcome;
}

} // namespace tavrell::admin
