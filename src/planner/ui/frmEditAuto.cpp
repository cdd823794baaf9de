/*
 * Edits one automation script in a two-page dialog: name, start area, owner and description first,
 * then its list of steps. The dialog works on its own copy of the script, and each list row keeps
 * the position of its step in that copy, so rows can be moved or removed while the steps stay put.
 * One set of controls serves the selected step and is written back before another step is shown or
 * the script is saved. The dialog must be prepared before it is shown; finishing collects the
 * steps in row order and saves them through the script table.
 */
#include "planner/ui/frmEditAuto.h"
#include "shell/ui/EmployeeBoxes.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/Kinds.h"
#include "foundation/Options.h"
#include "foundation/PlainTip.h"
#include "foundation/Session.h"
#include "foundation/UserFilter.h"
#include "foundation/Vocabulary.h"
#include "planner/AutoStore.h"
#include "controls/ui/StoredRichText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrell::planner {

using shell::AutoStep;
using shell::AutoStepCode;

namespace {

// Starting text of the step a new script opens with and of each step added from the menu. It is
// plain text, whereas a step that has been shown and written back holds HTML, so readers of
// InStruc must handle both.
const QString NewInstructions = QStringLiteral("Enter instructions here.");
const QString PlannerSection = QStringLiteral("Planner");

QString projectTerm()
{
    return QString::fromLatin1(Vocabulary::ProjectTerm);
}

// A caption with the number behind it: a folder's tab number, a step code or a ViewKind, depending
// on the list it is in.
struct Entry {
    QString caption;
    int value;
};

/// The folders of code 106 by start area, with their tab numbers.
QList<Entry> foldersOf(ViewKind area, bool plannerRight)
{
    switch (area) {
    case ViewKind::Contacts: {
        QList<Entry> f = {{QStringLiteral("Accounts, ") + QString::fromLatin1(Vocabulary::ProjectTermPlural)
                               + QStringLiteral(", & Notes"),
                           0},
                          {QStringLiteral("History"), 1}};
        // The numbers are written out rather than counted, so leaving Commitments out does not
        // shift the others: Personal stays 3 and Financial stays 4.
        if (plannerRight)
            f.append({QStringLiteral("Commitments"), 2});
        f.append({{QStringLiteral("Personal"), 3}, {QStringLiteral("Financial"), 4}});
        return f;
    }
    case ViewKind::Planner:
        return {{QStringLiteral("Daily Schedule"), 0}, {QStringLiteral("Weekly Schedule"), 1},
                {QStringLiteral("Monthly Schedule"), 2}, {QStringLiteral("To Do List"), 3}};
    case ViewKind::Accounts:
        return {{QStringLiteral("Account Info"), 0}, {QStringLiteral("Related Contacts"), 1},
                {QStringLiteral("Audit Trail"), 2}, {QStringLiteral("Balance History"), 3},
                {QStringLiteral("Target Fields"), 4}};
    case ViewKind::Billing:
        return {{QStringLiteral("Pending Charges"), 0}, {QStringLiteral("Billing & Transactions"), 1},
                {QStringLiteral("Retainer Ledger"), 2}, {QStringLiteral("Setup & Notes"), 3}};
    case ViewKind::Projects:
        return {{projectTerm() + QStringLiteral(" Plan"), 0}, {QStringLiteral("Related Documents"), 1},
                {QStringLiteral("Related Contacts"), 2}, {QStringLiteral("Details"), 3}, {QStringLiteral("Notes"), 4}};
    case ViewKind::Lists:
        return {{QStringLiteral("Marketing Plan"), 0}, {QStringLiteral("Members"), 1}, {QStringLiteral("Details"), 2}};
    case ViewKind::Products:
        return {{QStringLiteral("Product"), 0}, {QStringLiteral("Type Specific"), 1},
                {QStringLiteral("Target Fields"), 2}, {QStringLiteral("Price History"), 3},
                {QStringLiteral("Split History"), 4}};
    // An area without folders leaves the Folder box empty, and SavePrevSel then stores 0 for it.
    default:
        return {};
    }
}

/// The step menu of a start area, in its order.
QList<Entry> stepMenuOf(ViewKind area, bool plannerRight)
{
    using C = AutoStepCode;
    auto e = [](const QString& caption, C code) { return Entry{caption, int(code)}; };
    const Entry message = e(QStringLiteral("Message"), C::Message);
    // The order matters beyond the display: LoadSteps gives a new script the first entry as its
    // first step. In the areas recordViewArea accepts that entry is New, which finish requires
    // there, so New must stay at the top.
    switch (area) {
    case ViewKind::Contacts: {
        QList<Entry> m = {e(QStringLiteral("New Contact"), C::New), e(QStringLiteral("Lookup Contact"), C::Lookup)};
        if (plannerRight)
            m.append(e(QStringLiteral("Schedule Commitment"), C::ScheduleCommitment));
        m.append({e(QStringLiteral("Add History"), C::AddHistory),
                  e(QStringLiteral("Change Folder (If Appl.)"), C::ChangeFolder), message});
        return m;
    }
    case ViewKind::Planner:
        return {e(QStringLiteral("Schedule Commitment"), C::ScheduleCommitment),
                e(QStringLiteral("Change Folder"), C::ChangeFolder), message};
    case ViewKind::Accounts:
        return {e(QStringLiteral("New Account"), C::New), e(QStringLiteral("Lookup Account"), C::Lookup),
                e(QStringLiteral("Post Trade"), C::PostTrade), e(QStringLiteral("Add Related Person"), C::AddRelatedPerson),
                e(QStringLiteral("Change Folder"), C::ChangeFolder), message};
    case ViewKind::Billing:
        return {e(QStringLiteral("New Billing Account"), C::New), e(QStringLiteral("Lookup Billing Account"), C::Lookup),
                e(QStringLiteral("Add Charge"), C::AddCharge), e(QStringLiteral("Create Bill"), C::CreateBill),
                e(QStringLiteral("Record Transaction/Payment"), C::RecordTransaction),
                e(QStringLiteral("Change Folder"), C::ChangeFolder), message};
    case ViewKind::Projects:
        return {e(QStringLiteral("New ") + projectTerm(), C::New), e(QStringLiteral("Lookup ") + projectTerm(), C::Lookup),
                e(QStringLiteral("Schedule ") + projectTerm() + QStringLiteral(" Plan Commitment"), C::ScheduleCommitment),
                e(QStringLiteral("Add Related Document"), C::AddRelatedDocument),
                e(QStringLiteral("Add Related Person"), C::AddRelatedPerson),
                e(QStringLiteral("Change Folder (If Appl.)"), C::ChangeFolder), message};
    case ViewKind::Lists:
        return {e(QStringLiteral("Schedule Marketing Plan Commitment"), C::ScheduleCommitment),
                e(QStringLiteral("Change Folder"), C::ChangeFolder), message};
    case ViewKind::Products:
        return {e(QStringLiteral("New Product"), C::New), e(QStringLiteral("Lookup Product"), C::Lookup),
                e(QStringLiteral("Change Folder"), C::ChangeFolder), message};
    default:
        return {message};
    }
}

// Tells the areas whose scripts must begin with New or Lookup, a rule finish enforces. Planner and
// Lists are not among them, and their menus offer neither step.
bool recordViewArea(int area)
{
    switch (ViewKind(area)) {
    case ViewKind::Contacts:
    case ViewKind::Accounts:
    case ViewKind::Billing:
    case ViewKind::Projects:
    case ViewKind::Products:
        return true;
    default:
        return false;
    }
}

// Reduces instructions to plain text for the list column, where HTML tags would otherwise show.
// Text that does not look like rich text, such as the starting text of a new step, passes
// unchanged.
QString plainInstructions(const QString& text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Selects by the stored value rather than by position. A value the box does not hold leaves the
// present selection alone, so callers set a fallback first where one is needed.
void selectByData(QComboBox* box, int value)
{
    const int i = box->findData(value);
    if (i >= 0)
        box->setCurrentIndex(i);
}

} // namespace

frmEditAuto::frmEditAuto(AutoScriptTable& scripts, const Session& session, OptionsStore& options, QWidget* owner)
    : QDialog(owner)
    , m_scripts(scripts)
    , m_session(session)
    , m_options(options)
{
    setWindowTitle(QStringLiteral("Automation"));
    m_pages = new QStackedWidget(this);

    // Page 1.
    auto* configure = new QGroupBox(QStringLiteral("Configure Automation"), m_pages);
    auto* intro = new QLabel(QStringLiteral("Automations can be used to learn how to perform certain tasks or to "
                                            "automate and speed up common tasks and processes, like chaining "
                                            "commitments."),
                             configure);
    intro->setWordWrap(true);
    txtTitle = new QLineEdit(configure);
    // The limit applies to text set by code as well as typed text, since QLineEdit cuts both to
    // its maximum length.
    txtTitle->setMaxLength(100);
    cmbStart = new QComboBox(configure);
    txtEmployee = new QComboBox(configure);
    txtDescribe = new QPlainTextEdit(configure);
    auto* page1 = new QVBoxLayout(configure);
    page1->addWidget(intro);
    page1->addWidget(new QLabel(QStringLiteral("Enter a name for the automation."), configure));
    page1->addWidget(txtTitle);
    page1->addWidget(new QLabel(QStringLiteral("Where would you like to start the automation?"), configure));
    page1->addWidget(cmbStart);
    page1->addWidget(new QLabel(QStringLiteral("Will this automation be available to all users or one user?"), configure));
    page1->addWidget(txtEmployee);
    page1->addWidget(new QLabel(QStringLiteral("Enter a brief description of the automation."), configure));
    page1->addWidget(txtDescribe, 1);
    m_pages->addWidget(configure);

    // Page 2.
    auto* stepsPage = new QGroupBox(QStringLiteral("Automation Steps"), m_pages);
    lstList = new QTreeWidget(stepsPage);
    lstList->setHeaderLabels({QStringLiteral("Step"), QStringLiteral("Properties"), QStringLiteral("Instructions")});
    lstList->setRootIsDecorated(false);
    lstList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The step's name is the one thing the user picks a row by: shown whole.
    lstList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    cmdAdd = new QPushButton(QStringLiteral("&New Step"), stepsPage);
    cmdChange = new QPushButton(QStringLiteral("&Change To"), stepsPage);
    cmdDelete = new QPushButton(QStringLiteral("&Delete"), stepsPage);
    // Delete and Change To need a step to act on; itemChosen enables both once one is shown.
    cmdDelete->setEnabled(false);
    cmdUp = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString(), stepsPage);
    cmdUp->setAccessibleName(QStringLiteral("Up"));
    cmdDown = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString(), stepsPage);
    cmdDown->setAccessibleName(QStringLiteral("Down"));
    mnAuto = new QMenu(this);

    Frame1 = new QGroupBox(QStringLiteral("Step Properties"), stepsPage);
    lblCombo = new QLabel(QStringLiteral("Type"), Frame1);
    cmbCombo = new QComboBox(Frame1);
    lblItem = new QLabel(QStringLiteral("Text"), Frame1);
    txtItem = new QPlainTextEdit(Frame1);
    txtItem->setMaximumHeight(50);
    txtInstructions = new QTextEdit(Frame1);
    controls::showStoredTextsOnly(txtInstructions);
    txtInstructions->setAcceptRichText(true);
    cmdFont = new QPushButton(QStringLiteral("F&ont"), Frame1);
    m_dateGroup = new QWidget(Frame1);
    lblDOW = new QRadioButton(m_dateGroup);
    cmbDayOfWeek = new QComboBox(m_dateGroup);
    // The days carry 1 for Sunday to 7 for Saturday, so Tuesday is 3. Zero stays free because a
    // zero in intfld[4] means that the step counts days instead of weeks.
    const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int d = 0; d < 7; ++d)
        cmbDayOfWeek->addItem(QString::fromLatin1(days[d]), d + 1);
    txtWeeks = new QSpinBox(m_dateGroup);
    // Negative offsets lie before the base date. A spin box clamps what it is given, so a stored
    // offset beyond the limit is brought to the limit when its step is shown, and is written back
    // that way.
    txtWeeks->setRange(-MaxOffsetWeeks, MaxOffsetWeeks);
    lblWksPrior = new QLabel(QStringLiteral("weeks from base"), m_dateGroup);
    lblDays = new QRadioButton(QStringLiteral("Days"), m_dateGroup);
    txtDays = new QSpinBox(m_dateGroup);
    txtDays->setRange(-MaxOffsetDays, MaxOffsetDays);
    chkWeekend = new QCheckBox(QStringLiteral("&Count Weekend Days"), m_dateGroup);
    chkWeekday = new QCheckBox(QStringLiteral("Move to Next &Weekday"), m_dateGroup);
    auto* modes = new QButtonGroup(m_dateGroup);
    modes->addButton(lblDOW);
    modes->addButton(lblDays);
    auto* dateLayout = new QGridLayout(m_dateGroup);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(lblDOW, 0, 0);
    dateLayout->addWidget(cmbDayOfWeek, 0, 1);
    dateLayout->addWidget(txtWeeks, 0, 2);
    dateLayout->addWidget(lblWksPrior, 0, 3);
    dateLayout->addWidget(lblDays, 1, 0);
    dateLayout->addWidget(txtDays, 1, 2);
    dateLayout->addWidget(chkWeekend, 2, 0, 1, 2);
    dateLayout->addWidget(chkWeekday, 2, 2, 1, 2);
    auto* frameLayout = new QGridLayout(Frame1);
    frameLayout->addWidget(lblCombo, 0, 0);
    frameLayout->addWidget(cmbCombo, 0, 1);
    frameLayout->addWidget(lblItem, 1, 0);
    frameLayout->addWidget(txtItem, 1, 1);
    frameLayout->addWidget(new QLabel(QStringLiteral("Instructions"), Frame1), 2, 0);
    frameLayout->addWidget(txtInstructions, 2, 1);
    frameLayout->addWidget(cmdFont, 3, 0);
    frameLayout->addWidget(m_dateGroup, 3, 1);

    auto* stepButtons = new QHBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdChange, cmdDelete})
        stepButtons->addWidget(b);
    stepButtons->addStretch(1);
    stepButtons->addWidget(cmdUp);
    stepButtons->addWidget(cmdDown);
    auto* page2 = new QVBoxLayout(stepsPage);
    page2->addWidget(lstList, 1);
    page2->addLayout(stepButtons);
    page2->addWidget(Frame1, 2);
    m_pages->addWidget(stepsPage);

    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdPrev = new QPushButton(QStringLiteral("&Previous"), this);
    cmdPrev->setEnabled(false);
    cmdNext = new QPushButton(QStringLiteral("&Next"), this);
    cmdNext->setDefault(true);
    cmdFinish = new QPushButton(QStringLiteral("&Finish"), this);
    cmdFinish->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {cmdCancel, cmdPrev, cmdNext, cmdFinish})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(620, 560);

    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdNext, &QPushButton::clicked, this, &frmEditAuto::nextPage);
    connect(cmdPrev, &QPushButton::clicked, this, &frmEditAuto::previousPage);
    connect(cmdFinish, &QPushButton::clicked, this, &frmEditAuto::finish);
    // New Step and Change To open the same menu; m_addMode tells stepChosen whether the pick
    // appends a step or changes the current one, so it must be set before the menu opens.
    connect(cmdAdd, &QPushButton::clicked, this, [this] {
        m_addMode = true;
        mnAuto->popup(cmdAdd->mapToGlobal(QPoint(0, cmdAdd->height())));
    });
    connect(cmdChange, &QPushButton::clicked, this, [this] {
        m_addMode = false;
        mnAuto->popup(cmdChange->mapToGlobal(QPoint(0, cmdChange->height())));
    });
    connect(mnAuto, &QMenu::triggered, this, &frmEditAuto::stepChosen);
    connect(cmdDelete, &QPushButton::clicked, this, &frmEditAuto::deleteStep);
    connect(cmdUp, &QPushButton::clicked, this, [this] { moveStep(-1); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { moveStep(1); });
    connect(cmdFont, &QPushButton::clicked, this, &frmEditAuto::chooseFont);
    // Watching one of the two radio buttons is enough: they exclude each other, so choosing
    // lblDays unchecks lblDOW and fires this signal too.
    connect(lblDOW, &QRadioButton::toggled, this, &frmEditAuto::modeChosen);
    connect(lstList, &QTreeWidget::currentItemChanged, this, &frmEditAuto::itemChosen);
    cmdChange->setEnabled(false);
    // lblDOW was never checked, so checking lblDays does not toggle it and no signal arrives; the
    // direct call to modeChosen sets the enabled state for the start.
    lblDays->setChecked(true);
    modeChosen();
}

// Fills the first page for a new script or for the one at nTheIndex, which must be a valid table
// index when bIsNew is false. It appends to the two boxes without clearing them, so a second call
// on the same dialog would list every entry twice.
void frmEditAuto::prepare(bool bIsNew, int nTheIndex)
{
    m_new = bIsNew;
    m_index = nTheIndex;
    const Entry areas[] = {
        {QStringLiteral("Contacts"), int(ViewKind::Contacts)},
        {QStringLiteral("Billing"), int(ViewKind::Billing)},
        {QString::fromLatin1(Vocabulary::ProjectTermPlural), int(ViewKind::Projects)},
        {QStringLiteral("Accounts"), int(ViewKind::Accounts)},
        {QStringLiteral("Planner"), int(ViewKind::Planner)},
        {QStringLiteral("Marketing"), int(ViewKind::Lists)},
        {QStringLiteral("Products"), int(ViewKind::Products)},
    };
    // The box offers just the areas this user may open, while the stored startwith of an existing
    // script stays in m_script and is not replaced by the box's selection on saving.
    for (const Entry& a : areas)
        if (opensStartArea(m_session, ViewKind(a.value)))
            cmbStart->addItem(a.caption, a.value);
    cmbStart->setCurrentIndex(0);

    // A new script is offered to the current user by default; an existing one keeps its owner,
    // where 0 stands for All Users.
    int owner = m_session.userId();
    if (bIsNew) {
        m_script = {};
        txtTitle->setText(QStringLiteral("New Automation"));
    } else {
        m_script = m_scripts.AutoScripts[nTheIndex];
        // The steps belong to the start area through its menu, so the area of an existing script
        // is fixed.
        cmbStart->setEnabled(false);
        txtTitle->setText(m_script.Title);
        txtDescribe->setPlainText(m_script.Describe);
        selectByData(cmbStart, m_script.startwith);
        owner = m_script.UserID;
    }
    txtEmployee->addItem(QStringLiteral("All Users"), 0);
    for (const VisibleUser& u : m_session.VisibleUsers)
        if (u.UserType == int(UserKind::Employee) || u.UserType == int(UserKind::Workgroup))
            txtEmployee->addItem(u.Name, u.ID);
    shell::keepEmployeesNow(m_scripts.db(), *txtEmployee);
    // An owner the user cannot see stays the owner.
    if (txtEmployee->findData(owner) < 0)
        txtEmployee->addItem(GetEmployeeName(m_session, owner).isEmpty() ? QStringLiteral("User %1").arg(owner)
                                                                        : GetEmployeeName(m_session, owner),
                             owner);
    selectByData(txtEmployee, owner);
}

// Runs the dialog modally and returns no result; the caller reads bCanceled afterwards.
void frmEditAuto::ShowForm(bool bIsNew, int nTheIndex)
{
    prepare(bIsNew, nTheIndex);
    exec();
}

// Moves to the step page once there is a name; a name of blanks is refused. The menu is built and
// the steps are listed on the first visit, and a later visit finds the rows as they were left.
void frmEditAuto::nextPage()
{
    if (txtTitle->text().trimmed().isEmpty()) {
        AppMsgBox(QStringLiteral("You must enter a name for the automation."), vbOKOnly);
        txtTitle->setFocus();
        return;
    }
    m_page = 2;
    m_pages->setCurrentIndex(1);
    cmdPrev->setEnabled(true);
    cmdFinish->setEnabled(true);
    cmdNext->setEnabled(false);
    cmdNext->setDefault(false);
    cmdFinish->setDefault(true);
    // The area is locked for good from here, even after Previous, because the step menu is built
    // once and for this area.
    cmbStart->setEnabled(false);
    // This must precede buildStepMenu and LoadSteps: the menu, and through it the first step and
    // the captions, follow m_script.startwith.
    if (m_new)
        m_script.startwith = cmbStart->currentData().toInt();
    if (!m_menuBuilt) {
        buildStepMenu();
        m_menuBuilt = true;
    }
    if (lstList->topLevelItemCount() == 0)
        LoadSteps();
}

// Goes back without writing the step controls to the script. They keep their contents and m_shown
// still names their row, so nothing is lost, and Finish is off until the step page is shown again.
void frmEditAuto::previousPage()
{
    m_page = 1;
    m_pages->setCurrentIndex(0);
    cmdNext->setEnabled(true);
    cmdFinish->setDefault(false);
    cmdNext->setDefault(true);
    cmdFinish->setEnabled(false);
    cmdPrev->setEnabled(false);
}

void frmEditAuto::buildStepMenu()
{
    for (const Entry& e : stepMenuOf(ViewKind(m_script.startwith), m_session.Rights(Right::PlannerAndScheduling)))
        AddMenuStep(e.caption, e.value);
}

// Stores the code as a string in the action, which is why the readers go through
// toString().toInt().
void frmEditAuto::AddMenuStep(const QString& caption, int code)
{
    QAction* entry = mnAuto->addAction(caption);
    entry->setData(QString::number(code));
}

// Gives the row caption for a step code, or an empty text when the menu of this area and user has
// no such entry; LoadSteps makes no row for such a step.
QString frmEditAuto::menuCaption(int code) const
{
    for (const QAction* a : mnAuto->actions())
        if (a->data().toString().toInt() == code)
            return a->text();
    return {};
}

void frmEditAuto::LoadSteps()
{
    // While m_loading is set, itemChosen and SavePrevSel return at once, so controls that show no
    // step yet cannot be written into one.
    m_loading = true;
    // A new script starts with one step, the first menu entry: New Contact for Contacts, Schedule
    // Commitment for Planner.
    if (m_new && m_script.steps.isEmpty() && !mnAuto->actions().isEmpty()) {
        AutoStep first;
        first.activity = mnAuto->actions().first()->data().toString().toInt();
        first.InStruc = NewInstructions;
        m_script.steps.append(first);
    }
    for (int p = 0; p < m_script.steps.size(); ++p) {
        const QString caption = menuCaption(m_script.steps[p].activity);
        if (!caption.isEmpty())
            AddListItem(caption, p);
    }
    m_loading = false;
    if (lstList->topLevelItemCount() > 0) {
        // Selecting the row normally calls itemChosen through the signal. The direct call covers a
        // row that was already current, for which no signal comes; a second run merely writes the
        // controls back and reads them again.
        lstList->setCurrentItem(lstList->topLevelItem(0));
        itemChosen();
    }
}

// The row keeps the step's position in m_script.steps, not a copy of the step. Positions stay
// valid because steps are appended during editing but not removed or reordered there.
void frmEditAuto::AddListItem(const QString& caption, int stepPosition)
{
    auto* item = new QTreeWidgetItem(lstList, {caption, QString(), QString()});
    item->setData(0, Qt::UserRole, stepPosition);
    UpdateStep(lstList->topLevelItemCount() - 1);
}

// Rebuilds the Properties and Instructions texts of a row from its step; a row that does not exist
// is ignored. It reads the script and not the controls, so SavePrevSel has to store the values
// first.
void frmEditAuto::UpdateStep(int listPosition)
{
    QTreeWidgetItem* item = lstList->topLevelItem(listPosition);
    if (!item)
        return;
    const AutoStep& s = m_script.steps[item->data(0, Qt::UserRole).toInt()];
    QString properties;
    if (s.activity == int(AutoStepCode::ScheduleCommitment)) {
        // The sign becomes a word and the number is shown without it. With text "Call", an offset
        // of -14 gives "14 Day(s) before : Call", 0 gives "0 Day(s) : Call", and offset 2 with
        // intfld[4] at 3 gives "Tuesday 2 Week(s) after : Call".
        const int offset = s.intfld[0];
        const QString relation = offset < 0 ? QStringLiteral("before :") : offset > 0 ? QStringLiteral("after :")
                                                                                      : QStringLiteral(":");
        if (s.intfld[4] != 0) {
            const int day = cmbDayOfWeek->findData(s.intfld[4]);
            if (day >= 0)
                properties = cmbDayOfWeek->itemText(day) + u' ' + QString::number(std::abs(offset))
                    + QStringLiteral(" Week(s) ") + relation + u' ' + s.strfld[0];
        } else {
            properties = QString::number(std::abs(offset)) + QStringLiteral(" Day(s) ") + relation + u' ' + s.strfld[0];
        }
    } else if (s.activity == int(AutoStepCode::AddHistory)) {
        properties = s.strfld[0];
    }
    item->setText(1, properties);
    item->setText(2, plainInstructions(s.InStruc).simplified());
    item->setToolTip(1, plainToolTip(properties));
    item->setToolTip(2, plainToolTip(item->text(2)));
    fitProperties();
    if (QTreeWidgetItem* current = lstList->currentItem())
        lstList->scrollToItem(current);
}

void frmEditAuto::fitProperties()
{
    // A step's properties say what it does ("14 Day(s) after : Annual
    // review"): shown whole up to half the room the names leave, the
    // instructions taking the rest; a longer one reads whole in its tool tip.
    const QAbstractItemView* cells = lstList;
    // The base class pointer is needed because QTreeView makes sizeHintForColumn protected, while
    // QAbstractItemView has it public.
    const int names = std::max(lstList->columnWidth(0), cells->sizeHintForColumn(0));
    const int room = lstList->viewport()->width() - names;
    const int caption = lstList->header()->sectionSizeHint(1);
    const int wanted = std::max(caption, cells->sizeHintForColumn(1));
    // With 600 pixels of viewport and 120 for the names, room is 480: a wanted width of 150 is
    // granted, one of 300 is cut to 240. The header caption is the lower bound even in a very
    // narrow list.
    lstList->setColumnWidth(1, std::max(caption, std::min(wanted, room / 2)));
}

// Translates the shown row into a position in m_script.steps; -1 when no row is shown, since
// topLevelItem returns null for an index out of range.
int frmEditAuto::shownStepIndex() const
{
    const QTreeWidgetItem* item = lstList->topLevelItem(m_shown);
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Writes the controls into the step of row m_shown, which need not be the current row: when the
// selection changes, the list already points at the new row while the controls still hold the old
// one. It does nothing while loading or when no row is shown.
void frmEditAuto::SavePrevSel()
{
    if (m_loading || m_shown < 0 || m_shown >= lstList->topLevelItemCount())
        return;
    AutoStep& s = m_script.steps[shownStepIndex()];
    s.InStruc = txtInstructions->toHtml();
    // intfld[0] holds the offset for both modes, and intfld[4] tells them apart: 3 with an offset
    // of 2 is Tuesday, two weeks on, while 0 with an offset of 2 is two days. Clearing intfld[4]
    // in day mode is therefore essential.
    if (lblDOW->isChecked()) {
        s.intfld[4] = cmbDayOfWeek->currentData().toInt();
        s.intfld[0] = txtWeeks->value();
    } else {
        s.intfld[0] = txtDays->value();
        s.intfld[4] = 0;
    }
    s.intfld[1] = cmbCombo->count() > 0 ? cmbCombo->currentData().toInt() : 0;
    s.intfld[2] = chkWeekend->isChecked() ? 1 : 0;
    s.intfld[3] = chkWeekday->isChecked() ? 1 : 0;
    s.strfld[0] = txtItem->toPlainText();
    s.strfld[1].clear();
    UpdateStep(m_shown);
    // The two boxes are the defaults of the next commitment step.
    if (s.activity == int(AutoStepCode::ScheduleCommitment)) {
        m_options.SaveOption(13, PlannerSection, s.intfld[2]);
        m_options.SaveOption(14, PlannerSection, s.intfld[3]);
    }
}

// Shows the controls that the step kind uses and refills the shared box, with commitment types or
// with the folders of the start area. Refilling drops the selection and falls back to the first
// entry, so the step's own value has to be selected after this call.
void frmEditAuto::ShowStepProperties(int code)
{
    const bool withType = code == int(AutoStepCode::ScheduleCommitment) || code == int(AutoStepCode::AddHistory);
    const bool withFolder = code == int(AutoStepCode::ChangeFolder);
    const bool withText = withType || code == int(AutoStepCode::AddRelatedDocument)
        || code == int(AutoStepCode::AddRelatedPerson);
    if (withType || withFolder) {
        cmbCombo->clear();
        if (withType) {
            lblCombo->setText(QStringLiteral("Type"));
            for (int t = 0; t < Vocabulary::activityTypeCount(); ++t)
                cmbCombo->addItem(Vocabulary::activityTypeName(t), t);
        } else {
            lblCombo->setText(QStringLiteral("Folder"));
            for (const Entry& f : foldersOf(ViewKind(m_script.startwith), m_session.Rights(Right::PlannerAndScheduling)))
                cmbCombo->addItem(f.caption, f.value);
        }
        cmbCombo->setCurrentIndex(0);
    }
    lblCombo->setVisible(withType || withFolder);
    cmbCombo->setVisible(withType || withFolder);
    lblItem->setVisible(withText);
    txtItem->setVisible(withText);
    m_dateGroup->setVisible(code == int(AutoStepCode::ScheduleCommitment));
}

// Stores the step shown so far, then loads the current row's step into the controls. SavePrevSel
// must run before m_shown changes, or the old contents would land in the newly chosen step.
void frmEditAuto::itemChosen()
{
    if (m_loading || !lstList->currentItem())
        return;
    SavePrevSel();
    m_shown = lstList->indexOfTopLevelItem(lstList->currentItem());
    const AutoStep& s = m_script.steps[shownStepIndex()];
    ShowStepProperties(s.activity);
    if (Qt::mightBeRichText(s.InStruc))
        txtInstructions->setHtml(s.InStruc);
    else
        txtInstructions->setPlainText(s.InStruc);
    // The mode is read from intfld[4], and the offset goes into the spin box of that mode; the
    // other spin box keeps its former value, which SavePrevSel ignores.
    if (s.intfld[4] != 0) {
        txtWeeks->setValue(s.intfld[0]);
        selectByData(cmbDayOfWeek, s.intfld[4]);
        lblDOW->setChecked(true);
    } else {
        txtDays->setValue(s.intfld[0]);
        lblDays->setChecked(true);
    }
    selectByData(cmbCombo, s.intfld[1]);
    chkWeekend->setChecked(s.intfld[2] != 0);
    chkWeekday->setChecked(s.intfld[3] != 0);
    txtItem->setPlainText(s.strfld[0]);
    cmdDelete->setEnabled(true);
    cmdChange->setEnabled(true);
}

// Picks a menu entry by its code without opening the menu, with add choosing between appending and
// changing. A code the menu does not have does nothing.
void frmEditAuto::chooseStep(int code, bool add)
{
    m_addMode = add;
    for (QAction* a : mnAuto->actions())
        if (a->data().toString().toInt() == code) {
            stepChosen(a);
            return;
        }
}

void frmEditAuto::stepChosen(QAction* entry)
{
    const int code = entry->data().toString().toInt();
    if (m_addMode) {
        // Saving comes before the options are read: if the step shown is a commitment, its two
        // boxes have just become the defaults that a new commitment takes over here.
        SavePrevSel();
        AutoStep step;
        step.activity = code;
        step.InStruc = NewInstructions;
        if (code == int(AutoStepCode::ScheduleCommitment)) {
            step.intfld[2] = m_options.GetOption(13, PlannerSection, 1).toInt();
            step.intfld[3] = m_options.GetOption(14, PlannerSection, 1).toInt();
        }
        m_script.steps.append(step);
        AddListItem(entry->text(), int(m_script.steps.size()) - 1);
        // Selecting the new row runs itemChosen, which loads the added step into the controls.
        lstList->setCurrentItem(lstList->topLevelItem(lstList->topLevelItemCount() - 1));
        UpdateStep(lstList->topLevelItemCount() - 1);
        return;
    }
    QTreeWidgetItem* item = lstList->currentItem();
    if (!item)
        return;
    // The shown controls go into the step first; then the new kind's properties show.
    SavePrevSel();
    item->setText(0, entry->text());
    // Only the kind changes; offsets, text and instructions stay in the step and show again where
    // the new kind has a control for them.
    m_script.steps[item->data(0, Qt::UserRole).toInt()].activity = code;
    // With no row shown, the save inside itemChosen is skipped. Otherwise the controls would be
    // stored again under the new kind, and a step just turned into a commitment would overwrite
    // the saved defaults of the two boxes.
    m_shown = -1;
    itemChosen();
    // The Properties text depends on the kind, and itemChosen has not refreshed this row, so it is
    // rebuilt here.
    UpdateStep(lstList->indexOfTopLevelItem(item));
}

// Removes the row and leaves its step in m_script.steps, so the other rows' positions still hold.
// Of rows holding 0, 1 and 2, deleting the middle one leaves 0 and 2, and finish copies those two.
void frmEditAuto::deleteStep()
{
    if (lstList->topLevelItemCount() <= 1) {
        AppMsgBox(QStringLiteral("You must have at least one step."), vbOKOnly);
        return;
    }
    QTreeWidgetItem* item = lstList->currentItem();
    if (!item)
        return;
    // The deleted step's shown properties go nowhere.
    m_loading = true;
    delete item;
    m_shown = -1;
    // Deleting the row moves the current item and fires the signal, which m_loading mutes. The
    // first row is then made current and shown by the direct call to itemChosen below.
    lstList->setCurrentItem(lstList->topLevelItem(0));
    m_loading = false;
    itemChosen();
}

// Swaps the contents of the current row with its neighbour, by being -1 for up and 1 for down. At
// either end there is no neighbour and nothing happens.
void frmEditAuto::moveStep(int by)
{
    QTreeWidgetItem* item = lstList->currentItem();
    if (!item)
        return;
    const int row = lstList->indexOfTopLevelItem(item);
    QTreeWidgetItem* other = lstList->topLevelItem(row + by);
    if (!other)
        return;
    cmdUp->setEnabled(false);
    cmdDown->setEnabled(false);
    // This stores the controls and refreshes the row texts while m_shown still names the right
    // row, so the swap carries current texts.
    SavePrevSel();
    for (int c = 0; c < 3; ++c) {
        const QString text = item->text(c);
        item->setText(c, other->text(c));
        other->setText(c, text);
    }
    // The step positions change places along with the texts; finish follows these positions, so
    // this is what changes the saved order.
    const QVariant tag = item->data(0, Qt::UserRole);
    item->setData(0, Qt::UserRole, other->data(0, Qt::UserRole));
    other->setData(0, Qt::UserRole, tag);
    // The old row now holds the neighbour's step. If itemChosen ran here, it would save the
    // controls of the moved step into that neighbour. The controls already show the moved step, so
    // m_shown simply follows it.
    m_loading = true;
    lstList->setCurrentItem(other);
    m_loading = false;
    m_shown = row + by;
    cmdUp->setEnabled(true);
    cmdDown->setEnabled(true);
}

void frmEditAuto::chooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, txtInstructions->currentFont(), this);
    if (!ok)
        return;
    // Merging changes the font and leaves other attributes such as the colour. It applies to the
    // selected text, or without a selection to what is typed next.
    QTextCharFormat format;
    format.setFont(font);
    txtInstructions->mergeCurrentCharFormat(format);
}

// Enables the controls of the chosen mode. The weekend and weekday boxes go with counting days,
// but SavePrevSel stores their state in both modes.
void frmEditAuto::modeChosen()
{
    const bool weeks = lblDOW->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cmbDayOfWeek, txtWeeks, lblWksPrior})
        w->setEnabled(weeks);
    for (QWidget* w : std::initializer_list<QWidget*>{txtDays, chkWeekend, chkWeekday})
        w->setEnabled(!weeks);
}

// Checks and saves the script and closes the dialog only on success; every refusal returns with
// the dialog open.
void frmEditAuto::finish()
{
    SavePrevSel();
    if (lstList->topLevelItemCount() == 0) {
        AppMsgBox(QStringLiteral("You must have at least one step."), vbOKOnly);
        return;
    }
    // The saved script is assembled in a copy, because the rows go on pointing into m_script.steps
    // if the save is refused and editing continues.
    shell::AutoScript copy = m_script;
    if (m_new)
        copy.startwith = cmbStart->currentData().toInt();
    // The first step is that of the top row, not position 0: after a move, row 0 may hold position
    // 2. It is read before copy.steps is cleared below.
    const int firstCode = copy.steps[lstList->topLevelItem(0)->data(0, Qt::UserRole).toInt()].activity;
    if (recordViewArea(copy.startwith) && firstCode != int(AutoStepCode::New)
        && firstCode != int(AutoStepCode::Lookup)) {
        AppMsgBox(QStringLiteral("The first step for ") + cmbStart->currentText().toLower()
                      + QStringLiteral(" automations must be either a 'New' or a 'Lookup'."),
                  vbOKOnly);
        return;
    }
    // The list is rebuilt in row order, which applies moves and drops the steps whose rows were
    // deleted.
    copy.steps.clear();
    for (int k = 0; k < lstList->topLevelItemCount(); ++k)
        copy.steps.append(m_script.steps[lstList->topLevelItem(k)->data(0, Qt::UserRole).toInt()]);
    // Owned by a user deleted since the box was filled, no one would run it.
    if (shell::refuseDeletedEmployee(m_scripts.db(), *txtEmployee))
        return;
    copy.UserID = txtEmployee->currentData().toInt();
    copy.Title = txtTitle->text();
    copy.Describe = txtDescribe->toPlainText();
    AutoSaveOutcome outcome;
    // A database error is reported and leaves m_script as it was, so the user can press Finish
    // again.
    try {
        WaitCursor wait;
        outcome = m_scripts.SaveAutoScript(copy, m_new);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return;
    }
    if (outcome == AutoSaveOutcome::Deleted) {
        // The edits stay in the editor: the user may copy them before he cancels.
        AppMsgBox(QStringLiteral("This automation has been deleted at another workstation: your changes were not saved."),
                  vbOKOnly | vbExclamation);
        return;
    }
    m_index = m_scripts.indexOf(copy.id);
    // Cleared only once the save went through; editAutoScript takes its answer from this flag.
    bCanceled = false;
    accept();
}

// Runs the editor on the script at index, or on a new one when index is negative, and returns true
// when it was saved.
bool editAutoScript(AutoScriptTable& scripts, const Session& session, OptionsStore& options, int index,
                    QWidget* owner)
{
    frmEditAuto editor(scripts, session, options, owner);
    editor.ShowForm(index < 0, index);
    return !editor.bCanceled;
}

} // namespace tavrell::planner
