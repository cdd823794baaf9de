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
#include "recordview/ui/GridTab.h"
#include "recordview/ui/UserFieldsTab.h"
#include "shell/ui/RecordViewParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavrell::records {

namespace {

/// The trades grid: bound again to the same account (its stamp moved), it
/// keeps what this visit did to the trades, for the recalculation question.
class TradesGridTab : public recordview::GridTab {
public:
    using GridTab::GridTab;

protected:
    void setOwner(int id) override
    {
        controls::genGrid& g = *grid();
        const TradeChanges kept{g.bAddSuccess, g.bEditSuccess, g.bDeleteSuccess};
        const bool sameAccount = g.theID == id;
        g.SetOwnerid(id);
        if (sameAccount) {
            g.bAddSuccess = kept.added;
            g.bEditSuccess = kept.edited;
            g.bDeleteSuccess = kept.deleted;
        }
    }
};

} // namespace

void Accounts::buildTabPages()
{
    for (int tab = int(AccountTab::RelatedContacts); tab <= int(AccountTab::Positions); ++tab) {
        auto* page = new QWidget(tabAccounts);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 4, 0, 0);
        setHelpContext(page, AccountsHelpContext);
        // A grid shown again is read again: another workstation may have
        // posted to the account meanwhile.
        const AccountTab id = AccountTab(tab);
        m_pages->add(id, page, accountTabCaption(id), tabContent(id),
                     id == AccountTab::UserFields ? recordview::RecordTabs::Reshow::Recheck
                                                  : recordview::RecordTabs::Reshow::Rebind);
    }
}


AccountTab Accounts::currentTab() const
{
    return m_pages->current(AccountTab::Account);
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

void Accounts::setUpButtons(AccountTab tab)
{
    using recordview::TabButtonRow;
    const QStyle* s = style();
    tabButtons.showListCommands(s);
    tabButtons.cmdNew->setEnabled(true);
    switch (tab) {
    case AccountTab::RelatedContacts:
        tabButtons.showRemove(s);
        TabButtonRow::showExtra(tabButtons.cmdAttach, QStringLiteral("Go to Person"),
                                s->standardIcon(QStyle::SP_ArrowRight));
        tabButtons.cmdAttach2->show();  // the client's business card, as made
        break;
    case AccountTab::UserFields:
        tabButtons.showUserFieldCommands(s);
        break;
    case AccountTab::Documents:
        TabButtonRow::showExtra(tabButtons.cmdAttach, QStringLiteral("Open Attachment"),
                                s->standardIcon(QStyle::SP_DialogOpenButton));
        break;
    default:
        break;
    }
    const bool rows = accountTabHasRowButtons(tab);
    for (QPushButton* b : {tabButtons.cmdNew, tabButtons.cmdEdit, tabButtons.cmdDelete})
        b->setVisible(rows);
    // What the content has selected arrives with its Valid event.
    EnableEm(false);
    tabButtons.cmdAttach->setEnabled(false);
    tabButtons.cmdAttach2->setEnabled(false);
    if (AccountId == 0)
        tabButtons.cmdNew->setEnabled(false);
}

void Accounts::EnableEm(bool bValid)
{
    tabButtons.enableRowCommands(bValid);
}

void Accounts::tabChosen(std::optional<AccountTab> previous, AccountTab tab)
{
    if (previous == AccountTab::Activity)
        askRecalculation();
    setUpButtons(tab);
}

void Accounts::MyResize(bool)
{
    CheckLoad();
}

void Accounts::CheckLoad(std::optional<AccountTab> tab)
{
    m_pages->make(tab.value_or(currentTab()));
}

std::unique_ptr<recordview::TabPage> Accounts::tabContent(AccountTab tab)
{
    const std::function<bool()> right = [this, tab] {
        const std::optional<Right> needed = accountTabRight(tab, accountIsClients());
        return needed && m_services.hasRight(*needed);
    };
    if (tab == AccountTab::UserFields)
        return std::make_unique<recordview::UserFieldsTab>(
            m_services.udfMaster, m_services.db, m_services.session,
            recordview::UserFieldsTabSetUp{
                .table = QStringLiteral("acctudf"),
                .helpContext = AccountsHelpContext,
                .access = right,
                .owner = [this](int id) -> std::optional<int> {
                    const int clientId = txtContact->id();
                    if (clientId == 0) {
                        AppMsgBox(QString::fromLatin1(NoContactForUserFields), vbOKOnly);
                        m_pages->show(AccountTab::Account);
                        return std::nullopt;
                    }
                    if (id == 0)
                        return 0;
                    return controls::GetContactUserID(m_services.db, m_services.access.visibility(), clientId);
                },
                .made =
                    [this](controls::UDF& fields) {
                        UDF1 = &fields;
                        connect(&fields, &controls::UDF::Valid, this, &Accounts::userFieldsValid);
                        connect(&fields, &controls::UDF::Changed, this, &Accounts::userFieldsChanged);
                        // A value written here reaches the account's other
                        // windows as a changed definition does.
                        connect(&fields, &controls::UDF::ValueSaved, this, [this] { m_session.stamp().stampOwnChange(); });
                    }});
    static const char* const names[] = {"RelPeople1", "AuditTrail1", "BalHist1", "", "RelDocs1"};
    if (tab < AccountTab::RelatedContacts || tab > AccountTab::Documents)
        return nullptr;
    recordview::GridTabSetUp setUp{
        .name = QString::fromLatin1(names[int(tab) - int(AccountTab::RelatedContacts)]),
        .setUp = [tab](controls::genGrid& grid) { setUpAccountGrid(grid, tab); },
        // The month-end values cannot be changed here: the grid keeps its set-up's access.
        .access = tab == AccountTab::Balance ? std::function<bool()>() : right,
        .visibility = [this]() -> std::optional<Visibility> { return m_services.access.visibility(); },
        .made =
            [this, tab](controls::genGrid& grid) {
                connect(&grid, &controls::genGrid::Valid, this, [this, tab](bool hasAccess, bool valid, bool extraValid) {
                    gridValid(tab, hasAccess, valid, extraValid);
                });
                switch (tab) {
                case AccountTab::RelatedContacts:
                    RelPeople1 = &grid;
                    break;
                case AccountTab::Activity:
                    connect(&grid, &controls::genGrid::Changed, this, &Accounts::tradesChanged);
                    AuditTrail1 = &grid;
                    break;
                case AccountTab::Balance:
                    // The month and its type stay in sight while the amounts scroll.
                    new controls::FrozenColumns(grid.view(), BalanceFrozenColumns);
                    BalHist1 = &grid;
                    break;
                case AccountTab::Documents:
                    connect(&grid, &controls::genGrid::Extra2, this, &Accounts::mailAttachment);
                    RelDocs1 = &grid;
                    break;
                default:
                    break;
                }
            },
        .extra2 = tab == AccountTab::RelatedContacts
                      ? std::function<void(controls::genGrid&)>([](controls::genGrid& grid) { grid.tbBusinessCard(); })
                      : std::function<void(controls::genGrid&)>()};
    if (tab == AccountTab::Activity)
        return std::make_unique<TradesGridTab>(m_services.db, m_services.stamps, std::move(setUp));
    return std::make_unique<recordview::GridTab>(m_services.db, m_services.stamps, std::move(setUp));
}

void Accounts::LoadExtras(int id, bool tabClick)
{
    if (tabClick)
        m_pages->tabs().refresh();
    else
        m_pages->tabs().showRecord(id);
}

void Accounts::gridValid(AccountTab tab, bool hasAccess, bool valid, bool extraValid)
{
    if (tab != currentTab())
        return;
    tabButtons.cmdNew->setEnabled(hasAccess && AccountId != 0);
    EnableEm(valid);
    if (tab == AccountTab::RelatedContacts) {
        tabButtons.cmdAttach->setEnabled(extraValid);
        tabButtons.cmdAttach2->setEnabled(extraValid);
    } else if (tab == AccountTab::Documents) {
        tabButtons.cmdAttach->setEnabled(extraValid);
        RelDocs1->setExtra2Enabled(extraValid && m_services.canMailAttachment && m_services.canMailAttachment());
    }
}

void Accounts::userFieldsValid(bool valid, bool mine)
{
    if (currentTab() != AccountTab::UserFields)
        return;
    EnableEm(valid);
    tabButtons.cmdNew->setEnabled(mine && AccountId != 0);
}

void Accounts::userFieldsChanged()
{
    // The definitions changed: the field catalogue learns of them, and every
    // account view reloads its user fields at its next activation.
    if (m_services.userFieldsChanged)
        m_services.userFieldsChanged();
    m_session.stamp().stampOwnChange();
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
        // The cash box follows a cash the row's trades moved; any other
        // account saved or traded elsewhere moves the stamp too, and a cash
        // the user typed meanwhile is kept then.
        const bool moved = !(m_account.snapshot[i] == now[i]);
        m_account.snapshot[i] = now[i];
        if (cash && moved) {
            const QVariant& v = now[i];
            m_account.fields.freeCash = v.metaType() == QMetaType::fromType<Currency>()
                                            ? v.value<Currency>()
                                            : Currency::parse(v.toString()).value_or(Currency());
            const recordview::LoadingScope loading(m_session);
            showAmount(txtFreeCash, m_account.fields.freeCash);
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

bool Accounts::leaving()
{
    // Trades posted on this visit would leave the stored values stale
    // without a word: the question comes before the account is left too.
    askRecalculation();
    return true;
}

} // namespace tavrell::records
