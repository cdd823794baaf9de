#include "shell/ui/frmChoices.h"

#include "controls/ui/frmSelect.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DbError.h"
#include "foundation/ui/ChoiceControls.h"
#include "shell/CodeListEdits.h"
#include "shell/RecordAccess.h"
#include "shell/ShellRights.h"
#include "foundation/Session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::shell {

frmChoices::frmChoices(DBase& db, ChoiceCache& cache, QWidget* parent) : QDialog(parent), m_db(db), m_cache(cache)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lstCodes = new QListWidget(this);
    cmdAdd = new QPushButton(QStringLiteral("&New"), this);
    cmdEdit = new QPushButton(QStringLiteral("&Edit"), this);
    cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete, cmdClose})
        b->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDelete);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lstCodes, 1);
    layout->addLayout(buttons);
    resize(380, 300);

    connect(cmdAdd, &QPushButton::clicked, this, &frmChoices::newClicked);
    connect(cmdEdit, &QPushButton::clicked, this, &frmChoices::editClicked);
    connect(cmdDelete, &QPushButton::clicked, this, &frmChoices::deleteEntry);
    connect(cmdClose, &QPushButton::clicked, this, &frmChoices::reject);
    connect(lstCodes, &QListWidget::itemDoubleClicked, this, &frmChoices::editClicked);
    connect(lstCodes, &QListWidget::itemSelectionChanged, this, &frmChoices::enableButtons);
}

void frmChoices::ShowForm(const QString& caption, const QString& category)
{
    HourglassOn();
    setWindowTitle(caption);
    m_category = category;
    try {
        LoadChoices(m_cache, category, false, true, false, lstCodes, false);
        m_nextCode = m_cache.GetMaxChoiceIdx(category).value_or(0) + 1;
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
        return;
    }
    lstCodes->clearSelection();
    lstCodes->setCurrentRow(-1);
    enableButtons();
    HourglassOff();
    exec();
}

void frmChoices::enableButtons()
{
    const bool selected = lstCodes->currentItem() && lstCodes->currentItem()->isSelected();
    cmdEdit->setEnabled(selected);
    cmdDelete->setEnabled(selected);
}

bool frmChoices::allowed()
{
    if (hasRecordAccess() && recordAccess().hasRight(ShellRights::ModifySetup))
        return true;
    ShowNoAccess(ShellRights::ModifySetup);
    return false;
}

QString frmChoices::askName(const QString& title, const QString& preset)
{
    controls::frmSelect entry(this);
    entry.bListEntry = true;
    entry.setWindowTitle(title);
    entry.txtStartDate->setTexttype(0);
    entry.txtStartDate->setText(preset);
    entry.txtEndDate->hide();
    entry.Label1[0]->setText(QStringLiteral("Name:  "));
    entry.Label1[1]->hide();
    entry.exec();
    return entry.bCanceled ? QString() : entry.txtStartDate->displayText().trimmed();
}

void frmChoices::newClicked()
{
    const QString text = askName(QStringLiteral("New ") + choiceSingular(windowTitle()), QString());
    if (!text.isEmpty())
        addEntry(text);
}

void frmChoices::editClicked()
{
    QListWidgetItem* item = lstCodes->currentItem();
    if (!item)
        return;
    const QString text = askName(QStringLiteral("Edit ") + choiceSingular(windowTitle()), item->text());
    if (!text.isEmpty())
        editEntry(text);
}

bool frmChoices::addEntry(const QString& text)
{
    if (!allowed())
        return false;
    if (!choiceTextAllowed(text)) {
        AppMsgBox(QStringLiteral("You cannot use quotations."), vbOKOnly);
        return false;
    }
    try {
        AddChoice(m_db, m_category, m_nextCode, text);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    m_changed = true;
    auto* item = new QListWidgetItem(text, lstCodes);
    item->setData(Qt::UserRole, m_nextCode);
    ++m_nextCode;
    lstCodes->setCurrentItem(item);
    enableButtons();
    return true;
}

bool frmChoices::editEntry(const QString& text)
{
    QListWidgetItem* item = lstCodes->currentItem();
    if (!item || !allowed())
        return false;
    if (!choiceTextAllowed(text)) {
        AppMsgBox(QStringLiteral("You cannot use quotations."), vbOKOnly);
        return false;
    }
    try {
        RenameChoice(m_db, m_category, item->data(Qt::UserRole).toInt(), text);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    m_changed = true;
    item->setText(text);
    return true;
}

bool frmChoices::deleteEntry()
{
    QListWidgetItem* item = lstCodes->currentItem();
    if (!item || !allowed())
        return false;
    const QString text = item->text();
    const QString refusal = choiceDeleteRefusal(m_category, text);
    if (!refusal.isEmpty()) {
        AppMsgBox(refusal, vbOKOnly);
        return false;
    }
    if (m_category != QLatin1String("projsubtypes")) {
        const QString question = QStringLiteral("Are you sure you want to delete this ") + choiceSingular(windowTitle())
                                 + QStringLiteral("?  ") + choiceDeleteWarning(m_category);
        if (AppMsgBox(question, vbYesNo) != vbYes)
            return false;
    }
    try {
        HourglassOn();
        DeleteChoice(m_db, m_category, item->data(Qt::UserRole).toInt(), text);
        HourglassOff();
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    m_changed = true;
    delete lstCodes->takeItem(lstCodes->row(item));
    if (lstCodes->count() > 0)
        lstCodes->setCurrentRow(0);
    enableButtons();
    return true;
}

void frmChoices::reject()
{
    if (m_changed) {
        try {
            m_cache.LoadChoices(m_category, true);
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly);
        }
    }
    QDialog::reject();
}

} // namespace tavrell::shell
