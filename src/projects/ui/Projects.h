#pragma once

#include "activities/ActivityEdit.h"
#include "projects/ProjectRecord.h"
#include "projects/ProjectTabs.h"
#include "recordview/RecordSession.h"
#include "recordview/StampWatcher.h"
#include "recordview/ui/RecordCommands.h"
#include "foundation/ui/CodeListBox.h"
#include "recordview/ui/RecordTabs.h"
#include "recordview/ui/TabButtonRow.h"
#include "shell/HistoryItems.h"
#include "shell/ui/RecordViewServices.h"

#include <QDate>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace tavrell::controls {
class LUText;
class UDF;
class genGrid;
class vText;
}
namespace tavrell::activities {
class Tasks;
}
namespace tavrell::recordview {
struct CodeColumn;
}
namespace tavrell::projects {

class LibraryStore;
struct LibraryEntry;

/// The help context of the projects view and of its fields and tabs.
inline constexpr int ProjectsHelpContext = 159;

/// What the projects view works with, so that tests can hand it their own.
struct ProjectsServices : shell::RecordViewServices {
    /// Makes the plan's task list (the session's activity services).
    std::function<activities::Tasks*(QWidget* parent)> makePlan;
    /// Lets the user pick a project: 1 chosen (`id` set), 0 New, -1 cancelled.
    shell::RecordPicker pickProject;
    /// Edits the code list `tag` under `caption` ("Edit Choices..."). Unset:
    /// the entry is not offered.
    std::function<void(const QString& caption, const QString& tag, QWidget* owner)> editChoices;
    /// Whether a document can be mailed as an attachment here ("mailto:"
    /// links cannot carry one).
    std::function<bool()> canMailAttachment;
    /// Mails `path` as an attachment with `text` as the message; false when
    /// no mail program took it (the user was told).
    std::function<bool(const QString& text, const QString& path)> mailAttachment;
    /// The user's options of the plan's two check boxes (`PlanOptionKey`).
    std::function<int(const PlanOptionKey& key)> option;
    std::function<void(const PlanOptionKey& key, int value)> setOption;
    /// The document library. Unset: the program has none and the library tab
    /// is left out.
    std::shared_ptr<LibraryStore> library;
    /// The Save As dialog of a library check-out, proposing a name; empty when cancelled.
    std::function<QString(const QString& proposed, QWidget* owner)> askSaveFileName;
    /// A folder only this user may read, for the copies of mailed library
    /// documents; it lives as long as the session, since the mail program
    /// reads the attachment after it was started.
    std::function<QString()> mailFolder;
    /// The program's side of the shared record commands: the list dialogs,
    /// the navigator of list mode, the loaded scripts and the reports. A hook
    /// left unset is a command the program does not offer.
    recordview::RecordCommandHooks commands;
    /// A script's commitment: the activity editor on the prepared activity;
    /// true when it was saved.
    std::function<bool(const activities::NewActivity& activity, QWidget* owner)> scheduleCommitment;
    /// A script's related document or person of a project, completed in its
    /// dialog; true when saved.
    std::function<bool(int projectId, const QString& text, shell::HistoryRowKind kind, QWidget* owner)>
        addRelatedItem;
    /// Today, for new projects.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
};

/// The projects view: one project (a `files` row of intype 1) at a time,
/// its header (name/number, title, client, billing account, class,
/// type/code, status, the dates and the file storage) and the tabs of its
/// plan, related documents, related contacts, user fields and notes. A
/// tab's content is made when the tab is first shown and loaded for the
/// shown project only when shown; a loaded tab shown again only checks its
/// change stamp. Every edit goes into the fields and the changed mark; only
/// `tbSave` writes, through `ProjectRecord::save` with its rights and the
/// change check. A new project is saved without a question once it has a
/// name and a client. The action menu, toolbar, Back and Forward, list
/// mode, the Reports menu and automation runs are the record views' shared
/// commands (`recordview::RecordCommands`); the view adds its own steps.
class Projects : public QWidget, public recordview::CommandedRecordView, private recordview::RecordForm {
    Q_OBJECT
public:
    explicit Projects(ProjectsServices services, QWidget* parent = nullptr);
    ~Projects() override;

    // ChildView
    QWidget* widget() override { return this; }
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    void tbActivate() override;

    // RecordView
    void Resetlists() override;
    /// Deletes the project shown, list mode ended first.
    void tbDelete() override;
    void tbProperties() override;

    /// Shows project `lID`, one picked in the Find dialog, or a new one
    /// (`bForceNew`, for the client `lOwnerID`).
    shell::FindOutcome FindProject(int lID, bool bInLoad, bool bShowNew, bool bForceNew, int lOwnerID);
    /// Empties the view for a new project, unless refused (no right, or the
    /// shown project's changes were not settled).
    recordview::NewOutcome newProject() { return m_session.newRecord(); }
    /// Saves when changed, asking first with `bAsk`. True when the caller may
    /// go on (nothing to save, saved, not to be saved); false keeps the user
    /// on the project with the edits (cancelled, a field missing, refused,
    /// or the write failed).
    bool SaveProject(bool bAsk) { return m_session.saveCommand(bAsk); }
    /// Loads and shows project `id`. The shown project changes only when it
    /// could be read; false (the view as it was, its id included) otherwise.
    bool ProjectChange(int id) { return m_session.show(id); }
    /// Shows project `id` in the tabs (every tab is read again when next
    /// shown, the shown one at once); with `tabClick` the shown tab only
    /// looks at its change stamp when it still shows the project.
    void LoadExtras(int id, bool tabClick);
    /// Locks the header's fields by the user's rights.
    void HandleAccess();
    /// The tabs, their contents and the commands that need a saved project.
    void EnableHasProject(bool bEnable);
    /// Enables Edit and Delete below the tabs.
    void EnableEm(bool bValid);

    int ProjectID = 0;
    QString caption() const { return m_caption; }
    const LoadedProject& project() const { return m_project; }
    /// The tab shown.
    ProjectTab currentTab() const;
    /// Shows `tab` when the view has it.
    void showTab(ProjectTab tab);
    /// The page of a tab; null when the view does not show that tab.
    QWidget* tabPage(ProjectTab tab) const;

    // Controls, for the tests.
    QLineEdit* txtNumber = nullptr;
    QLineEdit* txtTitle = nullptr;
    controls::LUText* txtContact = nullptr;
    QPushButton* cmdPerson = nullptr;
    QPushButton* cmdBusinessCard = nullptr;
    QLabel* lblBillingAccount = nullptr;
    controls::LUText* txtBillingAccount = nullptr;
    QPushButton* cmdBillingAccount = nullptr;
    QLabel* lblType = nullptr;
    CodeListBox* cmbType = nullptr;
    QComboBox* cmbSubType = nullptr;
    QComboBox* cmbStatus = nullptr;
    controls::vText* txtDateOpen = nullptr;
    controls::vText* txtDateCompleted = nullptr;
    QLineEdit* txtFile = nullptr;
    QTabWidget* tabProjects = nullptr;
    activities::Tasks* Tasks1 = nullptr;
    QCheckBox* chkShowPhases = nullptr;
    QCheckBox* chkMultiLine = nullptr;
    controls::genGrid* RelDocs1 = nullptr;
    controls::genGrid* RelPeople1 = nullptr;
    controls::genGrid* RelLibrary = nullptr;
    controls::UDF* UDF1 = nullptr;
    QPlainTextEdit* txtNotes = nullptr;
    recordview::TabButtonRow tabButtons;

signals:
    void captionChanged(const QString& caption);

private:
    recordview::RecordCommandLayout commandLayout() const;
    recordview::StepOutcome runStep(const shell::AutoStep& step);
    void otherKey(const QString& sKey) override;
    void buildHeader(QVBoxLayout* layout);
    void buildTabs(QVBoxLayout* layout);
    void connectFields();
    void fillCodeLists();
    /// The code-list box with its column and loaded field.
    QList<recordview::CodeColumn> codeColumns();
    ProjectFields collectFields() const;
    void showFields(const ProjectFields& f);
    void markChanged();
    /// Fills the type/code box, keeping its text.
    void fillSubTypes(bool editing);
    void subTypeChosen();
    /// Tells why a save was refused and focuses the box it names.
    void showRefusal(const ProjectSaveResult& refusal);

    // RecordForm
    bool loadRecord(int id) override;
    bool mayStartNew() override;
    void startNew() override;
    /// The client is shown; the project counts as changed until it is saved or dropped.
    void showOwner(int ownerId) override;
    /// A new project is stored as soon as it has a name and a client.
    bool readyForFirstSave() const override;
    bool checkFields() override;
    recordview::FormSave saveRecord() override;
    int savedId() const override { return m_project.id; }
    void recordWritten(bool firstSave) override;
    bool mayDelete() override;
    recordview::DeleteQuestion deleteQuestion() const override;
    recordview::DeleteOutcome removeRecord() override;
    void recordRemoved() override { m_project = LoadedProject{}; }
    QString recordName() const override { return m_project.fields.number; }
    QString recordTitle() const override;
    void showCaption() override;
    void setUpButtons(ProjectTab tab);
    /// The content of tab `tab`, made when first shown; null for the notes.
    std::unique_ptr<recordview::TabPage> tabContent(ProjectTab tab);
    void gridValid(ProjectTab tab, bool hasAccess, bool valid, bool extraValid);
    void planValid(bool access, bool selected);
    void userFieldsValid(bool valid, bool mine);
    void userFieldsChanged();
    void showPhasesClicked();
    controls::genGrid* tabGrid(ProjectTab tab) const;

    ProjectsServices m_services;
    LoadedProject m_project;
    QList<ProjectTab> m_tabs;
    recordview::RecordSession m_session;
    recordview::StampWatcher m_setupStamp;
    bool m_starting = true;
    QString m_lastSubType;
    std::unique_ptr<recordview::TypedRecordTabs<ProjectTab>> m_pages;
    QString m_caption;
};

} // namespace tavrell::projects
