#pragma once

#include "recordview/BackForward.h"
#include "recordview/ListMode.h"

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace tavrell::recordview {

class frmLoadedList;

/// List mode as every record view runs it: the members of a loaded list
/// become the view's Back and Forward entries (entry k is row k of the one
/// navigator), a row chosen in the navigator is shown after the record
/// shown was saved, and leaving list mode closes the navigator and empties
/// Back and Forward. What differs between the views are its hooks: how the
/// view saves, shows a member and enables its commands, and whether the
/// navigator shows member statuses (the contact view's list members).
class ListModeRun {
public:
    struct Hooks {
        /// Saves the record shown, asking when it has changes; false: refused.
        std::function<bool()> save;
        /// Makes the navigator (owned by `owner`, the main window).
        std::function<frmLoadedList*(QWidget* owner)> makeNavigator;
        /// Shows record `id`; false when it can no longer be loaded.
        std::function<bool(int id)> show;
        /// The view's commands for list mode on (Find, New ... off) or off.
        std::function<void(bool listMode)> enableForListMode;
        /// Back and Forward follow the position.
        std::function<void()> handleScroll;
        /// After "List has no members.".
        std::function<void()> noMembers;
        /// The list is loaded and its navigator filled (the contact view dates the call).
        std::function<void(int listId)> loaded;
        /// List mode ended (the view's caption and commands).
        std::function<void()> ended;
        /// The navigator's host kind: 0 shows and edits member statuses.
        int navigatorType = 0;
        /// Each row is addressed by its list member besides its record.
        bool secondaryIds = false;
    };

    ListModeRun(QWidget* view, BackForwardHistory& history, Hooks hooks);
    ~ListModeRun();
    ListModeRun(const ListModeRun&) = delete;
    ListModeRun& operator=(const ListModeRun&) = delete;

    bool isListMode() const { return !m_listName.isEmpty(); }
    QString loadedListName() const { return m_listName; }
    frmLoadedList* navigator() const;

    /// Saves the record shown (gives up when refused), reads the members and,
    /// when there are some, enters list mode on the first; otherwise says
    /// "List has no members." and stays out of it.
    void LoadList(int listId, const QString& listName, const std::function<QList<ListModeMember>()>& readMembers);
    /// Leaves list mode: the navigator closes, Back and Forward empty.
    void StopListMode();
    /// Ends list mode without a word or a refresh (the view closing): the
    /// navigator closes and the list is no longer loaded.
    void closeNavigator();
    /// The navigator's move to record `id` (of list member `listMemberId`;
    /// 0 matches the record alone): true when refused (the save, or a
    /// record that can no longer be loaded), the view and the position kept.
    bool GotoRecordinScroll(int id, int listMemberId);
    /// "Cancel list mode and continue?": false when the user says No.
    bool leaveListMode();
    /// The view came to the front (true) or went to the back: the navigator follows.
    void setActive(bool active);
    /// The view shows another record: the navigator marks its row.
    void markCurrent();

private:
    QWidget* m_view;
    BackForwardHistory& m_history;
    Hooks m_hooks;
    QString m_listName;
    QPointer<frmLoadedList> m_navigator;
};

} // namespace tavrell::recordview
