#pragma once

#include <QObject>
#include <QString>

class QAbstractItemView;
class QAction;
class QEvent;
class QMenu;
class QWidget;

namespace tavrell {
class DBase;
}

namespace tavrell::activities {

struct CycleStep;

/// The commands of an activity grid (the task list, the day schedule) that
/// its item menu runs. Each command acts on the grid's selected row and
/// checks the user's right itself, also when a host's toolbar calls it.
class ActivityItemCommands {
public:
    virtual ~ActivityItemCommands() = default;
    virtual void Add() = 0;
    virtual void Edit() = 0;
    virtual void Completed() = 0;
    virtual void Delete() = 0;
    virtual void ChangeToCorrespondence() = 0;
    /// Bill Time: a new charge of the activity's time.
    virtual void Bill() = 0;
    /// Moves the selected activity forward by `step`.
    virtual void Cycle(const CycleStep& step) = 0;
    /// The planner's cycle command `key` ("CycleOneDay" ... "CycleOneYear",
    /// `CycleEntries`) runs `Cycle`; false for another key.
    bool CycleCommand(const QString& key);
    virtual void tbBusinessCard() = 0;
    virtual void tbGoToContact() = 0;
    virtual void tbGoToproject() = 0;
    virtual void Attachment() = 0;
    virtual void EmailText() = 0;
    virtual void EmailAttachment() = 0;
    virtual void ShowProperties() = 0;
};

/// What the enabling of the item menu reads of the grid's selected row.
struct ItemMenuRow {
    bool activityRow = false; ///< the row holds an activity (not a caption, padding or open slot)
    bool access = true;       ///< the list's access flag (the day schedule has none: always true)
    int contactId = 0;
    int projectId = 0;
    bool attachment = false;
};

/// How a grid's item menu is made.
struct ItemMenuSettings {
    QString projectTerm = QStringLiteral("Project");
    /// "Options" 21 not 0: mail goes through the mail program, which can
    /// attach a file; with 0 mail is a "mailto:" link only.
    bool mailProgram = true;
    /// Whether the program has the contact and project areas to go to;
    /// without one its item is not offered.
    bool contactsArea = true;
    bool projectsArea = true;
    /// Whether Bill Time is offered: the program has a charge editor and the
    /// user holds "Modify Charges/WIP".
    bool billTime = false;
};

/// The popup menu of an activity grid, shared by the task list and the day
/// schedule: its items in order, their enabling by the selected row
/// (`update`), and the grid's command each runs. A row that holds no
/// activity leaves only New and E-mail Text enabled. Bill Time is hidden
/// unless the settings offer it.
class ActivityItemMenu : public QObject {
    Q_OBJECT
public:
    ActivityItemMenu(ActivityItemCommands& commands, const ItemMenuSettings& settings, QObject* parent = nullptr);
    ~ActivityItemMenu() override;

    /// Sets every item's enabled state for `row`.
    void update(const ItemMenuRow& row);
    /// Hides the contact items (a list of one contact) and the project item
    /// (a list of one project).
    void hideContactItems(bool hide);
    void hideProjectItem(bool hide);

    /// Pops the menu up at `globalPos` and runs the chosen item.
    void popup(const QPoint& globalPos);
    /// Pops the menu up below the cell of `column` on `grid`'s current row
    /// (at the grid's top left when that row is out of sight): where the
    /// menu key opens it.
    void popupBesideRow(const QAbstractItemView& grid, int column);

    QMenu* mnPopup = nullptr;
    QAction* mnAdd = nullptr;
    QAction* mnEdit = nullptr;
    QAction* mnCompleted = nullptr;
    QAction* mnDelete = nullptr;
    QAction* mnCorrespondence = nullptr;
    QAction* mnBill = nullptr;
    QAction* mnBusinessCard = nullptr;
    QAction* mnPerson = nullptr;
    QAction* mnProject = nullptr;
    QAction* mnAttachment = nullptr;
    QAction* mnEmailText = nullptr;
    QAction* mnEmailAttachment = nullptr;
    QAction* mnProperties = nullptr;

private:
    ItemMenuSettings m_settings;
};

/// Whether `event` asks for a context menu from the keyboard (the menu key,
/// Shift+F10), which an activity grid answers with its item menu, as it
/// does the right button: without it the keyboard alone could not reach
/// the commands.
bool IsKeyboardMenuRequest(const QEvent& event);

/// The item commands that only need the activity's id or its tags; both
/// grids run them on their selected row. Each reads the row afresh.
namespace ItemCommand {
/// Opens the activity's attached file; "No file specified." when it has none.
void OpenAttachment(DBase& db, int id);
/// The "Properties" dialog of the activity's row, as a "Commitment".
void ShowProperties(DBase& db, int id, QWidget* owner);
/// A new message with the activity's text as body; with `attach` and its
/// attached file (the mail program's way).
void Email(DBase& db, int id, bool attach);
/// The contact view on `contactId`, or the project view on `projectId`.
void GoToContact(int contactId);
void GoToProject(int projectId);
/// The contact's business card.
void BusinessCard(DBase& db, int contactId, QWidget* owner);
} // namespace ItemCommand

} // namespace tavrell::activities
