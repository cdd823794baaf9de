#pragma once

#include "contacts/BackForward.h"
#include "records/AccountStore.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/WindowDispatcher.h"

#include <QAction>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;

namespace tavrell {
class ChangeStamps;
class ChoiceCache;
class DBase;
class RecSet;
}
namespace tavrell::controls {
class LUText;
class vText;
}
namespace tavrell::shell {
class RecentLists;
}
namespace tavrell::records {

/// What the investment account view works with, so that tests can hand it
/// their own. Rights and visibility come from `shell::recordAccess()`.
struct AccountsServices {
    DBase& db;
    ChangeStamps& stamps;
    shell::RecentLists& recent;
    ChoiceCache& choices;
    /// Lets the user pick an account: 1 chosen (`id` set), 0 New, -1 cancelled.
    std::function<int(int& id, bool showNew, QWidget* owner)> pickAccount;
    std::function<void(int right)> showNoAccess;
    /// Opens an area (the client's contact view).
    std::function<void(const shell::OpenRequest& request)> openWindow;
    std::function<void(RecSet& row, QWidget* owner)> properties;
    /// Today, for new accounts and the value calculation.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
};

/// The investment account view: one account (a row of `files` with
/// `intype` 2) at a time, a header of its number, titles, client, dates,
/// type and objective, the tab " Ac&count" with its notes, targets and
/// values (and "Calculate", which works the values out through the position
/// engine) and the tab "Management" with its flags and comparison indexes.
///
/// Every edit goes into the fields and the changed flag; only `tbSave`
/// writes, through `SaveAccount`, which checks the rights and the fields
/// again. Every load by id applies the user's visibility; an account that
/// cannot be loaded leaves the view as it was.
class Accounts : public QWidget, public shell::ChildView, public shell::RecordView {
    Q_OBJECT
public:
    enum Tab { AccountTab = 0, ManagementTab = 1 };

    explicit Accounts(AccountsServices services, QWidget* parent = nullptr);
    ~Accounts() override;

    // ChildView
    QWidget* widget() override { return this; }
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    void GoMenu(shell::ActionMenus& menus) override;
    void GoReportsMenu(shell::ReportMenus& menus) override;
    void GoTB(QToolBar* tb) override;
    void tbActivate() override;
    void tbDeActivate() override;
    void tbClick(const QString& sKey) override;
    void tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag) override;
    void Find(int lID, bool bInLoad, std::optional<bool> bShowNew, bool bForceNew, int lOwnerID) override;
    int StopUnload() override;
    shell::RecordView* recordView() override { return this; }

    // RecordView
    void LoadList(int lListID, int nListType, int nBuitinList, const QString& sNameofList, int Filter) override;
    void StopListMode() override {}
    void GotoRecordinScroll(int lID, int lListMemID = 0) override;
    void Resetlists() override;
    bool tbSave(bool bAsk) override;
    void tbNew() override { newAccount(); }
    void tbDelete() override;
    void tbList() override {}
    void tbProperties() override;

    /// Finds account `lID` (0: asks with the Find dialog); `bForceNew`
    /// starts a new account of contact `lOwnerID`. -1 when the pick was cancelled, else 0.
    int FindAccount(int lID, bool bInLoad, bool bShowNew, bool bForceNew, int lOwnerID);
    /// Clears the view for a new account; false when refused (no right, or
    /// the pending changes were not settled).
    bool newAccount();
    /// Shows saved account `lID`; false (the view unchanged) when it cannot be loaded.
    bool GotoAccount(int lID);
    /// Reloads `AccountId`; false (the view unchanged) when it cannot be loaded.
    bool AccountChange();
    /// Works the values out as of today; they are stored by the next save.
    void calculateValues();
    /// Locks the fields by the rights of the account's client.
    void HandleAccess();

    int AccountId = 0;
    bool changed() const { return m_changed; }
    QString caption() const { return m_caption; }
    const LoadedAccount& account() const { return m_account; }

    // Controls, for the tests.
    QLineEdit* txtNumber = nullptr;
    QLineEdit* txtTitle1 = nullptr;
    QLineEdit* txtTitle2 = nullptr;
    controls::LUText* txtContact = nullptr;
    QPushButton* cmdPerson = nullptr;
    controls::vText* txtDateOpen = nullptr;
    controls::vText* txtDateCompleted = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* cmbInvObj = nullptr;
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

signals:
    void captionChanged(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(class QVBoxLayout* layout);
    void buildAccountTab();
    void buildManagementTab();
    void fillCodeLists();
    void showFields(const AccountFields& f);
    AccountFields collectFields() const;
    void markChanged();
    void codeChosen(QComboBox* combo, int& lastCode);
    void showCaption();
    void focusBox(const AccountRefusal& refusal);
    /// Saves a new account without asking once it has a number, a title and a client.
    void saveFirstTime();
    void goToClient();
    bool hasRight(int right) const;
    void addToScroll(int id, const QString& number);
    /// Shows entry `index` of Back and Forward.
    void stepTo(qsizetype index);
    /// Enables the Back and Forward buttons by the history.
    void HandleScrollEnable();

    AccountsServices m_services;
    LoadedAccount m_account;
    bool m_changed = false;
    bool m_loading = false;
    bool m_saving = false;
    int m_lastType = 0;
    int m_lastObjective = 0;
    QVariant m_stampAccounts, m_stampSetup;
    QString m_caption;
    contacts::BackForwardHistory m_scroll;
    shell::ActionMenus m_menus;
    QPointer<QAction> m_back, m_forward;
};

} // namespace tavrell::records
