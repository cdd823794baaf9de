#include "controls/ui/frmSelect.h"

#include <algorithm>

#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DateText.h"
#include "foundation/DecimalNumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::controls {

namespace {

constexpr int CodeLength = 5;
// 1500 twips at 15 twips to the pixel.
constexpr int SpeedDialFieldWidth = 100;

// An outline code: five digits, leading zeros kept ("12.45" and "-1234" are
// numbers, but no code). The digits 0 to 9 only: the code is stored as the
// number they read as, and other scripts' digits (Arabic-Indic, full-width)
// read as no number: such a sector was stored with the code 0, a top entry.
bool isCode(const QString& text)
{
    return text.size() == CodeLength
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool readsAsDate(const vText* box)
{
    return ReadDateTime(box->text()).has_value();
}

/// The day a field holds; none for a text that is no date or only a time.
QDate dayIn(const vText* box)
{
    const auto value = ReadDateTime(box->text());
    return value && value->date() != ZeroDate() ? value->date() : QDate();
}

} // namespace

frmSelect::frmSelect(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSelect"));
    setWindowTitle(QStringLiteral("Select Date Range"));

    mainFrame = new QGroupBox(this);
    txtStartDate = new vText(mainFrame);
    txtEndDate = new vText(mainFrame);
    txtStartDate->setObjectName(QStringLiteral("txtStartDate"));
    txtEndDate->setObjectName(QStringLiteral("txtEndDate"));
    txtStartDate->setTexttype(3);
    txtEndDate->setTexttype(3);
    Label1[0] = new QLabel(QStringLiteral("Start Date:"), mainFrame);
    Label1[1] = new QLabel(QStringLiteral("End Date:"), mainFrame);
    cmbType = new QComboBox(mainFrame);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->hide();
    auto* mainGrid = new QGridLayout(mainFrame);
    mainGrid->addWidget(Label1[0], 0, 0);
    mainGrid->addWidget(txtStartDate, 0, 1);
    mainGrid->addWidget(Label1[1], 1, 0);
    mainGrid->addWidget(txtEndDate, 1, 1);
    mainGrid->addWidget(cmbType, 1, 1);

    scheduleFrame = new QGroupBox(QStringLiteral("Schedule Printing Options"), this);
    StartDate = new vText(scheduleFrame);
    EndDate = new vText(scheduleFrame);
    StartDate->setObjectName(QStringLiteral("StartDate"));
    EndDate->setObjectName(QStringLiteral("EndDate"));
    StartDate->setTexttype(3);
    EndDate->setTexttype(3);
    Label1[3] = new QLabel(QStringLiteral("Start Date:"), scheduleFrame);
    Label1[2] = new QLabel(QStringLiteral("End Date:"), scheduleFrame);
    chkTimeSlots = new QCheckBox(QStringLiteral("Include Empty Time Slots"), scheduleFrame);
    chkOverdue = new QCheckBox(QStringLiteral("Include Applicable Overdue Items"), scheduleFrame);
    auto* scheduleGrid = new QGridLayout(scheduleFrame);
    scheduleGrid->addWidget(Label1[3], 0, 0);
    scheduleGrid->addWidget(StartDate, 0, 1);
    scheduleGrid->addWidget(Label1[2], 1, 0);
    scheduleGrid->addWidget(EndDate, 1, 1);
    scheduleGrid->addWidget(chkTimeSlots, 2, 0, 1, 2);
    scheduleGrid->addWidget(chkOverdue, 3, 0, 1, 2);
    scheduleFrame->hide();

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mainFrame);
    layout->addWidget(scheduleFrame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmSelect::ok);
    // Esc and Cancel both reject: bCanceled stays true.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmSelect::showEvent(QShowEvent* event)
{
    load();
    QDialog::showEvent(event);
}

void frmSelect::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    HourglassOn();
    bCanceled = true;
    if (bScheduleOptions) {
        mainFrame->hide();
        scheduleFrame->show();
        cmdCancel->hide();
    }
    if (bSpeedDial) {
        setWindowTitle(QStringLiteral("Program Speed Dial Number"));
        Label1[0]->setText(QStringLiteral("Name:"));
        Label1[1]->setText(QStringLiteral("Number:"));
        for (vText* box : {txtStartDate, txtEndDate}) {
            box->setTexttype(0);
            box->setFixedWidth(SpeedDialFieldWidth);
        }
    }
    HourglassOff();
}

void frmSelect::ok()
{
    if (bScheduleOptions) {
        StartDate->Check();
        EndDate->Check();
        // A date that does not read is refused as typed, not as an empty box.
        StartDate->restoreDropped();
        EndDate->restoreDropped();
        // A start that is no date would print every activity since 1900.
        const QDate start = dayIn(StartDate);
        const QDate end = dayIn(EndDate);
        if (!start.isValid()) {
            AppMsgBox(QStringLiteral("Invalid start date."), vbOKOnly);
            StartDate->setFocus();
            return;
        }
        if (!end.isValid()) {
            AppMsgBox(QStringLiteral("Invalid end date."), vbOKOnly);
            EndDate->setFocus();
            return;
        }
        if (start > end) {
            AppMsgBox(QStringLiteral("The start date is after the end date."), vbOKOnly);
            StartDate->setFocus();
            return;
        }
        bCanceled = false;
        accept();
        return;
    }
    if (!NoVerifyData) {
        // A field's own check runs when it is left; OK is pressed with the
        // focus possibly still in one, so both are checked here first.
        txtStartDate->Check();
        txtEndDate->Check();
        txtStartDate->restoreDropped();
        txtEndDate->restoreDropped();
        if (bListEntry) {
            // Blanks alone name nothing: the name is stored without them.
            if (txtStartDate->displayText().trimmed().isEmpty()) {
                AppMsgBox(QStringLiteral("Invalid name."), vbOKOnly);
                txtStartDate->setFocus();
                return;
            }
            if (Label1[1]->text() == u"Code" && !isCode(txtEndDate->displayText())) {
                AppMsgBox(QStringLiteral("Invalid code."), vbOKOnly);
                txtEndDate->setFocus();
                return;
            }
        } else if (!bSpeedDial) {
            if (!readsAsDate(txtStartDate)) {
                AppMsgBox(QStringLiteral("Invalid start date."), vbOKOnly);
                txtStartDate->setFocus();
                return;
            }
            if (!readsAsDate(txtEndDate)) {
                AppMsgBox(QStringLiteral("Invalid end date."), vbOKOnly);
                txtEndDate->setFocus();
                return;
            }
        }
    }
    if (acceptCheck && !acceptCheck())
        return;
    bCanceled = false;
    accept();
}

} // namespace tavrell::controls
