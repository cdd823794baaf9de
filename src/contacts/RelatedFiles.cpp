#include "contacts/RelatedFiles.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Visibility.h"
#include "shell/RecordAccess.h"

#include <QSqlQuery>

namespace tavrell::contacts {

namespace {

// Rights that show each kind of file.
constexpr int RelatedAccountsRight = 1;
constexpr int RelatedBillingRight = 2;
constexpr int RelatedProjectsRight = 3;
constexpr int RelationNoteLength = 30;

QString relationCodeList(RelatedKind kind)
{
    return kind == RelatedKind::Project ? QStringLiteral("projrelations") : QStringLiteral("accountrelations");
}

} // namespace

QString relatedGroupHeading(RelatedKind kind, const QString& projectTerm)
{
    switch (kind) {
    case RelatedKind::BillingAccount: return QStringLiteral("Bill. Acct(s)");
    case RelatedKind::Account: return QStringLiteral("Account(s)");
    case RelatedKind::Project: return projectTerm + QStringLiteral("(s)");
    case RelatedKind::Contact: return QStringLiteral("Contacts");
    }
    return {};
}

QList<RelatedFileRow> LoadRelatedFiles(DBase& db, const shell::RecordAccess& access, ChoiceCache& choices,
                                       int contactId, const QString& projectTerm)
{
    QList<RelatedFileRow> rows;
    const Visibility visibility = access.visibility();

    // The relation is the contact's first relation row to the file: a file
    // with two such rows still lists once.
    QString sql = QStringLiteral(
        "SELECT f.id, f.accnum, f.title, f.intype, f.ownerid,"
        " (SELECT r.relation FROM relpple r WHERE r.reltype IS NULL AND r.accid = f.id AND r.clientid = ?"
        " ORDER BY r.id LIMIT 1) AS relid"
        " FROM files f"
        " WHERE (f.ownerid = ? OR f.id IN (SELECT accid FROM relpple WHERE clientid = ?))");
    QVariantList params{contactId, contactId, contactId};
    QStringList hidden;
    for (const auto& [right, kind] : {std::pair{RelatedBillingRight, RelatedKind::BillingAccount},
                                      std::pair{RelatedProjectsRight, RelatedKind::Project},
                                      std::pair{RelatedAccountsRight, RelatedKind::Account}})
        if (!access.hasRight(right)) {
            hidden << QStringLiteral("?");
            params << int(kind);
        }
    if (!hidden.isEmpty())
        sql += QStringLiteral(" AND f.intype NOT IN (") + hidden.join(u',') + u')';
    Visibility::restrict(sql, params, visibility.contactCondition(u"f.ownerid"));
    sql += QStringLiteral(" ORDER BY f.intype DESC, f.accnum, f.id");

    int previous = -1;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        const int intype = q.value(3).toInt();
        if (intype < int(RelatedKind::Project) || intype > int(RelatedKind::BillingAccount))
            return;
        const auto kind = RelatedKind(intype);
        if (intype != previous) {
            rows.append({.heading = true, .kind = kind, .name = relatedGroupHeading(kind, projectTerm)});
            previous = intype;
        }
        QString relation;
        if (q.value(4).toInt() == contactId || kind == RelatedKind::BillingAccount)
            relation = QStringLiteral("Client");
        else if (q.value(5).isNull())
            relation = ChoiceCache::unspecified();
        else
            relation = choices.GetChoiceDesc(relationCodeList(kind), q.value(5).toInt());
        rows.append({.kind = kind, .id = q.value(0).toInt(), .name = q.value(1).toString(), .relation = relation,
                     .title = q.value(2).toString()});
    });

    QString people = QStringLiteral(
        "SELECT r.id, c.name, r.thetext, r.relation FROM clients c JOIN relpple r ON r.relationid = c.id"
        " WHERE r.reltype = ? AND r.clientid = ?");
    QVariantList peopleParams{QStringLiteral("contact"), contactId};
    Visibility::restrict(people, peopleParams, visibility.condition(u"c.userid"));
    people += QStringLiteral(" ORDER BY c.surname, c.firstnme, r.id");
    bool headed = false;
    db.readRows(people, peopleParams, [&](QSqlQuery& q) {
        if (!headed) {
            rows.append({.heading = true, .kind = RelatedKind::Contact, .name = relatedGroupHeading(RelatedKind::Contact)});
            headed = true;
        }
        const QString relation = q.value(3).isNull()
                                     ? ChoiceCache::unspecified()
                                     : choices.GetChoiceDesc(relationCodeList(RelatedKind::Contact), q.value(3).toInt());
        rows.append({.kind = RelatedKind::Contact, .id = q.value(0).toInt(), .name = q.value(1).toString(),
                     .relation = relation, .title = q.value(2).toString().left(RelationNoteLength)});
    });
    return rows;
}

RelatedSelection relatedSelection(const QList<RelatedFileRow>& selected)
{
    RelatedSelection s;
    for (const RelatedFileRow& row : selected) {
        if (row.heading) {
            s.count = 2;
            s.kind = -2;
            continue;
        }
        ++s.count;
        if (s.kind == -1)
            s.kind = int(row.kind);
        else if (s.kind != int(row.kind))
            s.kind = -2;
    }
    return s;
}

int RelatedContactId(DBase& db, const shell::RecordAccess& access, int relationId)
{
    QString sql = QStringLiteral("SELECT c.id FROM relpple r JOIN clients c ON c.id = r.relationid WHERE r.id = ?");
    QVariantList params{relationId};
    Visibility::restrict(sql, params, access.visibility().condition(u"c.userid"));
    const QVariant id = db.scalar(sql, params);
    return id.isNull() ? 0 : id.toInt();
}

} // namespace tavrell::contacts
