#include "controls/RecordResolver.h"

#include <QSqlQuery>

#include "controls/RecordPicker.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Session.h"

namespace tavrell::controls {

namespace {

std::function<LookupScope()>& scopeSource()
{
    static std::function<LookupScope()> source;
    return source;
}

std::function<QSet<int>(DBase&)>& usersNowSource()
{
    static std::function<QSet<int>(DBase&)> source;
    return source;
}

RecordPicker*& installedPicker()
{
    static RecordPicker* picker = nullptr;
    return picker;
}

} // namespace

void setRecordPicker(RecordPicker* picker)
{
    installedPicker() = picker;
}

RecordPicker* recordPicker()
{
    return installedPicker();
}

void setLookupScopeSource(std::function<LookupScope()> source)
{
    scopeSource() = std::move(source);
}

LookupScope lookupScope()
{
    if (scopeSource())
        return scopeSource()();
    const Session& session = currentSession();
    LookupScope scope;
    for (const VisibleUser& u : session.VisibleUsers)
        scope.visibleUsers.append({u.Name, u.ID, u.UserType});
    scope.visibility = Visibility::of(session);
    return scope;
}

void setUsersNowSource(std::function<QSet<int>(DBase&)> source)
{
    usersNowSource() = std::move(source);
}

std::optional<QSet<int>> usersNow(DBase& db)
{
    if (!usersNowSource())
        return std::nullopt;
    try {
        return usersNowSource()(db);
    } catch (const DbError&) {
        // The box then offers what it was made with; a save that names a
        // user checks him again.
        return std::nullopt;
    }
}

namespace {

/// A contact typed by its surname alone ("Smith" for "Mr. John Smith"), or
/// as the address book lists it, the surname, a comma and the first name
/// ("Smith, John"): the one visible contact so named; none when there is
/// none or several, so that the user picks among them rather than gets one
/// by chance.
int contactBySurname(DBase& db, const QString& text, const LookupScope& scope, bool* several)
{
    const QString surname = typedSurname(text);
    if (surname.isEmpty())
        return 0;
    QString sql = QStringLiteral("SELECT id FROM clients WHERE Surname = ?");
    QVariantList params{surname};
    if (const qsizetype comma = text.indexOf(u','); comma >= 0) {
        if (const QString first = text.mid(comma + 1).trimmed(); !first.isEmpty()) {
            sql += QStringLiteral(" AND FirstNme = ?");
            params << first;
        }
    }
    Visibility::restrict(sql, params, scope.visibility.condition(u"userid"));
    QList<int> ids;
    db.readRows(sql + QStringLiteral(" ORDER BY id"), params, [&](QSqlQuery& q) {
        while (ids.size() < 2 && q.next())
            ids << q.value(0).toInt();
    });
    if (several)
        *several = ids.size() > 1;
    return ids.size() == 1 ? ids.front() : 0;
}

} // namespace

QString typedSurname(const QString& text)
{
    return text.section(u',', 0, 0).trimmed();
}

int ResolveRecordName(DBase& db, RecordKind kind, const QString& text, const LookupScope& scope, bool* several)
{
    if (several)
        *several = false;
    QString sql;
    QVariantList params{text};
    switch (kind) {
    case RecordKind::Contact:
        sql = QStringLiteral("SELECT id FROM clients WHERE name = ?");
        Visibility::restrict(sql, params, scope.visibility.condition(u"userid"));
        break;
    case RecordKind::Project:
    case RecordKind::Account:
    case RecordKind::BillingAccount:
        sql = QStringLiteral("SELECT f.id FROM files f INNER JOIN clients c ON f.ownerid = c.id"
                             " WHERE f.accnum = ? AND f.intype = ?");
        params << int(kind);
        Visibility::restrict(sql, params, scope.visibility.condition(u"c.userid"));
        break;
    case RecordKind::Product:
        sql = QStringLiteral("SELECT id FROM products WHERE symbol = ?");
        // Stored in capitals and without blanks around them, as the product
        // view and quick entry store them.
        params = {text.trimmed().toUpper()};
        break;
    default:
        return 0;
    }
    const QVariant id = db.scalar(sql + QStringLiteral(" ORDER BY 1"), params);
    if (id.isValid())
        return id.toInt();
    if (kind == RecordKind::Contact)
        return contactBySurname(db, text, scope, several);
    return 0;
}

EmployeeEntries BuildEmployeeEntries(const LookupScope& scope, int includeAll, int includeNone, int schedule)
{
    EmployeeEntries e;
    if (includeAll == 1) {
        e.texts << (schedule != 0 ? QStringLiteral("All Users") : QStringLiteral("All"));
        e.ids << 0;
    }
    if (includeNone == 1) {
        e.texts << QStringLiteral("[None]");
        e.ids << (includeAll == 1 ? -1 : 0);
    }
    for (const LookupUser& u : scope.visibleUsers) {
        if (u.kind != 0 && schedule != 1)
            continue;
        e.texts << u.name;
        e.ids << u.id;
    }
    if (includeAll == 0 && includeNone == 0)
        e.defaultIndex = e.texts.isEmpty() ? -1 : 0;
    else
        e.defaultIndex = e.texts.size() > 1 ? 1 : -1;
    return e;
}

} // namespace tavrell::controls
