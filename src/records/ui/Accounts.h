#pragma once

#include "records/AccountStore.h"
#include "records/AccountTabs.h"
#include "recordview/RecordSession.h"
#include "recordview/StampWatcher.h"
#include "recordview/ui/RecordCommands.h"
#include "foundation/ui/CodeListBox.h"
#include "recordview/ui/RecordTabs.h"
#include "recordview/ui/TabButtonRow.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/RecordViewServices.h"
#include "shell/ui/WindowDispatcher.h"

#include <QAction>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tavrell::controls {
class LUText;
class UDF;
class genGrid;
class vText;
}
namespace tavrell::recordview {
struct CodeColumn;
}
namespace tavrell::records {

/// What the investment account view works with, so that tests can hand it
/// their own.
struct AccountsServices : shell::RecordViewServices {
    /// Lets the user pick an account: 1 chosen (`id` set), 0 New, -1 cancelled.
    shell::RecordPicker pickAccount;
    /// Today, for new accounts and the value calculation.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    /// Whether a document can be mailed as an attachment here.
    std::function<bool()> canMailAttachment;
    /// The program's side of the shared record commands (lists, scripts,
    /// reports); the view adds its own.
    recordview::RecordCommandHooks commands;
    /// Opens the dialog of a new related person of an account, its text
    /// filled in; true when it was written. Unset: the step ends the run.
    std::function<bool(int accountId, const QString& text, QWidget* owner)> addRelatedPerson;
};

/// The investment account view: one account (a row of `files` with
/// `intype` 2) at a time, a header of its number, titles, client, dates,
/// type and objective, the tab " Ac&count" with its notes, targets and
/// values (and "Calculate", which works the values out through the position
/// engine), the tabs of its related contacts, trades, month-end values,
/// user fields and documents (their grids made when first shown and bound
/// to the account shown when their tab is), an empty "&Positions" page and
/// "Management" with its flags and comparison indexes. The buttons below the
/// tabs work on the grid of the current tab; every grid checks the user's
/// right to change its rows itself.
///
/// Every edit goes into the fields and the changed flag; only `tbSave`
/// writes, through `SaveAccount`, which checks the rights and the fields
/// again. Every load by id applies the user's visibility; an account that
/// cannot be loaded leaves the view as it was. The account's life (find,
/// new, show, save, delete) runs in its `RecordSession`, through the view's
/// side as a `RecordForm`.
class Accounts : public QWidget, public recordview::CommandedRecordView, private recordview::RecordForm {
    Q_OBJECT
public:
    explicit Accounts(AccountsServices services, QWidget* parent = nullptr);
    ~Accounts() override;

    // ChildView
    QWidget* widget() override { return this; }
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    void tbActivate() override;

    // RecordView
    void Resetlists() override;
    void tbProperties() override;

    /// Switches what needs a saved account: its tabs and the commands on it.
    void EnableHasAccount(bool bEnable);
    /// The business card of the account's client; nothing without a client.
    void cmdBusinessCard_Click();
    /// Closes the account's cursor as the view goes.
    void EndMe();

    /// Finds account `lID` (0: asks with the Find dialog); `bForceNew`
    /// starts a new account of contact `lOwnerID`.
    shell::FindOutcome FindAccount(int lID, bool bInLoad, bool bShowNew, bool bForceNew, int lOwnerID);
    /// Clears the view for a new account, unless refused (no right, or the
    /// pending changes were not settled).
    recordview::NewOutcome newAccount() { return m_session.newRecord(); }
    /// Works the values out as of today; they are stored by the next save.
    void calculateValues();
    /// Locks the fields by the rights of the account's client.
    void HandleAccess();

    // The tabs.
    /// Binds the current tab's content to account `id` (its rights, owner
    /// and rows); a content bound already only checks its change stamp.
    /// Unless `tabClick`, every tab is first marked unbound (a record change).
    void LoadExtras(int id, bool tabClick);
    /// Makes the content of tab `tab` (none: the current tab) when it does
    /// not exist yet.
    void CheckLoad(std::optional<AccountTab> tab = std::nullopt);
    /// Lays the current page out: the layouts place the controls, so what
    /// is left is making the current tab's content.
    void MyResize(bool TrueResize);
    /// Enables Edit and Remove by whether the current content has a row selected.
    void EnableEm(bool bValid);
    AccountTab currentTab() const;
    /// The record grid of a tab; null for the other tabs and before it is made.
    controls::genGrid* tabGrid(AccountTab tab) const;
    /// After trades were posted, edited or deleted, asks whether to
    /// recalculate the account's values ("Calculate" on Yes); asks once per change.
    void askRecalculation();

    int AccountId = 0;
    QString caption() const { return m_caption; }
    const LoadedAccount& account() const { return m_account; }

    // Controls, for the tests.
    QLineEdit* txtNumber = nullptr;
    QLineEdit* txtTitle1 = nullptr;
    QLineEdit* txtTitle2 = nullptr;
    controls::LUText* txtContact = nullptr;
    QPushButton* cmdPerson = nullptr;
    QPushButton* cmdBusinessCard = nullptr;
    controls::vText* txtDateOpen = nullptr;
    controls::vText* txtDateCompleted = nullptr;
    CodeListBox* cmbType = nullptr;
    CodeListBox* cmbInvObj = nullptr;
    QTabWidget* tabAccounts = nullptr;
    QPlainTextEdit* txtNotes = nullptr;
    std::array<QLineEdit*, AssetTargetCount> txtAssetTarget{};  ///< "Equity", "Fixed", "Cash", "Direct"
    std::array<QLineEdit*, RiskTargetCount> txtAllocTarget{};   ///< "A" .. "H"
    controls::vText* txtMarketVal = nullptr;
    controls::vText* txtLongValue = nullptr;
    controls::vText* txtShortValue = nullptr;
    controls::vText* txtMMAmount = nullptr;
    controls::vText* txtFreeCash = nullptr;
    controls::vText* txtDebtBalance = nullptr;
    controls::LUText* txtCashFund = nullptr;
    controls::vText* txtAsOfDate = nullptr;
    QPushButton* btnCalc = nullptr;
    QCheckBox* chkPerformance = nullptr;
    QCheckBox* chkClosedCash = nullptr;
    QCheckBox* chkMarginAcct = nullptr;
    std::array<controls::LUText*, ComparisonIndexCount> txtCompIndex{};
    controls::genGrid* RelPeople1 = nullptr;
    controls::genGrid* AuditTrail1 = nullptr;
    controls::genGrid* BalHist1 = nullptr;
    controls::UDF* UDF1 = nullptr;
    controls::genGrid* RelDocs1 = nullptr;
    recordview::TabButtonRow tabButtons;

signals:
    void captionChanged(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ShownAmount {
        Currency amount;
        QString text;
    };
    void showAmount(controls::vText* box, const Currency& amount);
    Currency amountIn(const controls::vText* box) const;
    bool amountsHeld(std::initializer_list<controls::vText*> boxes);
    void buildHeader(class QVBoxLayout* layout);
    void buildAccountTab();
    void buildManagementTab();
    void buildTabPages();
    void tabChosen(std::optional<AccountTab> previous, AccountTab tab);
    /// Shows, hides and pictures the buttons for `tab`.
    void setUpButtons(AccountTab tab);
    /// The content of tab `tab`, made when first shown; null for the tabs
    /// whose fields are the account's own.
    std::unique_ptr<recordview::TabPage> tabContent(AccountTab tab);
    void gridValid(AccountTab tab, bool hasAccess, bool valid, bool extraValid);
    void userFieldsValid(bool valid, bool mine);
    void userFieldsChanged();
    void mailAttachment(RecSet* rs);
    /// Takes over what posting, editing or deleting a trade wrote to the
    /// account's row (its free cash and last trade).
    void tradesChanged();
    /// Settles the account shown before another replaces it: the
    /// recalculation question, then the save question. False keeps it.
    bool leaveRecord() override { return m_session.leave(); }

    // RecordForm
    bool loadRecord(int id) override;
    bool mayStartNew() override;
    void startNew() override;
    void showOwner(int ownerId) override;
    bool readyForFirstSave() const override;
    bool checkFields() override;
    recordview::FormSave saveRecord() override;
    int savedId() const override { return m_account.id; }
    void recordWritten(bool firstSave) override;
    bool mayDelete() override;
    recordview::DeleteQuestion deleteQuestion() const override;
    recordview::DeleteOutcome removeRecord() override;
    void recordRemoved() override;
    QString recordName() const override { return m_account.fields.number; }
    QString recordTitle() const override;
    /// The recalculation question after trades changed.
    bool leaving() override;
    void showCaption() override;

    /// "Flagged": the client's print flag.
    void otherKey(const QString& sKey) override;
    void clearTradeChanges();
    bool accountIsClients() const;
    void fillCodeLists();
    /// The code-list boxes with the columns and loaded fields they show.
    QList<recordview::CodeColumn> codeColumns();
    void showFields(const AccountFields& f);
    AccountFields collectFields() const;
    void markChanged();
    /// "Edit Choices..." of a code-list box: the editor, then every box refilled.
    void editCodeList(const QString& caption, const QString& tag);
    void focusBox(const AccountRefusal& refusal);
    void goToClient();
    /// The account view's menu, toolbar, list type, report group and steps.
    recordview::RecordCommandLayout accountCommandLayout() const;
    /// The view's side of the shared commands.
    /// Runs one automation step of the account view.
    recordview::StepOutcome runStep(const shell::AutoStep& step);

    AccountsServices m_services;
    LoadedAccount m_account;
    recordview::RecordSession m_session;
    recordview::StampWatcher m_setupStamp;
    QString m_caption;
    std::unique_ptr<recordview::TypedRecordTabs<AccountTab>> m_pages;
    /// The exact amount each value box was given and the text it showed for it.
    std::map<const controls::vText*, ShownAmount> m_shownAmounts;
};

} // namespace tavrell::records
