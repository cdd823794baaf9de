/*
 * Lists the files and people tied to one contact, sums up a selection in that list, and finds the
 * contact behind a related person's row. LoadRelatedFiles runs one query for files and one for
 * people, each narrowed to what the user may see, and keeps the results in memory. Only then does
 * it look up relation codes and lay out the rows under group headings. The order of the file query
 * decides the groups, so the query and the loop that adds headings must change together.
 */
#include "contacts/RelatedFiles.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Visibility.h"
#include "shell/RecordAccess.h"

#include <QSqlQuery>

namespace tavrell::contacts {

namespace {

constexpr int RelationNoteLength = 30;

// Relations between two contacts have no list of their own: they fall to the account list here.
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
    // Placeholders are bound by position: the contact id for the relation subquery, the owner test
    // and the membership test, then the hidden kinds. A term added to the statement needs its
    // value at the same place here.
    QVariantList params{contactId, contactId, contactId};
    QStringList hidden;
    // Each right the user lacks hides its kind of file. A user without Projects and Accounts gets
    // "NOT IN (?,?)" with 1 and 2 bound.
    for (const auto& [right, kind] : {std::pair{Right::BillingAccounts, RelatedKind::BillingAccount},
                                      std::pair{Right::Projects, RelatedKind::Project},
                                      std::pair{Right::Accounts, RelatedKind::Account}})
        if (!access.hasRight(right)) {
            hidden << QStringLiteral("?");
            params << int(kind);
        }
    if (!hidden.isEmpty())
        sql += QStringLiteral(" AND f.intype NOT IN (") + hidden.join(u',') + u')';
    // f.ownerid is a contact, not a user, so the test is the one for contacts; the people query
    // below tests c.userid, the user who owns the contact.
    Visibility::restrict(sql, params, visibility.contactCondition(u"f.ownerid"));
    // Descending intype gives billing accounts (3), accounts (2), then projects (1), with each
    // kind in one unbroken run. The id settles equal account numbers, so the order stays the same
    // from one load to the next.
    sql += QStringLiteral(" ORDER BY f.intype DESC, f.accnum, f.id");

    // Read first, then look the relation codes up: a code list read while
    // the statement still steps would cut it off on PostgreSQL.
    struct FileRead {
        int id, intype, owner;
        QString accnum, title;
        QVariant relation;
    };
    QList<FileRead> files;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next())
            files.append({q.value(0).toInt(), q.value(3).toInt(), q.value(4).toInt(), q.value(1).toString(),
                          q.value(2).toString(), q.value(5)});
    });
    QString people = QStringLiteral(
        "SELECT r.id, c.name, r.thetext, r.relation FROM clients c JOIN relpple r ON r.relationid = c.id"
        " WHERE r.reltype = ? AND r.clientid = ?");
    QVariantList peopleParams{QStringLiteral("contact"), contactId};
    Visibility::restrict(people, peopleParams, visibility.condition(u"c.userid"));
    people += QStringLiteral(" ORDER BY c.surname, c.firstnme, r.id");
    struct PersonRead {
        int id;
        QString name, note;
        QVariant relation;
    };
    QList<PersonRead> persons;
    db.readRows(people, peopleParams, [&](QSqlQuery& q) {
        while (q.next())
            persons.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3)});
    });

    // A relation row without a code, or a file without a matching relation row, reads as
    // unspecified and needs no lookup.
    const auto describe = [&](RelatedKind kind, const QVariant& code) {
        return code.isNull() ? ChoiceCache::unspecified() : choices.GetChoiceDesc(relationCodeList(kind), code.toInt());
    };
    // No listed kind is -1, so the first file shown gets a heading.
    int previous = -1;
    for (const FileRead& f : files) {
        // An intype outside 1 to 3 has no heading or RelatedKind value, so the row is left out
        // before the cast.
        if (f.intype < int(RelatedKind::Project) || f.intype > int(RelatedKind::BillingAccount))
            continue;
        const auto kind = RelatedKind(f.intype);
        if (f.intype != previous) {
            rows.append({.heading = true, .kind = kind, .name = relatedGroupHeading(kind, projectTerm)});
            previous = f.intype;
        }
        // Ownership wins over a relation row: a file the contact owns reads "Client" even if such
        // a row gives another relation.
        const QString relation = f.owner == contactId || kind == RelatedKind::BillingAccount ? QStringLiteral("Client")
                                                                                              : describe(kind, f.relation);
        rows.append({.kind = kind, .id = f.id, .name = f.accnum, .relation = relation, .title = f.title});
    }
    if (!persons.isEmpty())
        rows.append({.heading = true, .kind = RelatedKind::Contact, .name = relatedGroupHeading(RelatedKind::Contact)});
    // The id kept is that of the relation row, not of the person; RelatedContactId turns it into
    // the contact.
    for (const PersonRead& p : persons)
        rows.append({.kind = RelatedKind::Contact, .id = p.id, .name = p.name,
                     .relation = describe(RelatedKind::Contact, p.relation), .title = p.note.left(RelationNoteLength)});
    return rows;
}

RelatedSelection relatedSelection(const QList<RelatedFileRow>& selected)
{
    RelatedSelection s;
    for (const RelatedFileRow& row : selected) {
        // Setting the count to 2 rules out Go To wherever the heading comes: an entry before it is
        // overwritten, and one after it raises the count to 3. The kind stays -2, since no entry's
        // kind equals it.
        if (row.heading) {
            s.count = 2;
            s.kind = -2;
            continue;
        }
        ++s.count;
        // The first entry sets the kind and a different one makes it -2 for good. Two projects
        // give count 2 and kind 1, so they can be reported on but not opened.
        if (s.kind == -1)
            s.kind = int(row.kind);
        else if (s.kind != int(row.kind))
            s.kind = -2;
    }
    return s;
}

int RelatedContactId(DBase& db, const shell::RecordAccess& access, int relationId)
{
    // The join yields nothing when the relation row or its contact is gone, and the visibility
    // test drops a hidden contact; all of these end as 0.
    QString sql = QStringLiteral("SELECT c.id FROM relpple r JOIN clients c ON c.id = r.relationid WHERE r.id = ?");
    QVariantList params{relationId};
    Visibility::restrict(sql, params, access.visibility().condition(u"c.userid"));
    const QVariant id = db.scalar(sql, params);
    return id.isNull() ? 0 : id.toInt();
}

} // namespace tavrell::contacts
