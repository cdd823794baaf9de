#pragma once

#include "catalog/ListQuery.h"

#include <QList>
#include <QString>
#include <functional>

namespace tavrell {
class DBase;
}
namespace tavrell::catalog {


/// The logic of the Select List dialog. Pick mode (`theID` 0) offers the
/// lists of one kind for the user to choose one; membership mode (`theID`
/// a record's id) shows every list of the kind, ticked where the record is
/// a member, and stores each tick and clear at once.
class ListSelection {
public:
    struct Item {
        qint32 id = 0;
        QString name;
        int listType = 0;
        bool ticked = false;
    };

    /// `changed` is called after every change of a membership or status (the
    /// caller stamps the lists' change kind there).
    ListSelection(DBase& db, Visibility visibility, std::function<void()> changed = {});

    qint32 theID = 0;
    QString theName;
    int nListType = 0;
    bool bOnly = false;

    bool membershipMode() const { return theID != 0; }
    /// "Select List" or "List Management".
    QString caption() const;
    /// The prompt above the lists: "Select List:" or theName + " is a Member of:".
    QString prompt() const;
    /// Membership mode over contact lists shows a member's status.
    bool showsStatus() const { return membershipMode() && nListType == ltContacts && bOnly; }

    /// The lists of `employeeId` (0: all visible employees, or every list for
    /// a user who sees everything), ordered by name; in membership mode the
    /// record's lists first, ticked. An employee the user may not see has no
    /// lists to offer.
    QList<Item> fill(qint32 employeeId);

    /// The record's status in the list: the default 0 for a status outside
    /// the eight; -1 when the record is not a member.
    int memberStatus(qint32 listId) const;
    /// Adds the record to the list (status 0) or removes it, the list's Total
    /// counted anew (`ListMembership`). Throws ListError for a list gone or
    /// not visible, DbError.
    void setMember(qint32 listId, bool member);
    /// Sets the record's status in the list; false, with nothing written,
    /// when the record is no longer a member (removed at another workstation).
    bool setStatus(qint32 listId, int status);

private:
    DBase& m_db;
    Visibility m_visibility;
    std::function<void()> m_changed;
};

} // namespace tavrell::catalog
