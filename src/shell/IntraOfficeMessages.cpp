/*
 * Stores messages between users as rows of `message`, one per recipient, and brings them back to
 * the screen. Sending turns the chosen recipient into user ids, drops those no longer in `users`
 * and inserts the rest in one transaction. Receiving copies the session user's unviewed rows into
 * memory, shows them one by one through the view, and deletes, marks or leaves each row by the
 * answer. The session's user list dates from logon, so sending and the recipient list both check
 * it against the database.
 */
#include "shell/IntraOfficeMessages.h"

#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/ChangeStamps.h"

#include <QList>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

namespace tavrell::shell {

IntraOfficeMessages::IntraOfficeMessages(DBase& db, const Session& session) : m_db(db), m_session(session)
{
}

QSet<int> IntraOfficeMessages::stillUsers(const QList<int>& ids)
{
    // An empty list would build `IN ()`, which not every SQL engine accepts, so no query is made.
    if (ids.isEmpty())
        return {};
    // Ids 4, 7 and 9 give `IN (?, ?, ?)`, with the values bound in the same order.
    QStringList marks;
    QVariantList bound;
    for (int user : ids) {
        marks << QStringLiteral("?");
        bound << user;
    }
    QSet<int> existing;
    auto rs = m_db.OpenRecordset(
        QStringLiteral("SELECT id FROM users WHERE id IN (%1)").arg(marks.join(QStringLiteral(", "))), bound);
    for (; !rs->eof(); rs->MoveNext())
        existing.insert(rs->Cols(QStringLiteral("id")).toInt());
    return existing;
}

QSet<int> IntraOfficeMessages::Recipients()
{
    // Goes through the whole list, so unlike `EveryoneElse` it does not pass over the first entry.
    QList<int> employees;
    for (const VisibleUser& user : m_session.VisibleUsers)
        if (user.UserType == int(UserKind::Employee))
            employees << user.ID;
    return stillUsers(employees);
}

QList<int> IntraOfficeMessages::EveryoneElse() const
{
    QList<int> to;
    // Starts at 1 because the first visible user is the sender, whose name `SendMessage` writes to
    // `whofrom`. With one entry or none the loop does not run.
    for (qsizetype i = 1; i < m_session.VisibleUsers.size(); ++i)
        if (m_session.VisibleUsers[i].UserType == int(UserKind::Employee))
            to << m_session.VisibleUsers[i].ID;
    return to;
}

int IntraOfficeMessages::SendMessage(int recipient, int clientId, const QString& text)
{
    // -1 stays distinct from 0, which means a message was asked for but nobody was left to get it.
    if (recipient == SendToNobody)
        return -1;
    QList<int> to;
    if (recipient == SendToEveryone)
        to = EveryoneElse();
    else
        to << recipient;
    if (to.isEmpty())
        return 0;
    // The session's list of users is read at logon: a user deleted since,
    // from another workstation, would get rows nobody ever reads, and the
    // sender would take the message for delivered.
    const QSet<int> existing = stillUsers(to);
    // With 4, 7 and 9 chosen and 7 deleted, rows go to 4 and 9 and the result is 2.
    to.removeIf([&](int user) { return !existing.contains(user); });
    const QString sender = m_session.VisibleUsers.isEmpty() ? QString() : m_session.VisibleUsers.first().Name;
    // Taken once, so that the rows of one message share the same sending time.
    const QDateTime now = QDateTime::currentDateTime();
    // `when` and `to` are SQL keywords and need quoting as column names.
    const QString sql = QStringLiteral("INSERT INTO message (clientid, %1, whofrom, message, %2, viewed) "
                                       "VALUES (?, ?, ?, ?, ?, ?)")
                            .arg(SqlDialect::identifier(QStringLiteral("when")), SqlDialect::identifier(QStringLiteral("to")));
    DBase::Transaction tx(m_db);
    for (int user : to)
        m_db.Execute(sql, {clientId, now, sender, text, user, false});
    tx.commit();
    return int(to.size());
}

int IntraOfficeMessages::CheckMessages(ReceivedMessageView& view, ChangeStamps& stamps)
{
    const QString when = SqlDialect::identifier(QStringLiteral("when"));
    // A message without a sending time (one brought over from an older
    // office) comes first on either engine, where a server put it last.
    auto rs = m_db.OpenRecordset(QStringLiteral("SELECT * FROM message WHERE %1 = ? AND viewed = ? ORDER BY %2%3, id ASC")
                                     .arg(SqlDialect::identifier(QStringLiteral("to")), when,
                                          m_db.dialect().sortDirection(false)),
                                 {m_session.userId(), false});
    QList<ReceivedMessage> pending;
    for (; !rs->eof(); rs->MoveNext()) {
        ReceivedMessage m;
        m.id = rs->Cols(QStringLiteral("id")).toInt();
        m.clientId = rs->Cols(QStringLiteral("clientid")).toInt();
        m.sent = rs->ColsWithNull(QStringLiteral("when")).toDateTime();
        m.whoFrom = rs->Cols(QStringLiteral("whofrom")).toString();
        m.text = rs->Cols(QStringLiteral("message")).toString();
        pending << m;
    }
    // The rows are copied by now, so the cursor is released before dialogs open and the same table
    // is changed.
    rs.reset();
    // Deleting a contact leaves its messages: one about a contact deleted
    // since is about nobody, with no "Go To" to a Contacts view of nothing.
    if (pending.isEmpty())
        return 0;
    // One query finds the contacts that still exist, instead of one query per message.
    QSet<int> contacts;
    m_db.readRows(QStringLiteral("SELECT DISTINCT m.clientid FROM message m INNER JOIN clients c ON c.id = m.clientid "
                                 "WHERE m.%1 = ? AND m.viewed = ?")
                      .arg(SqlDialect::identifier(QStringLiteral("to"))),
                  {m_session.userId(), false}, [&contacts](QSqlQuery& q) {
                      while (q.next())
                          contacts.insert(q.value(0).toInt());
                  });
    for (ReceivedMessage& m : pending)
        if (!contacts.contains(m.clientId))
            m.clientId = 0;
    int shown = 0;
    // The first message is shown without a second look, having just been read. With three pending
    // and the second answered elsewhere, two are shown and 2 is returned.
    for (const ReceivedMessage& m : pending) {
        // Each message waits while the one before is on screen: another
        // workstation of the same user may complete or read it meanwhile.
        if (shown > 0
            && !m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM message WHERE id = ? AND %1 = ? AND viewed = ?")
                                .arg(SqlDialect::identifier(QStringLiteral("to"))),
                            {m.id, m_session.userId(), false})
                    .toBool())
            continue;
        ++shown;
        switch (view.ShowReceivedMessage(m)) {
        case MessageOutcome::Completed: CompleteMessage(m.id, stamps); break;
        case MessageOutcome::Read: MarkViewed(m.id); break;
        // Nothing is written, so the next call finds the row again.
        case MessageOutcome::LeftUnread: break;
        }
    }
    return shown;
}

void IntraOfficeMessages::MarkViewed(int messageId)
{
    m_db.Execute(QStringLiteral("UPDATE message SET viewed = ? WHERE id = ?"), {true, messageId});
}

void IntraOfficeMessages::CompleteMessage(int messageId, ChangeStamps& stamps)
{
    m_db.Execute(QStringLiteral("DELETE FROM message WHERE id = ?"), {messageId});
    // Stamped after the delete, so that whoever reloads on the stamp no longer finds the row.
    stamps.SetDataChanged(ChangeKind::Schedule);
}

bool IntraOfficeMessages::MessagingTurnedOff(const OptionsStore& options)
{
    // Without a stored value the default "0" counts as turned off.
    return options.GetOption(15, QStringLiteral("Options"), QStringLiteral("0")).toString() != QLatin1String("1");
}

QString messagingOffWarning()
{
    return QStringLiteral("Intra-Office Messaging is currently turned off.  You will not receive messages sent to you.  "
                          "You can turn on messaging from the Tools|Options menu.");
}

} // namespace tavrell::shell
