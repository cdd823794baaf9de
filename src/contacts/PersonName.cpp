/*
 * Moves a contact's name between the record and the parts a dialog edits, and composes the
 * salutation and full name from them. Whether the contact is a person is not stored but worked out
 * from which fields are filled, so applyNameParts must leave the fields in a state that
 * namePartsOf reads back the same way.
 */
#include "contacts/PersonName.h"

#include "contacts/ClientRec.h"
#include "foundation/StorableText.h"

namespace tavrell::contacts {

NameParts namePartsOf(const ClientRec& client)
{
    NameParts parts;
    // A record with only the surname "Smith Trust" is no person; one with no name at all counts as
    // a person.
    parts.person = !client.FirstNme.isEmpty() || !client.Salute.isEmpty() || !client.Middle.isEmpty()
                   || !client.Suffix.isEmpty() || client.Surname.isEmpty();
    parts.title = client.Salute;
    parts.first = client.FirstNme;
    parts.middle = client.Middle;
    parts.last = client.Surname;
    parts.suffix = client.Suffix;
    parts.dear = client.dear;
    return parts;
}

QString proposedSalutation(const QString& title, const QString& first, const QString& last)
{
    if (!title.isEmpty())
        return title + u' ' + last;
    if (!first.isEmpty())
        return first + u' ' + last;
    return {};
}

QString fullNameFromParts(const QString& title, const QString& first, const QString& middle, const QString& last,
                          const QString& suffix)
{
    // Built in one buffer, trimmed in place: an import names every contact so.
    QString name;
    // The 4 is the most blanks that five parts can need between them.
    name.reserve(title.size() + first.size() + middle.size() + last.size() + suffix.size() + 4);
    if (!title.isEmpty()) {
        name += title;
        name += u' ';
    }
    name += first;
    // The blank goes in only with a middle name, so "Ann" and "Lee" give "Ann Lee" with one blank.
    if (!middle.isEmpty()) {
        name += u' ';
        name += middle;
    }
    name += u' ';
    name += last;
    name += u' ';
    name += suffix;
    return std::move(name).trimmed();
}

void applyNameParts(ClientRec& client, const NameParts& parts, bool rebuildName)
{
    client.dear = parts.dear.trimmed();
    if (parts.person) {
        client.Salute = parts.title.trimmed();
        // Cut before the full name is built, so that the name holds the title and suffix as kept.
        StorableText::cutToSize(client.Salute, NameParts::TitleLength);
        client.FirstNme = parts.first.trimmed();
        client.Middle = parts.middle.trimmed();
        client.Surname = parts.last.trimmed();
        client.Suffix = parts.suffix.trimmed();
        StorableText::cutToSize(client.Suffix, NameParts::SuffixLength);
        if (rebuildName)
            client.Name = fullNameFromParts(client.Salute, client.FirstNme, client.Middle, client.Surname, client.Suffix);
        return;
    }
    // One of these left filled would make namePartsOf take the organisation for a person.
    client.Salute.clear();
    client.FirstNme.clear();
    client.Middle.clear();
    client.Suffix.clear();
    client.Surname = parts.last.trimmed();
    client.Name = client.Surname;
}

} // namespace tavrell::contacts
