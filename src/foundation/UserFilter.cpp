/*
 * Narrows finished query texts to the rows of certain users by editing the text itself. Each
 * filter cuts the query into head, old condition and ORDER tail, builds a user id condition, and
 * joins the pieces with the new condition in front of the old one. The keyword search underneath
 * steps over quoted literals, so the cuts fall only on words outside them. The overloads without a
 * session use the current one.
 */
#include "foundation/UserFilter.h"

#include "foundation/Rights.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"

namespace tavrell {

qsizetype findKeyword(const QString& sql, const QString& word, bool last, qsizetype from)
{
    qsizetype found = -1;
    // Null outside a literal, else the quote character that opened it; the scan starts outside, so
    // `from` must not point into a literal.
    QChar quote;
    for (qsizetype i = from; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            // A doubled quote inside a literal is the quote character itself.
            if (c == quote) {
                if (i + 1 < sql.size() && sql.at(i + 1) == quote)
                    ++i;
                else
                    quote = QChar();
            }
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (QStringView(sql).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0) {
            found = i;
            if (!last)
                return found;
            // Continues behind this match; the loop's own step adds the last character.
            i += word.size() - 1;
        }
    }
    return found;
}

namespace {

const QString Where = QStringLiteral("WHERE ");
const QString Order = QStringLiteral("ORDER ");

struct Split {
    QString head, condition, tail;
    bool hasWhere = false;
};

/// head up to and including "WHERE ", the old condition, and the ORDER tail.
Split split(const QString& sql, bool lastWhere)
{
    Split s;
    const qsizetype p = findKeyword(sql, Where, lastWhere);
    if (p < 0) {
        // Without a WHERE the old condition stays empty, and the new one goes between the head and
        // the ORDER tail.
        const qsizetype o = findKeyword(sql, Order);
        s.head = o < 0 ? sql : sql.left(o);
        s.tail = o < 0 ? QString() : sql.mid(o);
        return s;
    }
    s.hasWhere = true;
    s.head = sql.left(p + Where.size());
    QString rest = sql.mid(p + Where.size());
    const qsizetype o = findKeyword(rest, Order);
    if (o >= 0) {
        s.tail = rest.mid(o);
        rest = rest.left(o);
    }
    // The parentheses keep an OR together: in "x AND a = 1 OR b = 2" the rows with b = 2 would get
    // past the new condition x.
    s.condition = u'(' + rest + u')';
    return s;
}

QString assemble(const Split& s, const QString& condition)
{
    return s.head + u' ' + condition + u' ' + s.condition + u' ' + s.tail;
}

} // namespace

void AddUserFilter(const Session& session, QString& sql, int userId, const QString& alias, bool withoutGlobal,
                   bool lastWhere)
{
    // The ids are those of the one visibility rule; this routine only writes them into older query texts.
    const Visibility visibility = Visibility::of(session);
    // With no particular user asked for there is nothing to narrow; a non-zero userId still
    // filters, even for a user who sees everyone.
    if (visibility.seesAll() && userId == 0)
        return;
    const Split s = split(sql, lastWhere);
    const QString column = alias.isEmpty() ? QStringLiteral("userid") : alias + QStringLiteral(".userid");
    // After an existing WHERE the condition starts with a blank unless it is qualified.
    QString condition = !s.hasWhere        ? QStringLiteral(" WHERE ") + column
                        : alias.isEmpty() ? QStringLiteral(" ") + column
                                          : column;
    condition += withoutGlobal ? QStringLiteral(" IN (") : QStringLiteral(" IN (0,");
    if (userId != 0) {
        condition += QString::number(userId);
    } else {
        for (int id : visibility.employees())
            condition += QString::number(id) + u',';
    }
    // Drops the comma left by the loop, or by the leading 0 when no employee is visible: employees
    // 3 and 7 give "IN (0,3,7)", none gives "IN (0)".
    if (condition.endsWith(u','))
        condition.chop(1);
    condition += u')';
    // The old condition is empty only when the query had no WHERE, and a trailing AND would then
    // have nothing to join.
    if (!s.condition.isEmpty())
        condition += QStringLiteral(" AND ");
    sql = assemble(s, condition);
}

void AddUserFilter(QString& sql, int userId, const QString& alias, bool withoutGlobal, bool lastWhere)
{
    AddUserFilter(currentSession(), sql, userId, alias, withoutGlobal, lastWhere);
}

void AddSharedAccessFilter(const Session& session, QString& sql, int userId, bool ownOnly, bool withGlobal,
                           bool withEmployees)
{
    // The condition built below brings no WHERE of its own and always ends in AND, so it relies on
    // the query having both a WHERE and an old condition.
    const Split s = split(sql, false);
    const QString id = QString::number(userId);
    QString condition;
    if (ownOnly) {
        condition = QStringLiteral(" (userid IN (") + id;
    } else if (withGlobal) {
        condition = QStringLiteral(" (userid IN (0,") + id;
    } else {
        condition = QStringLiteral(" (userid IN (0,") + id;
        // For the session's own user the ids come from the visible users already loaded: user 5, a
        // member of workgroup 9, gives "(userid IN (0,5,9))". Workgroups count only with
        // membership, employees only with withEmployees.
        if (userId == session.userId()) {
            for (const VisibleUser& u : session.VisibleUsers) {
                if ((u.UserType == int(UserKind::Employee) && withEmployees)
                    || (u.UserType == int(UserKind::Workgroup) && u.IsMember))
                    condition += u',' + QString::number(u.ID);
            }
        } else {
            // For another user the session's list does not apply, so the database looks up the
            // owners in extaccess. This text closes the first IN list and leaves its own outer one
            // open, so that the shared "))" below fits every branch.
            condition += QStringLiteral(") OR userid IN (SELECT id from users where id IN (SELECT DISTINCT(userid) "
                                        "FROM extaccess WHERE extid = ")
                + id + QStringLiteral(" AND type > 0 and type < 3)");
        }
    }
    condition += QStringLiteral("))") + QStringLiteral(" AND ");
    sql = assemble(s, condition);
}

void AddSharedAccessFilter(QString& sql, int userId, bool ownOnly, bool withGlobal, bool withEmployees)
{
    AddSharedAccessFilter(currentSession(), sql, userId, ownOnly, withGlobal, withEmployees);
}

QString GetEmployeeName(const Session& session, int userId)
{
    if (userId == 0)
        return QStringLiteral("All Users");
    for (const VisibleUser& u : session.VisibleUsers)
        if (u.ID == userId)
            return u.Name;
    return {};
}

QString GetEmployeeName(int userId)
{
    return GetEmployeeName(currentSession(), userId);
}

} // namespace tavrell
