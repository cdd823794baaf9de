#include "shell/SessionDefaults.h"

#include "foundation/CodeLists.h"
#include "foundation/OptionCatalogue.h"
#include "foundation/Options.h"

namespace tavrell::shell {

const QStringList& PhoneLabels()
{
    static const QStringList labels = {
        QStringLiteral("Home"),       QStringLiteral("Office"),    QStringLiteral("Fax"),
        QStringLiteral("Cellular"),   QStringLiteral("Beeper"),    QStringLiteral("E-mail"),
        QStringLiteral("E-mail 2"),   QStringLiteral("Other"),     QStringLiteral("Home 2"),
        QStringLiteral("Home 3"),     QStringLiteral("Office 2"),  QStringLiteral("Office 3"),
        QStringLiteral("Office 4"),   QStringLiteral("Fax 2"),     QStringLiteral("Cellular 2"),
        QStringLiteral("Car"),        QStringLiteral("Car 2"),     QStringLiteral("Assistant"),
        QStringLiteral("Corporate"),  QStringLiteral("Vacation"),  QStringLiteral("Temp"),
        QStringLiteral("Other 2"),
    };
    return labels;
}

namespace {

int readInt(const OptionsStore& options, int tag, int fallback)
{
    bool ok = false;
    const int v = options.GetOption(tag, OptionSection::Defaults, fallback).toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

void SessionDefaults::LoadDefaults(const OptionsStore& options)
{
    const SessionDefaults d;
    AddressToUse = readInt(options, 5, d.AddressToUse);
    PhoneLabel1 = readInt(options, 6, d.PhoneLabel1);
    PhoneLabel2 = readInt(options, 7, d.PhoneLabel2);
    PhoneLabel3 = readInt(options, 8, d.PhoneLabel3);
    PhoneLabel4 = readInt(options, 9, d.PhoneLabel4);
    const QString storedType = options.GetOption(10, OptionSection::Defaults, QString()).toString();
    PersonTypeStored = !storedType.isEmpty();
    PersonType = PersonTypeStored ? storedType : d.PersonType;
    NewActivityType = readInt(options, 11, d.NewActivityType);
    NewHistoryType = readInt(options, 12, d.NewHistoryType);
}

void SessionDefaults::followPersonTypes(ChoiceCache& choices)
{
    if (PersonTypeStored)
        return;
    // The built-in default is no stored text that a rename could carry: it
    // is the factory's "Prospect" entry, found by its name while it has it
    // and by its code once it was renamed, so that no user needs a row of
    // their own for a new contact to get a type the list still has.
    const QString builtIn = SessionDefaults().PersonType;
    constexpr int BuiltInCode = 2; // the factory's order: "Client", "Prospect", ...
    QStringList texts;
    QList<int> codes;
    int count = 0;
    choices.GetChoiceArrays(QStringLiteral("persontypes"), texts, codes, count);
    if (texts.contains(builtIn)) {
        PersonType = builtIn;
        return;
    }
    const qsizetype at = codes.indexOf(BuiltInCode);
    if (at >= 0 && at < texts.size())
        PersonType = texts[at];
    else
        // Deleted from a list that was read: a new contact is of no type, as
        // the contacts of the deleted one became.
        PersonType = texts.size() > 1 ? ChoiceCache::unspecified() : builtIn;
}

bool SessionDefaults::SaveDefaults(OptionsStore& options) const
{
    bool ok = true;
    ok &= options.SaveOption(5, OptionSection::Defaults, AddressToUse);
    ok &= options.SaveOption(6, OptionSection::Defaults, PhoneLabel1);
    ok &= options.SaveOption(7, OptionSection::Defaults, PhoneLabel2);
    ok &= options.SaveOption(8, OptionSection::Defaults, PhoneLabel3);
    ok &= options.SaveOption(9, OptionSection::Defaults, PhoneLabel4);
    ok &= options.SaveOption(10, OptionSection::Defaults, PersonType);
    ok &= options.SaveOption(11, OptionSection::Defaults, NewActivityType);
    ok &= options.SaveOption(12, OptionSection::Defaults, NewHistoryType);
    return ok;
}

SessionDefaults& sessionDefaults()
{
    static SessionDefaults defaults;
    return defaults;
}

} // namespace tavrell::shell
