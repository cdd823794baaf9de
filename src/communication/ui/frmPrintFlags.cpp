#include "communication/ui/frmPrintFlags.h"
#include "communication/DocumentMerge.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/PlainTip.h"
#include "foundation/Session.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::communication {

namespace {

constexpr int DocumentColumn = 2;

/// Cuts a long path in its middle, so that both the drive or top folders and
/// the file's name stay in sight.
class MiddleElidingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

} // namespace

QList<std::pair<QString, int>> FlagEmployees(const QList<VisibleUser>& users)
{
    QList<std::pair<QString, int>> employees;
    for (const VisibleUser& u : users)
        if (UserKind(u.UserType) == UserKind::Employee)
            employees << std::pair{u.Name, u.ID};
    return employees;
}

frmPrintFlags::frmPrintFlags(FlagsEnvironment env, QWidget* parent) : QDialog(parent), m_env(std::move(env))
{
    setWindowTitle(QStringLiteral("Print Flagged Mailings"));
    txtEmployee = new QComboBox(this);
    for (const auto& [name, id] : m_env.employees)
        txtEmployee->addItem(name, id);
    const int own = txtEmployee->findData(m_env.userId);
    txtEmployee->setCurrentIndex(own >= 0 ? own : 0);
    lstFlags = new QTreeWidget(this);
    lstFlags->setRootIsDecorated(false);
    lstFlags->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFlags->setHeaderLabels({QStringLiteral("Contact"), QStringLiteral("Printed"), QStringLiteral("Document"),
                               QStringLiteral("Instructions")});
    lstFlags->header()->setStretchLastSection(true);
    lstFlags->setItemDelegateForColumn(DocumentColumn, new MiddleElidingDelegate(lstFlags));
    txtInstructions = new QPlainTextEdit(this);
    txtInstructions->setReadOnly(true);
    txtInstructions->setMaximumHeight(90);
    cmdPrintDoc = new QPushButton(QStringLiteral("&Print Document(s)"), this);
    cmdPrintEnvelope = new QPushButton(QStringLiteral("Print &Envelope(s)"), this);
    cmdPrintLabels = new QPushButton(QStringLiteral("Print &Label(s)"), this);
    cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    cmdPrint = new QPushButton(QStringLiteral("Print &Instr"), this);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    for (QPushButton* b : {cmdPrintDoc, cmdPrintEnvelope, cmdPrintLabels, cmdDelete, cmdPrint, cmdClose})
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Flagged Mailings for"), this));
    top->addWidget(txtEmployee, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdPrintDoc, cmdPrintEnvelope, cmdPrintLabels, cmdDelete, cmdPrint})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lstFlags, 1);
    layout->addWidget(new QLabel(QStringLiteral("Instructions"), this));
    layout->addWidget(txtInstructions);
    layout->addLayout(buttons);
    resize(720, 420);

    connect(txtEmployee, &QComboBox::currentIndexChanged, this, &frmPrintFlags::FillMeUp);
    connect(lstFlags, &QTreeWidget::itemSelectionChanged, this, &frmPrintFlags::ShowInstr);
    connect(cmdPrintDoc, &QPushButton::clicked, this, &frmPrintFlags::printDocuments);
    connect(cmdPrintEnvelope, &QPushButton::clicked, this, [this] { printMerged(FlagPrint::Envelope); });
    connect(cmdPrintLabels, &QPushButton::clicked, this, [this] { printMerged(FlagPrint::Label); });
    connect(cmdDelete, &QPushButton::clicked, this, &frmPrintFlags::deleteFlag);
    connect(cmdPrint, &QPushButton::clicked, this, &frmPrintFlags::printInstr);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    FillMeUp();
}

int frmPrintFlags::employee() const
{
    return txtEmployee->currentData().toInt();
}

void frmPrintFlags::FillMeUp()
{
    lstFlags->clear();
    m_flags.clear();
    try {
        m_flags = ReadFlags(m_env.db, m_env.visibility, employee());
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
    }
    for (const FlagRow& flag : m_flags) {
        auto* line = new QTreeWidgetItem(lstFlags, {flag.contactName, BuildPrinted(flag), flag.document, flag.instructions});
        line->setData(0, Qt::UserRole, flag.contactId);
        line->setToolTip(DocumentColumn, plainToolTip(flag.document));
    }
    // The header's default widths cut even a short path to a few letters of
    // each end; the names, marks and paths get the room they need, a path at
    // most about forty letters, so the instructions keep theirs.
    lstFlags->resizeColumnToContents(0);
    lstFlags->resizeColumnToContents(1);
    lstFlags->resizeColumnToContents(DocumentColumn);
    const int widestPath = 40 * lstFlags->fontMetrics().averageCharWidth();
    if (lstFlags->columnWidth(DocumentColumn) > widestPath)
        lstFlags->setColumnWidth(DocumentColumn, widestPath);
    if (lstFlags->topLevelItemCount() > 0) {
        lstFlags->setCurrentItem(lstFlags->topLevelItem(0));
        ShowInstr();
        EnableEm(true);
    } else {
        txtInstructions->clear();
        EnableEm(false);
    }
}

QList<int> frmPrintFlags::selectedRows() const
{
    QList<int> rows;
    for (int i = 0; i < lstFlags->topLevelItemCount(); ++i)
        if (lstFlags->topLevelItem(i)->isSelected())
            rows << i;
    return rows;
}

QList<FlagRow> frmPrintFlags::selectedFlags() const
{
    QList<FlagRow> flags;
    for (int row : selectedRows())
        flags << m_flags[row];
    return flags;
}

void frmPrintFlags::ShowInstr()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        txtInstructions->clear();
        cmdDelete->setEnabled(false);
        return;
    }
    txtInstructions->setPlainText(m_flags[rows.first()].instructions);
    cmdDelete->setEnabled(true);
}

void frmPrintFlags::EnableEm(bool enable)
{
    for (QPushButton* b : {cmdDelete, cmdPrintDoc, cmdPrintEnvelope, cmdPrintLabels})
        b->setEnabled(enable);
}

bool frmPrintFlags::VerifyDocs()
{
    for (const FlagRow& flag : selectedFlags()) {
        const QFileInfo file(flag.document);
        if (flag.document.isEmpty() || !file.isFile()) {
            AppMsgBox(QStringLiteral("File ") + flag.document + QStringLiteral(" not found."));
            lstFlags->setFocus();
            return false;
        }
    }
    return true;
}

void frmPrintFlags::updateLines(const QList<FlagRow>& changed)
{
    for (const FlagRow& flag : changed)
        for (int i = 0; i < m_flags.size(); ++i)
            if (m_flags[i].id == flag.id) {
                m_flags[i] = flag;
                lstFlags->topLevelItem(i)->setText(1, BuildPrinted(flag));
            }
    // The column was as wide as the marks when the list was filled: a mark
    // added since ("Doc, Env" after "Env") showed as "Doc, ...". It widens
    // to its new marks; a width the user gave it more is kept.
    const int width = lstFlags->columnWidth(1);
    lstFlags->resizeColumnToContents(1);
    if (lstFlags->columnWidth(1) < width)
        lstFlags->setColumnWidth(1, width);
}

void frmPrintFlags::printDocuments()
{
    if (selectedRows().isEmpty() || !VerifyDocs())
        return;
    std::optional<QList<FlagRow>> flags = claim(FlagPrint::Document);
    if (!flags)
        return;
    // One merge per flag: each flag's instructions go to the row its own merge wrote.
    const QList<FlagRow>& claimed = *flags;
    for (qsizetype i = 0; i < claimed.size(); ++i) {
        const FlagRow& flag = claimed[i];
        const QList<int> rows = parseHistoryIds(m_env.runMerge(QStringLiteral("WordContactMerge"), flag.contactId, flag.document));
        if (!settle({flag}, FlagPrint::Document, rows)) {
            // The flags after it were claimed for merges that now never run.
            giveBack(claimed.mid(i + 1), FlagPrint::Document);
            return;
        }
        // Cancel stops the run, not only this letter: its merge wrote
        // nothing and settle gave its flag back; the rest are not merged.
        if (rows.isEmpty() && m_env.mergeCancelled && m_env.mergeCancelled()) {
            giveBack(claimed.mid(i + 1), FlagPrint::Document);
            AppMsgBox(QStringLiteral("The merge was cancelled: %1 of the %2 letters were printed.  The others keep "
                                     "their flags.")
                          .arg(i)
                          .arg(claimed.size()),
                      vbInformation);
            return;
        }
    }
}

bool frmPrintFlags::settle(const QList<FlagRow>& claimed, FlagPrint what, const QList<int>& historyRows)
{
    try {
        const QList<FlagRow> recorded = RecordFlagsPrinted(m_env.db, m_env.stamps, claimed, what, historyRows);
        updateLines(recorded);
        // A flag whose contact the merge did not reach is given back.
        QList<FlagRow> unreached;
        for (qsizetype i = 0; i < recorded.size(); ++i)
            if (BuildPrinted(recorded[i]) == BuildPrinted(claimed[i]))
                unreached << claimed[i];
        ReleaseFlags(m_env.db, unreached, what);
        // A contact deleted meanwhile, elsewhere, is never reached: its flags
        // leave the list, as its next fill drops them, rather than stay on
        // offer for a merge that can only fail again.
        if (!unreached.isEmpty() && ReadFlags(m_env.db, m_env.visibility, employee()).size() != m_flags.size())
            FillMeUp();
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
        giveBack(claimed, what);
        return false;
    }
    return true;
}

void frmPrintFlags::giveBack(const QList<FlagRow>& claimed, FlagPrint what)
{
    // The claim is the printed mark: kept, the flags would read as printed
    // at the next fill though their marks were refused or their merges never ran.
    try {
        ReleaseFlags(m_env.db, claimed, what);
    } catch (const DbError&) {
        // The server that refused the marks refuses this too; its reason was said.
    }
}

std::optional<QList<FlagRow>> frmPrintFlags::claim(FlagPrint what)
{
    const QList<FlagRow> selected = selectedFlags();
    QList<FlagRow> taken;
    try {
        taken = ClaimFlags(m_env.db, selected, what);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
        return std::nullopt;
    }
    if (taken.size() == selected.size())
        return taken;
    // Another workstation printed or deleted some of them meanwhile: the
    // list shows what it did, and only the rest go out from here.
    FillMeUp();
    if (taken.isEmpty()) {
        AppMsgBox(QStringLiteral("The selected flags have been printed or deleted at another workstation meanwhile: "
                                 "nothing was printed."),
                  vbInformation);
        return std::nullopt;
    }
    return taken;
}

void frmPrintFlags::printMerged(FlagPrint what)
{
    if (selectedRows().isEmpty())
        return;
    const std::optional<QList<FlagRow>> claimed = claim(what);
    if (!claimed)
        return;
    const QList<FlagRow>& flags = *claimed;
    // Contacts deleted meanwhile, elsewhere, are said so before the template
    // is asked for, which could only lead to that message.
    try {
        if (!AnyFlagContactExists(m_env.db, flags)) {
            giveBack(flags, what);
            FillMeUp();
            AppMsgBox(DeletedRecordsText(), vbExclamation, QStringLiteral("Word Processing Error"));
            return;
        }
    } catch (const DbError& e) {
        giveBack(flags, what);
        AppMsgBox(e.text(), vbExclamation);
        return;
    }
    QList<qint32> ids;
    QStringList texts;
    for (const FlagRow& flag : flags) {
        ids << flag.contactId;
        texts << flag.instructions;
    }
    m_env.setMergeIds(ids, texts, qint32(ids.size()));
    // The command names are crossed as every merge template has them.
    const QString command =
        what == FlagPrint::Envelope ? QStringLiteral("WordContactLabelMerge") : QStringLiteral("WordContactEnvelopeMerge");
    const QList<int> rows = parseHistoryIds(m_env.runMerge(command, -1, QString()));
    settle(flags, what, rows);
}

void frmPrintFlags::deleteFlag()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first();
    try {
        DeleteFlag(m_env.db, m_flags[row].id, employee());
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
        return;
    }
    m_flags.removeAt(row);
    delete lstFlags->takeTopLevelItem(row);
    if (m_flags.isEmpty()) {
        txtInstructions->clear();
        EnableEm(false);
        return;
    }
    lstFlags->clearSelection();
    lstFlags->setCurrentItem(lstFlags->topLevelItem(0));
    ShowInstr();
}

void frmPrintFlags::printInstr()
{
    const QList<FlagRow> flags = selectedFlags();
    if (!flags.isEmpty() && m_env.printInstructions)
        m_env.printInstructions(FlagInstructionsText(flags));
}

} // namespace tavrell::communication
