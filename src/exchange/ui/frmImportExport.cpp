#include "exchange/ui/frmImportExport.h"

#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "exchange/ImportFile.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/OfficeLocation.h"
#include "foundation/Options.h"
#include "foundation/PlainTip.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"
#include "shell/CodeListEdits.h"
#include "shell/SessionDefaults.h"
#include "exchange/ExportFile.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace tavrell::exchange {

namespace {

const QString ioSection = QStringLiteral("IO");

// The ledger account boxes of the Reporting Period page with their IO tags.
struct AccountBox {
    int tag;
    const char* name;
    const char* caption;
};
const AccountBox accountBoxes[] = {
    {4, "txtARAccount", "Accounts Receivable Asset Account"},
    {3, "txtBankAccount", "Bank Account for Payment Deposits"},
    {5, "txtPSAccount", "Products/Services"},
    {6, "txtExpensesAccount", "Expenses"},
    {7, "txtInterestAccount", "Interest"},
    {8, "txtTaxesAccount", "Taxes"},
    {12, "txtAdjustmentsAccount", "Adjustments/Ref/FC"},
    {9, "txtTrustAccount", "Trust Account for Unspecified Retainer Books"},
};

// The Format page's lines are a field's name, two tabs and its target, as
// the field map gives them; drawn as they stand, each target lands on the tab
// stop its name's width reaches and the targets zigzag. The target is drawn
// under the heading's "Mapped To" instead, the name cut short with "..." where
// it reaches that column.
class FieldLineDelegate : public QStyledItemDelegate {
public:
    FieldLineDelegate(QLabel* heading, QAbstractItemView* view)
        : QStyledItemDelegate(view), m_heading(heading), m_view(view)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString line = opt.text;
        const qsizetype tabs = line.lastIndexOf(QLatin1String("\t\t"));
        if (tabs < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        const int column = qMax(text.left(), opt.rect.left() + targetOffset());
        const int gap = opt.fontMetrics.horizontalAdvance(u' ');
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active)  ? QPalette::Normal
                                                                                 : QPalette::Inactive;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect nameRect(text.left(), text.top(), qMax(0, column - gap - text.left()), text.height());
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          opt.fontMetrics.elidedText(line.left(tabs).trimmed(), Qt::ElideRight, nameRect.width()));
        painter->drawText(QRect(column, text.top(), qMax(0, text.right() - column + 1), text.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, line.mid(tabs + 2));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Wide enough for the target where it stands, so that the list scrolls to it.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString line = index.data(Qt::DisplayRole).toString();
        const qsizetype tabs = line.lastIndexOf(QLatin1String("\t\t"));
        if (tabs >= 0)
            size.setWidth(qMax(size.width(), targetOffset() + option.fontMetrics.horizontalAdvance(line.mid(tabs + 2))
                                                 + 2 * option.fontMetrics.horizontalAdvance(u' ')));
        return size;
    }

private:
    // Where "Mapped To" stands in the heading, from the list's left edge.
    int targetOffset() const
    {
        const QString heading = m_heading->text();
        const qsizetype at = heading.indexOf(QLatin1String("Mapped To"));
        const int offset = m_heading->fontMetrics().horizontalAdvance(heading.left(qMax<qsizetype>(0, at)));
        const QPoint global = m_heading->mapToGlobal(m_heading->contentsRect().topLeft() + QPoint(offset, 0));
        return m_view->viewport()->mapFromGlobal(global).x();
    }

    QLabel* m_heading;
    QAbstractItemView* m_view;
};

QGroupBox* framePage(const char* name, const QString& caption)
{
    auto* frame = new QGroupBox(caption);
    frame->setObjectName(QString::fromLatin1(name));
    return frame;
}

/// A failure's reason with the wizard's last words: the reason a sentence of
/// its own, since a system's or an engine's reason often ends without a stop
/// ("Unable to open x.csv: No such file or directory").
QString canceledText(const QString& reason)
{
    QString text = reason.trimmed();
    if (!text.isEmpty() && !text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?'))
        text += u'.';
    return text + QStringLiteral(" Operation Canceled.");
}

} // namespace

frmImportExport::frmImportExport(DBase& db, const WizardContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_db(db)
    , m_options(context.options)
    , m_session(context.session)
    , m_operations(context.operations)
    , m_contactDefaults(context.contactDefaults)
    , m_targets(context.userFields)
{
    setObjectName(QStringLiteral("frmImportExport"));
    setWindowTitle(QStringLiteral("Import/Export Wizard"));
    buildPages();
    loadSettings();
    setFixedSize(sizeHint().expandedTo(QSize(500, 380)));
}

frmImportExport::~frmImportExport() = default;

void frmImportExport::buildPages()
{
    m_pages = new QStackedWidget;

    // The first page: operation, file, separator.
    QGroupBox* frameMain = framePage("frameMain", QStringLiteral("Import/Export"));
    auto* intro = new QLabel(QStringLiteral("Please select the type of import or export and enter the name of the data file.  "
                                            "Press Next and the Import/Export wizard will guide you through the rest of the process."));
    intro->setWordWrap(true);
    lstType = new QListWidget;
    lstType->setObjectName(QStringLiteral("lstType"));
    txtFile = new QLineEdit;
    txtFile->setObjectName(QStringLiteral("txtFile"));
    cmdFileBrowse = new QPushButton(QStringLiteral(".."));
    cmdFileBrowse->setObjectName(QStringLiteral("cmdFileBrowse"));
    cmdFileBrowse->setFixedWidth(32);
    chkNew = new QCheckBox(QStringLiteral("Create New Contact Even if Name is Found"));
    chkNew->setObjectName(QStringLiteral("chkNew"));
    chkNew->setChecked(true);
    lblSeparator = new QLabel(QStringLiteral("Fields are Separated by"));
    cmbSeparator = new QComboBox;
    cmbSeparator->setObjectName(QStringLiteral("cmbSeparator"));
    cmbSeparator->addItems({QStringLiteral("Commas"), QStringLiteral("Tabs")});
    {
        auto* grid = new QGridLayout(frameMain);
        grid->addWidget(intro, 0, 0, 1, 3);
        grid->addWidget(lstType, 1, 0, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("File")), 2, 0);
        grid->addWidget(txtFile, 2, 1);
        grid->addWidget(cmdFileBrowse, 2, 2);
        grid->addWidget(chkNew, 3, 0, 1, 3);
        auto* sep = new QHBoxLayout;
        sep->addWidget(lblSeparator);
        sep->addWidget(cmbSeparator);
        sep->addStretch();
        grid->addLayout(sep, 4, 0, 1, 3);
        // An export hides the import's boxes; their room stays, so that the
        // list and the file box do not move under the pointer from one
        // operation to the next.
        for (QWidget* importOnly : std::initializer_list<QWidget*>{chkNew, lblSeparator, cmbSeparator}) {
            QSizePolicy policy = importOnly->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            importOnly->setSizePolicy(policy);
        }
    }
    m_pages->addWidget(frameMain);

    // The Format page: the field map.
    QGroupBox* frameFormat = framePage("frameFormat", QStringLiteral("Format"));
    lstFields = new QListWidget;
    lstFields->setObjectName(QStringLiteral("lstFields"));
    cmdMap = new QPushButton(QStringLiteral("Map To"));
    cmdMap->setObjectName(QStringLiteral("cmdMap"));
    cmdClear = new QPushButton(QStringLiteral("Clear"));
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    {
        auto* grid = new QGridLayout(frameFormat);
        auto* heading = new QLabel(QStringLiteral("Fields                                     Mapped To"));
        lstFields->setItemDelegate(new FieldLineDelegate(heading, lstFields));
        grid->addWidget(heading, 0, 0);
        grid->addWidget(lstFields, 1, 0, 3, 1);
        grid->addWidget(cmdMap, 1, 1);
        grid->addWidget(cmdClear, 2, 1);
        grid->setRowStretch(3, 1);
    }
    m_pages->addWidget(frameFormat);

    // The Reporting Period page of the ledger exports.
    QGroupBox* frameDateRange = framePage("frameDateRange", QStringLiteral("Reporting Period"));
    {
        auto* grid = new QGridLayout(frameDateRange);
        auto* text = new QLabel(QStringLiteral("Please supply the following information for posting your financial transactions.  "
                                               "Press F1 for help and important information about posting transactions."));
        text->setWordWrap(true);
        grid->addWidget(text, 0, 0, 1, 4);
        int row = 1;
        for (const AccountBox& box : accountBoxes) {
            if (box.tag == 5)   // the accounts a bill's parts go to
                grid->addWidget(new QLabel(QStringLiteral("Disbursement Accounts for Invoices/Sales")), row++, 0, 1, 4);
            auto* edit = new QLineEdit;
            edit->setObjectName(QString::fromLatin1(box.name));
            m_accounts.insert(box.tag, edit);
            grid->addWidget(new QLabel(QString::fromLatin1(box.caption)), row, 0, 1, 2);
            grid->addWidget(edit, row, 2, 1, 2);
            ++row;
        }
        txtStartDate = new controls::vText;
        txtStartDate->setObjectName(QStringLiteral("txtStartDate"));
        txtStartDate->setTexttype(FieldType::Date);
        txtEndDate = new controls::vText;
        txtEndDate->setObjectName(QStringLiteral("txtEndDate"));
        txtEndDate->setTexttype(FieldType::Date);
        grid->addWidget(new QLabel(QStringLiteral("Transactions Dated From")), row, 0);
        grid->addWidget(txtStartDate, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("To")), row, 2);
        grid->addWidget(txtEndDate, row, 3);
    }
    m_pages->addWidget(frameDateRange);

    // The last page: ready text, employee, status.
    QGroupBox* frameFinish = framePage("frameFinish", QStringLiteral("Ready!"));
    lblReady = new QLabel;
    lblReady->setTextFormat(Qt::PlainText);
    lblReady->setObjectName(QStringLiteral("lblReady"));
    lblReady->setWordWrap(true);
    lblEmployee = new QLabel(QStringLiteral("Employee"));
    txtEmployee = new controls::LUText(m_db);
    txtEmployee->setObjectName(QStringLiteral("txtEmployee"));
    txtStatus = new QPlainTextEdit(QStringLiteral("Status:"));
    txtStatus->setObjectName(QStringLiteral("txtStatus"));
    txtStatus->setReadOnly(true);
    {
        auto* grid = new QGridLayout(frameFinish);
        grid->addWidget(lblReady, 0, 0, 1, 2);
        grid->addWidget(lblEmployee, 1, 0);
        grid->addWidget(txtEmployee, 1, 1);
        grid->addWidget(txtStatus, 2, 0, 1, 2);
    }
    m_pages->addWidget(frameFinish);

    cmdCancel = new QPushButton(QStringLiteral("&Cancel"));
    cmdPrevious = new QPushButton(QStringLiteral("&Previous"));
    cmdNext = new QPushButton(QStringLiteral("&Next"));
    cmdFinish = new QPushButton(QStringLiteral("&Finish"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdFinish->setObjectName(QStringLiteral("cmdFinish"));
    cmdPrevious->setEnabled(false);
    cmdFinish->setEnabled(false);
    cmdNext->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    buttons->addWidget(cmdPrevious);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdFinish);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    m_mapMenu = new QMenu(this);
    m_mapMenu->setObjectName(QStringLiteral("mnMenu"));

    connect(lstType, &QListWidget::currentRowChanged, this, &frmImportExport::chooseOperation);
    connect(cmdFileBrowse, &QPushButton::clicked, this, &frmImportExport::browse);
    connect(cmdNext, &QPushButton::clicked, this, &frmImportExport::goNext);
    connect(cmdPrevious, &QPushButton::clicked, this, &frmImportExport::goPrevious);
    connect(cmdFinish, &QPushButton::clicked, this, &frmImportExport::finishOrClose);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdMap, &QPushButton::clicked, this, &frmImportExport::openMapMenu);
    connect(lstFields, &QListWidget::itemDoubleClicked, this, &frmImportExport::openMapMenu);
    connect(cmdClear, &QPushButton::clicked, this, &frmImportExport::clearSelected);
}

void frmImportExport::loadSettings()
{
    for (const ImportExportMode mode : modesInListOrder()) {
        const std::optional<Right> right = modeRight(mode);
        if (!m_operations.has(mode) || (right && !m_session.Rights(*right)))
            continue;
        auto* item = new QListWidgetItem(modeCaption(mode), lstType);
        item->setData(Qt::UserRole, int(mode));
    }
    SelectByItemData(lstType, m_options.GetOption(1, ioSection, 0).toInt());
    if (lstType->count() > 0 && lstType->currentRow() < 0)
        lstType->setCurrentRow(0);
    if (lstType->count() == 0) {
        // Say so rather than offer a page flow that could run nothing.
        auto* none = new QListWidgetItem(QStringLiteral("No import or export is available to you."), lstType);
        none->setFlags(Qt::NoItemFlags);
        cmdNext->setEnabled(false);
        lblSeparator->hide();
        cmbSeparator->hide();
        chkNew->hide();
    }
    chooseOperation();

    txtFile->setText(m_options.GetOption(2, ioSection, QString()).toString());
    for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it)
        it.value()->setText(m_options.GetOption(it.key(), ioSection, QString()).toString());
    // The period continues the day after the last export's end.
    // Stored as an ISO date; older settings hold the regional short date,
    // whose two-digit year reads in the century a date box gives it ("25"
    // is 2025, not 1925: the period would have restarted a century back).
    const QString storedEnd = m_options.GetOption(11, ioSection, QString()).toString();
    QDate lastEnd = QDate::fromString(storedEnd, Qt::ISODate);
    if (!lastEnd.isValid())
        if (const auto regional = ReadDateTimeText(storedEnd); regional && regional->date() != ZeroDate())
            lastEnd = regional->date();
    const QDate today = QDate::currentDate();
    txtStartDate->setText(lastEnd.isValid() ? lastEnd.addDays(1) : QDate(today.year(), today.month(), 1));
    txtEndDate->setText(today);
    cmbSeparator->setCurrentIndex(m_options.GetOption(13, ioSection, 0).toInt() == 0 ? 0 : 1);
}

void frmImportExport::chooseOperation()
{
    QListWidgetItem* item = lstType->currentItem();
    if (!item)
        return;
    m_mode = ImportExportMode(item->data(Qt::UserRole).toInt());
    const bool import = isImportMode(m_mode);
    lblSeparator->setVisible(import);
    cmbSeparator->setVisible(import);
    chkNew->setVisible(import);
}

QString frmImportExport::fileFilter() const
{
    switch (m_mode) {
    case ImportExportMode::ExportContacts:
    case ImportExportMode::LedgerToCsv: return QStringLiteral("Comma Separated Values |*.csv");
    case ImportExportMode::LedgerToQuickbooks: return QStringLiteral("QuickBooks IIF File |*.iif");
    default: return QStringLiteral("Import Files (*.csv, *.tab, *.iif, *.txt)|*.csv; *.tab; *.iif; *.txt");
    }
}

void frmImportExport::browse()
{
    const bool mustExist = isImportMode(m_mode);
    const QString chosen = mustExist ? BrowseForFile(txtFile->text(), fileFilter(), true, this)
                                     : AskSaveFileName(txtFile->text(), this, fileFilter());
    if (chosen.isEmpty())
        return;
    txtFile->setText(chosen);
    if (!mustExist)
        m_replaceConfirmed = chosen.trimmed();
}

void frmImportExport::showPage(Page page)
{
    m_page = page;
    m_pages->setCurrentIndex(int(page));
    const bool last = page == Page::Finish;
    cmdNext->setEnabled(!last);
    cmdFinish->setEnabled(last);
    cmdPrevious->setEnabled(page != Page::Main);
}

void frmImportExport::loadEmployees()
{
    if (txtEmployee->lookuptype() == controls::LookupKind::Employee)
        return;
    // The first entry stands for every employee whose records the user may
    // see (id 0), and the box starts on it: nothing chosen yet.
    txtEmployee->setIncludeAll(1);
    txtEmployee->setLookuptype(controls::LookupKind::Employee);
    txtEmployee->setId(0);
}

void frmImportExport::showFinishPage(const QString& ready, bool employee)
{
    lblReady->setText(ready);
    loadEmployees();
    lblEmployee->setVisible(employee);
    txtEmployee->setVisible(employee);
    showPage(Page::Finish);
}

void frmImportExport::goNext()
{
    if (!lstType->currentItem()) {
        AppMsgBox(QStringLiteral("Please select the type of import or export."));
        return;
    }
    cmdPrevious->setEnabled(true);
    if (m_page == Page::Main) {
        if (m_mode == ImportExportMode::ExportContacts) {
            showFinishPage(QStringLiteral("The Import/Export Wizard is ready to export your data to a CSV file.  To finish, "
                                          "enter the Employee(s) whose data you wish to export and press Finish."),
                           true);
        } else if (isImportMode(m_mode)) {
            const QString path = txtFile->text().trimmed();
            if (path.isEmpty() || !QFileInfo(path).isFile()) {
                AppMsgBox(QStringLiteral("You must enter an existing valid file."));
                txtFile->setFocus();
                return;
            }
            QStringList header;
            try {
                header = ImportFileReader::readHeader(path, FieldSeparator(cmbSeparator->currentIndex() == 0 ? 0 : 1));
            } catch (const std::exception& e) {
                AppMsgBox(QString::fromStdString(e.what()));
                return;
            }
            m_map = FieldMap(header, m_targets, m_mode);
            if (m_map.size() == 0) {
                AppMsgBox(QStringLiteral("No data fields found in file."));
                return;
            }
            refreshFieldLines();
            rebuildMapMenu();
            showPage(Page::Format);
        } else {
            showPage(Page::DateRange);
        }
        return;
    }
    if (m_page == Page::Format) {
        const QString missing = m_map.missingRequired(m_mode, m_targets);
        if (!missing.isEmpty()) {
            AppMsgBox(missing);
            return;
        }
        loadEmployees();
        txtEmployee->setId(m_session.userId());
        showFinishPage(QStringLiteral("The Import/Export Wizard is ready to import your data from the specified file.  "
                                      "Press Finish to continue."),
                       false);
        return;
    }
    if (m_page == Page::DateRange) {
        if (!checkPeriod())
            return;
        loadEmployees();
        txtEmployee->setId(m_session.userId());
        showFinishPage(QStringLiteral("The Import/Export Wizard is ready to post your billing transactions.  To finish, "
                                      "enter the Employee(s) whose transactions you wish to post and press Finish."),
                       true);
    }
}

bool frmImportExport::checkPeriod()
{
    // The accounts in the order the page asks for them, then the two dates.
    const std::pair<int, const char*> required[] = {
        {4, "You must enter an Asset account."},
        {3, "You must enter a Deposit account."},
        {5, "You must enter a Products/Services Disbursement account."},
        {8, "You must enter a Taxes Disbursement account."},
        {6, "You must enter an Expenses Disbursement account."},
        {7, "You must enter an Interest Disbursement account."},
        {12, "You must enter an Adjustments, Refunds, and Finance Charges Disbursement account."},
        {9, "You must enter a Trust account."},
    };
    for (const auto& [tag, message] : required) {
        QLineEdit* box = m_accounts.value(tag);
        if (box->text().trimmed().isEmpty()) {
            AppMsgBox(QString::fromLatin1(message));
            box->setFocus();
            return false;
        }
    }
    // A date that does not read is refused as typed, not as an empty box.
    if (controls::refuseUnreadEntry({{txtStartDate, QStringLiteral("Transactions Dated From")},
                                     {txtEndDate, QStringLiteral("Transactions Dated To")}}))
        return false;
    if (txtStartDate->text().isNull()) {
        AppMsgBox(QStringLiteral("You must enter a start date."));
        txtStartDate->setFocus();
        return false;
    }
    if (txtEndDate->text().isNull()) {
        AppMsgBox(QStringLiteral("You must enter an end date."));
        txtEndDate->setFocus();
        return false;
    }
    // The period continues the day after the last export's end: exported
    // again the same day it starts after it ends. Such a period holds
    // nothing, and a file of headings under "Finished" would read as a post
    // done; the user picks the dates instead.
    if (txtStartDate->text().toDate() > txtEndDate->text().toDate()) {
        AppMsgBox(QStringLiteral("Nothing is left to export in this period: it starts on %1, after its end on %2. "
                                 "Enter the dates of the transactions to export.")
                      .arg(txtStartDate->displayText(), txtEndDate->displayText()));
        txtStartDate->setFocus();
        return false;
    }
    return true;
}

void frmImportExport::goPrevious()
{
    cmdNext->setEnabled(true);
    cmdFinish->setEnabled(false);
    switch (m_page) {
    case Page::Finish:
        if (isImportMode(m_mode))
            showPage(Page::Format);
        else if (m_mode == ImportExportMode::ExportContacts)
            showPage(Page::Main);
        else
            showPage(Page::DateRange);
        break;
    case Page::Format:
    case Page::DateRange: showPage(Page::Main); break;
    case Page::Main: cmdPrevious->setEnabled(false); break;
    }
}

void frmImportExport::refreshFieldLines()
{
    const int row = lstFields->currentRow();
    lstFields->clear();
    for (int i = 0; i < m_map.size(); ++i)
        lstFields->addItem(m_map.line(i));
    if (row >= 0 && row < lstFields->count())
        lstFields->setCurrentRow(row);
}

void frmImportExport::rebuildMapMenu()
{
    m_mapMenu->clear();
    const QList<const ImportTargetList*> lists = m_targets.listsForMode(m_mode);
    const auto addTargets = [this](QMenu* menu, const ImportTargetList* list) {
        // The fixed labels carry their access keys; a user field's is its
        // description as typed at its workstation, "Fees & Charges" included.
        const bool userFields = list->table == ImportTargetTable::ContactUserFields
                                || list->table == ImportTargetTable::ContactUserFields2
                                || list->table == ImportTargetTable::ProjectUserFields;
        for (const ImportTarget& target : list->targets)
            menu->addAction(userFields ? plainMenuText(target.label) : target.label, this,
                            [this, target] { mapSelected(target); });
    };
    if (lists.size() == 1) {   // the schedule import's one list stands alone
        m_mapMenu->setTitle(lists.first()->caption);
        addTargets(m_mapMenu, lists.first());
        return;
    }
    for (const ImportTargetList* list : lists) {
        QMenu* sub = m_mapMenu->addMenu(list->caption);
        addTargets(sub, list);
        // An office without user fields of a set: its list would open on nothing.
        sub->menuAction()->setEnabled(!list->targets.isEmpty());
    }
}

void frmImportExport::openMapMenu()
{
    m_mapMenu->popup(cmdMap->mapToGlobal(QPoint(0, cmdMap->height())));
}

int frmImportExport::selectedFieldRow() const
{
    // The list's current line is not always selected (the list takes one
    // with the focus, Ctrl+click deselects it): Map To and Clear act on the
    // line the user sees selected, or on none.
    const QModelIndexList selected = lstFields->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void frmImportExport::mapSelected(const ImportTarget& target)
{
    const int row = selectedFieldRow();
    if (row < 0)
        return;
    m_map.map(row, target);
    lstFields->item(row)->setText(m_map.line(row));
}

void frmImportExport::clearSelected()
{
    const int row = selectedFieldRow();
    if (row < 0)
        return;
    m_map.clear(row);
    lstFields->item(row)->setText(m_map.line(row));
}

void frmImportExport::ShowStatus(const QString& text)
{
    txtStatus->moveCursor(QTextCursor::End);
    txtStatus->insertPlainText(QStringLiteral("\n") + text);
    // A long run adds a line per record: the window repaints a few times a
    // second, which is what the user can see, not after every line.
    if (!m_repaint.isValid() || m_repaint.elapsed() > 100) {
        txtStatus->verticalScrollBar()->setValue(txtStatus->verticalScrollBar()->maximum());
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_repaint.start();
    }
}

QString frmImportExport::statusText() const
{
    return txtStatus->toPlainText();
}

void frmImportExport::finishOrClose()
{
    if (m_ran) {
        saveSettings();
        accept();
        return;
    }
    if (txtFile->text().trimmed().isEmpty()) {
        AppMsgBox(QStringLiteral("You must enter a path and file to export to."));
        browse();
        return;
    }
    const QString target = txtFile->text().trimmed();
    // The office's own database (or a journal of it), typed or picked by
    // mistake: the finished export would be renamed over the file the
    // program has open, and the office would be gone.
    if (!isImportMode(m_mode) && m_db.settings().engine == Engine::SQLite) {
        if (const std::optional<QString> part = officeFileNamed(m_db.settings().path, target)) {
            AppMsgBox(QStringLiteral("The file %1 is %2: an export written there would destroy the office.  "
                                     "Please enter another file to export to.")
                          .arg(QDir::toNativeSeparators(target),
                               part->isEmpty() ? QStringLiteral("the office database itself")
                                               : QStringLiteral("a journal of the office database")));
            browse();
            return;
        }
    }
    // The file box keeps the last operation's file, often the file an import
    // read: an export replaces a file of that name only when the user says so
    // (the save dialog of ".." asked already for the file it gave).
    if (!isImportMode(m_mode) && QFileInfo(target).isFile() && target != m_replaceConfirmed) {
        if (AppMsgBox(QStringLiteral("The specified file already exists.  Do you wish to overwrite it?"), vbYesNo) != vbYes)
            return;
        m_replaceConfirmed = target;
    }
    HourglassOn();
    cmdCancel->hide();
    cmdPrevious->hide();
    cmdNext->hide();
    cmdFinish->setText(QStringLiteral("Close"));
    cmdFinish->setEnabled(false);
    m_ran = true;
    {
        const QScopedValueRollback running(m_running, true);
        if (isImportMode(m_mode))
            runImport();
        else
            runExport();
    }
    txtStatus->verticalScrollBar()->setValue(txtStatus->verticalScrollBar()->maximum());
    cmdFinish->setEnabled(true);
    // Close is all that is left: the focus goes to it (the disabled button
    // had let it go) and Enter presses it, the default Next being hidden.
    cmdFinish->setDefault(true);
    cmdFinish->setFocus();
    HourglassOff();
}

bool frmImportExport::mappedHeader(const QStringList& header) const
{
    // The names, not only their count: a file saved again with its columns
    // in another order would put each value into another field's target.
    if (header.size() != m_map.size())
        return false;
    for (int i = 0; i < m_map.size(); ++i)
        if ((header[i].isEmpty() ? QStringLiteral("BLANK") : header[i]) != m_map.at(i).name)
            return false;
    return true;
}

void frmImportExport::runImport()
{
    // The file is read twice, a part at a time: once to find the records that
    // cannot be imported before anything is written, once to import the
    // others; a file of any length takes the same memory.
    const QString path = txtFile->text().trimmed();
    const FieldSeparator separator(cmbSeparator->currentIndex() == 0 ? FieldSeparator::Comma : FieldSeparator::Tab);
    std::unique_ptr<ImportFileStream> stream;
    QList<ImportProblem> problems;
    int good = 0;
    // Every run that ends before its records are in says so in the status
    // box too, where the user reads how the run went once the message is gone.
    const auto cancelled = [this] { ShowStatus(QStringLiteral("Import cancelled: nothing was imported.")); };
    try {
        ImportFileStream check(path, separator);
        if (!mappedHeader(check.header())) {
            AppMsgBox(QStringLiteral("The file's header has changed since its fields were mapped. Operation Canceled."));
            cancelled();
            return;
        }
        good = check.countGood(&problems);
        stream = std::make_unique<ImportFileStream>(path, separator);
    } catch (const std::exception& e) {
        AppMsgBox(canceledText(QString::fromStdString(e.what())));
        cancelled();
        return;
    }
    // A file of its header alone (a spreadsheet's empty template, an export
    // of nobody) imported nothing under "Finished", as though it had worked.
    if (good == 0 && problems.isEmpty()) {
        HourglassOff();
        AppMsgBox(canceledText(QStringLiteral("The file %1 holds no records below its header: there is nothing to import.")
                                   .arg(QDir::toNativeSeparators(path))));
        HourglassOn();
        cancelled();
        return;
    }
    if (!problems.isEmpty()) {
        for (const ImportProblem& p : problems)
            ShowStatus(p.text);
        HourglassOff();
        const QString refused = QStringLiteral("%1 record(s) of the file cannot be imported (see the status box).")
                                    .arg(problems.size());
        // Without a good record there is nothing to offer: the run ends as a
        // failed run does, nothing written.
        if (good == 0) {
            AppMsgBox(canceledText(refused));
            HourglassOn();
            cancelled();
            return;
        }
        const int answer = AppMsgBox(refused + QStringLiteral("  Import the other %1 record(s)?").arg(good), vbYesNo);
        HourglassOn();
        if (answer != vbYes) {
            cancelled();
            return;
        }
    }
    ImportOptions options;
    options.createNewContact = chkNew->isChecked();
    options.ownerId = m_session.userId();
    options.visibility = Visibility::of(m_session);
    options.hasRight = [this](Right right) { return m_session.Rights(right); };
    options.defaults = m_contactDefaults;
    std::unique_ptr<ImportRecordWriter> writer = m_operations.importer(m_mode, options);
    if (!writer) {
        AppMsgBox(QStringLiteral("This import is not available. Operation Canceled."));
        cancelled();
        return;
    }
    QProgressDialog progress(QStringLiteral("Importing records..."), QStringLiteral("Cancel"), 0, good, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    const QScopedValueRollback shown(m_progress, &progress);
    ImportObserver observer;
    observer.status = [this](const QString& line) { ShowStatus(line); };
    observer.progress = [&progress](int done, int) {
        progress.setValue(done);
        QApplication::processEvents();
        return !progress.wasCanceled();
    };
    // The problems were said above: the second reading passes them over. It
    // must meet the records the check counted: a file cut short, written on
    // or replaced meanwhile would end the run early under "Finished", the
    // rest of the file left out without a word, or import records nobody
    // checked. Refused, the run is rolled back as a cancel is.
    int delivered = 0;
    const ImportDriver::RecordSource source = [&](int count) {
        const int wanted = qMin(count, good - delivered);
        QList<ImportRecord> part = stream->next(wanted);
        delivered += int(part.size());
        if (part.size() < wanted || (delivered == good && !stream->next(1).isEmpty()))
            throw std::runtime_error(QStringLiteral("The file %1 changed while its records were imported: it no longer "
                                                    "holds the %2 record(s) that were checked.  Nothing was imported.")
                                         .arg(QDir::toNativeSeparators(path), QString::number(good))
                                         .toStdString());
        return part;
    };
    try {
        const ImportResult result = ImportDriver::ImportRecords(m_db, source, good, m_map, *writer, observer, m_batchSize);
        progress.reset();
        if (result.cancelled) {
            cancelled();
            return;
        }
    } catch (const DbError& e) {
        progress.reset();
        AppMsgBox(canceledText(e.text()));
        cancelled();
        return;
    } catch (const std::exception& e) {
        progress.reset();
        AppMsgBox(canceledText(QString::fromStdString(e.what())));
        cancelled();
        return;
    }
    ShowStatus(QStringLiteral("Finished"));
}

void frmImportExport::runExport()
{
    ExchangeOperations::ExportRun run = m_operations.exporter(m_mode);
    if (!run) {
        AppMsgBox(QStringLiteral("This export is not available. Operation Canceled."));
        return;
    }
    ExportRequest request;
    request.mode = m_mode;
    request.file = txtFile->text().trimmed();
    request.employeeId = txtEmployee->id();
    request.visibility = Visibility::of(m_session);
    request.start = txtStartDate->text().toDate();
    request.end = txtEndDate->text().toDate();
    for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it)
        request.accounts.insert(it.key(), it.value()->text().trimmed());
    request.status = [this](const QString& line) { ShowStatus(line); };
    QProgressDialog progress(QStringLiteral("Exporting..."), QStringLiteral("Cancel"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const QScopedValueRollback shown(m_progress, &progress);
    request.progress = [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    };
    try {
        run(m_db, request);
        progress.reset();
        m_ledgerPosted = m_mode == ImportExportMode::LedgerToQuickbooks || m_mode == ImportExportMode::LedgerToCsv;
    } catch (const ExportCancelled&) {
        progress.reset();
        ShowStatus(QStringLiteral("Export cancelled: no file was written."));
    } catch (const std::exception& e) {
        progress.reset();
        const QString text = QString::fromStdString(e.what());
        ShowStatus(text);
        AppMsgBox(canceledText(text));
    }
}

void frmImportExport::reject()
{
    // The run goes on inside Finish: a wizard closed under it would keep
    // writing, out of sight, every record the user meant to stop. The key or
    // the close box means what the progress dialog's Cancel means, and the
    // wizard stays to say how the run ended.
    if (m_running) {
        if (m_progress)
            m_progress->cancel();
        return;
    }
    QDialog::reject();
}

void frmImportExport::saveSettings()
{
    QList<std::pair<int, QVariant>> values = {
        {1, int(m_mode)},
        {2, txtFile->text()},
        {13, cmbSeparator->currentIndex()},
    };
    // The stored period is the office's record of what was posted to the
    // ledger: the next export starts the day after its end. Only a ledger
    // export that wrote its file moves it; any other run (an import, the
    // contacts export, a ledger export that failed or was cancelled) leaves
    // it as stored, or the bills since the last posting would fall before
    // the next one's default start.
    if (m_ledgerPosted) {
        values.append({10, txtStartDate->text().toDate().toString(Qt::ISODate)});
        values.append({11, txtEndDate->text().toDate().toString(Qt::ISODate)});
    }
    for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it)
        values.append({it.key(), it.value()->text()});
    m_options.SaveOptions(ioSection, values);
}

void ShowImportExport(DBase& db, QWidget* parent)
{
    Q_UNUSED(parent);   // shown without an owner, as a window of its own
    const shell::SessionDefaults& d = shell::sessionDefaults();
    const NewContactValues defaults{d.PersonType, d.AddressToUse, {d.PhoneLabel1, d.PhoneLabel2, d.PhoneLabel3, d.PhoneLabel4}};
    frmImportExport dialog(db, {sessionOptions(), currentSession(), exchangeOperations(), sessionUserFields(), defaults});
    dialog.exec();
    if (!dialog.ran() || !isImportMode(dialog.mode()))
        return;
    try {
        refreshAfterImport(dialog.mode(), sessionChoices());
    } catch (const DbError& e) {
        AppMsgBox(e.text());
    }
}

void refreshAfterImport(ImportExportMode mode, ChoiceCache& choices)
{
    // Open views and the code-list boxes show what the import added: a
    // project's new class is a code the boxes name only once its list is
    // read again.
    QStringList lists{QStringLiteral("persontypes")};
    if (mode == ImportExportMode::ImportProjects)
        lists.append(QStringLiteral("projtypes"));
    for (const QString& tag : lists) {
        choices.LoadChoices(tag, true);
        shell::codeListChanged(tag);
    }
    // The views refill their code-list boxes on the set-up's stamp, as after
    // an edit of the lists.
    SetDataChanged(ChangeKind::Setup);
    SetDataChanged(ChangeKind::Contacts);
    SetDataChanged(ChangeKind::ContactUserFields);
    if (mode == ImportExportMode::ImportProjects)
        SetDataChanged(ChangeKind::Projects);
    if (mode == ImportExportMode::ImportBillingAccounts)
        SetDataChanged(ChangeKind::Billing);
    if (mode == ImportExportMode::ImportSchedule)
        SetDataChanged(ChangeKind::Schedule);
}

} // namespace tavrell::exchange
