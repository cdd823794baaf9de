/*
 * Runs list mode over three things that must change together: the list name, which being non-empty
 * means the mode is on, the view's history and the navigator window. `LoadList` fills all three,
 * `StopListMode` empties them, and the navigator calls back through closures that hold this
 * object. The hooks save, show, enableForListMode and handleScroll are called untested, so the
 * view has to set them.
 */
#include "recordview/ui/ListModeRun.h"

#include "recordview/ui/frmLoadedList.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QWidget>

namespace tavrell::recordview {

ListModeRun::ListModeRun(QWidget* view, BackForwardHistory& history, Hooks hooks)
    : m_view(view), m_history(history), m_hooks(std::move(hooks))
{
}

frmLoadedList* ListModeRun::navigator() const
{
    return m_navigator.data();
}

ListModeRun::~ListModeRun()
{
    closeNavigator();
}

void ListModeRun::LoadList(int listId, const QString& listName,
                           const std::function<QList<ListModeMember>()>& readMembers)
{
    if (!m_hooks.makeNavigator || !m_hooks.save())
        return;
    QList<ListModeMember> members;
    try {
        HourglassOn();
        members = readMembers();
        HourglassOff();
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
        return;
    }
    if (members.isEmpty()) {
        AppMsgBox(QStringLiteral("List has no members."), vbOKOnly);
        if (m_hooks.noMembers)
            m_hooks.noMembers();
        return;
    }
    // A list loaded over another one replaces it: its navigator goes with it.
    closeNavigator();
    // `closeNavigator` clears the name too, so the new one can only be set after it.
    m_listName = listName;
    m_hooks.enableForListMode(true);
    m_history.clear();
    frmLoadedList* nav = m_hooks.makeNavigator(m_view->window());
    nav->sListName = listName;
    nav->nListType = m_hooks.navigatorType;
    nav->UseSecondaryIDs = m_hooks.secondaryIds;
    nav->lListID = listId;
    nav->showMember = [this](int id, int listMemberId) { return GotoRecordinScroll(id, listMemberId); };
    nav->closeList = [this] { StopListMode(); };
    m_navigator = nav;
    PlaceBottomRight(nav);
    nav->ClearListView();
    // Entry k of Back and Forward is row k of the navigator.
    for (const ListModeMember& m : std::as_const(members))
        m_history.add(m.id, m.name, m_hooks.secondaryIds ? m.listMemberId : 0);
    m_history.moveTo(0);
    nav->setMembers(std::move(members));
    if (m_hooks.loaded)
        m_hooks.loaded(listId);
    nav->show();
    nav->selectRow(0);
    // The first member may not have been shown (deleted meanwhile): the
    // buttons follow the position all the same.
    m_hooks.handleScroll();
}

void ListModeRun::StopListMode()
{
    closeNavigator();
    m_history.clear();
    m_listName.clear();
    m_hooks.handleScroll();
    m_hooks.enableForListMode(false);
    if (m_hooks.ended)
        m_hooks.ended();
}

void ListModeRun::closeNavigator()
{
    m_listName.clear();
    if (!m_navigator)
        return;
    // The pointer and both callbacks go before the window is hidden: `navigator()` reports none at
    // once, and the window waiting for its deletion holds no way back to this object.
    frmLoadedList* nav = m_navigator.data();
    m_navigator = nullptr;
    nav->showMember = {};
    nav->closeList = {};
    nav->hide();
    // The navigator may be the one whose button asked for this.
    nav->deleteLater();
}

bool ListModeRun::GotoRecordinScroll(int id, int listMemberId)
{
    if (!m_hooks.save())
        return true;
    // The position moves before the record is shown, so code running inside the show hook already
    // finds the new entry current; the old position is kept for a failed show.
    const qsizetype previous = m_history.position();
    // A record listed twice, under members 41 and 55, is found at its second entry when 55 is
    // asked for and at its first when 0 is. Without a match the position stays, and the record is
    // shown all the same.
    for (qsizetype i = 0; i < m_history.count(); ++i)
        if (m_history.entry(i).id == id && (listMemberId == 0 || m_history.entry(i).listMemberId == listMemberId)) {
            m_history.moveTo(i);
            break;
        }
    if (!m_hooks.show(id)) {
        // A member that can no longer be loaded keeps the view, the position and the navigator's row.
        m_history.moveTo(previous);
        m_hooks.handleScroll();
        return true;
    }
    m_hooks.handleScroll();
    return false;
}

bool ListModeRun::leaveListMode()
{
    if (!isListMode())
        return true;
    if (AppMsgBox(QStringLiteral("Cancel list mode and continue?"), vbYesNo | vbQuestion) != vbYes)
        return false;
    StopListMode();
    return true;
}

void ListModeRun::setActive(bool active)
{
    if (m_navigator)
        m_navigator->setVisible(active);
}

void ListModeRun::markCurrent()
{
    if (!m_navigator || m_history.count() == 0)
        return;
    // One record may fill several rows here, so its id alone would not tell which row to mark.
    if (m_hooks.secondaryIds)
        m_navigator->SetSelbyIDContacts(m_history.current().id, m_history.current().listMemberId);
    else
        m_navigator->SetSelbyID(m_history.current().id);
}

} // namespace tavrell::recordview
