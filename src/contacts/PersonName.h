#pragma once

#include <QString>

namespace tavrell::contacts {

struct ClientRec;

/// The parts of a contact's name as the name dialog edits them.
struct NameParts {
    /// A person has a title, first, middle and last name and a suffix;
    /// anything else (a company, a trust, a household) a name alone.
    bool person = true;
    QString title;
    QString first;
    QString middle;
    QString last;  ///< the surname of a person, the name of anything else
    QString suffix;
    QString dear;  ///< the salutation of letters

    /// The longest title and suffix kept; longer ones are cut.
    static constexpr int TitleLength = 10;
    static constexpr int SuffixLength = 10;
};

/// The parts of a contact as the name dialog opens on them: a person when
/// any of first name, title, middle name or suffix is set, or there is no
/// surname; otherwise a name that is only a surname (an organisation).
NameParts namePartsOf(const ClientRec& client);

/// The salutation proposed for an empty one: "title last" when there is a
/// title, else "first last" when there is a first name, else nothing.
QString proposedSalutation(const QString& title, const QString& first, const QString& last);

/// The full name made of a person's parts: title, first, middle, surname and
/// suffix with one blank between them, trimmed at both ends only (so a title
/// without a first name leaves two blanks before the surname).
QString fullNameFromParts(const QString& title, const QString& first, const QString& middle, const QString& last,
                          const QString& suffix);

/// Takes the dialog's parts into the contact, each trimmed: the salutation;
/// for a person the five parts (and the full name rebuilt from them when
/// `rebuildName`); otherwise the name alone, which becomes the full name.
void applyNameParts(ClientRec& client, const NameParts& parts, bool rebuildName);

} // namespace tavrell::contacts
