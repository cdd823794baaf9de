#pragma once

#include "contacts/ClientRec.h"
#include "contacts/ContactRights.h"
#include "contacts/ContactStore.h"
#include "contacts/RelatedFiles.h"
#include "contacts/ui/ContactCommitments.h"
#include "recordview/RecordSession.h"
#include "recordview/StampWatcher.h"
#include "recordview/ui/RecordCommands.h"
#include "recordview/ui/RecordTabs.h"
#include "contacts/ui/frmContactHistory.h"
#include "shell/AutoScripts.h"
#include "foundation/Kinds.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/RecordViewParts.h"
#include "shell/ui/RecordViewServices.h"
#include "shell/ui/ShownRecord.h"
#include "shell/ui/WindowDispatcher.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QShortcut;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace tavrell {
class ChangeStamps;
class ChoiceCache;
class DBase;
class OptionsStore;
class RecSet;
class Session;
} // namespace tavrell

namespace tavrell::controls {
class LUText;
class UDF;
class UDFMaster;
class genGrid;
} // namespace tavrell::controls

namespace tavrell::shell {
class RecentLists;
} // namespace tavrell::shell

namespace tavrell::recordview {
class UserFieldsTab;
}
namespace tavrell::contacts {

struct SnapshotPlacement;

/// What the contact view works with, so that tests can hand it their own.
struct ContactsServices : shell::RecordViewServices {
    NewContactDefaults defaults;
    /// Lets the user pick a contact: 1 chosen (`id` set), 0 New, -1 cancelled.
    shell::RecordPicker pickContact;
    /// Asks for a picture file; empty when cancelled.
    std::function<QString(QWidget* owner)> browsePicture;
    /// Dials a number for a person; unset: the program has no dialler.
    std::function<void(const QString& person, const QString& number)> dial;
    /// Makes the list of the commitments panel; unset: the program keeps no
    /// schedule and the panel is not offered.
    std::function<std::unique_ptr<ContactCommitments>(QWidget* parent)> makeCommitments;
    /// Keeps the user's presentation and picture choice ("Defaults" 14 and
    /// 13); null: the view opens in the snapshot presentation and keeps nothing.
    OptionsStore* options = nullptr;
    /// Runs the reports of the selected related files, all of one kind: the
    /// default reports, or with `select` the report selection. Unset: the
    /// program runs no such reports and the buttons say so.
    std::function<void(const QList<RelatedFileRow>& files, bool select, QWidget* owner)> fileReports;
    /// Whether the program offers the report selection ("Select Reports"). Unset or false: not offered.
    std::function<bool()> selectionAvailable;
    /// Edits a new contact relation on the cursor's added `relpple` row (its
    /// `clientid` set); true when the row was written. Unset: "New Related
    /// Contact" is not offered.
    std::function<bool(RecSet& row, bool isNew, QWidget* owner)> editContactRelation;
    /// Opens the activity editor on a new commitment of a contact (its day,
    /// type and text); true when it was saved. Unset: a Schedule Commitment
    /// step ends the run.
    std::function<bool(const HistoryReminder& commitment, QWidget* owner)> scheduleCommitment;
    /// Opens the history dialog on a new entry of a contact with a type and
    /// a text; true when it was saved. Unset: an Add History step ends the run.
    std::function<bool(int contactId, int type, const QString& text, QWidget* owner)> addHistory;
    /// The program's side of the shared commands: the list dialog in pick
    /// and membership mode, the loaded scripts, the Reports menu of the
    /// contact reports and their runs (`reportsAvailable` also offers the
    /// report buttons of the related files). The view adds its own hooks.
    recordview::RecordCommandHooks commands;
};

/// The contact view: one contact of `clients` at a time, with a header of
/// the name, owner, person type, three free fields, the address in use and
/// four phone or e-mail boxes, and below it the panels of its related files
/// and comments, its history, its commitments and its two user-field grids.
///
/// The panels are shown in one of two presentations, kept per user: the
/// folder presentation, one panel at a time on a tab with a row of buttons
/// acting on it, and the snapshot presentation, six small windows side by
/// side (the comments get their own), each with a title, an action button
/// and an expand button; Esc returns an expanded window.
///
/// Every edit goes into the view's `ClientRec` and the changed flag; only
/// `tbSave` writes the row, through `SaveContact` with the change check and
/// the rights. Every load by id (Find, the recent list, `OpenWindow`, Back)
/// applies the user's visibility; a contact that cannot be loaded leaves
/// the view as it was. The child window drives it as `ChildView` and
/// `RecordView`.
class Contacts : public QWidget, public recordview::CommandedRecordView, private recordview::RecordForm {
    Q_OBJECT
public:
    /// The panels below the header, by their index.
    enum Panel { FilesPanel = 0, HistoryPanel = 1, CommitmentsPanel = 2, PersonalPanel = 3, FinancialPanel = 4 };
    static constexpr int PanelCount = 5;

    explicit Contacts(ContactsServices services, QWidget* parent = nullptr);
    ~Contacts() override;

    // ChildView
    QWidget* widget() override { return this; }
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    /// The shared menu, then the View menu of the two presentations.
    void GoMenu(shell::ActionMenus& menus) override;
    void GoTB(QToolBar* tb) override;
    void tbActivate() override;

    // RecordView
    /// Adds (`bNew`) or edits relation `lRelationID` of the contact shown to another contact.
    void EditRelatedContact(bool bNew, int lRelationID);
    /// Stores the presentation and the picture switch for the user; run when the view goes.
    void EndMe();
    void Resetlists() override;
    /// Deletes the contact shown, list mode ended first.
    void tbDelete() override;
    void tbProperties() override;

    /// Finds contact `id` (0: asks with the Find dialog).
    shell::FindOutcome FindContact(int lID, bool bInLoad, bool bShowNew, bool bForceNew);
    /// Clears the view for a new contact, unless refused (no right, or the
    /// pending changes were not settled).
    recordview::NewOutcome newContact() { return m_session.newRecord(); }
    /// Shows contact `id` without asking to save and without adding it to Back and Forward.
    void GoToContact(int lPerson);
    /// Reads the contact again when its stored person type is no longer the one shown (renamed in the
    /// code list) and the view holds no edits; with edits, a rename of the type it was loaded with is
    /// taken in without reading. False when nothing was read.
    bool rereadRenamedPersonType();
    /// A type chosen since the load and deleted from the list since (here or
    /// at another workstation) is refused at the save, in words, the box then
    /// showing "Unspecified": saved, it would be a type no list holds.
    bool refuseDeletedPersonType();
    /// The code of the list's entry `text` (exactly, letter case included); 0 when the list lacks it.
    int personTypeCode(const QString& text) const;
    /// Shows contact `id` in the panels (every panel is read again when
    /// next shown, the shown ones at once); with `tabClick` the shown panels
    /// only look at their change stamps.
    void LoadExtras(int id, bool tabClick);
    /// Stores `text` in the phone slot whose label is exactly `caption`.
    void SetPhoneByType(const QString& caption, const QString& text);
    /// Shows the picture bytes; false when they are no picture (nothing changes).
    bool ShowContactPicture(const QByteArray& bytes);
    /// Asks for a picture file and takes it; a cancel keeps the picture.
    void pickPicture();
    /// The name dialog on the contact's name parts; refused without the name right.
    void editName();
    /// The address dialog on the contact's three addresses, locked without the address right.
    void editAddresses();
    /// Locks the header controls by the rights of the contact's person type.
    void HandleAccess();
    /// Creates the control of panel `panel` (none: the current tab) when it does not exist yet.
    void CheckLoad(std::optional<Panel> panel = std::nullopt);

    /// Shows the snapshot (`snap`) or the folder presentation; `startUp`
    /// only from the view's load, which leaves the commands' state alone.
    void SwitchView(bool snap, bool startUp = false);
    /// Expands snapshot window `window` (0 to 5) over the view.
    void ExpandWindow(int window);
    /// Returns expanded window `window` to the six windows.
    void EndExpand(int window);
    /// Shows or hides the snapshot windows but `skip` (-1: none); the
    /// commitments only to users with the planner right.
    void ShowAll(bool show, int skip);
    bool isSnapShot() const { return m_snapShot; }
    /// The expanded snapshot window, -1 for none.
    int expandedWindow() const { return m_expandedWindow; }
    bool showsPicture() const { return m_showPicture; }
    /// Shows or hides the picture beside the comments and lays them out again.
    void setShowPicture(bool show);

    /// Sets the captions and the meaning of the buttons below the tabs for the current panel.
    void DoButtons();
    /// Enables Edit (and in the folder presentation Remove) for a valid selection.
    void EnableEm(bool valid);
    /// Re-evaluates the selection of the related-files list: Go To and the report buttons.
    void CheckFilesStatus();
    /// Opens the selected related file's area, or shows the selected related contact here.
    void GotoFile();
    /// The selected entries of the related-files list, in list order.
    QList<RelatedFileRow> selectedFiles() const;
    /// The report buttons: the selected files' default reports, or with `select` the report selection.
    void GotoReports(bool select);
    /// Headers and full column widths (folder) or no headers and shares of the width (snapshot).
    void CompressFiles(bool compress);

    const ClientRec& client() const { return m_client; }
    bool clientChanged() const { return changed(); }
    int currentPanel() const;
    void setCurrentPanel(int panel);
    QString caption() const { return m_caption; }
    /// Whether the related files' reports are offered: the program has a report window and runs them.
    bool reportsOffered() const;
    bool selectionOffered() const;
    /// Switches on or off what needs a saved contact.
    void EnableHasContact(bool enable);

    // The header controls, for the tests.
    QPushButton* cmdName = nullptr;
    QLineEdit* txtName = nullptr;
    QPushButton* cmdAddress = nullptr;
    controls::LUText* txtEmployee = nullptr;
    QComboBox* cmbPersonType = nullptr;
    std::array<QLineEdit*, 3> txtField{};
    QComboBox* cmbAddress = nullptr;
    QPlainTextEdit* txtAddress = nullptr;
    std::array<QLineEdit*, PhoneBoxCount> txtPhone{};
    std::array<QToolButton*, PhoneBoxCount> tbPhones{};
    QPlainTextEdit* txtComments = nullptr;
    QLabel* picImage = nullptr;
    QTabWidget* tabContacts = nullptr;
    QTreeWidget* lstFiles = nullptr;
    controls::genGrid* ContactHistory1 = nullptr;
    controls::UDF* UDF1 = nullptr;
    controls::UDF* UDF2 = nullptr;
    /// The commitments list, once its panel was first shown (null before, and without a maker).
    ContactCommitments* commitments() const { return Tasks1.get(); }

    // The buttons below the tabs: act on the current panel.
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdSelectReports = nullptr;
    QPushButton* cmdAttach = nullptr;
    // The snapshot windows' titles and buttons, by window.
    static constexpr int WindowCount = 6;
    std::array<QLabel*, WindowCount> lblWindow{};
    std::array<QToolButton*, WindowCount> cmdAction{};
    std::array<QToolButton*, WindowCount> cmdExpand{};
    /// The related-files list's menu: "&Go To" and the "&New" files.
    QMenu* mnPopup = nullptr;
    QAction* mnGoto = nullptr;
    /// "&Edit...": the selected relation to another contact.
    QAction* mnEditRelation = nullptr;
    QMenu* mnNewPopup = nullptr;
    /// The separator before "&New" in `mnPopup`.
    QAction* mnLine = nullptr;

signals:
    /// The caption of the child window changed.
    void captionChanged(const QString& caption);
    /// The presentation changed (for the View menu and the toolbar's check button).
    void presentationChanged(bool snapShot);
    /// The contact was saved (a waiting automation step runs on).
    void contactSaved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// The new files of the contact, the flag, a new relation and the presentations.
    void otherKey(const QString& sKey) override;

private:
    void buildHeader();
    void buildPanels();
    void buildButtons();
    void buildSnapshot();
    /// The content of panel `panel`, made when first shown (or when the
    /// snapshot shows every panel).
    std::unique_ptr<recordview::TabPage> panelContent(Panel panel);
    /// The user fields of panel `panel` (personal or financial), when the view has them.
    recordview::UserFieldsTab* userFieldsTab(Panel panel) const;
    /// The widget of a snapshot window's content (window 3: the comments); null before it exists.
    QWidget* windowContent(int window) const;
    /// Whether snapshot window `window` is offered to this user.
    bool windowOffered(int window) const;
    void placeInFolder();
    void setPanelsCondensed(bool condensed);
    void placeInSnapshot();
    void layoutSnapshot();
    /// Where the snapshot's controls go in an area of `area` pixels, with
    /// window `expanded` over the area (-1 for none).
    SnapshotPlacement placeSnapshot(QSize area, int expanded) const;
    /// The smallest snapshot area that shows every title line whole and two
    /// rows of every window side by side, kept while one is expanded.
    QSize snapshotMinimum() const;
    void layoutFilesPage();
    void runButton(int button, const std::function<void()>& command);
    void newClicked();
    void editClicked();
    void removeClicked();
    void attachClicked();
    void actionClicked(int window);
    void expandClicked(int window);
    void historyValid(bool hasAccess, bool valid, bool extraValid);
    void historyChanged();
    void mailHistoryItem(RecSet* rs, bool attach);
    void userFieldsValid(bool valid, bool mine);
    void userFieldsChanged();
    void filesSelectionChanged();
    void restorePresentation();
    void storePresentation();
    void AssignClient();
    void LoadAddress();
    void showPhoneBox(int box);
    void setCaption(const QString& caption);
    void ShowInfo();
    void LoadFiles(int id);
    void ClearPanels();
    /// Fills the New pop-up of the files' menu by the user's rights.
    void fillNewPopup();
    /// A new relation of the shown contact to another contact.
    void newRelation();
    /// The shown presentation on the View menu and the FolderStyle button.
    void showPresentationState();

    // RecordForm
    bool loadRecord(int id) override;
    bool mayStartNew() override;
    void startNew() override;
    /// A new contact is written as soon as it has a name.
    bool readyForFirstSave() const override;
    recordview::FormSave saveRecord() override;
    int savedId() const override { return m_client.ID; }
    void recordWritten(bool firstSave) override;
    bool mayDelete() override;
    recordview::DeleteQuestion deleteQuestion() const override;
    recordview::DeleteOutcome removeRecord() override;
    QString recordName() const override { return m_client.Name; }
    QString recordTitle() const override { return m_client.Name + QStringLiteral("'s record"); }
    void showCaption() override;
    /// The shared commands with the contact view's differences: its View
    /// menu and presentation button, member statuses in the navigator with
    /// each row its list member and the call dated, its own steps.
    recordview::RecordCommands* makeCommands();
    /// Carries out step `step` of the running script.
    recordview::StepOutcome runStep(const shell::AutoStep& step);
    void sendEmail(const QString& address);
    /// Whether the contact shown is still stored for this user; told as one
    /// that cannot be loaded when not (deleted in another window meanwhile).
    bool contactStillThere();
    /// Says a relation of the related files is gone and lists the files again.
    void relationGone();

    // Change handlers of the header.
    void nameEdited();
    void nameLeft();
    void ownerChanged(int id);
    void personTypeChosen(int index);
    void fieldEdited(int index, const QString& text);
    void addressKindChosen(int index);
    /// Tells of the first line typed in the address box that the address of
    /// kind `shown` keeps nowhere, the focus in the box: true when one is.
    bool refuseAddressLineNotKept(AddressKind shown);
    void addressEdited();
    void addressLeft();
    void phoneEdited(int box, const QString& text);
    void phoneLeft(int box);
    void phoneButtonClicked(int box);
    void phoneKindChosen(int box, int kind);
    void commentsEdited();

    Right right(ContactRight pair) const;

    ContactsServices m_services;
    ClientRec m_client;
    LoadedContact m_loaded;
    recordview::RecordSession m_session;
    QString m_lastPersonType;
    QString m_shownAddress;
    QString m_caption;
    std::array<QWidget*, PanelCount> m_panelPages{};
    std::unique_ptr<recordview::TypedRecordTabs<Panel>> m_pages;
    recordview::StampWatcher m_stampUdf, m_stampAccounts, m_stampProjects, m_stampBilling, m_stampSetup;
    QVariant m_stampSchedule;
    std::unique_ptr<ContactCommitments> Tasks1;
    QList<RelatedFileRow> m_files;
    QWidget* m_folder = nullptr;
    QWidget* m_snapshot = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QHBoxLayout* m_filesLayout = nullptr;
    QVBoxLayout* m_commentsBox = nullptr;
    QShortcut* m_escape = nullptr;
    bool m_snapShot = false;
    int m_expandedWindow = -1;
    bool m_showPicture = true;
    /// New, Attach, Edit, Remove, "..": set while the button's command runs,
    /// so a second click meanwhile does nothing.
    std::array<bool, 5> m_buttonBusy{};
    /// The menus of the last activation, for the View menu's checks.
    shell::ActionMenus m_menus;
    // Where the step window of a run stood when it started.
    int m_walkTop = 0;
    bool m_walkMoved = false;
};

} // namespace tavrell::contacts
