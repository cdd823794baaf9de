/*
 * Builds the dialog that splits one list by status or by quantity, and hands the work to
 * `catalog::ListMerge`. `setLists` must run first: it copies the row's id and member count, which
 * the later steps use instead of the recordset. From then on signals keep the controls in step
 * with the chosen way of splitting, and each edit of the size refreshes the number of new lists.
 * `ok` checks the input again, runs the engine and closes the dialog, while `reject` records a
 * cancel.
 */
#include "lists/ui/frmSplitList.h"

#include "catalog/ListMembers.h"
#include "catalog/ListMerge.h"
#include "foundation/AppMsgBox.h"
#include "foundation/RecSet.h"
#include "lists/ListSplit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrell::lists {

frmSplitList::frmSplitList(DBase& db, catalog::DataDictionary& dictionary, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_db(db), m_dictionary(dictionary)
{
    setObjectName(QStringLiteral("frmSplitList"));
    setWindowTitle(QStringLiteral("Split List:"));

    auto* based = new QGroupBox(QStringLiteral("Split list based on"), this);
    optStatus = new QRadioButton(QStringLiteral("Status"), based);
    optStatus->setObjectName(QStringLiteral("optStatus"));
    optQuantity = new QRadioButton(QStringLiteral("Quantity"), based);
    optQuantity->setObjectName(QStringLiteral("optQuantity"));

    fraStatus = new QGroupBox(based);
    lstStatus = new QListWidget(fraStatus);
    lstStatus->setObjectName(QStringLiteral("lstStatus"));
    // The row order matters: `statusMask` turns a row's index into its bit, so sorting or
    // inserting rows here would select other statuses.
    for (const QString& name : catalog::InitListStatuses()) {
        auto* item = new QListWidgetItem(name, lstStatus);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    chkAll = new QCheckBox(QStringLiteral("All"), fraStatus);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    auto* statusLayout = new QVBoxLayout(fraStatus);
    statusLayout->addWidget(lstStatus);
    statusLayout->addWidget(chkAll);

    fraQuantity = new QGroupBox(based);
    lblListSize = new QLabel(QStringLiteral("0"), fraQuantity);
    lblListSize->setObjectName(QStringLiteral("lblListSize"));
    txtMaxNumber = new QLineEdit(fraQuantity);
    txtMaxNumber->setObjectName(QStringLiteral("txtMaxNumber"));
    txtMaxNumber->setAlignment(Qt::AlignRight);
    lblNumLists = new QLabel(QStringLiteral("0"), fraQuantity);
    lblNumLists->setObjectName(QStringLiteral("lblNumLists"));
    auto* quantityLayout = new QGridLayout(fraQuantity);
    quantityLayout->addWidget(new QLabel(QStringLiteral("Original List Size:"), fraQuantity), 0, 0);
    quantityLayout->addWidget(lblListSize, 0, 1);
    quantityLayout->addWidget(new QLabel(QStringLiteral("Max List Size:"), fraQuantity), 1, 0);
    quantityLayout->addWidget(txtMaxNumber, 1, 1);
    quantityLayout->addWidget(new QLabel(QStringLiteral("Num New Lists:"), fraQuantity), 2, 0);
    quantityLayout->addWidget(lblNumLists, 2, 1);
    quantityLayout->setRowStretch(3, 1);

    auto* basedLayout = new QGridLayout(based);
    basedLayout->addWidget(optStatus, 0, 0);
    basedLayout->addWidget(optQuantity, 0, 1);
    basedLayout->addWidget(fraStatus, 1, 0);
    basedLayout->addWidget(fraQuantity, 1, 1);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(based);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    optStatus->setChecked(true);
    // The signals are connected only below, so ticking `optStatus` has not run this slot; the call
    // sets the first enabled state.
    optionChosen();
    // One connection covers both radio buttons: they share a parent and exclude each other, so
    // choosing Quantity also toggles `optStatus`.
    connect(optStatus, &QRadioButton::toggled, this, &frmSplitList::optionChosen);
    connect(chkAll, &QCheckBox::toggled, this, &frmSplitList::allToggled);
    connect(txtMaxNumber, &QLineEdit::textChanged, this, &frmSplitList::sizeChanged);
    connect(cmdOK, &QPushButton::clicked, this, &frmSplitList::ok);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSplitList::reject);
}

frmSplitList::~frmSplitList() = default;

// With a null or exhausted recordset the id and size stay as they were; in a new dialog the id is
// then 0 and `ok` does nothing.
void frmSplitList::setLists(RecSet* lists)
{
    m_lists = lists;
    if (!lists || lists->eof())
        return;
    m_listId = lists->Cols(QStringLiteral("id")).toInt();
    // Must be set before the size box is filled, because `textChanged` runs `sizeChanged`, which
    // reads it.
    m_size = lists->Cols(QStringLiteral("Total")).toInt();
    setWindowTitle(QStringLiteral("Split List: ") + lists->Cols(QStringLiteral("ListName")).toString());
    lblListSize->setText(QString::number(m_size));
    // An empty list proposes no size: there is nothing to count out.
    txtMaxNumber->setText(m_size > 0 ? DefaultSplitSize(m_size) : QString());
    // `textChanged` is silent when the text stays the same, as with an empty list in a new dialog,
    // so the count is refreshed here as well.
    sizeChanged();
}

void frmSplitList::optionChosen()
{
    const bool byStatus = optStatus->isChecked();
    fraStatus->setEnabled(byStatus);
    chkAll->setEnabled(byStatus);
    // A widget disabled by its own call stays disabled when its parent is enabled again, so the
    // list must be told about "All" separately.
    lstStatus->setEnabled(byStatus && !chkAll->isChecked());
    fraQuantity->setEnabled(!byStatus);
    txtMaxNumber->setEnabled(!byStatus);
}

// Ticking "All" ticks each row and locks the list. Unticking it leaves the rows ticked, so the
// user can start from the full set and take statuses away.
void frmSplitList::allToggled(bool all)
{
    if (all)
        for (int i = 0; i < lstStatus->count(); ++i)
            lstStatus->item(i)->setCheckState(Qt::Checked);
    lstStatus->setEnabled(!all && optStatus->isChecked());
}

void frmSplitList::sizeChanged()
{
    const SplitSize size = CheckSplitSize(txtMaxNumber->text(), m_size);
    // A refused size blanks the count without a message while the user is typing; `ok` shows the
    // message.
    lblNumLists->setText(size.accepted() ? QString::number(size.lists) : QString());
}

int frmSplitList::statusMask() const
{
    if (chkAll->isChecked())
        return 0;
    int mask = 0;
    // Each ticked row sets the bit of its index: rows 0 and 2 ticked give 1 | 4 = 5.
    for (int i = 0; i < lstStatus->count(); ++i)
        if (lstStatus->item(i)->checkState() == Qt::Checked)
            mask |= 1 << i;
    return mask;
}

void frmSplitList::ok()
{
    // No list was loaded, so the dialog stays open and nothing is split.
    if (m_listId == 0)
        return;
    catalog::ListMerge engine(m_db, m_dictionary);
    if (optQuantity->isChecked()) {
        const SplitSize size = CheckSplitSize(txtMaxNumber->text(), m_size);
        if (!size.accepted()) {
            AppMsgBox(size.message, vbOKOnly | vbExclamation);
            txtMaxNumber->setFocus();
            txtMaxNumber->selectAll();
            return;
        }
        // An accepted size can still yield no lists; this stops before the engine is called and
        // leaves the dialog open.
        if (size.lists == 0) {
            AppMsgBox(QStringLiteral("The list has no members to split."), vbOKOnly | vbExclamation);
            return;
        }
        HourglassOn();
        // The engine tells its own errors; the dialog closes either way.
        (void)engine.SplitList(m_listId, size.largest, size.lists);
        HourglassOff();
    } else {
        HourglassOn();
        (void)engine.SplitListByStatus(m_listId, statusMask());
        HourglassOff();
    }
    // Set whatever the engine returned, so `Cancel()` being false means OK was carried out, not
    // that new lists exist.
    m_cancel = false;
    accept();
}

// Esc and the window's close button also arrive here through `QDialog`, so the flag is set for
// them as for the Cancel button.
void frmSplitList::reject()
{
    m_cancel = true;
    QDialog::reject();
}

} // namespace tavrell::lists
