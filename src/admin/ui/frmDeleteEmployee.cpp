/*
 * Lets the administrator choose what becomes of an employee's data and then has the employee
 * deleted. load() has to run before the dialog is shown, as it sets the id to delete and the
 * possible receivers. OK settles the receiver through chosenReceiver(), asks for confirmation and
 * passes both to DeleteEmployee, whose outcome decides whether the dialog closes or stays open for
 * another choice. The caller learns the result from bCanceled, which ok() alone clears.
 */
#include "admin/ui/frmDeleteEmployee.h"

#include "admin/UserDeletes.h"
#include "foundation/AppMsgBox.h"
#include "shell/Reported.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrell::admin {

frmDeleteEmployee::frmDeleteEmployee(DBase& db, int administratorId, QWidget* parent)
    : QDialog(parent), m_db(db), m_administratorId(administratorId)
{
    setObjectName(QStringLiteral("frmDeleteEmployee"));
    setWindowTitle(QStringLiteral("Delete Employee"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    // The radio buttons have no text of their own because QRadioButton cannot wrap words. The
    // labels beside them show the text, so clicks on it are handled in eventFilter() and screen
    // readers get it through the accessible names.
    optGive = new QRadioButton(this);
    optGive->setObjectName(QStringLiteral("optGive"));
    lblGive = new QLabel(QStringLiteral("Delete Employee and his/her schedule but give ALL data, including contacts, "
                                        "billing, and files, to:"),
                         this);
    optAll = new QRadioButton(this);
    optAll->setObjectName(QStringLiteral("optAll"));
    lblAll = new QLabel(QStringLiteral("Delete Employee and ALL of his/her contacts, schedule, billing, and files data."),
                        this);
    for (QLabel* label : {lblGive, lblAll}) {
        label->setWordWrap(true);
        label->installEventFilter(this);
    }
    optGive->setAccessibleName(lblGive->text());
    optAll->setAccessibleName(lblAll->text());
    cmbEmployee = new QComboBox(this);
    cmbEmployee->setObjectName(QStringLiteral("cmbEmployee"));
    // Editable so that a name can be typed, while NoInsert keeps unknown text out of the list.
    // Text and current entry can therefore differ, which chosenReceiver() sorts out.
    cmbEmployee->setEditable(true);
    cmbEmployee->setInsertPolicy(QComboBox::NoInsert);
    cmbEmployee->setMinimumWidth(200);
    prgDelete = new QProgressBar(this);
    prgDelete->setObjectName(QStringLiteral("prgDelete"));
    prgDelete->setTextVisible(false);
    prgDelete->hide();

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter cancels: deleting is never what a stray key does.
    cmdCancel->setDefault(true);
    // A push button in a dialog is auto-default and would take over Enter on getting the focus.
    // With this off, Enter stays with Cancel even then.
    cmdOK->setAutoDefault(false);

    auto* options = new QGridLayout;
    options->addWidget(optGive, 0, 0, Qt::AlignTop);
    options->addWidget(lblGive, 0, 1);
    options->addWidget(cmbEmployee, 0, 2, Qt::AlignTop);
    options->addWidget(optAll, 1, 0, Qt::AlignTop);
    options->addWidget(lblAll, 1, 1, 1, 2);
    options->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(prgDelete, 1);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    lblGive->setFixedWidth(300);

    connect(cmdOK, &QPushButton::clicked, this, [this] { shell::RunReported([this] { ok(); }); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmDeleteEmployee::cancel);
    connect(optGive, &QRadioButton::toggled, cmbEmployee, &QWidget::setEnabled);
}

frmDeleteEmployee::~frmDeleteEmployee() = default;

// With employees 4, 7 and 9 and 7 to be deleted, 4 and 9 are offered; with 7 alone the list stays
// empty and only optAll can be chosen.
void frmDeleteEmployee::load(int employee, const QList<Entry>& employees)
{
    id = employee;
    bCanceled = true;
    cmbEmployee->clear();
    for (const Entry& e : employees) {
        if (e.id != employee)
            cmbEmployee->addItem(e.name, e.id);
    }
    const bool anyone = cmbEmployee->count() > 0;
    optGive->setEnabled(anyone);
    lblGive->setEnabled(anyone);
    // Set directly as well as through the toggled signal, which is not emitted when optGive
    // already has the state it is given, as on a second load.
    cmbEmployee->setEnabled(anyone);
    (anyone ? optGive : optAll)->setChecked(true);
    if (anyone)
        cmbEmployee->setCurrentIndex(0);
    else
        cmbEmployee->setEnabled(false);
}

bool frmDeleteEmployee::eventFilter(QObject* watched, QEvent* event)
{
    // A click on an option's words chooses the option.
    if (event->type() == QEvent::MouseButtonRelease) {
        // setChecked() works on a disabled button too, so without the test a click on the words
        // could choose giving away with no receiver listed.
        if (watched == lblGive && optGive->isEnabled())
            optGive->setChecked(true);
        else if (watched == lblAll)
            optAll->setChecked(true);
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<int> frmDeleteEmployee::chosenReceiver() const
{
    // The entry chosen, unless its text was typed over: two employees may
    // share a name, and the text alone would name the first of them.
    const QString text = cmbEmployee->currentText();
    // The index can still point at the earlier entry while other text is typed. With Smith (id 4)
    // current and "jones" typed, the texts differ, findText() ignores case and finds Jones, and
    // his id is returned.
    int index = cmbEmployee->currentIndex();
    if (index < 0 || cmbEmployee->itemText(index).compare(text, Qt::CaseInsensitive) != 0)
        index = cmbEmployee->findText(text, Qt::MatchFixedString);
    if (index < 0)
        return std::nullopt;
    return cmbEmployee->itemData(index).toInt();
}

void frmDeleteEmployee::cancel()
{
    bCanceled = true;
    reject();
}

void frmDeleteEmployee::ok()
{
    const bool giveAway = optGive->isChecked();
    const std::optional<int> receiver = giveAway ? chosenReceiver() : std::nullopt;
    if (giveAway && !receiver) {
        AppMsgBox(QStringLiteral("Choose from the list the employee who is to receive the data."), vbOKOnly);
        cmbEmployee->setFocus();
        return;
    }
    if (AppMsgBox(QStringLiteral("Are you sure you want to delete this user?"), vbYesNo) != vbYes)
        return;

    DeleteOutcome outcome;
    {
        WaitCursor wait;
        prgDelete->setValue(0);
        prgDelete->show();
        // The event loop does not run during the deletion, so repaint() draws the bar at once. The
        // maximum is set first because QProgressBar ignores a value beyond its range.
        const auto progress = [this](int done, int total) {
            prgDelete->setMaximum(total);
            prgDelete->setValue(done);
            prgDelete->repaint();
        };
        // The bar is hidden on failure too, and the exception goes on to RunReported. bCanceled is
        // still true then.
        try {
            outcome = DeleteEmployee(m_db, id, m_administratorId,
                                     giveAway ? EmployeeData::GiveAway : EmployeeData::DeleteAll, receiver, progress);
        } catch (...) {
            prgDelete->hide();
            throw;
        }
        prgDelete->hide();
    }
    // Deleted and Gone go on to close the dialog as done; Self and NoReceiver return with it open
    // and bCanceled still true.
    switch (outcome) {
    case DeleteOutcome::Deleted:
        break;
    case DeleteOutcome::Gone:
        // Deleted on another workstation: the window drops him all the same.
        AppMsgBox(QStringLiteral("This employee has been deleted by another user."), vbOKOnly);
        break;
    case DeleteOutcome::Self:
        AppMsgBox(QStringLiteral("You cannot delete yourself from the employees list.  Logon as a different "
                                 "administrator to remove yourself."),
                  vbOKOnly);
        return;
    case DeleteOutcome::NoReceiver:
        AppMsgBox(QStringLiteral("%1 is no longer an employee. Choose another.").arg(cmbEmployee->currentText()),
                  vbOKOnly);
        return;
    }
    bCanceled = false;
    accept();
}

} // namespace tavrell::admin
