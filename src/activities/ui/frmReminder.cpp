/*
 * Runs the modal editor for one activity, which can be timed, due on a date, or a phase of a
 * project or marketing list. The constructor builds the top frame and four tab pages; load() then
 * fills them from a record, and ok() checks the widgets and writes them into a copy that replaces
 * m_rec only when everything passes. editActivity() ties these together and hands the result back
 * unless bCanceled is still set. While load() runs, m_loading silences handlers that would react
 * to a user's change, and m_editAllowed stops later refreshes from re-enabling a read-only dialog.
 * The two functions at the end open the editor for a new activity.
 */
#include "activities/ui/frmReminder.h"

#include "activities/ActivityAccess.h"
#include "activities/Recurrence.h"
#include "activities/ui/ActivityPickers.h"
#include "activities/ui/EditorWidgets.h"
#include "activities/ui/RecurrenceEditor.h"
#include "catalog/ui/SelectListDialog.h"
#include "controls/ui/LUText.h"
#include "controls/ui/frmSelect.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"
#include "foundation/Vocabulary.h"
#include "foundation/ui/FileDialogs.h"
#include "shell/ui/EmployeeBoxes.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmProperties.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

namespace tavrell::activities {

namespace {

// These values are tab indexes, so they hold only while the constructor calls the build functions
// in this order, each of which appends one page. Adding or moving a page means changing both
// places.
enum Tab { ReferencesTab = 0, AlarmsTab = 1, CompletionTab = 2, RecurrenceTab = 3 };
const QString fileFilter = QStringLiteral("All Files|*.*");

controls::vText* dateField(int type, QWidget* parent)
{
    auto* field = new controls::vText(parent);
    field->setTexttype(type);
    return field;
}

QLabel* label(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

} // namespace

// Builds widgets without filling them: no kind of activity is checked until load() runs. SSTab1
// has to exist before the four page builders, which use it as parent and append to it.
frmReminder::frmReminder(const ActivityContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmReminder"));
    setHelpContext(this, ActivityEditorHelpContext);
    setWindowTitle(QStringLiteral("Activity"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    buildTopFrame();
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    buildReferences();
    buildAlarms();
    buildCompletion();
    buildRecurrence();

    // buildTopFrame() keeps no member for its frame, so it is found again by object name, here and
    // in HideShowPhase(). Renaming it in one place would yield a null pointer in the others.
    auto* top = findChild<QGroupBox*>(QStringLiteral("frameTop"));
    layout->addWidget(top);
    layout->addWidget(SSTab1);
    auto* buttons = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // No default button: Enter stays in the description.
    for (QPushButton* b : {cmdOK, cmdCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Cancel, Esc and the title bar's close button all end in QDialog::reject(), so this one
    // connection covers every way of dismissing the dialog.
    connect(this, &QDialog::rejected, this, [this] { bCanceled = true; });
}

frmReminder::~frmReminder() = default;

// Lays out the fields for all three kinds at once; kindChosen() later shows those that suit the
// chosen kind. The signals are connected last, when the widgets their handlers touch in this frame
// exist.
void frmReminder::buildTopFrame()
{
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("frameTop"));
    auto* grid = new QGridLayout(frame);

    optTimed = new QRadioButton(QStringLiteral("&Timed"), frame);
    optTask = new QRadioButton(QStringLiteral("&Due Date Only"), frame);
    optPhase = new QRadioButton(QStringLiteral("Phase"), frame);
    // Stays hidden until load() learns that the dialog was opened from a project or a marketing
    // list.
    optPhase->hide();
    exclusive(this, {optTimed, optTask, optPhase});
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(optTimed);
    kinds->addWidget(optTask);
    kinds->addWidget(optPhase);
    kinds->addStretch();
    grid->addLayout(kinds, 0, 0, 1, 6);

    Label1[2] = label(QStringLiteral("Date"), frame);
    txtDate = dateField(FieldType::Date, frame);
    Label1[0] = label(QStringLiteral("Start Time"), frame);
    txtStartT = dateField(FieldType::Time, frame);
    Label1[1] = label(QStringLiteral("End Time"), frame);
    txtEndDT = dateField(FieldType::Time, frame);
    txtDuration = new QLineEdit(QStringLiteral("0:0"), frame);
    txtDuration->setMaximumWidth(80);
    lblMinutes = label(QStringLiteral("Minutes"), frame);
    grid->addWidget(Label1[2], 1, 0);
    grid->addWidget(txtDate, 1, 1);
    grid->addWidget(Label1[0], 1, 2);
    // Start time and estimated duration share one grid cell, since kindChosen() shows the first
    // for a timed activity and the other two widgets for a due date.
    auto* startCell = new QHBoxLayout;
    startCell->addWidget(txtStartT);
    startCell->addWidget(txtDuration);
    startCell->addWidget(lblMinutes);
    grid->addLayout(startCell, 1, 3);
    grid->addWidget(Label1[1], 1, 4);
    grid->addWidget(txtEndDT, 1, 5);

    txtTheText = new QPlainTextEdit(frame);
    txtTheText->setObjectName(QStringLiteral("txtTheText"));
    // Tab moves on to the next field instead of being typed into the description.
    txtTheText->setTabChangesFocus(true);
    txtTheText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtTheText->setMinimumSize(400, 70);
    grid->addWidget(txtTheText, 2, 0, 1, 6);

    framePhase = new QGroupBox(frame);
    auto* phaseGrid = new QGridLayout(framePhase);
    phaseGrid->addWidget(label(QStringLiteral("Specify What Phase to Group this Phase Under (if any)."), framePhase), 0, 0);
    cmbPhase = new QComboBox(framePhase);
    phaseGrid->addWidget(cmbPhase, 0, 1);
    // The cell to the right of this label is left empty on purpose: HideShowPhase() moves the
    // description box into it when a phase is chosen.
    phaseGrid->addWidget(label(QStringLiteral("Enter a Phase Description"), framePhase), 1, 0);
    framePhase->hide();
    grid->addWidget(framePhase, 3, 0, 1, 6);

    lblType = label(QStringLiteral("Type"), frame);
    cmbType = new QComboBox(frame);
    // The type and priority lists are filled here so that load() can select entries by their item
    // data.
    LoadTypeImageCombo(*cmbType, false);
    lblPriority = label(QStringLiteral("Priority"), frame);
    cmbPriority = new QComboBox(frame);
    LoadPriorityCombo(*cmbPriority, false);
    Label7 = label(QStringLiteral("Schedule For"), frame);
    txtEmployee = new controls::LUText(m_ctx.db, frame);
    txtEmployee->setIncludeAll(1);
    txtEmployee->setSchedule(1);
    txtEmployee->setLookuptype(controls::LookupKind::Employee);
    txtEmployee->setMinimumWidth(160);
    grid->addWidget(lblType, 4, 0);
    grid->addWidget(cmbType, 4, 1);
    grid->addWidget(lblPriority, 4, 2);
    grid->addWidget(cmbPriority, 4, 3);
    grid->addWidget(Label7, 4, 4);
    grid->addWidget(txtEmployee, 4, 5);

    lblEndDate = label(QStringLiteral("End Date"), frame);
    vtREndDate = dateField(FieldType::Date, frame);
    grid->addWidget(lblEndDate, 5, 0);
    grid->addWidget(vtREndDate, 5, 1);
    grid->addWidget(label(QStringLiteral("Attachment"), frame), 5, 2);
    txtAttachment = new QLineEdit(frame);
    cmdBrowse = new QToolButton(frame);
    cmdBrowse->setText(QStringLiteral(".."));
    auto* attachment = new QHBoxLayout;
    attachment->addWidget(txtAttachment);
    attachment->addWidget(cmdBrowse);
    grid->addLayout(attachment, 5, 3, 1, 3);
    lblEndDate->hide();
    vtREndDate->hide();

    // Switching kind toggles two buttons, one off and one on. Reacting to the one turned on runs
    // kindChosen() once per switch, when the new choice is already in place.
    connect(optTimed, &QRadioButton::toggled, this, [this](bool on) { if (on) kindChosen(); });
    connect(optTask, &QRadioButton::toggled, this, [this](bool on) { if (on) kindChosen(); });
    connect(optPhase, &QRadioButton::toggled, this, [this](bool on) { if (on) kindChosen(); });
    txtDuration->installEventFilter(this);
    connect(txtDuration, &QLineEdit::editingFinished, this, &frmReminder::durationLeft);
    connect(txtEmployee, &controls::LUText::Changed, this, &frmReminder::employeeChanged);
    connect(cmdBrowse, &QToolButton::clicked, this, &frmReminder::browse);
}

void frmReminder::buildReferences()
{
    auto* page = new QWidget(SSTab1);
    auto* grid = new QGridLayout(page);
    txtContact = new controls::LUText(m_ctx.db, page);
    txtContact->setLookuptype(controls::LookupKind::Contact);
    cmdBusinessCard = new QToolButton(page);
    cmdBusinessCard->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    cmdBusinessCard->setToolTip(QStringLiteral("View Contact's Business Card, or Call/Email Contact"));
    // Off until a contact is set; contactChanged() and load() enable it for an id above 0.
    cmdBusinessCard->setEnabled(false);
    Label3 = label(QLatin1String(Vocabulary::ProjectTerm), page);
    txtProject = new controls::LUText(m_ctx.db, page);
    txtProject->setLookuptype(controls::LookupKind::Project);
    cmbProjectPhase = new QComboBox(page);
    txtList = new QLineEdit(page);
    cmdList = new QToolButton(page);
    cmdList->setText(QStringLiteral(".."));
    cmbListPhase = new QComboBox(page);

    grid->addWidget(label(QStringLiteral("Contact"), page), 0, 0);
    grid->addWidget(txtContact, 0, 1);
    grid->addWidget(cmdBusinessCard, 0, 2);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(txtProject, 1, 1);
    grid->addWidget(label(QStringLiteral("Phase"), page), 1, 3);
    grid->addWidget(cmbProjectPhase, 1, 4);
    grid->addWidget(label(QStringLiteral("Marketing List"), page), 2, 0);
    auto* list = new QHBoxLayout;
    list->addWidget(txtList);
    list->addWidget(cmdList);
    grid->addLayout(list, 2, 1);
    grid->addWidget(label(QStringLiteral("Phase"), page), 2, 3);
    grid->addWidget(cmbListPhase, 2, 4);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(4, 1);
    SSTab1->addTab(page, QStringLiteral("References"));

    connect(txtContact, &controls::LUText::Changed, this, &frmReminder::contactChanged);
    connect(cmdBusinessCard, &QToolButton::clicked, this, &frmReminder::showBusinessCard);
    connect(txtProject, &controls::LUText::Changed, this, &frmReminder::projectChanged);
    connect(cmdList, &QToolButton::clicked, this, &frmReminder::pickList);
    // textEdited fires for typing but not for setText(), so filling the box from load() or
    // pickList() does not run the handler that clears the list.
    connect(txtList, &QLineEdit::textEdited, this, &frmReminder::listTextEdited);
}

void frmReminder::buildAlarms()
{
    auto* page = new QWidget(SSTab1);
    auto* grid = new QGridLayout(page);
    for (int slot = 0; slot < AlarmSlots; ++slot) {
        cmbAlarm[slot] = new QComboBox(page);
        cmbAlarm[slot]->addItems(alarmPresetTexts());
        cmbAlarm[slot]->setMaxVisibleItems(AlarmPresetCount);
        // Wide enough for a custom entry's date and time.
        cmbAlarm[slot]->setMinimumContentsLength(30);
        cmbAlarm[slot]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Places two alarms to a row, each taking a label column and a picker column: slot 1 goes
        // to row 0, columns 2 and 3, and slot 2 to row 1, columns 0 and 1.
        grid->addWidget(label(QStringLiteral("Alarm %1").arg(slot + 1), page), slot / 2, (slot % 2) * 2);
        grid->addWidget(cmbAlarm[slot], slot / 2, (slot % 2) * 2 + 1);
        // activated fires for the user's choice and not for setCurrentIndex(), so SetUpAlarm()
        // does not open the custom dialog. It also fires when the current entry is chosen again,
        // which lets a custom alarm be reopened and changed.
        connect(cmbAlarm[slot], &QComboBox::activated, this, [this, slot] { alarmChosen(slot); });
    }
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(4, 1);
    SSTab1->addTab(page, QStringLiteral("Alarms"));
}

void frmReminder::buildCompletion()
{
    auto* page = new QWidget(SSTab1);
    auto* grid = new QGridLayout(page);
    cmbStatus = new QComboBox(page);
    cmbStatus->addItems({QStringLiteral("Not Started"), QStringLiteral("In Progress"), QStringLiteral("Complete")});
    txtPercentCompleted = new QLineEdit(page);
    txtPercentCompleted->setMaximumWidth(60);
    txtPercentCompleted->installEventFilter(this);
    upDownUp = new QToolButton(page);
    upDownUp->setArrowType(Qt::UpArrow);
    upDownDown = new QToolButton(page);
    upDownDown->setArrowType(Qt::DownArrow);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(upDownUp);
    arrows->addWidget(upDownDown);
    grid->addWidget(label(QStringLiteral("Status"), page), 0, 0);
    grid->addWidget(cmbStatus, 0, 1);
    grid->addWidget(label(QStringLiteral("Percent Completed %"), page), 0, 2);
    grid->addWidget(txtPercentCompleted, 0, 3);
    grid->addLayout(arrows, 0, 4);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(1, 1);
    SSTab1->addTab(page, QStringLiteral("Completion Progress"));

    connect(txtPercentCompleted, &QLineEdit::textChanged, this, &frmReminder::percentChanged);
    // Uses activated, not currentIndexChanged: percentChanged() sets this combo from the
    // percentage, and reacting to that would overwrite a typed 60 with 25.
    connect(cmbStatus, &QComboBox::activated, this, &frmReminder::statusChosen);
    connect(upDownUp, &QToolButton::clicked, this, [this] { stepUpDown(1); });
    connect(upDownDown, &QToolButton::clicked, this, [this] { stepUpDown(-1); });
}

void frmReminder::buildRecurrence()
{
    auto* page = new QWidget(SSTab1);
    auto* layout = new QVBoxLayout(page);
    chkRecurring = new QCheckBox(QStringLiteral("Recurring Item"), page);
    layout->addWidget(chkRecurring);
    // The editor gets a function rather than a date, so it sees what the date box holds at the
    // moment it asks.
    fraRecurrence = new RecurrenceEditor([this] { return enteredDate(); }, page);
    layout->addWidget(fraRecurrence);
    layout->addStretch();
    SSTab1->addTab(page, QStringLiteral("Recurrence"));
    connect(chkRecurring, &QCheckBox::toggled, this, [this] { recurringClicked(); });
}

// Shows the dialog for rec and waits. rec is overwritten only when ok() has accepted the input; on
// cancel it is left as passed in and false is returned. The same dialog can be run again, because
// load() resets the state left by the previous run.
bool frmReminder::editActivity(ReminderRec& rec, WhereFrom whereFrom, bool readOnly)
{
    load(rec, whereFrom, readOnly);
    exec();
    shell::FocusActiveView();
    if (bCanceled)
        return false;
    rec = m_rec;
    return true;
}

// Fills the dialog in an order that matters: first everything is made editable, then the rights
// and read-only state are applied, then the values go in. Several steps call the change handlers
// directly, because the widgets' signals stay quiet when the new value equals the one left from an
// earlier run.
void frmReminder::load(const ReminderRec& rec, WhereFrom whereFrom, bool readOnly)
{
    // Keeps projectChanged() from replacing the stored contact with the project's owner, and
    // employeeChanged() from questioning the stored employee, while the fields are being filled.
    m_loading = true;
    m_editAllowed = true;
    m_rec = rec;
    nWhereFrom = whereFrom;
    // Phase plans are cached for one run of the dialog; dropping them here makes a reopened dialog
    // read them afresh.
    m_plans.clear();
    const Session& session = m_ctx.session;

    // A dialog opened again after a refused save starts editable.
    cmdOK->show();
    cmdCancel->setText(QStringLiteral("Cancel"));
    for (controls::vText* f : {txtDate, txtStartT, txtEndDT, vtREndDate})
        f->setLocked(false);
    for (QLineEdit* f : {txtDuration, txtPercentCompleted, txtAttachment})
        f->setReadOnly(false);
    txtTheText->setReadOnly(false);
    txtContact->setLocked(false);
    txtEmployee->setLocked(false);
    for (QWidget* w : std::initializer_list<QWidget*>{optTask, optTimed, optPhase, cmbType, cmbPriority, upDownUp,
                                                      upDownDown, cmbStatus, cmbPhase, chkRecurring, cmdBrowse})
        w->setEnabled(true);

    // The project and list tags are changed only with their rights.
    txtProject->setLocked(!session.Rights(Right::ModifyProjectPlannerItems));
    // The list box and its button follow the same right. NoEdit() comes later and can only tighten
    // this, so the order must stay.
    const bool listsAllowed = session.Rights(Right::ModifyListPlannerItems);
    txtList->setReadOnly(!listsAllowed);
    cmdList->setEnabled(listsAllowed);
    Label3->setText(QLatin1String(Vocabulary::ProjectTerm));

    if (rec.id != 0)
        m_prefix = QStringLiteral("Edit");
    else
        m_prefix = QStringLiteral("Schedule");
    // A stored activity is checked against the session's access rights; a new one, with id 0, is
    // read-only only if the caller asks for it. This has to come before the fields are filled,
    // because the calls below consult m_editAllowed.
    if (readOnly || (rec.id != 0 && !CheckActivityAccess(session, rec).allowed()))
        NoEdit();

    txtDate->setText(rec.StartD.isValid() ? FormatShortDate(rec.StartD) : QString());
    // Without a start time the record can only be shown as a due-date item. The flag is set in
    // m_rec, the copy ok() starts from, and not in the caller's record.
    if (!m_rec.StartT.isValid())
        m_rec.IsTask = true;
    if (m_rec.IsTask) {
        optTask->setChecked(true);
        // Called directly because toggled is not emitted when this option was already checked by
        // the previous run.
        kindChosen();
        txtStartT->setText(QString());
        txtEndDT->setText(QString());
        txtDuration->setText(ShowDuration(qint64(rec.duration)));
    } else {
        optTimed->setChecked(true);
        kindChosen();
        txtStartT->setText(FormatMediumTime(rec.StartT.time()));
        txtEndDT->setText(rec.EndT.isValid() ? FormatMediumTime(rec.EndT.time()) : QString());
    }
    updateCaption(QStringLiteral(" Commitment"));
    selectByItemData(cmbType, rec.Type);
    selectByItemData(cmbPriority, rec.Priority);
    // Must come before percentChanged(): that call turns the alarms off for a finished activity,
    // and running this afterwards would bring them back into the pickers.
    SetUpAlarm();

    txtTheText->setPlainText(rec.theText);
    txtContact->setId(rec.client_id);
    // Set from the record here rather than left to the contact box's Changed signal.
    cmdBusinessCard->setEnabled(rec.client_id > 0);
    txtProject->setId(rec.accid);
    // The list's id lives here, since the text box can hold only its name. LoadPhases() reads it
    // below to know whose phases to show.
    m_listId = rec.listid;
    txtList->setText(GetListName(m_ctx.db, session, rec.listid));
    shell::keepEmployeesNow(m_ctx.db, *txtEmployee);
    txtEmployee->setId(rec.userid);
    txtPercentCompleted->setText(QString::number(rec.status));
    // The explicit call covers a reused dialog whose percentage text is unchanged, for which
    // textChanged stays silent. It also enables the alarm pickers again, which the reset at the
    // top leaves out.
    percentChanged();
    txtAttachment->setText(rec.attachment);

    if (rec.isphase > 0) {
        optPhase->setChecked(true);
        txtStartT->setText(QString());
        txtEndDT->setText(QString());
        updateCaption(QStringLiteral(" Phase"));
    }

    // A phase needs an owning plan, so the choice is offered only when the dialog was opened from
    // one of the two kinds of plan.
    optPhase->setVisible(whereFrom == WhereFrom::Project || whereFrom == WhereFrom::MarketingList);
    cmbPhase->clear();
    if (whereFrom == WhereFrom::Project) {
        optPhase->setText(QLatin1String(Vocabulary::ProjectTerm) + QStringLiteral(" Phase"));
        LoadPhases(WhereFrom::Project, rec.projpar, true);
    } else if (whereFrom == WhereFrom::MarketingList) {
        optPhase->setText(QStringLiteral("Marketing Phase"));
        LoadPhases(WhereFrom::MarketingList, rec.listpar, true);
    }
    // The ordinary phase pickers are loaded last because the parent-picker calls above empty them
    // on their way. Both calls rely on txtProject and m_listId being set already.
    LoadPhases(WhereFrom::MarketingList, rec.listpar, false);
    LoadPhases(WhereFrom::Project, rec.projpar, false);

    // Comes after the date box was filled because a series replaces that date with its first day.
    LoadRecurrence();
    // Run even if the box's state did not change, so that the recurrence panel, the end date and
    // the phase option match this record.
    recurringClicked();

    m_loading = false;
    // The run counts as cancelled until ok() says otherwise.
    bCanceled = true;
}

// Turns off the wait cursor a caller may have put up while the record was read, so that it does
// not stay over a dialog waiting for input.
void frmReminder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    HourglassOff();
    activateWindow();
}

void frmReminder::updateCaption(const QString& suffix)
{
    setWindowTitle(m_prefix + suffix);
}

// Adjusts captions and visible fields to the checked kind. It reads the buttons rather than taking
// an argument, so load() can call it at any time to bring the display in line.
void frmReminder::kindChosen()
{
    const bool timed = optTimed->isChecked();
    const bool task = optTask->isChecked();
    const bool phase = optPhase->isChecked();
    Label1[0]->setVisible(!phase);
    Label1[0]->setText(task ? QStringLiteral("Est. Time (h : m)") : QStringLiteral("Start Time"));
    Label1[1]->setVisible(timed);
    if (timed)
        Label1[2]->setText(chkRecurring->isChecked() ? QStringLiteral("Start Date") : QStringLiteral("Date"));
    else if (task)
        Label1[2]->setText(QStringLiteral("Due Date"));
    else
        Label1[2]->setText(QStringLiteral("Start Date"));
    txtStartT->setVisible(timed);
    txtEndDT->setVisible(timed);
    txtDuration->setVisible(task);
    lblMinutes->setVisible(task);
    updateCaption(phase ? QStringLiteral(" Phase") : QStringLiteral(" Commitment"));
    HideShowPhase(phase);
}

// Switches the frame between the ordinary layout and the phase layout. There is a single
// description box, moved between two grids, so its text survives a change of kind.
void frmReminder::HideShowPhase(bool show)
{
    // Completion is not in this list because a phase has progress too; it is the one page that
    // stays visible for all kinds.
    SSTab1->setTabVisible(ReferencesTab, !show);
    SSTab1->setTabVisible(AlarmsTab, !show);
    SSTab1->setTabVisible(RecurrenceTab, !show);
    for (QWidget* w : std::initializer_list<QWidget*>{lblType, lblPriority, Label7, cmbType, cmbPriority, txtEmployee})
        w->setVisible(!show);
    framePhase->setVisible(show);
    // Both casts rely on buildTopFrame() giving these frames a QGridLayout; another layout type
    // there would break them without a compile error.
    auto* phaseGrid = static_cast<QGridLayout*>(framePhase->layout());
    auto* topGrid = static_cast<QGridLayout*>(findChild<QGroupBox*>(QStringLiteral("frameTop"))->layout());
    if (show) {
        // One line beside its label inside the phase frame.
        phaseGrid->addWidget(txtTheText, 1, 1);
        txtTheText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        txtTheText->setMinimumSize(cmbPhase->sizeHint().width(), 0);
        // setFixedHeight() pins both the minimum and the maximum height, making the box look like
        // a single-line field.
        txtTheText->setFixedHeight(txtAttachment->sizeHint().height());
        SSTab1->setCurrentIndex(CompletionTab);
    } else {
        // Adding the box to this grid takes it out of the phase grid, so it needs no explicit
        // removal.
        topGrid->addWidget(txtTheText, 2, 0, 1, 6);
        txtTheText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        txtTheText->setMinimumSize(400, 70);
        // Lifts the maximum left by setFixedHeight(). Without it the description would stay one
        // line high after switching back from a phase, whatever its minimum size says.
        txtTheText->setMaximumHeight(QWIDGETSIZE_MAX);
        // Runs for any kind but a phase, so switching between timed and due date also brings the
        // References page to the front.
        SSTab1->setCurrentIndex(ReferencesTab);
    }
}

// Shows or hides the series' end date and sets the date label and window caption to match. Turning
// the series off falls back to the wording of the checked kind.
void frmReminder::recurringClicked()
{
    const bool on = chkRecurring->isChecked();
    // The panel needs both conditions, otherwise opening a read-only series would make its pattern
    // editable.
    fraRecurrence->setEnabled(on && m_editAllowed);
    vtREndDate->setVisible(on);
    lblEndDate->setVisible(on);
    if (on) {
        Label1[2]->setText(QStringLiteral("Start Date"));
        updateCaption(QStringLiteral(" Commitment Series"));
    } else if (optTimed->isChecked()) {
        Label1[2]->setText(QStringLiteral("Date"));
        updateCaption(QStringLiteral(" Commitment"));
    } else if (optTask->isChecked()) {
        Label1[2]->setText(QStringLiteral("Due Date"));
        updateCaption(QStringLiteral(" Commitment"));
    } else if (optPhase->isChecked()) {
        updateCaption(QStringLiteral(" Phase"));
    }
    // A phase never recurs.
    optPhase->setEnabled(!on && m_editAllowed);
}

bool frmReminder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == txtDuration || watched == txtPercentCompleted)) {
        auto* box = static_cast<QLineEdit*>(watched);
        // Selecting at once would be undone by the mouse press that gave the box its focus, since
        // the press is handled afterwards and places the cursor. The zero timer waits until that
        // event is done.
        QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

// Rewrites the entry in the display format when the box is left or Enter is pressed. ok() still
// parses the text itself and reports what does not fit.
void frmReminder::durationLeft()
{
    txtDuration->setText(ShowDuration(txtDuration->text()));
}

// Keeps the status, the alarms and the arrows' counter in step with the percentage text. Text that
// is no number, or outside 0 to 100, sets the counter to 0 and leaves the status as it is; ok()
// refuses it later.
void frmReminder::percentChanged()
{
    // Enabled first, so that lowering the percentage from 100 frees the pickers again. Their old
    // choices do not return, because reaching 100 set them to Off.
    for (QComboBox* c : cmbAlarm)
        c->setEnabled(m_editAllowed);
    const QString text = txtPercentCompleted->text();
    bool numeric = false;
    const double value = text.trimmed().toDouble(&numeric);
    if (!numeric) {
        m_upDown = 0;
        return;
    }
    if (value < 0 || value > 100) {
        m_upDown = 0;
        return;
    }
    // Compares the text, so a part-way value such as 37.5 counts as in progress although the
    // counter takes only 37. ok() accepts whole numbers only.
    if (text == u"0") {
        cmbStatus->setCurrentIndex(0);
    } else if (text != u"100") {
        cmbStatus->setCurrentIndex(1);
    } else {
        cmbStatus->setCurrentIndex(2);
        for (int slot = 0; slot < AlarmSlots; ++slot) {
            cmbAlarm[slot]->setCurrentIndex(int(AlarmPreset::Off));
            cmbAlarm[slot]->setEnabled(false);
            // Recorded as well as shown, so that cancelling a later custom-alarm dialog goes back
            // to Off and not to the alarm from before completion.
            m_alarmChoice[slot] = int(AlarmPreset::Off);
        }
    }
    m_upDown = int(value);
}

void frmReminder::statusChosen(int index)
{
    // Percentages for Not Started, In Progress and Complete. Choosing In Progress puts 25 in the
    // box even if it held another part-way value such as 60.
    static const int values[] = {0, 25, 100};
    if (index >= 0 && index < 3)
        setUpDown(values[index]);
}

// Sets the text and lets percentChanged() update status and alarms, so typing, the arrows and the
// status list share one path.
void frmReminder::setUpDown(int value)
{
    m_upDown = value;
    txtPercentCompleted->setText(QString::number(value));
}

void frmReminder::stepUpDown(int direction)
{
    // Steps by 25 from the counter and stops at the ends: 40 goes up to 65, while 90 goes to 100
    // and 10 goes down to 0. After an unreadable entry the counter is 0, so one step up gives 25.
    setUpDown(std::clamp(m_upDown + 25 * direction, 0, 100));
}

void frmReminder::contactChanged(int id)
{
    cmdBusinessCard->setEnabled(id > 0);
}

void frmReminder::showBusinessCard()
{
    if (txtContact->id() > 0)
        shell::ShowBusinessCard(m_ctx.db, txtContact->id(), false, this);
}

// A newly chosen project brings its own phases and its owner as the contact, replacing any contact
// already entered. Clearing the project empties the phase picker but keeps the contact.
void frmReminder::projectChanged(int id)
{
    if (m_loading)
        return;
    // Comes before the test for 0, because LoadPhases() is also what empties and disables the
    // picker when there is no project. The 0 passed here selects None.
    LoadPhases(WhereFrom::Project, 0, false);
    if (id == 0)
        return;
    try {
        QSqlQuery q = m_ctx.db.run(QStringLiteral("SELECT ownerid FROM files WHERE id = ?"), {id}, true);
        if (q.next()) {
            const int owner = q.value(0).toInt();
            txtContact->setId(owner);
            // Called directly so the business card button follows the owner's id without depending
            // on a signal from setId().
            contactChanged(owner);
        }
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
    }
}

void frmReminder::pickList()
{
    catalog::SelectListDialog picker(m_ctx.db, Visibility::of(m_ctx.session), {}, this);
    picker.exec();
    if (picker.Cancel())
        return;
    m_listId = picker.ListId();
    txtList->setText(GetListName(m_ctx.db, m_ctx.session, m_listId));
    LoadPhases(WhereFrom::MarketingList, 0, false);
}

// Emptying the box is how the user removes the list. Other typing leaves m_listId alone, and it is
// the id, not the text, that ok() stores.
void frmReminder::listTextEdited(const QString& text)
{
    if (!text.isEmpty())
        return;
    m_listId = 0;
    cmbListPhase->clear();
    cmbListPhase->setEnabled(false);
}

// Checks that this user may schedule for the chosen employee. If a right is missing, it is named
// to the user and the box goes back to the user's own id.
void frmReminder::employeeChanged(int id)
{
    if (m_loading || m_resettingEmployee)
        return;
    const std::optional<Right> missing = ReassignmentRefusal(m_ctx.session, id);
    if (!missing)
        return;
    m_ctx.session.rights.ShowNoAccess(*missing);
    // Putting the id back is itself a change of the box; the flag keeps it from being checked as a
    // new choice in the middle of the first.
    m_resettingEmployee = true;
    txtEmployee->setId(m_ctx.session.userId());
    m_resettingEmployee = false;
}

void frmReminder::browse()
{
    const QString chosen = BrowseForFile(txtAttachment->text(), fileFilter, true, this);
    // A cancelled dialog leaves the attachment as it was.
    if (!chosen.isEmpty())
        txtAttachment->setText(chosen);
}

// Shows the record's stored alarm moments as picker entries. Each is matched against the presets,
// first from its own occurrence and then from the record's base moment; what matches neither is
// shown as a custom entry with its date and time.
void frmReminder::SetUpAlarm()
{
    const QDateTime base = AlarmBase(m_rec);
    for (int slot = 0; slot < AlarmSlots; ++slot) {
        QComboBox* picker = cmbAlarm[slot];
        // Restores the plain wording first, since a reused dialog may still carry the previous
        // record's custom date here, which SaveAlarm() would read as a real alarm.
        picker->setItemText(int(AlarmPreset::Custom), alarmPresetTexts().last());
        // A series' preset is measured from the occurrence it rings for; one
        // stored before that, from the series' first day, reads back as then.
        const QDateTime occurrence = OccurrenceAlarmBase(m_rec, m_rec.Alarm[slot]);
        AlarmPreset preset = occurrence.isValid() ? AlarmPresetOf(occurrence, m_rec.Alarm[slot]) : AlarmPreset::Custom;
        if (preset == AlarmPreset::Custom)
            preset = AlarmPresetOf(base, m_rec.Alarm[slot]);
        if (preset == AlarmPreset::Custom)
            picker->setItemText(int(AlarmPreset::Custom), CustomAlarmText(m_rec.Alarm[slot]));
        picker->setCurrentIndex(int(preset));
        // Remembers the entry so that alarmChosen() can go back to it; by the time that handler
        // runs, the picker already shows the new choice.
        m_alarmChoice[slot] = int(preset);
    }
}

// Turns the picker entries into moments in rec. The date and times in rec have to be set before
// the call, because presets are measured from them, and the recurrence is read from the widgets on
// the way.
void frmReminder::SaveAlarm(ReminderRec& rec) const
{
    // A series' preset rings before its next meeting, by the pattern as saved.
    ReminderRec pattern = rec;
    // Applied to a copy, so the recurrence does not reach rec yet; ok() saves it there right after
    // this call.
    SaveRecurrence(pattern);
    const QDateTime base = NextAlarmBase(pattern, m_ctx.currentDay());
    for (int slot = 0; slot < AlarmSlots; ++slot) {
        const int entry = cmbAlarm[slot]->currentIndex();
        QDateTime& alarm = rec.Alarm[slot];
        // Also catches the index -1 of a picker with nothing selected.
        if (entry <= int(AlarmPreset::Off)) {
            alarm = {};
        } else if (entry == int(AlarmPreset::Custom)) {
            QDate day;
            QTime time;
            // A custom alarm exists only as the entry's text, so it is parsed back from there.
            // Text that holds no date and time, such as the plain entry, gives no alarm.
            alarm = CheckForCustomAlarm(cmbAlarm[slot]->itemText(entry), day, time) ? AlarmMoment(day, time) : QDateTime();
        } else {
            alarm = AlarmAt(base, AlarmPreset(entry));
        }
    }
}

void frmReminder::alarmChosen(int slot)
{
    QComboBox* picker = cmbAlarm[slot];
    if (m_loading)
        return;
    const int entry = picker->currentIndex();
    // An ordinary preset needs no further input, so it is just remembered as the slot's new
    // choice.
    if (!picker->itemText(entry).contains(QStringLiteral("Custom"))) {
        m_alarmChoice[slot] = entry;
        return;
    }
    controls::frmSelect input(this);
    input.setWindowTitle(QStringLiteral("Custom Alarm"));
    input.NoVerifyData = true;
    input.txtEndDate->setTexttype(FieldType::Time);
    input.Label1[0]->setText(QStringLiteral("Date"));
    input.Label1[1]->setText(QStringLiteral("Time"));
    QDate day;
    QTime time;
    // Succeeds when the slot already has a custom moment, which is then offered for editing;
    // otherwise both boxes start without one.
    if (CheckForCustomAlarm(picker->itemText(entry), day, time)) {
        input.txtStartDate->setText(FormatShortDate(day));
        input.txtEndDate->setText(FormatMediumTime(time));
    }
    // A date or time typed so that it does not read is refused by its box and
    // shown again as typed, the dialog open to correct it or cancel; the box's
    // check had emptied it, and OK then turned off the slot's alarm.
    input.acceptCheck = [&input] {
        input.txtStartDate->Check();
        input.txtEndDate->Check();
        return !controls::refuseUnreadEntry(
            {{input.txtStartDate, QStringLiteral("Date")}, {input.txtEndDate, QStringLiteral("Time")}});
    };
    input.exec();
    if (input.bCanceled) {
        // Cancelling keeps the alarm the slot had.
        picker->setCurrentIndex(m_alarmChoice[slot]);
        return;
    }
    input.txtStartDate->Check();
    input.txtEndDate->Check();
    const auto pickedDay = ReadDateTime(input.txtStartDate->text());
    const auto pickedTime = ReadDateTime(input.txtEndDate->text());
    if (pickedDay && pickedTime && pickedDay->date().isValid()) {
        // The moment is kept in the entry's own text, which SaveAlarm() and the next opening of
        // this dialog parse again. A change to this wording has to remain readable for
        // CheckForCustomAlarm().
        picker->setItemText(int(AlarmPreset::Custom), QStringLiteral("Custom - ") + input.txtStartDate->displayText()
                                                          + u' ' + input.txtEndDate->displayText());
        picker->setCurrentIndex(int(AlarmPreset::Custom));
        m_alarmChoice[slot] = int(AlarmPreset::Custom);
        return;
    }
    AppMsgBox(QStringLiteral("Invalid alarm date or time.  Alarm not set."), vbExclamation);
    picker->setCurrentIndex(int(AlarmPreset::Off));
    m_alarmChoice[slot] = int(AlarmPreset::Off);
}

// Gives the recurrence editor a usable date even while the date box is empty or unreadable, by
// falling back to the current day.
QDate frmReminder::enteredDate() const
{
    const auto value = ReadDateTime(txtDate->text());
    if (value && value->date().isValid())
        return value->date();
    return m_ctx.currentDay();
}

void frmReminder::LoadRecurrence()
{
    // Taken before any edit, so that SaveRecurrence() can pass the pattern as it was loaded to
    // KeepCompletedDays() along with the edited record.
    m_loadedPattern = RecurrencePattern::of(m_rec);
    fraRecurrence->load(m_rec);
    if (!m_rec.IsRecurring) {
        chkRecurring->setChecked(false);
        return;
    }
    // For a series the date box means its first day, and SaveRecurrence() reads it back as such.
    // This replaces the start date load() put there.
    txtDate->setText(m_rec.SeriesStart.isValid() ? FormatShortDate(m_rec.SeriesStart) : QString());
    if (m_rec.RHasEnd)
        vtREndDate->setText(m_rec.REndDate.isValid() ? FormatShortDate(m_rec.REndDate) : QString());
    chkRecurring->setChecked(true);
}

// Reads the recurrence widgets into rec and changes nothing in the dialog, which is what lets
// SaveAlarm() run it on a trial copy.
void frmReminder::SaveRecurrence(ReminderRec& rec) const
{
    if (!chkRecurring->isChecked()) {
        // Only the flag is cleared; the other pattern fields keep what they held.
        rec.IsRecurring = false;
    } else {
        rec.IsRecurring = true;
        rec.SeriesStart = DateOrNull(txtDate->text()).toDate();
        const QVariant end = DateOrNull(vtREndDate->text());
        // An empty end date means a series without end. ok() makes sure beforehand that the box is
        // empty by choice and not because its entry could not be read.
        rec.RHasEnd = end.isValid();
        if (rec.RHasEnd)
            rec.REndDate = end.toDate();
        fraRecurrence->save(rec);
    }
    KeepCompletedDays(rec, m_loadedPattern);
}

// Returns the phases of one project or list, read once per owner and run of the dialog. The
// reference points into m_plans, so it must not be kept past the next load(). If reading throws,
// nothing is stored and a later call tries again.
const PhasePlan& frmReminder::phasePlan(WhereFrom kind, int ownerId)
{
    const QPair<int, int> key(int(kind), ownerId);
    auto it = m_plans.find(key);
    if (it == m_plans.end())
        it = m_plans.insert(key, LoadPhasePlan(m_ctx.db, kind, ownerId));
    return *it;
}

// Fills one phase picker and selects selectId, or the first entry if that phase is not found. With
// parentPicker the result goes to cmbPhase; otherwise it goes to the ordinary picker of that
// project or list.
void frmReminder::LoadPhases(WhereFrom kind, int selectId, bool parentPicker)
{
    const bool list = kind == WhereFrom::MarketingList;
    QComboBox* own = list ? cmbListPhase : cmbProjectPhase;
    own->clear();
    const int ownerId = list ? m_listId : txtProject->id();
    // Without an owner there are no phases; the picker stays empty, which ok() saves as 0.
    if (ownerId == 0) {
        own->setEnabled(false);
        return;
    }
    own->setEnabled(m_editAllowed);
    QComboBox* target = parentPicker ? cmbPhase : own;
    target->clear();
    // Carries 0 as its data, so choosing it is stored as no phase or no parent.
    target->addItem(parentPicker ? QStringLiteral("Top Level") : QStringLiteral("None"), 0);
    int selected = 0;
    try {
        const PhasePlan& plan = phasePlan(list ? WhereFrom::MarketingList : WhereFrom::Project, ownerId);
        for (const PhasePlan::Phase& phase : plan.phases) {
            // A phase is not offered as its own parent. Its sub-phases still appear, and ok()
            // refuses them with isWithin().
            if (phase.id == m_rec.id && m_rec.id != 0)
                continue;
            target->addItem(phase.text, phase.id);
            if (selectId != 0 && phase.id == selectId)
                selected = target->count() - 1;
        }
    } catch (const DbError& e) {
        // The first entry is already in place when reading fails, so the picker remains usable
        // with that entry selected.
        AppMsgBox(e.text(), vbOKOnly);
    }
    target->setCurrentIndex(selected);
}

// Locks the dialog for viewing and leaves one button, reworded to Close. load() undoes it on the
// next run.
void frmReminder::NoEdit()
{
    cmdCancel->setText(QStringLiteral("&Close"));
    cmdOK->hide();
    // The series' end sits outside the recurrence frame, which is disabled whole.
    for (controls::vText* f : {txtDate, txtStartT, txtEndDT, vtREndDate})
        f->setLocked(true);
    txtTheText->setReadOnly(true);
    txtContact->setLocked(true);
    txtProject->setLocked(true);
    txtList->setReadOnly(true);
    txtEmployee->setLocked(true);
    txtPercentCompleted->setReadOnly(true);
    txtDuration->setReadOnly(true);
    txtAttachment->setReadOnly(true);
    for (QWidget* w : std::initializer_list<QWidget*>{optTask, optTimed, optPhase, cmbType, cmbPriority, upDownUp,
                                                      upDownDown, cmbStatus, cmbPhase, cmbProjectPhase, cmbListPhase,
                                                      cmdList, cmdBrowse, chkRecurring, fraRecurrence})
        w->setEnabled(false);
    for (QComboBox* c : cmbAlarm)
        c->setEnabled(false);
    // This flag makes the lock last: percentChanged(), recurringClicked() and LoadPhases() run
    // later in load() and would otherwise enable their widgets again.
    m_editAllowed = false;
}

// Shows the message, puts the focus where the entry can be mended, and returns false in every
// case, so that ok() can report and leave in one statement.
bool frmReminder::refuse(const QString& text, QWidget* focus, int style, const QString& title)
{
    AppMsgBox(text, style, title);
    if (focus)
        focus->setFocus();
    return false;
}

// Returns true when saving must stop. No contact passes, and so does a stored activity's unchanged
// contact, without asking the database; a new or changed one is looked up.
bool frmReminder::refuseDeletedContact()
{
    const int contact = txtContact->id();
    if (contact == 0 || (m_rec.id != 0 && contact == m_rec.client_id))
        return false;
    bool gone = false;
    try {
        gone = m_ctx.db.scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE id = ?"), {contact}).toInt() == 0;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        // If the lookup fails it is unknown whether the contact still exists, so the save is held
        // back.
        return true;
    }
    if (!gone)
        return false;
    const QString name = txtContact->txtField()->text();
    // The vanished contact is removed from the box, so pressing OK again saves without one unless
    // another is chosen.
    txtContact->setId(0);
    contactChanged(0);
    SSTab1->setCurrentIndex(ReferencesTab);
    // refuse() returns false for "not accepted", while this method reports a refusal as true,
    // hence the negation.
    return !refuse(QStringLiteral("%1 is no longer a contact. Choose another, or none.").arg(name),
                   txtContact->txtField(), vbExclamation);
}

// Checks the fields from top to bottom and stops at the first refusal, leaving the dialog open.
// All changes go into the copy r, so a refusal half-way leaves m_rec as it was loaded.
bool frmReminder::ok()
{
    if (!m_editAllowed)
        return false;
    // A field the user is still in is checked as if it had been left.
    for (controls::vText* f : {txtDate, txtStartT, txtEndDT, vtREndDate})
        f->Check();
    ReminderRec r = m_rec;
    const QVariant day = DateOrNull(txtDate->text());
    if (!day.isValid()) {
        // Check() empties a box whose entry it cannot read; this puts the typed text back, so the
        // user can correct it instead of typing it again.
        txtDate->restoreDropped();
        return refuse(QStringLiteral("You must enter a date."), txtDate, vbExclamation);
    }
    if (txtTheText->toPlainText().isEmpty())
        return refuse(QStringLiteral("You must enter a description."), txtTheText, vbExclamation);
    // Scheduled for a user deleted since the box was filled, it would be on
    // no one's schedule.
    if (shell::refuseDeletedEmployee(m_ctx.db, *txtEmployee))
        return false;
    // A contact deleted at another workstation since it was chosen (or since
    // the contact view it came from showed it) would leave the commitment on
    // no contact's list, its history nowhere to go.
    if (refuseDeletedContact())
        return false;

    r.StartD = day.toDate();
    // True only for a stored activity that moves to another employee; for a new one, with id 0, it
    // is false.
    r.ClearPalmId = r.id != 0 && txtEmployee->id() != m_rec.userid;
    r.userid = txtEmployee->id();
    r.Type = cmbType->currentData().toInt();
    r.Priority = cmbPriority->currentData().toInt();
    r.accid = txtProject->id();
    r.listid = m_listId;

    if (optTimed->isChecked()) {
        const QVariant start = TimeOrNull(txtStartT->text());
        if (!start.isValid()) {
            txtStartT->restoreDropped();
            return refuse(QStringLiteral("You must enter a starting time for a Timed Event.  Use Due Date Only to "
                                         "create untimed commitments."),
                          txtStartT, vbExclamation);
        }
        r.StartT = start.toDateTime();
        r.IsTask = false;
        // An end time may be left empty, but an unreadable one has been emptied by Check() and
        // looks the same. restoreDropped() tells them apart: it returns true when there was
        // dropped text to bring back.
        if (txtEndDT->restoreDropped())
            return refuse(QStringLiteral("The end time is not a time. Enter it as, for example, 2:30 PM, or leave it "
                                         "empty."),
                          txtEndDT, vbExclamation);
        r.EndT = TimeOrNull(txtEndDT->text()).toDateTime();
        // Equal times are refused as well, so a stored end time gives a positive span.
        if (r.EndT.isValid() && r.EndT <= r.StartT)
            return refuse(QStringLiteral("Start time must be before end time."), txtStartT, vbOKOnly,
                          QStringLiteral("Notice"));
        // Whole minutes between the two times: 2:00 PM to 3:30 PM is 5400 seconds, stored as 90.
        // Without an end time it is 0.
        r.duration = r.EndT.isValid() ? int(r.StartT.secsTo(r.EndT) / 60) : 0;
        // Switched away from a phase, it is an ordinary activity of its plan.
        r.isphase = 0;
    } else {
        const ParsedDuration parsed = ParseDuration(txtDuration->text());
        if (parsed.error == DurationError::Format)
            return refuse(QStringLiteral("Estimated time must be entered in the following format - hours : minutes, "
                                         "such as 1 : 30 for an hour and a half."),
                          txtDuration);
        if (parsed.error == DurationError::Range)
            return refuse(QStringLiteral("Estimated time must be from 0 minutes to %1 minutes.")
                              .arg(std::numeric_limits<int>::max()),
                          txtDuration);
        if (optPhase->isChecked()) {
            const int parent = cmbPhase->currentData().toInt();
            if (nWhereFrom == WhereFrom::Project) {
                const QString term = QLatin1String(Vocabulary::ProjectTerm);
                if (txtProject->id() == 0)
                    return refuse(QStringLiteral("You must enter a ") + term + QStringLiteral(" for ") + term
                                      + QStringLiteral("phases."),
                                  txtProject);
                // Walks the plan to keep the phases a tree; if a phase could sit below its own
                // sub-phase, the two would contain each other.
                if (phasePlan(WhereFrom::Project, txtProject->id()).isWithin(parent, r.id))
                    return refuse(QStringLiteral("A phase cannot be put under itself or under one of its own "
                                                 "sub-phases."),
                                  cmbPhase);
                r.accid = txtProject->id();
                r.listid = 0;
                // 1 marks a phase of a project and 2, below, a phase of a marketing list. The
                // owner of the other kind is set to 0, so a phase belongs to one plan.
                r.isphase = 1;
                r.projpar = parent;
            } else if (nWhereFrom == WhereFrom::MarketingList) {
                if (m_listId == 0)
                    return refuse(QStringLiteral("You must enter a list for marketing phases."), cmdList);
                if (phasePlan(WhereFrom::MarketingList, m_listId).isWithin(parent, r.id))
                    return refuse(QStringLiteral("A phase cannot be put under itself or under one of its own "
                                                 "sub-phases."),
                                  cmbPhase);
                r.accid = 0;
                r.listid = m_listId;
                r.isphase = 2;
                r.listpar = parent;
            }
            r.duration = 0;
        } else {
            // A due-date item has no times, so those of an activity that used to be timed are
            // cleared; load() would otherwise not recognise it by its missing start time.
            r.IsTask = true;
            r.StartT = {};
            r.EndT = {};
            r.duration = parsed.minutes;
            r.isphase = 0;
        }
    }

    // Has to be asked before SaveRecurrence(), which would take the emptied box for a series
    // without an end.
    if (chkRecurring->isChecked() && vtREndDate->restoreDropped())
        return refuse(QStringLiteral("The end date is not a date. Enter a date, or leave it empty for a series "
                                     "without an end."),
                      vtREndDate, vbExclamation);
    // The dates and times in r are final at this point, as the presets need. The recurrence
    // follows, and the two refusals after it judge the pattern stored in r, not the widgets.
    SaveAlarm(r);
    SaveRecurrence(r);
    const QString seriesEnd = SeriesEndRefusal(r);
    if (!seriesEnd.isEmpty())
        return refuse(seriesEnd, vtREndDate, vbExclamation);
    const QString recurrence = RecurrenceRefusal(r);
    if (!recurrence.isEmpty()) {
        SSTab1->setCurrentIndex(RecurrenceTab);
        // In the box to mend: on the panel the focus fell to its kind's option.
        return refuse(recurrence, fraRecurrence->boxOf(RecurrencePatternFault(r)));
    }
    // For an ordinary activity these fields name the phase it is filed under. A phase has stored
    // its parent in one of them above, which this must not overwrite.
    if (!optPhase->isChecked()) {
        r.projpar = cmbProjectPhase->count() > 0 ? cmbProjectPhase->currentData().toInt() : 0;
        r.listpar = cmbListPhase->count() > 0 ? cmbListPhase->currentData().toInt() : 0;
    }

    bool whole = false;
    const int percent = txtPercentCompleted->text().trimmed().toInt(&whole);
    // toInt() fails on text such as 37.5 or an empty box, so those are refused here along with
    // values outside the range.
    if (!whole || percent < 0 || percent > 100) {
        SSTab1->setCurrentIndex(CompletionTab);
        return refuse(QStringLiteral("Percent completed must be a whole number from 0 to 100."), txtPercentCompleted);
    }
    r.theText = txtTheText->toPlainText();
    r.attachment = txtAttachment->text();
    r.status = percent;
    r.client_id = txtContact->id();

    try {
        // Asked last, with r complete. A true result keeps the dialog open, so the user can change
        // the time or employee.
        if (CheckScheduleConflict(m_ctx, r))
            return false;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    // The result and the flag are set before accept() ends exec(), because editActivity() reads
    // both as soon as it returns.
    m_rec = r;
    bCanceled = false;
    accept();
    return true;
}

// Opens the editor for a new activity. A request without a day gets midnight of the context's
// current day. The editor is local to this call, so no dialog state carries over to the next
// activity.
std::optional<ReminderRec> ScheduleCommitment(const ActivityContext& ctx, NewActivity request, QWidget* parent)
{
    if (!request.day.isValid())
        request.day = QDateTime(ctx.currentDay(), QTime(0, 0));
    frmReminder editor(ctx, parent);
    return AddActivity(ctx, editor, request);
}

// Starts a new activity from the record on screen. A contact is filled in as the activity's
// contact; for another kind of record, or none, the request stays empty.
std::optional<ReminderRec> ScheduleCommitmentFrom(const ActivityContext& ctx,
                                                  const std::optional<shell::ShownRecord>& shown, QWidget* parent)
{
    NewActivity request;
    if (shown && shown->kind == RecordKind::Contact)
        request.contactId = shown->id;
    return ScheduleCommitment(ctx, request, parent);
}

} // namespace tavrell::activities
