#include "trading/ui/frmTradeBlotter.h"

#include "controls/ui/LUText.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/FieldFormat.h"
#include "reports/model/ReportKinds.h"
#include "reports/model/ui/ReportRuns.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/ui/ReportSelection.h"
#include "shell/ui/WindowDispatcher.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrell::trading {

namespace {

const QString BlotterTitle = QStringLiteral("Trade Blotter");
const QString AllAccountsQuestion =
    QStringLiteral("Displaying trades for all accounts can take several minutes depending on the number of trades in "
                   "your database.  Do you wish to continue?");
constexpr int BlotterWidthTwips = 8550;
constexpr int BlotterHeightTwips = 6210;
constexpr int BlotterTwipsPerPixel = 15;
/// The host width of a column of values: a pixel, so that the grid gives
/// the column what its header and its widest value need and the eleven
/// columns fit beside each other.
constexpr int ValuesWidth = BlotterTwipsPerPixel;
/// Rows read at a time: enough to fill the window several times over, few
/// enough that a month of every account shows at once.
constexpr int BlotterBatchRows = 200;

controls::vText* blotterDateField(QWidget* parent)
{
    auto* field = new controls::vText(parent);
    field->setTexttype(FieldType::Date);
    return field;
}

QDate enteredDay(const controls::vText* field)
{
    const QVariant value = field->text();
    return value.isNull() ? QDate() : value.toDateTime().date();
}

QString isoText(const QDate& day)
{
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

QPushButton* pictureButton(QStyle::StandardPixmap picture, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(parent->style()->standardIcon(picture), caption, parent);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TradeBlotterPrinting TradeBlotterPrinting::program()
{
    TradeBlotterPrinting printing;
    printing.available = [] { return shell::ReportsOffered(); };
    printing.printDefaults = [](const QStringList& names, const QList<int>& ids) {
        return reports::ReportRuns().PrintDefaultReports(reports::ReportGroupKind::TradeBlotter, names, ids, true);
    };
    printing.openSelection = [](frmTradeBlotter& window) {
        if (shell::WindowDispatcher* dispatcher = shell::windowDispatcher())
            dispatcher->OpenReportWindow({.reportGroup = reports::code(reports::ReportGroupKind::TradeBlotter),
                                          .fromView = true,
                                          .source = &window});
    };
    return printing;
}

frmTradeBlotter::frmTradeBlotter(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps, QWidget* parent,
                                 TradeBlotterPrinting printing, const QDate& today)
    : QDialog(parent), m_access(access), m_printing(std::move(printing))
{
    setWindowTitle(BlotterTitle);
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint & ~Qt::WindowContextHelpButtonHint);

    fraFilters = new QGroupBox(QStringLiteral("Filters (Optional)"), this);
    txtAccount = new controls::LUText(db, fraFilters);
    txtAccount->setLookuptype(controls::LookupKind::Account);
    txtProduct = new controls::LUText(db, fraFilters);
    txtProduct->setLookuptype(controls::LookupKind::Product);
    txtStartDate = blotterDateField(fraFilters);
    txtEndDate = blotterDateField(fraFilters);
    auto* filters = new QGridLayout(fraFilters);
    auto addField = [&](int row, int column, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, fraFilters);
        label->setBuddy(field);
        filters->addWidget(label, row, column);
        filters->addWidget(field, row, column + 1);
    };
    addField(0, 0, QStringLiteral("&Account"), txtAccount);
    addField(1, 0, QStringLiteral("&Product"), txtProduct);
    addField(0, 2, QStringLiteral("&Start Date"), txtStartDate);
    addField(1, 2, QStringLiteral("&End Date"), txtEndDate);
    filters->setColumnStretch(1, 2);
    filters->setColumnStretch(3, 1);

    cmdRun = new QPushButton(QStringLiteral("&Display Trades"), this);
    cmdRun->setDefault(true);
    cmdEdit = pictureButton(QStyle::SP_FileDialogDetailedView, QStringLiteral("Edit"), this);
    cmdDelete = pictureButton(QStyle::SP_TrashIcon, QStringLiteral("Delete"), this);
    cmdPrint = pictureButton(QStyle::SP_FileIcon, QStringLiteral("Print"), this);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setAutoDefault(false);
    for (QPushButton* button : {cmdEdit, cmdDelete, cmdPrint})
        button->setEnabled(false);
    // Print is offered only where a report can be shown or printed.
    cmdPrint->setVisible(m_printing.available && m_printing.available());

    gridTrades = new controls::genGrid(db, stamps, this);
    gridTrades->InitGrid({.stamps = ChangeKind::Accounts, .table = QStringLiteral("trans"), .canEdit = true,
                          .canDelete = true, .sortColumn = 7, .sortAscending = true, .preSort = true,
                          .batches = true, .batchSize = BlotterBatchRows});
    namespace K = controls::GridColumnType;
    namespace GridAlignment = controls::GridAlignment;
    using controls::GridSortKind;
    gridTrades->AddCol({.column = QStringLiteral("id"), .width = 0, .type = K::Number, .sort = GridSortKind::Number});
    gridTrades->AddCol({.header = QStringLiteral("Type"), .column = QStringLiteral("typeoftrans"), .width = ValuesWidth,
                        .type = K::TransType});
    gridTrades->AddCol({.header = QStringLiteral("Product"), .column = QStringLiteral("prod_id"), .width = 1050,
                        .type = K::Product});
    gridTrades->AddCol({.header = QStringLiteral("Account"), .column = QStringLiteral("acc_id"), .width = ValuesWidth,
                        .type = K::AccountNumber});
    gridTrades->AddCol({.header = QStringLiteral("Quantity"), .column = QStringLiteral("bsquant"), .width = ValuesWidth,
                        .type = K::Quantity, .alignment = GridAlignment::Right, .sort = GridSortKind::Number,
                        .decimals = 4, .showZero = true});
    gridTrades->AddCol({.header = QStringLiteral("Price"), .column = QStringLiteral("unitprice"), .width = ValuesWidth,
                        .type = K::Currency, .alignment = GridAlignment::Right, .sort = GridSortKind::PaddedNumber,
                        .decimals = 4});
    gridTrades->AddCol({.header = QStringLiteral("Net"), .column = QStringLiteral("unitprice"), .width = ValuesWidth,
                        .type = K::NetAmount, .alignment = GridAlignment::Right, .sort = GridSortKind::PaddedNumber});
    gridTrades->AddCol({.header = QStringLiteral("Date"), .column = QStringLiteral("transdate"), .width = ValuesWidth,
                        .type = K::Date, .sort = GridSortKind::Date});
    gridTrades->AddCol({.header = QStringLiteral("Entered"), .column = QStringLiteral("dateentered"), .width = ValuesWidth,
                        .type = K::Date, .sort = GridSortKind::Date});
    gridTrades->AddCol({.header = QStringLiteral("Flags"), .column = QStringLiteral("flags"), .width = ValuesWidth,
                        .type = K::TransFlags});
    gridTrades->AddCol({.header = QStringLiteral("Buy ID"), .column = QStringLiteral("buyid"), .width = ValuesWidth,
                        .type = K::Number, .alignment = GridAlignment::Right, .sort = GridSortKind::Number});
    gridTrades->AddCol({.header = QStringLiteral("ID"), .column = QStringLiteral("id"), .width = ValuesWidth,
                        .type = K::Number, .alignment = GridAlignment::Right, .sort = GridSortKind::Number});
    gridTrades->AddCaptions();
    // The grid lists only trades of accounts whose contacts the user sees;
    // the commands are offered to those who post, and each operation checks
    // the user's right to the trade's account again.
    gridTrades->model()->setVisibility(access.visibility());
    gridTrades->setHasAccess(access.hasRight(Right::AccessToPostingOfTransactions));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {cmdRun, cmdEdit, cmdDelete, cmdPrint})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* top = new QHBoxLayout;
    top->addWidget(fraFilters, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    auto* body = new QHBoxLayout;
    body->addWidget(gridTrades, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    connect(cmdRun, &QPushButton::clicked, this, &frmTradeBlotter::displayTrades);
    connect(cmdEdit, &QPushButton::clicked, this, &frmTradeBlotter::editTrade);
    connect(cmdDelete, &QPushButton::clicked, this, &frmTradeBlotter::deleteTrade);
    connect(cmdPrint, &QPushButton::clicked, this, &frmTradeBlotter::print);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(gridTrades, &controls::genGrid::Valid, this, [this](bool, bool valid, bool) {
        cmdEdit->setEnabled(valid);
        cmdDelete->setEnabled(valid);
    });

    // The first of the month as a date, never as text a locale could read
    // as another day.
    txtStartDate->setText(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    txtEndDate->setText(QDateTime(today, QTime(0, 0)));

    resize(BlotterWidthTwips / BlotterTwipsPerPixel, BlotterHeightTwips / BlotterTwipsPerPixel);
    setMinimumSize(sizeHint().boundedTo(QSize(BlotterWidthTwips, BlotterHeightTwips) / BlotterTwipsPerPixel));
    m_widenedTo = width();
    widenToColumns();
    // The grid widens its columns of values to what each load brings.
    connect(gridTrades->view()->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!m_widenQueued) {
            m_widenQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_widenQueued = false;
                widenToColumns();
            });
        }
    });
}

void frmTradeBlotter::widenToColumns()
{
    // Eleven columns of headers, amounts and dates are wider than the
    // window's design width: the Net amount would wait behind the scroll bar.
    if (width() != m_widenedTo)
        return;
    layout()->activate();
    int wanted = width() + gridTrades->columnsWidth() - gridTrades->width();
    const QScreen* shownOn = parentWidget() ? parentWidget()->screen() : screen();
    const QRect room = shownOn ? shownOn->availableGeometry() : QRect();
    if (shownOn)
        wanted = std::min(wanted, room.width());
    if (wanted > width()) {
        resize(wanted, height());
        // Widened where it stands, it keeps within its screen.
        const int past = frameGeometry().right() - room.right();
        if (isVisible() && shownOn && past > 0)
            move(std::max(room.left(), x() - past), y());
    }
    m_widenedTo = width();
}

frmTradeBlotter::~frmTradeBlotter() = default;

TradeBlotterFilter frmTradeBlotter::enteredFilter() const
{
    return {.accountId = txtAccount->id(), .productId = txtProduct->id(), .firstDay = enteredDay(txtStartDate),
            .lastDay = enteredDay(txtEndDate)};
}

bool frmTradeBlotter::refusedReversedPeriod()
{
    // A date that does not read would widen the period to every day.
    if (controls::refuseUnreadEntry({{txtStartDate, QStringLiteral("Start Date")}, {txtEndDate, QStringLiteral("End Date")}}))
        return true;
    // A period that ends before it begins holds no trade: said, neither shown nor printed as an empty list.
    const TradeBlotterFilter entered = enteredFilter();
    if (!entered.firstDay.isValid() || !entered.lastDay.isValid() || entered.firstDay <= entered.lastDay)
        return false;
    AppMsgBox(QStringLiteral("The start date is after the end date."), vbOKOnly | vbExclamation, BlotterTitle);
    txtStartDate->setFocus();
    return true;
}

void frmTradeBlotter::displayTrades()
{
    if (refusedReversedPeriod())
        return; // Print stays as it was: nothing new was displayed
    cmdPrint->setEnabled(true);
    const TradeBlotterFilter entered = enteredFilter();
    if (txtAccount->id() == 0 && AppMsgBox(AllAccountsQuestion, vbYesNo) != vbYes)
        return;
    m_shown = entered;
    const TradeBlotterFilter::Condition condition = m_shown.condition();
    const QString current = gridTrades->currentKey();
    gridTrades->setSpecialFilter(condition.sql, condition.params);
    gridTrades->SetOwnerid(1);
    afterReload(current);
}

void frmTradeBlotter::afterReload(const QString& current)
{
    // The grid puts its first row current when it loads; here Edit and Delete
    // wait for a trade the user picks, so a stray click never changes one.
    // The trade the user stood on stays current while it is listed.
    gridTrades->ClearSelectedKeepingCurrent(current);
    showCount();
}

void frmTradeBlotter::showCount()
{
    setWindowTitle(QStringLiteral("%1 - %2 Trades").arg(BlotterTitle).arg(gridTrades->nNumFound()));
}

void frmTradeBlotter::editTrade()
{
    const QString current = gridTrades->currentKey();
    gridTrades->Edit();
    afterReload(current);
}

void frmTradeBlotter::deleteTrade()
{
    const QString current = gridTrades->currentKey();
    gridTrades->Delete();
    afterReload(current);
}

void frmTradeBlotter::print()
{
    // The report's period is what the date fields hold: reversed, it would print nothing.
    if (refusedReversedPeriod())
        return;
    m_shown.toReportItems(asNames, alIDs);
    // The period of the report is what the date fields hold now.
    asNames[1] = isoText(enteredDay(txtStartDate));
    asNames[2] = isoText(enteredDay(txtEndDate));
    if (!m_printing.printDefaults)
        return;
    // Hidden while the reports run, so that a report window opened meanwhile
    // is not under a modal window.
    hide();
    if (m_printing.printDefaults(asNames, alIDs) == 0 && m_printing.openSelection)
        m_printing.openSelection(*this);
    show();
}

int frmTradeBlotter::GetReportIDs(QStringList& names, QList<int>& ids) const
{
    names = asNames;
    ids = alIDs;
    return int(ids.size());
}

frmTradeBlotter* ShowTradeBlotter(DBase& db, QWidget* mainWindow)
{
    auto* window = new frmTradeBlotter(db, shell::recordAccess(), sessionChangeStamps(), mainWindow);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    return window;
}

} // namespace tavrell::trading
