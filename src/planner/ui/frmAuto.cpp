/*
 * Lets the user pick an automation script, give it a base date and run it, and, once the configure
 * row is opened, make, change or delete scripts. The scripts are held in `m_services.scripts`; the
 * list shows those of the chosen area, and each row carries its script's id, from which
 * `selectedIndex` finds the place among them. Before a run or an edit the script is checked for
 * deletion elsewhere, and then its steps are loaded. Database errors from loading, checking and
 * deleting are shown in a message and leave the dialog open.
 */
#include "planner/ui/frmAuto.h"

#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/Kinds.h"
#include "foundation/Session.h"
#include "foundation/Vocabulary.h"
#include "planner/AutoStore.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::planner {

frmAuto::frmAuto(AutoListServices services, QWidget* owner)
    : QDialog(owner)
    , m_services(std::move(services))
{
    setWindowTitle(QStringLiteral("Automation Scripts - What Would you Like to do?"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    auto* scriptsFrame = new QGroupBox(QStringLiteral("Automations"), this);
    cmbWhich = new QComboBox(scriptsFrame);
    auto* selectFrom = new QLabel(QStringLiteral("Select From"), scriptsFrame);
    selectFrom->setBuddy(cmbWhich);
    lstAutos = new QListWidget(scriptsFrame);
    txtDescribe = new QPlainTextEdit(scriptsFrame);
    txtDescribe->setReadOnly(true);
    txtDescribe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDescribe->setMaximumHeight(70);
    auto* scriptsLayout = new QVBoxLayout(scriptsFrame);
    auto* whichRow = new QHBoxLayout;
    whichRow->addWidget(selectFrom);
    whichRow->addWidget(cmbWhich, 1);
    scriptsLayout->addLayout(whichRow);
    scriptsLayout->addWidget(lstAutos, 1);
    scriptsLayout->addWidget(txtDescribe);

    auto* runFrame = new QGroupBox(QStringLiteral("Run Properties"), this);
    txtDate = new controls::vText(runFrame);
    txtDate->setTexttype(FieldType::Date);
    auto* runLayout = new QHBoxLayout(runFrame);
    runLayout->addWidget(new QLabel(QStringLiteral("Base Date"), runFrame));
    runLayout->addWidget(txtDate, 1);

    cmdRun = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("&Run"), this);
    cmdRun->setDefault(true);
    cmdShowEdit = new QPushButton(QStringLiteral("&Configure >>"), this);
    cmdClose = new QPushButton(QStringLiteral("Cl&ose"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRun);
    buttons->addStretch(1);
    buttons->addWidget(cmdShowEdit);
    buttons->addWidget(cmdClose);

    m_configureRow = new QWidget(this);
    cmdNew = new QPushButton(QStringLiteral("&New Automation"), m_configureRow);
    cmdEdit = new QPushButton(QStringLiteral("E&dit"), m_configureRow);
    cmdDelete = new QPushButton(QStringLiteral("Delete"), m_configureRow);
    auto* configureLayout = new QHBoxLayout(m_configureRow);
    configureLayout->setContentsMargins(0, 0, 0, 0);
    configureLayout->addWidget(cmdNew);
    configureLayout->addWidget(cmdEdit);
    configureLayout->addWidget(cmdDelete);
    configureLayout->addStretch(1);
    // Without the editor nothing can be made or changed here.
    cmdNew->setVisible(bool(m_services.edit));
    cmdEdit->setVisible(bool(m_services.edit));
    m_configureRow->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scriptsFrame, 1);
    layout->addWidget(runFrame);
    layout->addLayout(buttons);
    layout->addWidget(m_configureRow);
    resize(430, 330);

    // `activated` comes only from the user's choice, so setting the index in code does not list
    // the scripts; the constructor calls `listScripts` itself.
    connect(cmbWhich, &QComboBox::activated, this, &frmAuto::listScripts);
    connect(lstAutos, &QListWidget::currentRowChanged, this, &frmAuto::scriptChosen);
    connect(lstAutos, &QListWidget::itemDoubleClicked, this, &frmAuto::runScript);
    connect(cmdRun, &QPushButton::clicked, this, &frmAuto::runScript);
    connect(cmdShowEdit, &QPushButton::clicked, this, &frmAuto::toggleConfigure);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdNew, &QPushButton::clicked, this, &frmAuto::newScript);
    connect(cmdEdit, &QPushButton::clicked, this, &frmAuto::editScript);
    connect(cmdDelete, &QPushButton::clicked, this, &frmAuto::deleteScript);

    // The areas come first, as listing reads the chosen area, and the scripts must be loaded
    // before they are listed.
    fillAreas();
    try {
        m_services.scripts.LoadAutoScripts();
    } catch (const DbError& e) {
        // A failed load leaves the dialog open with an empty list, not a partly read one.
        m_services.scripts.AutoScripts.clear();
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    }
    cmbWhich->setCurrentIndex(0);
    listScripts();
    txtDate->setText(FormatFieldValue(m_services.today, FieldType::Date));
}

void frmAuto::fillAreas()
{
    struct Area {
        QString caption;
        ViewKind kind;
    };
    const Area areas[] = {
        {QStringLiteral("Contacts Automations"), ViewKind::Contacts},
        {QStringLiteral("Billing Automations"), ViewKind::Billing},
        {QString::fromLatin1(Vocabulary::ProjectTermPlural) + QStringLiteral(" Automations"), ViewKind::Projects},
        {QStringLiteral("Accounts Automations"), ViewKind::Accounts},
        {QStringLiteral("Planner Automations"), ViewKind::Planner},
        {QStringLiteral("Marketing Automations"), ViewKind::Lists},
        {QStringLiteral("Products Automations"), ViewKind::Products},
    };
    // Each entry carries its area's number, which is compared with a script's `startwith`; -1
    // stands for all. Areas that `opensStartArea` refuses get no entry, but their scripts are
    // still listed under All Automations.
    cmbWhich->addItem(QStringLiteral("All Automations"), -1);
    for (const Area& a : areas)
        if (opensStartArea(m_services.session, a.kind))
            cmbWhich->addItem(a.caption, int(a.kind));
}

void frmAuto::listScripts()
{
    const int area = cmbWhich->currentData().toInt();
    // Clearing and selecting could each run `scriptChosen`; it is called once at the end instead,
    // which also covers an empty list.
    const QSignalBlocker blocker(lstAutos);
    lstAutos->clear();
    for (const shell::AutoScript& s : m_services.scripts.AutoScripts) {
        if (area != -1 && s.startwith != area)
            continue;
        auto* item = new QListWidgetItem(s.Title, lstAutos);
        // The row number is no index into the scripts: under a filter, row 0 may be the fourth
        // script. So the id is kept with the row.
        item->setData(Qt::UserRole, s.id);
    }
    if (lstAutos->count() > 0)
        lstAutos->setCurrentRow(0);
    scriptChosen();
}

int frmAuto::selectedIndex() const
{
    const QListWidgetItem* item = lstAutos->currentItem();
    return item ? m_services.scripts.indexOf(item->data(Qt::UserRole).toInt()) : -1;
}

void frmAuto::enableCommands(bool enable)
{
    for (QPushButton* b : {cmdRun, cmdEdit, cmdDelete})
        b->setEnabled(enable);
}

void frmAuto::scriptChosen()
{
    const int index = selectedIndex();
    enableCommands(index >= 0);
    txtDescribe->setPlainText(index >= 0 ? m_services.scripts.AutoScripts[index].Describe : QString());
}

bool frmAuto::loadSteps(int index)
{
    try {
        WaitCursor wait;
        m_services.scripts.LoadAutoSteps(index);
        return true;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return false;
    }
}

void frmAuto::removeChosenItem()
{
    {
        const QSignalBlocker blocker(lstAutos);
        // `takeItem` hands the row over to the caller, so it has to be deleted here. Signals are
        // blocked because taking the row can move the current one, and `scriptChosen` should see
        // only the final choice.
        delete lstAutos->takeItem(lstAutos->currentRow());
        if (lstAutos->count() > 0)
            lstAutos->setCurrentRow(0);
    }
    scriptChosen();
}

// True means the caller must stop: either the script is gone and its row removed, or the check
// itself failed, in which case the row stays. Callers use `index` further only after false.
bool frmAuto::forgetDeleted(int index)
{
    // A script deleted at another workstation has no steps left to run: its
    // run would only say it was finished.
    try {
        if (!m_services.scripts.ForgetDeletedScript(index))
            return false;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return true;
    }
    removeChosenItem();
    AppMsgBox(QStringLiteral("This automation has been deleted at another workstation."), vbOKOnly | vbExclamation);
    lstAutos->setFocus();
    return true;
}

void frmAuto::runScript()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    const QVariant base = txtDate->text();
    // An empty field and a value that is no date are both refused before the database is asked
    // anything.
    if (!base.isValid() || base.isNull() || !base.toDateTime().date().isValid()) {
        txtDate->restoreDropped();  // refused as typed
        AppMsgBox(QStringLiteral("Invalid base date."), vbOKOnly);
        txtDate->setFocus();
        return;
    }
    // The order matters: steps are loaded only for a script that still exists, and whichever call
    // stops the run has already told the user why.
    if (forgetDeleted(index) || !loadSteps(index))
        return;
    // A reference, so the base date is set on the script in the list and the runner gets that same
    // one.
    shell::AutoScript& script = m_services.scripts.AutoScripts[index];
    script.baseDate = base.toDateTime().date();
    // The dialog is hidden during the run but stays alive; `accept` finishes it when the call
    // returns.
    hide();
    if (m_services.run)
        m_services.run(script);
    accept();
}

void frmAuto::newScript()
{
    // Index -1 asks the editor for a new script. When it reports success, the new script must be
    // the last in the list, as it is read from there.
    if (!m_services.edit || !m_services.edit(m_services.scripts, -1, this))
        return;
    const shell::AutoScript& made = m_services.scripts.AutoScripts.last();
    // A new script is shown whatever the filter, so the user sees it was made.
    auto* item = new QListWidgetItem(made.Title, lstAutos);
    item->setData(Qt::UserRole, made.id);
    lstAutos->setCurrentItem(item);
    scriptChosen();
}

void frmAuto::editScript()
{
    const int index = selectedIndex();
    if (index < 0 || !m_services.edit)
        return;
    // Its steps are gone with it: the editor would show a script without them.
    if (forgetDeleted(index))
        return;
    // The id is kept over the edit because the script's place in the list may differ afterwards.
    const int id = m_services.scripts.AutoScripts[index].id;
    if (!loadSteps(index))
        return;
    if (!m_services.edit(m_services.scripts, index, this))
        return;
    const int edited = m_services.scripts.indexOf(id);
    if (edited >= 0)
        lstAutos->currentItem()->setText(m_services.scripts.AutoScripts[edited].Title);
    scriptChosen();
}

void frmAuto::deleteScript()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    if (AppMsgBox(QStringLiteral("Are you sure you wish to delete the selected automation?"), vbYesNo | vbQuestion)
        != vbYes)
        return;
    try {
        // The row goes only after the script has been deleted; on an error both the row and the
        // choice stay.
        m_services.scripts.DeleteAutoScript(index);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return;
    }
    removeChosenItem();
}

bool frmAuto::configuring() const
{
    // `isVisibleTo` leaves aside whether the dialog itself is on screen, so the answer also holds
    // before it is shown.
    return m_configureRow->isVisibleTo(this);
}

void frmAuto::toggleConfigure()
{
    const bool show = !configuring();
    m_configureRow->setVisible(show);
    cmdShowEdit->setText(show ? QStringLiteral("<< &Hide") : QStringLiteral("&Configure >>"));
}

void showAutomationList(AutoListServices services, QWidget* owner)
{
    frmAuto dialog(std::move(services), owner);
    dialog.exec();
}

} // namespace tavrell::planner
