/*
 * Builds the small modal picker and turns the user's choice into a row index. The constructor
 * routes OK and a double click to `pick`, and Cancel to `reject`; both record the outcome in
 * `m_cancel`. `projectTerm` must be set before `setRecordType`, which reads it once to build the
 * texts. After the dialog closes, `Cancel` has to be read first, because a cancel does not reset
 * the index of an earlier pick.
 */
#include "reports/render/ui/frmSelectItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::reports {

frmSelectItem::frmSelectItem(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectItem"));
    setWindowTitle(tr("Select Item"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("Label1"));
    m_prompt->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_ok = new QPushButton(tr("&OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOkay"));
    m_ok->setDefault(true);
    m_cancelButton = new QPushButton(tr("&Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    // 2805 x 3255 twips at 96 dots an inch.
    setFixedSize(187, 217);

    connect(m_ok, &QPushButton::clicked, this, &frmSelectItem::pick);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &frmSelectItem::pick);
    connect(m_cancelButton, &QPushButton::clicked, this, &frmSelectItem::reject);
}

QString frmSelectItem::itemWord(ReportItemKind kind, const QString& projectTerm)
{
    switch (kind) {
    case ReportItemKind::Contacts:
        return QStringLiteral("Contact");
    case ReportItemKind::Projects:
        return projectTerm;
    case ReportItemKind::InvestmentAccounts:
        return QStringLiteral("Account");
    case ReportItemKind::BillingAccounts:
        return QStringLiteral("Billing Account");
    case ReportItemKind::Products:
        return QStringLiteral("Product");
    case ReportItemKind::Employees:
        return QStringLiteral("Employee");
    case ReportItemKind::MarketingLists:
        return QStringLiteral("List");
    default:
        return {};
    }
}

void frmSelectItem::setRecordType(ReportItemKind kind)
{
    m_recordType = kind;
    const QString word = itemWord(kind, projectTerm);
    setWindowTitle(QStringLiteral("Select ") + word);
    m_prompt->setText(QStringLiteral("Please select which ") + word + QStringLiteral("'s information to chart."));
}

QString frmSelectItem::prompt() const
{
    return m_prompt->text();
}

// Row numbers run on over repeated calls: after a first call with 3 items, the first item of a
// second call is row 3.
void frmSelectItem::SetItems(const QStringList& items)
{
    m_list->addItems(items);
}

void frmSelectItem::showEvent(QShowEvent* event)
{
    // The state is cancelled until `pick` says otherwise, also when the dialog is shown again
    // after an earlier pick.
    m_cancel = true;
    // A row that is already current is kept, so a caller can preselect one.
    if (m_list->count() > 0 && m_list->currentRow() < 0)
        m_list->setCurrentRow(0);
    QDialog::showEvent(event);
}

void frmSelectItem::pick()
{
    // The row counts from 0 in the order of `SetItems`; with an empty list it is -1.
    m_selectItem = m_list->currentRow();
    m_cancel = false;
    hide();
    done(Accepted);
}

// Escape and the window's close button arrive here too, through QDialog, so they cancel just as
// the button does.
void frmSelectItem::reject()
{
    m_cancel = true;
    QDialog::reject();
}

} // namespace tavrell::reports
