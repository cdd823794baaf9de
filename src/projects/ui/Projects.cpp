/*
 * Runs the form of one project: it builds the header boxes and the tabs, copies values between
 * them and ProjectFields, and supplies the steps of loading, starting, saving and deleting around
 * m_session. Edits in the widgets go through markChanged to the session, while fills made by the
 * code run under a LoadingScope so that they do not pass for edits. m_project holds the loaded row
 * with its cursor and snapshot; collectFields reads what the boxes hold now. ProjectID is 0 for a
 * project not saved yet, and no method here assigns it. Menu commands and script steps come in
 * through m_commands, which calls runStep.
 */
#include "projects/ui/Projects.h"

#include "activities/ui/Tasks.h"
#include "controls/ui/LUText.h"
#include "controls/ui/ShownText.h"
#include "controls/ui/UDF.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/vText.h"
#include "catalog/ListQuery.h"
#include "recordview/AutoSteps.h"
#include "controls/ui/genGrid.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/Kinds.h"
#include "foundation/RecSet.h"
#include "foundation/Vocabulary.h"
#include "foundation/ui/ChoiceControls.h"
#include "foundation/ui/WidgetHelpers.h"
#include "reports/model/ReportKinds.h"
#include "shell/AutoScripts.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "recordview/ui/CodeListResets.h"
#include "recordview/ui/UserFieldsTab.h"
#include "shell/ui/RecordViewParts.h"
#include "shell/ui/WindowDispatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavrell::projects {

namespace {

// These tags pick the code lists, and their names differ from the labels: "projtypes" fills the
// class box cmbType, "projsubtypes" the box labelled Type/Code, cmbSubType.
const QString TypesTag = QStringLiteral("projtypes");
const QString SubTypesTag = QStringLiteral("projsubtypes");

QString term()
{
    return QString::fromLatin1(Vocabulary::ProjectTerm);
}

// Makes a box of date type, owned by its parent. The part that takes the keyboard is its field(),
// which is why tab order and focus calls use that instead of the box.
controls::vText* dateField(QWidget* parent)
{
    auto* box = new controls::vText(parent);
    box->setTexttype(FieldType::Date);
    setHelpContext(box, ProjectsHelpContext);
    return box;
}

} // namespace

// The order matters: the widgets must exist before connectFields, and m_commands before the
// session's hooks, which come from it. Plan and Notes must both be in m_tabs, because the check
// boxes and txtNotes are made on those pages and used here without a test. The services hasRight,
// requireRight, refuse and today must be set as well; they are called unchecked.
Projects::Projects(ProjectsServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_tabs(projectTabs(bool(m_services.library))),
      m_session(*this, RecordKind::Project, ChangeKind::Projects, ProjectID, m_services.stamps, m_services.recent),
      m_setupStamp(m_services.stamps, ChangeKind::Setup)
{
    // Held until the form is filled, so that the signals of the widgets set up below do not count
    // as the user's edits.
    m_session.setLoading(true);
    auto* layout = new QVBoxLayout(this);
    buildHeader(layout);
    buildTabs(layout);
    // A button works on a saved project's tab only.
    tabButtons.build(this, layout, [this](recordview::TabButton button) {
        if (ProjectID != 0)
            m_pages->tabs().click(button);
    });
    // Ties menu, buttons and list mode to the session, and hands each script step to runStep.
    // commandLayout() runs here during construction, so it may use nothing that is set up later.
    m_commands = new recordview::RecordCommands(
        this, commandLayout(),
        recordview::sessionCommandHooks(m_services.commands, m_session, *this,
                                        [this](const shell::AutoStep& step) { return runStep(step); }));
    m_session.setHooks(m_commands->sessionHooks(m_services.pickProject));
    m_recordSession = &m_session;
    connectFields();
    fillCodeLists();
    cmbStatus->addItems(Vocabulary::projectStatuses());
    // The handlers are connected already, so a box that changes state here fires its toggled
    // signal before the plan page is made; a handler must cope with a missing task list.
    if (m_services.option) {
        chkShowPhases->setChecked(m_services.option(ShowPhasesOption) != 0);
        chkMultiLine->setChecked(m_services.option(MultipleLineOption) != 0);
    } else {
        chkShowPhases->setChecked(ShowPhasesOption.defaultValue != 0);
        chkMultiLine->setChecked(MultipleLineOption.defaultValue != 0);
    }
    // The plan is the first tab, so it is made at once, after its check boxes have their state.
    m_pages->make(ProjectTab::Plan);
    showFields(newProjectFields(m_services.today()));
    EnableHasProject(false);
    setUpButtons(ProjectTab::Plan);
    showCaption();
    m_session.setLoading(false);
    m_starting = false;
}

Projects::~Projects()
{
    // The plan's check boxes are kept per user for the next view.
    if (m_services.setOption) {
        // Stored as 1 or 0, which the constructor reads back by comparing with 0. Without
        // setOption the choice ends with the view.
        m_services.setOption(ShowPhasesOption, chkShowPhases->isChecked() ? 1 : 0);
        m_services.setOption(MultipleLineOption, chkMultiLine->isChecked() ? 1 : 0);
    }
}

// Creates the header's widgets first and lays them out afterwards in three pairs of columns:
// labels in 0, 2 and 4, their boxes in 1, 3 and 5. The order of creation therefore also sets the
// default tab order, apart from the part corrected below.
void Projects::buildHeader(QVBoxLayout* layout)
{
    auto* grid = new QGridLayout;
    txtNumber = new QLineEdit(this);
    txtNumber->setObjectName(QStringLiteral("txtNumber"));
    // Limits what can be typed. A longer stored value is still shown whole, because showFields
    // goes through showText.
    txtNumber->setMaxLength(ProjectNumberLength);
    txtTitle = new QLineEdit(this);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setMaxLength(ProjectTitleLength);
    txtContact = new controls::LUText(m_services.db, this);
    txtContact->setObjectName(QStringLiteral("txtContact"));
    txtContact->setLookuptype(controls::LookupKind::Contact);
    // The client's name and the billing account's number share their rows with buttons.
    txtContact->setMinimumCharacters(16);
    cmdPerson = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QString(), this);
    cmdPerson->setToolTip(QStringLiteral("Go to Client"));
    cmdBusinessCard = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogInfoView), QString(), this);
    cmdBusinessCard->setToolTip(QStringLiteral("View Contact's Business Card, or Call/Email Contact"));
    // Without a business card service the button could do nothing, so it is hidden.
    cmdBusinessCard->setVisible(bool(m_services.businessCard));
    txtBillingAccount = new controls::LUText(m_services.db, this);
    txtBillingAccount->setObjectName(QStringLiteral("txtBillingAccount"));
    txtBillingAccount->setLookuptype(controls::LookupKind::BillingAccount);
    txtBillingAccount->setMinimumCharacters(12);
    cmdBillingAccount = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QString(), this);
    cmdBillingAccount->setToolTip(QStringLiteral("Go to Billing Account"));
    cmbType = new CodeListBox(m_services.choices, TypesTag,
                              term() + u' ' + QString::fromLatin1(Vocabulary::ClassTerm) + QStringLiteral("es"), this);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbSubType = new QComboBox(this);
    cmbSubType->setObjectName(QStringLiteral("cmbSubType"));
    cmbSubType->setEditable(true);
    // With NoInsert, Enter leaves typed text in the edit line without adding it to the list, so
    // the list keeps to its code entries.
    cmbSubType->setInsertPolicy(QComboBox::NoInsert);
    cmbStatus = new QComboBox(this);
    cmbStatus->setObjectName(QStringLiteral("cmbStatus"));
    cmbStatus->setEditable(true);
    cmbStatus->setInsertPolicy(QComboBox::NoInsert);
    // Any text may be typed, but no more than the row holds: a longer one
    // would only be refused when saved.
    cmbSubType->lineEdit()->setMaxLength(ProjectStatusLength);
    cmbStatus->lineEdit()->setMaxLength(ProjectStatusLength);
    txtDateOpen = dateField(this);
    txtDateOpen->setObjectName(QStringLiteral("txtDateOpen"));
    txtDateCompleted = dateField(this);
    txtDateCompleted->setObjectName(QStringLiteral("txtDateCompleted"));
    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    txtFile->setMaxLength(ProjectFileStorageLength);

    // Adds a label that leads to its box by its shortcut, and returns it so that the caller can
    // keep those it needs later, such as lblBillingAccount.
    const auto label = [this, grid](const QString& text, QWidget* buddy, int row, int column) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        grid->addWidget(l, row, column);
        return l;
    };
    // Made before the file storage, the dates would follow the status and
    // Tab would jump past the box below it.
    setTabOrder(cmbStatus, txtFile);
    setTabOrder(txtFile, txtDateOpen->field());
    setTabOrder(txtDateOpen->field(), txtDateCompleted->field());

    label(QStringLiteral("N&ame/# Ref"), txtNumber, 0, 0);
    grid->addWidget(txtNumber, 0, 1);
    label(QStringLiteral("Full Title"), txtTitle, 1, 0);
    grid->addWidget(txtTitle, 1, 1);
    label(QStringLiteral("Client"), txtContact, 2, 0);
    auto* clientRow = new QHBoxLayout;
    clientRow->addWidget(txtContact, 1);
    clientRow->addWidget(cmdBusinessCard);
    clientRow->addWidget(cmdPerson);
    grid->addLayout(clientRow, 2, 1);
    lblBillingAccount = label(QStringLiteral("Billing Acct."), txtBillingAccount, 3, 0);
    auto* billingRow = new QHBoxLayout;
    billingRow->addWidget(txtBillingAccount, 1);
    billingRow->addWidget(cmdBillingAccount);
    grid->addLayout(billingRow, 3, 1);
    lblType = label(QString::fromLatin1(Vocabulary::ClassTerm), cmbType, 0, 2);
    grid->addWidget(cmbType, 0, 3);
    label(QStringLiteral("Type/Code"), cmbSubType, 1, 2);
    grid->addWidget(cmbSubType, 1, 3);
    label(QStringLiteral("Status"), cmbStatus, 2, 2);
    grid->addWidget(cmbStatus, 2, 3);
    label(QStringLiteral("File Storage"), txtFile, 3, 2);
    grid->addWidget(txtFile, 3, 3);
    label(QStringLiteral("Opened"), txtDateOpen, 0, 4);
    grid->addWidget(txtDateOpen, 0, 5);
    label(QStringLiteral("Closed"), txtDateCompleted, 1, 4);
    grid->addWidget(txtDateCompleted, 1, 5);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(5, 1);
    layout->addLayout(grid);

    // The billing accounts belong to those who may see them.
    const bool billing = m_services.hasRight(Right::BillingAccounts);
    for (QWidget* w : std::initializer_list<QWidget*>{lblBillingAccount, txtBillingAccount, cmdBillingAccount})
        w->setVisible(billing);
    for (QWidget* w : std::initializer_list<QWidget*>{txtContact, txtBillingAccount, cmbStatus, cmbType, cmbSubType})
        setHelpContext(w, ProjectsHelpContext);
}

// Makes one page for each tab in m_tabs, in that order. Plan and Notes get widgets here; what else
// a tab shows comes from tabContent.
void Projects::buildTabs(QVBoxLayout* layout)
{
    tabProjects = new QTabWidget(this);
    tabProjects->setObjectName(QStringLiteral("tabProjects"));
    setHelpContext(tabProjects, ProjectsHelpContext);
    m_pages = std::make_unique<recordview::TypedRecordTabs<ProjectTab>>(tabProjects, this);
    for (ProjectTab tab : m_tabs) {
        auto* page = new QWidget(tabProjects);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 4, 0, 0);
        if (tab == ProjectTab::Plan) {
            // The task list goes in front of the check boxes when first needed.
            auto* checks = new QHBoxLayout;
            // Both boxes are children of the page but members of the view, since the constructor
            // and the destructor use them whether or not a task list was made.
            chkShowPhases = new QCheckBox(QStringLiteral("Show Phases"), page);
            chkMultiLine = new QCheckBox(QStringLiteral("Multiple Line"), page);
            checks->addWidget(chkShowPhases);
            checks->addWidget(chkMultiLine);
            checks->addStretch(1);
            pageLayout->addLayout(checks);
        } else if (tab == ProjectTab::Notes) {
            txtNotes = new QPlainTextEdit(page);
            txtNotes->setObjectName(QStringLiteral("txtNotes"));
            pageLayout->addWidget(txtNotes);
        }
        m_pages->add(tab, page, projectTabCaption(tab), tabContent(tab));
    }
    // The callback gets the tab being left, if there is one, and the tab being entered; the
    // buttons follow the latter. The constructor sets them for the first tab itself.
    m_pages->onChanging([this](std::optional<ProjectTab>, ProjectTab tab) { setUpButtons(tab); });
    layout->addWidget(tabProjects, 1);
}

// Connects the widgets once, after both build methods. Most edits just mark the record as changed;
// the client box, the lists and the buttons do more.
void Projects::connectFields()
{
    connect(txtNumber, &QLineEdit::textChanged, this, &Projects::markChanged);
    connect(txtTitle, &QLineEdit::textChanged, this, &Projects::markChanged);
    connect(txtFile, &QLineEdit::textChanged, this, &Projects::markChanged);
    connect(txtNotes, &QPlainTextEdit::textChanged, this, &Projects::markChanged);
    connect(cmbStatus, &QComboBox::currentTextChanged, this, &Projects::markChanged);
    connect(cmbSubType, &QComboBox::editTextChanged, this, &Projects::markChanged);
    connect(txtDateOpen, &controls::vText::Changed, this, &Projects::markChanged);
    connect(txtDateCompleted, &controls::vText::Changed, this, &Projects::markChanged);
    connect(txtBillingAccount, &controls::LUText::Changed, this, &Projects::markChanged);
    // Change and Changed are two signals of the client box. This one adjusts the name and marks
    // the record; the next carries an id and may also save.
    connect(txtContact, &controls::LUText::Change, this, [this] {
        txtContact->CapNameVText();
        markChanged();
    });
    connect(txtContact, &controls::LUText::Changed, this, [this](int) {
        // showFields and startNew set boxes under a loading mark; without this test, merely
        // showing a project could set off a save.
        if (m_session.loading())
            return;
        markChanged();
        m_session.saveIfComplete();
    });
    shell::saveOnFocusLeft(*txtContact, {txtNumber}, [this] { m_session.saveIfComplete(); });
    connect(cmbType, &CodeListBox::codeChosen, this, &Projects::markChanged);
    // The lists are refilled after the editor returns, so the boxes take up what was changed in
    // it.
    if (m_services.editChoices)
        cmbType->setEditor([this](const QString& caption, const QString& tag) {
            m_services.editChoices(caption, tag, this);
            Resetlists();
        });
    connect(cmbSubType, qOverload<int>(&QComboBox::activated), this, &Projects::subTypeChosen);
    connect(cmdPerson, &QPushButton::clicked, this, [this] {
        // An id of 0 means no client is chosen, so there is nothing to go to. The two buttons
        // after this one keep to the same rule.
        if (txtContact->id() != 0 && m_services.openWindow)
            m_services.openWindow({.kind = ViewKind::Contacts, .goToId = txtContact->id()});
    });
    connect(cmdBillingAccount, &QPushButton::clicked, this, [this] {
        if (txtBillingAccount->id() != 0 && m_services.openWindow)
            m_services.openWindow({.kind = ViewKind::Billing, .goToId = txtBillingAccount->id()});
    });
    connect(cmdBusinessCard, &QPushButton::clicked, this, [this] {
        if (txtContact->id() != 0 && m_services.businessCard)
            m_services.businessCard(txtContact->id(), this);
    });
    connect(chkShowPhases, &QCheckBox::toggled, this, &Projects::showPhasesClicked);
    connect(chkMultiLine, &QCheckBox::toggled, this, [this](bool multiLine) {
        // Until the task list is made there is nothing to switch; the check box itself keeps the
        // setting.
        if (Tasks1)
            Tasks1->setFullView(multiLine);
    });
}

void Projects::markChanged()
{
    m_session.markChanged();
}

// ---- the code lists ---------------------------------------------------------------------------

void Projects::fillCodeLists()
{
    const bool editing = m_services.hasRight(Right::ModifySetupConfiguration) && bool(m_services.editChoices);
    cmbType->fill(editing);
    fillSubTypes(editing);
}

void Projects::fillSubTypes(bool editing)
{
    // The refill changes the box's text several times, and none of that is an edit by the user.
    const recordview::LoadingScope loading(m_session);
    const QString subType = cmbSubType->currentText();
    LoadChoices(m_services.choices, SubTypesTag, true, true, true, cmbSubType, editing);
    // Selecting index -1 empties the edit line, so the saved text must go back after it. It is put
    // back as plain text because it need not be in the list: a typed "Misc" survives a refill that
    // has no "Misc".
    cmbSubType->setCurrentIndex(-1);
    cmbSubType->setEditText(subType);
}

// Runs after a list was edited here and when tbActivate finds that the setup has changed. The
// class is held as a code, so its refill gets the cursor, the snapshot and the field of the loaded
// project as well; Type/Code is text and needs just a new list.
void Projects::Resetlists()
{
    // The typed or chosen type/code text is kept by the refill itself.
    const bool editing = m_services.hasRight(Right::ModifySetupConfiguration) && bool(m_services.editChoices);
    recordview::refillTakingOverResets(m_services.db, m_project.cursor.get(), m_project.snapshot, codeColumns(),
                                       [&] { cmbType->refill(editing); });
    // A deleted sub-type leaves the projects' text as it is: nothing to take over.
    fillSubTypes(editing);
}

// Ties each box that holds a code to its column and to its field in m_project. Resetlists and
// saveRecord both work from this list, so a further code box belongs here to be covered by both.
// The pointer stays good when another project is loaded, since m_project is assigned in place.
QList<recordview::CodeColumn> Projects::codeColumns()
{
    return {{cmbType, "Type", &m_project.fields.type}};
}

// Handles a pick from the Type/Code list, where not every line is a real choice. m_lastSubType is
// the text last loaded or chosen. With "Audit" remembered, picking the editing entry opens the
// editor, refills the lists and puts "Audit" back; picking "Survey" makes "Survey" the remembered
// text.
void Projects::subTypeChosen()
{
    if (m_session.loading()) {
        m_lastSubType = cmbSubType->currentText();
        return;
    }
    m_session.setChanged(true);
    const ChoiceAction action = ChoiceComboAction(cmbSubType);
    if (action == ChoiceAction::EditChoices && m_services.editChoices) {
        m_services.editChoices(term() + QStringLiteral(" Types"), SubTypesTag, this);
        // The refill keeps the text now in the box, which is the editing entry's own; the restore
        // below must therefore come after it.
        fillCodeLists();
    }
    if (action != ChoiceAction::Entry) {
        // The separator and the editing entry are no types: back to the text before.
        const recordview::LoadingScope loading(m_session);
        // The remembered text may be missing from the list, which gives index -1 and an empty edit
        // line; setting the text afterwards brings it back either way.
        const int index = cmbSubType->findText(m_lastSubType);
        cmbSubType->setCurrentIndex(index);
        cmbSubType->setEditText(m_lastSubType);
    }
    m_lastSubType = cmbSubType->currentText();
}

// ---- the fields -------------------------------------------------------------------------------

ProjectFields Projects::collectFields() const
{
    ProjectFields f;
    f.number = txtNumber->text();
    f.title = txtTitle->text();
    f.ownerId = txtContact->id();
    f.billingAccount = txtBillingAccount->id();
    f.status = cmbStatus->currentText();
    // A negative code from the box counts as no class and becomes 0: -1 gives 0, while 7 stays 7.
    f.type = std::max(0, cmbType->code());
    f.subType = cmbSubType->currentText();
    f.notes = txtNotes->toPlainText();
    f.dateOpen = txtDateOpen->text();
    f.dateClose = txtDateCompleted->text();
    f.fileStorage = txtFile->text();
    return f;
}

// Fills the boxes from a set of fields, for a loaded project as well as for a blank one. m_project
// is not touched, so the caller must set that itself.
void Projects::showFields(const ProjectFields& f)
{
    const recordview::LoadingScope loading(m_session);
    // The row holds more than the boxes let a user type (an import writes
    // it whole): a stored value is shown whole, so a save of another change
    // never cuts it.
    controls::showText(txtNumber, f.number, ProjectNumberLength);
    controls::showText(txtTitle, f.title, ProjectTitleLength);
    txtContact->setId(f.ownerId);
    txtBillingAccount->setId(f.billingAccount);
    // Index first, text second: selecting an index replaces the edit line. For a status "On hold"
    // that is not in the list, findText gives -1, which clears the line, and setEditText then
    // writes "On hold".
    cmbStatus->setCurrentIndex(cmbStatus->findText(f.status));
    cmbStatus->setEditText(f.status);
    cmbType->showCode(f.type);
    cmbSubType->setCurrentIndex(cmbSubType->findText(f.subType));
    cmbSubType->setEditText(f.subType);
    // Keeps the remembered text in step with the record; otherwise picking the separator would
    // bring back the previous project's type.
    m_lastSubType = f.subType;
    txtNotes->setPlainText(f.notes);
    // A null date is handed over as empty text, which also removes the date of the project shown
    // before.
    txtDateOpen->setText(f.dateOpen.isNull() ? QVariant(QString()) : f.dateOpen);
    txtDateCompleted->setText(f.dateClose.isNull() ? QVariant(QString()) : f.dateClose);
    controls::showText(txtFile, f.fileStorage, ProjectFileStorageLength);
}

// Takes the number from m_project, not from the box, so the caption does not follow each
// keystroke. The list's name is added in list mode alone; the null test covers a call before
// m_commands is made.
void Projects::showCaption()
{
    m_caption = projectCaption(ProjectID, m_project.fields.number,
                               m_commands && m_commands->isListMode() ? m_commands->loadedListName() : QString());
    shell::SetViewCaption(this, m_caption);
    emit captionChanged(m_caption);
}

// ---- finding, loading, saving -----------------------------------------------------------------

shell::FindOutcome Projects::FindProject(int lID, bool bInLoad, bool bShowNew, bool bForceNew, int lOwnerID)
{
    return m_session.find(lID, bInLoad, bShowNew, bForceNew, lOwnerID);
}

bool Projects::loadRecord(int id)
{
    // Loaded into a local first: both failures below return before m_project or a box is changed,
    // so the project on screen stays whole.
    std::optional<LoadedProject> loaded;
    try {
        loaded = ProjectRecord::load(m_services.db, m_services.access, id);
    } catch (const DbError&) {
        AppMsgBox(projectLoadFailedMessage(), vbOKOnly | vbExclamation, QStringLiteral("Can't Load"));
        return false;
    }
    if (!loaded) {
        // Deleted elsewhere, another kind of file or a hidden client's: the
        // view keeps the project it shows, and its id with it, so that a
        // later save never writes these fields into another row.
        AppMsgBox(projectUnavailableMessage(), vbOKOnly | vbExclamation, projectUnavailableTitle());
        return false;
    }
    // m_project is replaced before the boxes are filled, since showFields reads from it.
    m_project = std::move(*loaded);
    showFields(m_project.fields);
    // Takes ProjectID and not id, so the two must already agree when this point is reached.
    LoadExtras(ProjectID, false);
    EnableHasProject(true);
    return true;
}

bool Projects::mayStartNew()
{
    return m_services.requireRight(Right::CreateDeleteProjects);
}

// Turns the view into a blank project with today's date, with nothing written to the database. The
// class must be read from its box before showFields overwrites it.
void Projects::startNew()
{
    // A new project starts with the class of the project shown before.
    const int type = std::max(0, cmbType->code());
    // Replaced as a whole, so no cursor, snapshot or field of the earlier project is left for a
    // later save or for tbProperties to use.
    m_project = LoadedProject{};
    LoadExtras(0, false);
    EnableHasProject(false);
    showFields(newProjectFields(m_services.today(), type));
    txtNumber->setFocus();
}

void Projects::showOwner(int ownerId)
{
    // A project started for a client holds what is not stored yet; one
    // started with no client (the home page's "Create New") is untouched, and
    // closes without a question as a new contact or account does.
    if (ownerId == 0)
        return;
    txtContact->setId(ownerId);
    m_session.setChanged(true);
}

// The least a project needs before it can be stored for the first time: a number and a client.
// Number "P-12" with client id 0 is not ready; with client id 45 it is.
bool Projects::readyForFirstSave() const
{
    return !txtNumber->text().isEmpty() && txtContact->id() > 0;
}

// Uses the number in the box, so an unsaved change of it shows here, unlike in showCaption.
QString Projects::recordTitle() const
{
    return term() + u' ' + txtNumber->text();
}

// Shows the message first and then moves the focus to the field at fault. For a refusal about
// another field the focus stays where it was.
void Projects::showRefusal(const ProjectSaveResult& refusal)
{
    AppMsgBox(refusal.message, vbOKOnly);
    if (refusal.field == ProjectField::Number)
        txtNumber->setFocus();
    else if (refusal.field == ProjectField::Client)
        txtContact->setFocus();
    else if (refusal.field == ProjectField::Closed)
        txtDateCompleted->field()->setFocus();
}

// Checks the form before a save. The unread dates must come first, because collectFields would
// pass them on as empty and the second check could not tell them from dates left out.
bool Projects::checkFields()
{
    // A date that does not read is emptied when its box is left; saved, it
    // would clear the project's date.
    if (controls::refuseUnreadEntry({{txtDateOpen, QStringLiteral("Opened")}, {txtDateCompleted, QStringLiteral("Closed")}}))
        return false;
    const auto failure = checkProjectFields(collectFields());
    if (!failure)
        return true;
    showRefusal(*failure);
    return false;
}

// Writes the form and translates the result for the session. Each way out but the last reports
// something other than Saved, so the session can keep the record marked.
recordview::FormSave Projects::saveRecord()
{
    using recordview::SaveOutcome;
    // Comes before the write: a class whose code has been deleted must not be stored.
    if (recordview::refuseDeletedChoice(m_services.choices, codeColumns(),
                                        m_services.hasRight(Right::ModifySetupConfiguration)
                                            && bool(m_services.editChoices)))
        return {SaveOutcome::Invalid};
    const ProjectFields fields = collectFields();
    ProjectSaveResult result;
    // The hourglass is taken off on both paths, before a message box opens, so the user does not
    // answer it under a wait cursor.
    HourglassOn();
    try {
        result = ProjectRecord::save(m_services.db, m_services.access, m_project, fields);
    } catch (const DbError& e) {
        HourglassOff();
        // Nothing was written: the edits stay, marked, and the caller stays.
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return {SaveOutcome::Invalid};
    }
    HourglassOff();
    switch (result.outcome) {
    case ProjectSaveOutcome::NoRight:
        m_services.refuse(result.right);
        return {SaveOutcome::NoRight};
    case ProjectSaveOutcome::Invalid:
        showRefusal(result);
        return {SaveOutcome::Invalid};
    case ProjectSaveOutcome::Refused:
        // No message is shown here for this outcome, unlike for the two above.
        return {SaveOutcome::Refused};
    case ProjectSaveOutcome::Saved:
        break;
    }
    // othersKept is handed on with the success, so the session learns of it from the save itself.
    return {SaveOutcome::Saved, result.othersKept};
}

// A first save turns the blank form into a stored project, so the extras that startNew loaded for
// id 0 are loaded again for the new id and the project's commands are enabled. Later saves change
// neither.
void Projects::recordWritten(bool firstSave)
{
    if (!firstSave)
        return;
    LoadExtras(ProjectID, false);
    EnableHasProject(true);
}

// Creating and deleting hang on the same right, CreateDeleteProjects, so the check is shared.
bool Projects::mayDelete()
{
    return mayStartNew();
}

recordview::DeleteQuestion Projects::deleteQuestion() const
{
    return {projectDeleteQuestion()};
}

// Deletes the project shown and reports one of three results: Failed when the database throws,
// NoRight when the user may not, and Deleted otherwise.
recordview::DeleteOutcome Projects::removeRecord()
{
    ProjectDeleteOutcome outcome = ProjectDeleteOutcome::NotFound;
    HourglassOn();
    try {
        outcome = ProjectRecord::remove(m_services.db, m_services.access, m_services.stamps, m_services.recent,
                                        ProjectID);
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return recordview::DeleteOutcome::Failed;
    }
    HourglassOff();
    if (outcome == ProjectDeleteOutcome::NoRight) {
        m_services.refuse(Right::CreateDeleteProjects);
        return recordview::DeleteOutcome::NoRight;
    }
    // A project another workstation deleted meanwhile is gone all the same.
    if (outcome == ProjectDeleteOutcome::NotFound)
        AppMsgBox(projectUnavailableMessage(), vbOKOnly | vbExclamation, projectUnavailableTitle());
    return recordview::DeleteOutcome::Deleted;
}

void Projects::tbDelete()
{
    // Leaving list mode can be refused, and then nothing is deleted. The test of ProjectID comes
    // first, so a blank project never leaves list mode for nothing.
    if (ProjectID == 0 || !m_commands->leaveListMode())
        return;
    m_session.remove();
}

void Projects::tbProperties()
{
    // A project not saved yet has no id, and its m_project may have no cursor to pass on; both are
    // tested because the cursor is dereferenced.
    if (ProjectID != 0 && m_project.cursor && m_services.properties)
        m_services.properties(*m_project.cursor, this);
}

// ---- the child window's members ---------------------------------------------------------------

void Projects::HandleAccess()
{
    txtNumber->setReadOnly(!m_services.hasRight(Right::ModifyProjectNameNumber));
    txtContact->setLocked(!m_services.hasRight(Right::ModifyProjectOwner));
    const bool general = m_services.hasRight(Right::ModifyGeneralProjectInformation);
    txtBillingAccount->setLocked(!general);
    txtTitle->setReadOnly(!general);
    txtFile->setReadOnly(!general);
    txtNotes->setReadOnly(!general);
    txtDateOpen->setLocked(!general);
    txtDateCompleted->setLocked(!general);
    for (QComboBox* combo : std::initializer_list<QComboBox*>{cmbStatus, cmbSubType, cmbType})
        combo->setEnabled(general);
}

void Projects::tbLoad(int, const QVariant&, const QVariant&)
{
    HandleAccess();
}

recordview::RecordCommandLayout Projects::commandLayout() const
{
    using recordview::CommandMenuItem;
    recordview::RecordCommandLayout layout;
    layout.menuTitle = QStringLiteral("&") + term();
    // Slots 9 and 10 stay hidden.
    layout.menu = recordview::recordViewMenu();
    layout.menu << recordview::recordViewListMenu();
    layout.buttons = recordview::recordViewButtons(term());
    layout.recordKeys = {QStringLiteral("Delete"), QStringLiteral("Properties")};
    // The merge commands need setPrintFlag, which otherKey calls for "Flagged"; without it they
    // are left out.
    recordview::addMergeCommands(layout, bool(m_services.setPrintFlag), term());
    layout.listType = catalog::ltProjects;
    layout.reportGroup = int(reports::ReportGroupKind::Project);
    using shell::AutoStepCode;
    // These are the steps runStep has a case for. A step added in one place must be added in the
    // other, or it is either not offered or ends in Stopped.
    layout.stepCodes = {int(AutoStepCode::Lookup),        int(AutoStepCode::New),
                        int(AutoStepCode::ScheduleCommitment), int(AutoStepCode::AddCharge),
                        int(AutoStepCode::ChangeFolder),  int(AutoStepCode::AddRelatedDocument),
                        int(AutoStepCode::AddRelatedPerson), int(AutoStepCode::Message)};
    return layout;
}

// Carries out one step of a script and says how the script goes on: Next at once, Wait or
// WaitForSave for the user, Stopped to end it.
recordview::StepOutcome Projects::runStep(const shell::AutoStep& step)
{
    using recordview::StepOutcome;
    using shell::AutoStepCode;
    // The steps after the first work on a saved project: none lands on a blank one.
    const auto onProject = [this](ProjectTab tab) {
        if (ProjectID == 0 || !tabPage(tab))
            return false;
        showTab(tab);
        // Showing a tab may not succeed, so the current tab is compared before a step relies on
        // it.
        return currentTab() == tab;
    };
    switch (AutoStepCode(step.activity)) {
    case AutoStepCode::Lookup:
        // A search can end without being cancelled and still leave no project, so ProjectID is
        // tested as well; the steps after it need a saved one.
        return FindProject(0, false, false, false, 0) == shell::FindOutcome::Cancelled || ProjectID == 0
                   ? StepOutcome::Stopped
                   : StepOutcome::Next;
    case AutoStepCode::New:
        // The steps that follow need an id, which a new project gets when it is first saved, hence
        // WaitForSave.
        return newProject() == recordview::NewOutcome::Started ? StepOutcome::WaitForSave : StepOutcome::Stopped;
    case AutoStepCode::ScheduleCommitment: {
        if (!m_services.scheduleCommitment || !onProject(ProjectTab::Plan))
            return StepOutcome::Stopped;
        activities::NewActivity activity;
        activity.whereFrom = activities::WhereFrom::Project;
        // The day is worked out from the script's base date and the step's fields 0, 2 and 3;
        // field 1 is the activity's type. The time is midnight, so the day alone counts.
        activity.day = QDateTime(recordview::commitmentDay(m_commands->scriptBaseDate(), step.intfld[0], step.intfld[2], step.intfld[3]), QTime(0, 0));
        activity.projectId = ProjectID;
        activity.type = step.intfld[1];
        activity.text = step.strfld[0];
        if (m_services.scheduleCommitment(activity, this) && Tasks1) {
            // The activity has been scheduled by now. A failed refill leaves the list out of date
            // but is no reason to stop the script, so it is reported and the step still ends in
            // Next.
            try {
                Tasks1->ReFill(true);
            } catch (const DbError& e) {
                AppMsgBox(e.text(), vbOKOnly | vbExclamation);
            }
        }
        return StepOutcome::Next;
    }
    case AutoStepCode::AddCharge:
        // This view does nothing for a charge and lets the script go on, where an unknown step
        // would stop it.
        return StepOutcome::Next;
    case AutoStepCode::ChangeFolder:
        // The stored number is the view's tab index; a tab the view lacks is not shown.
        if (step.intfld[1] >= 0 && step.intfld[1] < ProjectTabCount)
            showTab(ProjectTab(step.intfld[1]));
        return StepOutcome::Wait;
    case AutoStepCode::AddRelatedDocument:
    case AutoStepCode::AddRelatedPerson: {
        // Both steps run the same way and differ in the tab shown and in the kind of row added.
        const bool document = AutoStepCode(step.activity) == AutoStepCode::AddRelatedDocument;
        const ProjectTab tab = document ? ProjectTab::RelatedDocuments : ProjectTab::RelatedContacts;
        if (!m_services.addRelatedItem || !onProject(tab))
            return StepOutcome::Stopped;
        if (m_services.addRelatedItem(ProjectID, step.strfld[0],
                                      document ? shell::HistoryRowKind::RelatedDocument
                                               : shell::HistoryRowKind::RelatedPerson,
                                      this)) {
            // Refilled only after an item was added, and only if the tab has a grid. An error is
            // shown without ending the script, since the item is already in place.
            if (controls::genGrid* grid = tabGrid(tab)) {
                try {
                    grid->ReFill(true, false);
                } catch (const DbError& e) {
                    AppMsgBox(e.text(), vbOKOnly | vbExclamation);
                }
            }
        }
        return StepOutcome::Next;
    }
    case AutoStepCode::Message:
        return StepOutcome::Wait;
    default:
        break;
    }
    return StepOutcome::Stopped;
}

void Projects::otherKey(const QString& sKey)
{
    // Only a saved project's client is flagged: a blank new project acts on no record.
    if (sKey == QLatin1String("Flagged") && ProjectID != 0 && txtContact->id() != 0 && m_services.setPrintFlag)
        m_services.setPrintFlag(txtContact->id(), txtContact->theName(), this);
}

// Brings the view up to date when its window becomes active, as other windows or users may have
// changed data meanwhile. A blank project has nothing to reload, so its typed fields are left
// alone.
void Projects::tbActivate()
{
    m_commands->tbActivate();
    if (ProjectID != 0) {
        // Other project changes can affect these tabs: the related contacts and the library are
        // unbound, and the user fields are told that their definitions may have changed.
        if (m_session.stamp().moved()) {
            m_pages->unbind(ProjectTab::RelatedContacts);
            m_pages->unbind(ProjectTab::Library);
            if (auto* fields = m_pages->content<recordview::UserFieldsTab>(ProjectTab::UserFields))
                fields->definitionsChanged();
        }
        if (m_setupStamp.moved())
            Resetlists();
        LoadExtras(ProjectID, true);
    }
    // Override cursors are stacked and one restore removes one of them, so the loop runs until
    // none is left: after two unmatched wait cursors it restores twice.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace tavrell::projects
