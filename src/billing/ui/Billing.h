#pragma once

#include "billing/BillSetup.h"
#include "billing/BillingAccountStore.h"
#include "billing/ui/Invoice.h"
#include "billing/ui/Ledger.h"
#include "recordview/RecordSession.h"
#include "recordview/StampWatcher.h"
#include "recordview/ui/RecordCommands.h"
#include "foundation/ui/CodeListBox.h"
#include "recordview/ui/RecordTabs.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/RecordViewServices.h"

#include <QList>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;
class QVBoxLayout;

namespace tavrell::controls {
class LUText;
class genGrid;
class vText;
}
namespace tavrell::shell {
class RecentLists;
class RecordAccess;
struct OpenRequest;
}
namespace tavrell::recordview {
struct CodeColumn;
}
namespace tavrell::billing {

class Invoice;

/// The help context of the billing account view and its fields.
inline constexpr int BillingAccountHelpContext = 158;

/// The tabs of the billing account view, in the order they stand; the
/// number is the one a script's "Change Folder" step stores (0 "Pending
/// Charges", 1 "Billing & Transactions", 2 "Retainer Ledger", 3 "Setup &
/// Notes").
enum class BillingTab : int {
    Charges = 0,  ///< the pending charges (`WorkinProgress1`)
    Bills = 1,    ///< the bills and transactions (`Invoice1`)
    Ledger = 2,   ///< the retainer ledger (`Ledger1`)
    Setup = 3,    ///< the set-up and the comments, kept with the account's row
};

/// What the billing account view works with, so that tests can hand it their own.
struct BillingServices : shell::RecordViewServices {
    /// Lets the user pick a billing account: 1 chosen (`id` set), 0 New, -1 cancelled.
    shell::RecordPicker pickAccount;
    /// The program's side of the shared record commands (lists, scripts,
    /// reports); the view adds its own hooks.
    recordview::RecordCommandHooks commands;
    /// Edits the code list `tag` under `caption` (the Edit Choices... entry).
    std::function<void(const QString& caption, const QString& tag, QWidget* owner)> editChoices;
    /// The set-up dialog on an account's own arrangement row. Without one
    /// "Arrangement..." is not offered.
    std::function<void(RecSet& arrangement, QWidget* owner)> editArrangement;
    /// The receipts of deposits in the retainer ledger; without a printer
    /// the print buttons are not offered there.
    ReceiptPrinter receipts;
    /// The reports of one bill; without them the bills' print buttons are
    /// not offered.
    BillReportRunner bills;
};

/// The billing account view: one billing account (a `files` row of intype 3)
/// at a time, its header (number, title, Bill To contact, pending charges,
/// balance and retainer balance) and four tabs: the pending charges, the
/// bills and transactions, the retainer ledger and the set-up with the
/// income allocation, the billing arrangement, the retainer book and the
/// comments. The first three are made when first shown and loaded only for
/// the tab shown. Every edit goes into the fields and the changed flag; only
/// `tbSave` writes, through `SaveBillingAccount` with the change check. The
/// balances shown are recomputed from the account's rows whenever its bills
/// or ledger fill. The menus, toolbar, Back and Forward, list mode,
/// scripts and reports are the record views' shared commands.
class Billing : public QWidget, public recordview::CommandedRecordView, private recordview::RecordForm {
    Q_OBJECT
public:
    explicit Billing(BillingServices services, QWidget* parent = nullptr);
    ~Billing() override;

    // ChildView
    QWidget* widget() override { return this; }
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    void tbActivate() override;

    // RecordView
    /// A marketing list (`lListID`), or with `lListID` 0 the built-in list
    /// `nBuitinList` (`BillingBuiltInList`).
    void LoadList(int lListID, int nListType, int nBuitinList, const QString& sNameofList, int Filter) override;
    void Resetlists() override;
    void tbProperties() override;

    /// Shows account `lID`, one picked in the Find dialog, or a new one
    /// (`bForceNew`, with `lOwnerID` as Bill To contact).
    shell::FindOutcome FindAccount(int lID, bool bInLoad, bool bShowNew, bool bForceNew, int lOwnerID);
    /// Empties the view for a new account, unless refused (no right, or the
    /// shown account's changes were not settled).
    recordview::NewOutcome newAccount() { return m_session.newRecord(); }
    /// Copies the loaded account into the fields.
    void AssignValues();
    /// Shows account `id` in the tabs (every tab is read again when next
    /// shown, the shown one at once); with `tabClick` the shown tab is read
    /// again for the account shown.
    void LoadExtras(int id, bool tabClick);
    /// Shows the buttons under the tabs that fit the shown tab.
    void DoButtons();
    /// Locks the number without right 37 and the general fields without right 38.
    void HandleAccess();
    /// The tabs, their grids and the commands that need a saved account.
    void EnableHasAccount(bool bEnable);
    /// The tab shown; the set-up when none is.
    BillingTab currentTab() const;
    /// Shows tab `tab`, as the user choosing it.
    void showTab(BillingTab tab);
    /// The page of tab `tab` in `tabBilling`.
    QWidget* tabPage(BillingTab tab) const;

    int AccountId = 0;
    QString caption() const { return m_caption; }
    /// The account's row (rsBilling) and the arrangement in force (rsSetup).
    RecSet* rsBilling() const { return m_account.cursor.get(); }
    RecSet* rsSetup() const { return m_setup.cursor.get(); }
    const LoadedBillingAccount& account() const { return m_account; }

    // Controls, for the tests.
    QLineEdit* txtNumber = nullptr;
    QLineEdit* txtTitle = nullptr;
    controls::LUText* txtContact = nullptr;
    QPushButton* cmdBusinessCard = nullptr;
    QPushButton* cmdPerson = nullptr;
    QLabel* lblPending = nullptr;
    QLabel* lblBalance = nullptr;
    QLabel* lblFundsBal = nullptr;
    QPushButton* cmdBudgets = nullptr;
    QPushButton* cmdBillingRates = nullptr;
    QTabWidget* tabBilling = nullptr;
    controls::genGrid* WorkinProgress1 = nullptr;
    Invoice* Invoice1 = nullptr;
    Ledger* Ledger1 = nullptr;
    QRadioButton* optManual = nullptr;
    QRadioButton* optAuto = nullptr;
    std::array<controls::LUText*, 3> txtEmployee{};
    std::array<controls::vText*, 3> txtPercentage{};
    QRadioButton* optDefault = nullptr;
    QRadioButton* optOverride = nullptr;
    QPushButton* cmdArrangement = nullptr;
    CodeListBox* cmbBook = nullptr;
    QPlainTextEdit* txtComments = nullptr;
    QPushButton *cmd1 = nullptr, *cmd2 = nullptr, *cmd3 = nullptr, *cmd4 = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdSelectReports = nullptr;

signals:
    void captionChanged(const QString& caption);

protected:
    void otherKey(const QString& sKey) override;

private:
    /// The book box with its column and loaded field.
    QList<recordview::CodeColumn> codeColumns();
    /// Whether the book box offers its editor.
    bool editsBooks() const;
    recordview::RecordCommandLayout commandLayout() const;
    recordview::StepOutcome runStep(const shell::AutoStep& step);
    // RecordForm
    bool loadRecord(int id) override;
    bool mayStartNew() override;
    void startNew() override;
    void showOwner(int ownerId) override;
    /// A new account is stored as soon as it has a number and a Bill To contact.
    bool readyForFirstSave() const override;
    bool checkFields() override;
    recordview::FormSave saveRecord() override;
    int savedId() const override { return m_account.id; }
    void recordWritten(bool firstSave) override;
    bool mayDelete() override;
    recordview::DeleteQuestion deleteQuestion() const override;
    recordview::DeleteOutcome removeRecord() override;
    QString recordName() const override { return m_account.fields.number; }
    QString recordTitle() const override;
    /// "Billing Account - " and the number, after the list's name in list mode.
    void showCaption() override;
    void buildHeader(QVBoxLayout* layout);
    QWidget* buildSetupTab();
    void connectFields();
    BillingAccountFields collectFields() const;
    void markChanged();
    void fillBooks();
    void arrangementChosen(bool custom);
    void editArrangement();
    void allocationChosen();
    void employeeChanged(int index, int id);
    void showBalances();
    void balancesMoved();
    void setCaption(const QString& text);
    void buttonClicked(int button);
    /// The content of tab `tab`, made when first shown; null for the set-up.
    std::unique_ptr<recordview::TabPage> tabPageContent(BillingTab tab);
    void goToClient();
    void openCodeList(bool budgets);
    QWidget* tabContent(BillingTab tab) const;

    BillingServices m_services;
    LoadedBillingAccount m_account;
    BillSetupRow m_setup;
    recordview::RecordSession m_session;
    recordview::StampWatcher m_setupStamp;
    bool m_arrangementChanged = false;
    std::unique_ptr<recordview::TypedRecordTabs<BillingTab>> m_pages;
    QString m_caption;
};

} // namespace tavrell::billing
