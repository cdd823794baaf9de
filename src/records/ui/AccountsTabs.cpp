// The tabs of the investment account view: their pages, the contents made
// on first use and bound to the account shown, the buttons below them and
// the question about the values after the trades changed.

#include "records/ui/Accounts.h"
#include "records/ui/AccountGrids.h"

#include "controls/RecordLookups.h"
#include "controls/ui/FrozenColumns.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "controls/ui/UDF.h"
#include "controls/ui/genGrid.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DbError.h"
#include "foundation/EmailItem.h"
#include "foundation/RecSet.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/ChangeCheck.h"
#include "shell/RecordAccess.h"
#include "shell/ui/RecordViewParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavrell::records {

namespace {

enum AccountButton { NewButton, EditButton, RemoveButton, AttachButton };

bool isGridTab(AccountTab tab)
{
    return tab >= AccountTab::RelatedContacts && tab <= AccountTab::Documents;
}

} // namespace

void Accounts::buildTabPages()
{
    for (int tab = int(AccountTab::RelatedContacts); tab <= int(AccountTab::Positions); ++tab) {
        auto* page = new QWidget(tabAccounts);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 4, 0, 0);
        setHelpContext(page, AccountsHelpContext);
        tabAccounts->addTab(page, accountTabCaption(AccountTab(tab)));
    }
}

void Accounts::buildButtons(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    cmdNew = new QPushButton(QStringLiteral("New"), this);
    cmdEdit = new QPushButton(QStringLiteral("Edit"), this);
    cmdRemove = new QPushButton(QStringLiteral("Delete"), this);
    cmdAttach = new QPushButton(this);
    cmdAttach2 = new QPushButton(QStringLiteral("Business Card"), this);
    cmdNew->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    cmdAttach2->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    cmdAttach2->setToolTip(QStringLiteral("View Contact's Business Card"));
    for (QPushButton* b : {cmdNew, cmdEdit, cmdRemove, cmdAttach, cmdAttach2}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch(1);
    layout->addLayout(row);
    const std::array<QPushButton*, 4> buttons{cmdNew, cmdEdit, cmdRemove, cmdAttach};
    for (int b = 0; b < int(buttons.size()); ++b)
        connect(buttons[size_t(b)], &QPushButton::clicked, this, [this, b] {
            runButton(b, [this, b] { buttonCommand(b); });
        });
    connect(cmdAttach2, &QPushButton::clicked, this, [this] {
        if (currentTab() == AccountTab::RelatedContacts && RelPeople1)
            RelPeople1->tbBusinessCard();
    });
}

AccountTab Accounts::currentTab() const
{
    return AccountTab(tabAccounts->currentIndex());
}

controls::genGrid* Accounts::tabGrid(AccountTab tab) const
{
    switch (tab) {
    case AccountTab::RelatedContacts:
        return RelPeople1;
    case AccountTab::Activity:
        return AuditTrail1;
    case AccountTab::Balance:
        return BalHist1;
    case AccountTab::Documents:
        return RelDocs1;
    default:
        return nullptr;
    }
}

bool Accounts::accountIsClients() const
{
    return AccountId != 0 ? m_account.client : txtContact->bClient;
}

void Accounts::runButton(int button, const std::function<void()>& command)
{
    shell::RunButtonCommand(m_buttonBusy[size_t(button)], command);
}

void Accounts::buttonCommand(int button)
{
    const AccountTab tab = currentTab();
    if (controls::genGrid* grid = tabGrid(tab)) {
        switch (button) {
        case NewButton:
            grid->Add();
            break;
        case EditButton:
            grid->Edit();
            break;
        case RemoveButton:
            grid->Delete();
            break;
        case AttachButton:
            grid->Extra();
            break;
        }
    } else if (tab == AccountTab::UserFields && UDF1) {
        if (button == NewButton)
            UDF1->Add();
        else if (button == EditButton)
            UDF1->Edit();
        else if (button == RemoveButton)
            UDF1->Delete();
    }
}

void Accounts::setUpButtons(AccountTab tab)
{
    const QStyle* s = style();
    cmdAttach->hide();
    cmdAttach2->hide();
    cmdNew->setEnabled(true);
    cmdEdit->setText(QStringLiteral("Edit"));
    cmdEdit->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    cmdRemove->setText(QStringLiteral("Delete"));
    cmdRemove->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    switch (tab) {
    case AccountTab::RelatedContacts:
        cmdRemove->setText(QStringLiteral("Remove"));
        cmdRemove->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
        cmdAttach->setText(QStringLiteral("Go to Person"));
        cmdAttach->setIcon(s->standardIcon(QStyle::SP_ArrowRight));
        cmdAttach->show();
        cmdAttach2->show();
        break;
    case AccountTab::UserFields:
        cmdRemove->setText(QStringLiteral("Remove"));
        cmdRemove->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
        cmdEdit->setText(QStringLiteral("Properties"));
        cmdEdit->setIcon(s->standardIcon(QStyle::SP_FileDialogInfoView));
        break;
    case AccountTab::Documents:
        cmdAttach->setText(QStringLiteral("Open Attachment"));
        cmdAttach->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
        cmdAttach->show();
        break;
    default:
        break;
    }
    const bool rows = accountTabHasRowButtons(tab);
    for (QPushButton* b : {cmdNew, cmdEdit, cmdRemove})
        b->setVisible(rows);
    // What the content has selected arrives with its Valid event.
    EnableEm(false);
    cmdAttach->setEnabled(false);
    cmdAttach2->setEnabled(false);
    if (AccountId == 0)
        cmdNew->setEnabled(false);
}

void Accounts::EnableEm(bool bValid)
{
    cmdEdit->setEnabled(bValid);
    cmdRemove->setEnabled(bValid);
}

void Accounts::tabChosen(int index)
{
    const AccountTab previous = AccountTab(m_shownTab);
    m_shownTab = index;
    if (previous == AccountTab::Activity)
        askRecalculation();
    setUpButtons(AccountTab(index));
    MyResize(false);
    LoadExtras(AccountId, true);
}

void Accounts::MyResize(bool)
{
    CheckLoad(-1);
}

void Accounts::CheckLoad(int nForce)
{
    const int k = nForce >= 0 ? nForce : tabAccounts->currentIndex() - 1;
    if (k < 0 || k > 4)
        return;
    const AccountTab tab = AccountTab(k + 1);
    QWidget* page = tabAccounts->widget(int(tab));
    if (tab == AccountTab::UserFields) {
        if (UDF1)
            return;
        UDF1 = new controls::UDF(m_services.udfMaster, m_services.db, m_services.session, page);
        UDF1->setObjectName(QStringLiteral("UDF1"));
        UDF1->setParentTable(QStringLiteral("acctudf"));
        UDF1->setHelpContextIDKelv(AccountsHelpContext);
        UDF1->AddCaptions();
        connect(UDF1, &controls::UDF::Valid, this, &Accounts::userFieldsValid);
        connect(UDF1, &controls::UDF::Changed, this, &Accounts::userFieldsChanged);
        page->layout()->addWidget(UDF1);
        UDF1->show();
        return;
    }
    if (tabGrid(tab))
        return;
    static const char* const names[] = {"RelPeople1", "AuditTrail1", "BalHist1", "", "RelDocs1"};
    auto* grid = new controls::genGrid(m_services.db, m_services.stamps, page);
    grid->setObjectName(QString::fromLatin1(names[k]));
    setUpAccountGrid(*grid, tab);
    connect(grid, &controls::genGrid::Valid, this,
            [this, tab](bool hasAccess, bool valid, bool extraValid) { gridValid(tab, hasAccess, valid, extraValid); });
    page->layout()->addWidget(grid);
    grid->show();
    switch (tab) {
    case AccountTab::RelatedContacts:
        RelPeople1 = grid;
        break;
    case AccountTab::Activity:
        connect(grid, &controls::genGrid::Changed, this, &Accounts::tradesChanged);
        AuditTrail1 = grid;
        break;
    case AccountTab::Balance:
        // The month and its type stay in sight while the amounts scroll.
        new controls::FrozenColumns(grid->view(), BalanceFrozenColumns);
        BalHist1 = grid;
        break;
    case AccountTab::Documents:
        connect(grid, &controls::genGrid::Extra2, this, &Accounts::mailAttachment);
        RelDocs1 = grid;
        break;
    default:
        break;
    }
}

void Accounts::LoadExtras(int id, bool tabClick)
{
    CheckLoad(-1);
    if (!tabClick)
        m_tabLoaded.fill(false);
    const AccountTab tab = currentTab();
    if (!isGridTab(tab))
        return;
    const size_t t = size_t(tab);
    // A grid shown again is read again: another workstation may have posted
    // to the account meanwhile.
    if (tabClick && tab != AccountTab::UserFields)
        m_tabLoaded[t] = false;
    try {
        if (m_tabLoaded[t]) {
            if (controls::genGrid* grid = tabGrid(tab))
                grid->CheckStatus();
            else if (UDF1)
                UDF1->CheckStatus();
            return;
        }
        if (tab == AccountTab::UserFields) {
            const int clientId = txtContact->id();
            if (clientId == 0) {
                AppMsgBox(QString::fromLatin1(NoContactForUserFields), vbOKOnly);
                tabAccounts->setCurrentIndex(int(AccountTab::Account));
                return;
            }
            if (id == 0) {
                UDF1->Clear();
                return;
            }
            UDF1->setHasAccess(hasRight(accountRight(AccountRight::UserFields, accountIsClients())));
            if (m_refillUserFields) {
                UDF1->RefillStruct();
                m_refillUserFields = false;
            }
            UDF1->setCurrentUserId(controls::GetContactUserID(m_services.db, m_services.access.visibility(), clientId));
            UDF1->setId(id);
        } else {
            controls::genGrid* grid = tabGrid(tab);
            if (id == 0) {
                grid->Clear();
                return;
            }
            if (const std::optional<Right> right = accountTabRight(tab, accountIsClients()); tab != AccountTab::Balance)
                grid->setHasAccess(right && hasRight(*right));
            grid->model()->setVisibility(m_services.access.visibility());
            // Binding the same account again (its stamp moved) keeps what
            // this visit did to its trades, for the recalculation question.
            const TradeChanges kept{grid->bAddSuccess, grid->bEditSuccess, grid->bDeleteSuccess};
            const bool sameAccount = grid->theID == id;
            grid->SetOwnerid(id);
            if (sameAccount) {
                grid->bAddSuccess = kept.added;
                grid->bEditSuccess = kept.edited;
                grid->bDeleteSuccess = kept.deleted;
            }
        }
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return;
    }
    m_tabLoaded[t] = true;
}

void Accounts::gridValid(AccountTab tab, bool hasAccess, bool valid, bool extraValid)
{
    if (tab != currentTab())
        return;
    cmdNew->setEnabled(hasAccess && AccountId != 0);
    EnableEm(valid);
    if (tab == AccountTab::RelatedContacts) {
        cmdAttach->setEnabled(extraValid);
        cmdAttach2->setEnabled(extraValid);
    } else if (tab == AccountTab::Documents) {
        cmdAttach->setEnabled(extraValid);
        RelDocs1->setExtra2Enabled(extraValid && m_services.canMailAttachment && m_services.canMailAttachment());
    }
}

void Accounts::userFieldsValid(bool valid, bool mine)
{
    if (currentTab() != AccountTab::UserFields)
        return;
    EnableEm(valid);
    cmdNew->setEnabled(mine && AccountId != 0);
}

void Accounts::userFieldsChanged()
{
    // The definitions changed: the field catalogue learns of them, and every
    // account view reloads its user fields at its next activation.
    if (m_services.userFieldsChanged)
        m_services.userFieldsChanged();
    m_services.stamps.SetDataChanged(ChangeKind::Accounts);
    m_stampAccounts = m_services.stamps.GetDataChanged(ChangeKind::Accounts);
}

void Accounts::mailAttachment(RecSet* rs)
{
    if (!rs)
        return;
    EmailItem(rs->Cols(QStringLiteral("thetext")).toString(), true, rs->Cols(QStringLiteral("attach")).toString());
}

void Accounts::tradesChanged()
{
    // A trade moves the account's free cash and last trade day on its row.
    // The view takes them over, also into the row its change check compares:
    // its next save then neither reports another user's change nor writes
    // the cash back as it was before the trade.
    if (AccountId == 0 || !m_account.cursor)
        return;
    QVariantList now;
    try {
        if (!shell::CurrentRowValues(m_services.db, *m_account.cursor, now))
            return;
    } catch (const DbError&) {
        return; // the next save's change check reports what it finds
    }
    const QList<FieldInfo> fields = m_account.cursor->fields();
    for (int i = 0; i < fields.size() && i < m_account.snapshot.size() && i < now.size(); ++i) {
        const QString& name = fields[i].name;
        const bool cash = name.compare(QLatin1String("cashbal"), Qt::CaseInsensitive) == 0;
        if (!cash && name.compare(QLatin1String("last_trade"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("lastedit"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("lastmodby"), Qt::CaseInsensitive) != 0)
            continue;
        m_account.snapshot[i] = now[i];
        if (cash) {
            const QVariant& v = now[i];
            m_account.fields.freeCash = v.metaType() == QMetaType::fromType<Currency>()
                                            ? v.value<Currency>()
                                            : Currency::parse(v.toString()).value_or(Currency());
            const bool was = m_loading;
            m_loading = true;
            txtFreeCash->setText(m_account.fields.freeCash.toString());
            m_loading = was;
        }
    }
}

void Accounts::clearTradeChanges()
{
    if (AuditTrail1)
        AuditTrail1->bAddSuccess = AuditTrail1->bEditSuccess = AuditTrail1->bDeleteSuccess = false;
}

void Accounts::askRecalculation()
{
    if (!AuditTrail1)
        return;
    const TradeChanges changes{AuditTrail1->bAddSuccess, AuditTrail1->bEditSuccess, AuditTrail1->bDeleteSuccess};
    // Asked once per change, whatever the answer.
    clearTradeChanges();
    if (!changes.any() || AccountId == 0)
        return;
    if (AppMsgBox(recalculationQuestion(changes), vbYesNo | vbQuestion, QString::fromLatin1(RecalculationTitle)) == vbYes)
        calculateValues();
}

bool Accounts::leaveAccount()
{
    // Trades posted on this visit would leave the stored values stale
    // without a word: the question comes before the account is left too.
    askRecalculation();
    return tbSave(true);
}

} // namespace tavrell::records
