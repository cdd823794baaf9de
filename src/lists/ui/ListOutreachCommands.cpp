/*
 * Turns a command key such as "DocMerge" or "Email" into a call of one of the services in
 * ListOutreachServices, passing on the list's id, type and status filter as the command needs
 * them. offers tells whether the service behind a key is set, and run asks it before handing over
 * to the command's own method. E-mail and calling first check that the list's type leads to
 * contacts, and tell the user when it does not. A merged document or a message handed over then
 * dates the list and marks the lists as changed.
 */
#include "lists/ui/ListOutreachCommands.h"

#include "catalog/ListMembers.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"
#include "shell/ui/WindowDispatcher.h"

namespace tavrell::lists {

using namespace catalog;

ListOutreachCommands::ListOutreachCommands(ListOutreachServices services) : m_services(std::move(services)) {}

QString ListOutreachCommands::noContactsText()
{
    return QStringLiteral("The selected list either has no members or has no members for the active filters.");
}

// A key that is not known gives false, so run ignores it as well. Calling and loading share the
// one openWindow service.
bool ListOutreachCommands::offers(const QString& key) const
{
    if (ListMergeOfKey(key))
        return bool(m_services.runWPCommand);
    if (key == QLatin1String("Email"))
        return bool(m_services.sendListEmail);
    if (key == QLatin1String("CallList") || key == QLatin1String("LoadList"))
        return bool(m_services.openWindow);
    return false;
}

void ListOutreachCommands::run(const QString& key, const ListEntry& list, int statusMask, QWidget*)
{
    if (!offers(key))
        return;
    if (const std::optional<ListMergeKind> kind = ListMergeOfKey(key))
        tbDataMerge(*kind, list, statusMask);
    else if (key == QLatin1String("Email"))
        tbEmailList(list, statusMask);
    else if (key == QLatin1String("CallList"))
        CallListCommand(list, statusMask);
    else if (key == QLatin1String("LoadList"))
        LoadListCommand(list);
}

void ListOutreachCommands::stamp(const ListEntry& list, OutreachDate date)
{
    const QDateTime when = m_services.now ? m_services.now() : QDateTime::currentDateTime();
    // The change is announced only after StampListOutreach answers true, so a date that was not
    // set makes no view reload.
    if (StampListOutreach(m_services.db, list.id, date, when))
        m_services.stamps.SetDataChanged(ChangeKind::Lists);
}

void ListOutreachCommands::tbDataMerge(ListMergeKind kind, const ListEntry& list, int statusMask)
{
    if (!m_services.runWPCommand)
        return;
    HourglassOn();
    const QString merged = m_services.runWPCommand(ListMergeCommand(kind), list.id, int(list.type), QString(),
                                                   FilterStatuses(statusMask));
    // A letter that was not made (cancelled, failed) is no mailing.
    if (kind == ListMergeKind::Document && !merged.isEmpty())
        stamp(list, OutreachDate::Mailed);
    HourglassOff();
}

bool ListOutreachCommands::reachesContacts(const ListEntry& list) const
{
    if (ReachesContacts(list.type))
        return true;
    HourglassOff();
    AppMsgBox(noContactsText(), vbOKOnly | vbInformation);
    return false;
}

void ListOutreachCommands::tbEmailList(const ListEntry& list, int statusMask)
{
    if (!m_services.sendListEmail || !reachesContacts(list))
        return;
    HourglassOn();
    std::unique_ptr<RecSet> contacts = LoadListContacts(m_services.db, list.id, int(list.type), FilterMask(statusMask),
                                                        Visibility::of(m_services.session));
    // No record set and an empty one are treated alike: the status filter left nobody to write to.
    if (!contacts || contacts->eof()) {
        HourglassOff();
        AppMsgBox(noContactsText(), vbOKOnly | vbInformation);
        return;
    }
    HourglassOff();
    // The contacts are freed when this method returns, so the mail service must be done with them
    // by then.
    if (m_services.sendListEmail(*contacts, list.name))
        stamp(list, OutreachDate::Emailed);
}

void ListOutreachCommands::CallListCommand(const ListEntry& list, int statusMask)
{
    if (!m_services.openWindow || !reachesContacts(list))
        return;
    HourglassOn();
    // The contact view is opened whatever the list's own type, and the status filter goes along.
    m_services.openWindow({.kind = ViewKind::Contacts,
                           .listId = list.id,
                           .listType = int(list.type),
                           .listName = list.name,
                           .filter = FilterMask(statusMask)});
    HourglassOff();
}

void ListOutreachCommands::LoadListCommand(const ListEntry& list)
{
    // A type without a record view gives no area, and nothing happens. No status filter is passed
    // here.
    const std::optional<ViewKind> area = ListMemberArea(list.type);
    if (!m_services.openWindow || !area)
        return;
    HourglassOn();
    m_services.openWindow({.kind = *area, .listId = list.id, .listType = int(list.type), .listName = list.name});
    HourglassOff();
}

} // namespace tavrell::lists
