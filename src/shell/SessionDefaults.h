#pragma once

#include <QString>
#include <QStringList>

namespace tavrell {
class ChoiceCache;
class OptionsStore;
}
namespace tavrell::shell {


/// The names of a contact's 22 phone and e-mail slots, by slot number.
const QStringList& PhoneLabels();

/// What a new contact, activity and history entry start from, per user:
/// loaded from the options store at the start of the session and written
/// back when the options dialog changes them.
struct SessionDefaults {
    int AddressToUse = 1;
    int PhoneLabel1 = 0;
    int PhoneLabel2 = 1;
    int PhoneLabel3 = 2;
    int PhoneLabel4 = 5;
    QString PersonType = QStringLiteral("Prospect");
    int NewActivityType = 1;
    int NewHistoryType = 1;
    /// The user has a person type of their own ("Defaults" 10); without one
    /// the session takes the built-in default (`followPersonTypes`).
    bool PersonTypeStored = false;

    void LoadDefaults(const OptionsStore& options);
    /// Without a stored type of the user's, the built-in default as the
    /// person types name it now: the entry "Prospect", or the entry of its
    /// factory code under whatever name it was renamed to. Reads the list
    /// from `choices`; throws DbError.
    void followPersonTypes(ChoiceCache& choices);
    /// Returns false when any value could not be stored.
    bool SaveDefaults(OptionsStore& options) const;
};

/// The session's defaults.
SessionDefaults& sessionDefaults();

} // namespace tavrell::shell
