/*
 * Builds the popup menu of an activity grid and turns each chosen item into a call on the grid's
 * `ActivityItemCommands`. The constructor makes every action once; after that the grid passes its
 * selected row to `update`, which sets only what is enabled, while the settings and the hide
 * methods decide what is visible. The `ItemCommand` functions are the other half: a grid's
 * commands can call them with an id, and they do nothing for id 0 or for a row that no longer
 * exists.
 */
#include "activities/ui/ActivityItemMenu.h"

#include "activities/ActivityActions.h"
#include "foundation/DBase.h"
#include "foundation/DocumentOpener.h"
#include "foundation/EmailItem.h"
#include "foundation/RecSet.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmProperties.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

namespace tavrell::activities {

// The key is looked up first, so an unknown one returns false without touching the selected
// activity, and the caller can try it as another command.
bool ActivityItemCommands::CycleCommand(const QString& key)
{
    const std::optional<CycleStep> step = CycleStepOfKey(key);
    if (!step)
        return false;
    Cycle(*step);
    return true;
}

ActivityItemMenu::ActivityItemMenu(ActivityItemCommands& commands, const ItemMenuSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    mnPopup = new QMenu();
    mnPopup->setObjectName(QStringLiteral("mnPopup"));
    // This lambda is used only during construction, but the slot it connects lives on, so the slot
    // copies a plain pointer. `commands` must therefore outlive every triggering of the menu.
    // Having `this` as context ends the connections with this object.
    auto item = [&](const char* name, const QString& caption, void (ActivityItemCommands::*run)()) {
        QAction* action = mnPopup->addAction(caption);
        action->setObjectName(QLatin1String(name));
        ActivityItemCommands* target = &commands;
        connect(action, &QAction::triggered, this, [target, run] { (target->*run)(); });
        return action;
    };
    mnAdd = item("mnAdd", QStringLiteral("&New..."), &ActivityItemCommands::Add);
    mnEdit = item("mnEdit", QStringLiteral("&Edit..."), &ActivityItemCommands::Edit);
    mnCompleted = item("mnCompleted", QStringLiteral("&Complete/Uncomplete"), &ActivityItemCommands::Completed);
    mnDelete = item("mnDelete", QStringLiteral("&Delete"), &ActivityItemCommands::Delete);
    mnCorrespondence = item("mnCorrespondence", QStringLiteral("Change to Histo&ry"),
                            &ActivityItemCommands::ChangeToCorrespondence);
    // The action is made even when Bill Time is not offered: `removeAction` takes it out of the
    // menu without deleting it, so `mnBill` stays valid for `update`.
    mnBill = item("mnBill", QStringLiteral("&Bill Time..."), &ActivityItemCommands::Bill);
    // Without a charge editor, or the right to enter charges, the item is
    // not in the menu at all.
    if (!settings.billTime)
        mnPopup->removeAction(mnBill);
    mnPopup->addSeparator();
    mnBusinessCard = item("mnBusinessCard", QStringLiteral("&View Contact's Business Card..."),
                          &ActivityItemCommands::tbBusinessCard);
    mnPerson = item("mnPerson", QStringLiteral("&Go To Contact"), &ActivityItemCommands::tbGoToContact);
    mnProject = item("mnProject", QStringLiteral("G&o To ") + settings.projectTerm, &ActivityItemCommands::tbGoToproject);
    mnAttachment = item("mnAttachment", QStringLiteral("&Attachment"), &ActivityItemCommands::Attachment);
    mnPopup->addSeparator();
    mnEmailText = item("mnEmailText", QStringLiteral("E&mail Text"), &ActivityItemCommands::EmailText);
    mnEmailAttachment = item("mnEmailAttachment", QStringLiteral("Ema&il Attachment"),
                             &ActivityItemCommands::EmailAttachment);
    mnPopup->addSeparator();
    mnProperties = item("mnProperties", QStringLiteral("&Properties"), &ActivityItemCommands::ShowProperties);
    mnPerson->setVisible(settings.contactsArea);
    mnProject->setVisible(settings.projectsArea);
    // A default row has `access` but no activity, so until the grid reports a selection only New
    // and E-mail Text can be chosen.
    update({});
}

ActivityItemMenu::~ActivityItemMenu()
{
    // The menu was made without a parent, so nothing else deletes it; its actions go with it.
    delete mnPopup;
}

void ActivityItemMenu::update(const ItemMenuRow& row)
{
    const bool item = row.activityRow;
    // Changing an activity needs both a real row and `access`; looking at it needs only the row.
    // For a row with an activity, `access` false and `contactId` 7, Edit, Delete and Change to
    // History are off, while the business card, Go To Contact and Properties stay on.
    const bool change = item && row.access;
    // New does not depend on the selected row holding an activity, only on `access`.
    mnAdd->setEnabled(row.access);
    mnEdit->setEnabled(change);
    mnCompleted->setEnabled(change);
    mnDelete->setEnabled(change);
    mnCorrespondence->setEnabled(change && row.contactId != 0);
    mnBill->setEnabled(item);
    mnBusinessCard->setEnabled(item && row.contactId != 0);
    mnPerson->setEnabled(item && row.contactId != 0);
    mnProject->setEnabled(item && row.projectId != 0);
    mnAttachment->setEnabled(item && row.attachment);
    mnEmailText->setEnabled(true);
    mnEmailAttachment->setEnabled(item && row.attachment && m_settings.mailProgram);
    mnProperties->setEnabled(item);
}

void ActivityItemMenu::hideContactItems(bool hide)
{
    mnBusinessCard->setVisible(!hide);
    // Unhiding must not bring back an item whose area the program lacks, so the setting is tested
    // again here; the business card depends on no area.
    mnPerson->setVisible(!hide && m_settings.contactsArea);
}

void ActivityItemMenu::hideProjectItem(bool hide)
{
    mnProject->setVisible(!hide && m_settings.projectsArea);
}

void ActivityItemMenu::popup(const QPoint& globalPos)
{
    mnPopup->popup(globalPos);
}

void ActivityItemMenu::popupBesideRow(const QAbstractItemView& grid, int column)
{
    const QModelIndex current = grid.currentIndex();
    // `visualRect` gives viewport coordinates, which is why both the visibility test and the
    // mapping use the viewport. With no current row the rectangle is null, intersects nothing and
    // so leads to the top left corner. A visible cell at (30, 40) that is 20 high gives (30, 59),
    // its last pixel row.
    const QRect cell = current.isValid() ? grid.visualRect(current.siblingAtColumn(column)) : QRect();
    const QPoint at = cell.intersects(grid.viewport()->rect()) ? cell.bottomLeft() : QPoint(0, 0);
    popup(grid.viewport()->mapToGlobal(at));
}

bool IsKeyboardMenuRequest(const QEvent& event)
{
    // The type is tested first because the cast is valid only for a context menu event.
    return event.type() == QEvent::ContextMenu
           && static_cast<const QContextMenuEvent&>(event).reason() == QContextMenuEvent::Keyboard;
}

namespace ItemCommand {

namespace {

// Returns null when the activity is gone, for instance deleted since the grid was filled; the
// callers then do nothing. A returned recordset stands on the row found.
std::unique_ptr<RecSet> activityRow(DBase& db, int id)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {id});
    return rs->eof() ? nullptr : std::move(rs);
}

void goTo(ViewKind kind, int id)
{
    if (id == 0)
        return;
    // The dispatcher pointer can be null, in which case the request is dropped silently.
    if (shell::WindowDispatcher* dispatcher = shell::windowDispatcher())
        dispatcher->OpenWindow({.kind = kind, .goToId = id});
}

} // namespace

void OpenAttachment(DBase& db, int id)
{
    if (id == 0)
        return;
    if (auto rs = activityRow(db, id))
        OpenStoredDocument(rs->Cols(QStringLiteral("attachment")).toString());
}

void ShowProperties(DBase& db, int id, QWidget* owner)
{
    if (id == 0)
        return;
    if (auto rs = activityRow(db, id))
        shell::ShowRecordProperties(*rs, QStringLiteral("Commitment"), owner);
}

void Email(DBase& db, int id, bool attach)
{
    if (id == 0)
        return;
    if (auto rs = activityRow(db, id))
        EmailItem(rs->Cols(QStringLiteral("theText")).toString(), attach,
                  rs->Cols(QStringLiteral("attachment")).toString());
}

void GoToContact(int contactId)
{
    goTo(ViewKind::Contacts, contactId);
}

void GoToProject(int projectId)
{
    goTo(ViewKind::Projects, projectId);
}

void BusinessCard(DBase& db, int contactId, QWidget* owner)
{
    if (contactId != 0)
        shell::ShowBusinessCard(db, contactId, false, owner);
}

} // namespace ItemCommand

} // namespace tavrell::activities
