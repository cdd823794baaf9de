#pragma once

#include "lists/ListOutreachRules.h"
#include "lists/ui/ListOutreach.h"

#include <QDateTime>
#include <functional>

namespace tavrell {
class ChangeStamps;
class DBase;
class RecSet;
class Session;
}
namespace tavrell::shell {
struct OpenRequest;
}
namespace tavrell::lists {

/// What the outreach of a list works with; an entry left unset means the
/// program cannot run the commands that need it, which are then not offered.
struct ListOutreachServices {
    DBase& db;
    const Session& session;
    ChangeStamps& stamps;
    /// A word-processor command (`shell::DocumentLink::runWPCommand`): for a
    /// list merge it answers the merged document, empty when none was made.
    std::function<QString(const QString& command, qint32 id, int kind, const QString& path, const QString& status)>
        runWPCommand;
    /// "SendListEmail" (`shell::MailLink::sendListEmail`): true once handed over.
    std::function<bool(RecSet& contacts, const QString& listName)> sendListEmail;
    /// Opens a record view on the list (`shell::WindowDispatcher::OpenWindow`).
    std::function<void(const shell::OpenRequest& request)> openWindow;
    /// The time written as the outreach date; unset: now.
    std::function<QDateTime()> now;
};

/// The program's outreach of a list: the merges through the word
/// processor's list commands, one e-mail to the list's contacts, calling
/// the list in the contact view and loading it into its record view. The
/// date of a merged letter (lastmail) and of the e-mail (lastemail) is set
/// on the list only once the letter was made or the message handed over.
class ListOutreachCommands : public ListOutreach {
public:
    explicit ListOutreachCommands(ListOutreachServices services);

    bool offers(const QString& key) const override;
    void run(const QString& key, const ListEntry& list, int statusMask, QWidget* owner) override;

    /// "DocMerge", "LabelMerge", "EnvMerge": the members of the ticked statuses merged.
    void tbDataMerge(ListMergeKind kind, const ListEntry& list, int statusMask);
    /// "Email": one message to the contacts of the members of the ticked statuses.
    void tbEmailList(const ListEntry& list, int statusMask);
    /// "CallList": the contact view steps through the list's contacts of the ticked statuses.
    void CallListCommand(const ListEntry& list, int statusMask);
    /// "LoadList": the record view of the list's kind steps through all its members.
    void LoadListCommand(const ListEntry& list);

    /// Told when a list reaches no contacts to e-mail or call.
    static QString noContactsText();

private:
    /// False, after telling the user, for a list whose members lead to no contacts.
    bool reachesContacts(const ListEntry& list) const;
    void stamp(const ListEntry& list, OutreachDate date);

    ListOutreachServices m_services;
};

} // namespace tavrell::lists
