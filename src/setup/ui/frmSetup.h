#pragma once

#include "foundation/Session.h"
#include "setup/SystemSetup.h"

#include <QDialog>
#include <QHash>
#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tavrell {
class ChoiceCache;
class DBase;
class OptionsStore;
class RecSet;
} // namespace tavrell
namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::setup {

/// The help context of the set-up and options dialogs.
inline constexpr int SetupHelpContext = 904;

/// What the set-up dialog works with, so that tests can hand it their own.
struct SetupServices {
    DBase& db;
    OptionsStore& options;
    ChoiceCache& choices;
    const shell::RecordAccess& access;
    /// The program's copy of the company data, updated by OK.
    CompanyInfo& company;
};

/// "Setup" `frmSetup`: what holds for the whole office in one place: the
/// company data of `sysinfo`, a billing arrangement (`billsetup`), the
/// shared rates, margin tiers and rating titles ("GlobalSetup"), the
/// user's account lookup prefix, and a button per code list.
///
/// The tabs follow the rights: "&Billing Arrangement" with "Billing
/// Accounts" (2), the project lists with the projects right (3). Opened on a
/// billing account's own arrangement row only that tab is shown. OK writes
/// only what was shown, in one transaction, the office's data (company,
/// "GlobalSetup") only with "Modify Setup Configuration" (80); a number
/// field that is empty or not a number is refused by its name and nothing
/// is stored.
class frmSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmSetup(SetupServices services, QWidget* parent = nullptr);
    ~frmSetup() override;

    /// Shows the dialog modally on the row `rsSetup` is on (moved to its
    /// first row); returns when it was closed. The caller keeps the cursor.
    void ShowForm(RecSet& rsSetup);
    /// Captions the last fee row from the bound of the last ticked row.
    void UpdateOverValue();
    /// Whether the last showing ended with OK and was stored.
    bool saved() const { return m_saved; }

    QTabWidget* SSTab2 = nullptr;
    QPushButton* btnOkay = nullptr;
    QPushButton* btnCancel = nullptr;
    QGroupBox* fraProjects = nullptr;
    QLineEdit* txtLookupPrefix = nullptr;
    QCheckBox* chkHouseHold = nullptr;
    QComboBox* cmbBillingCycle = nullptr;
    std::array<QLineEdit*, 6> txtBillingRange{};
    std::array<QLineEdit*, 7> txtBillingPercentage{};
    std::array<QCheckBox*, 6> chkBillingArrangement{}; ///< rows 1 to 5; [0] is none
    QLabel* lblBillingRange = nullptr;                   ///< the last row's "From ..."
    QLineEdit* txtDiscount = nullptr;
    QRadioButton* optApplyFees = nullptr;
    QRadioButton* optNoFees = nullptr;
    QLineEdit* txtAPR = nullptr;
    QLineEdit* txtGrace = nullptr;
    QCheckBox* chkCompound = nullptr;
    QLineEdit* txtSalesTax = nullptr;
    QLineEdit* txtServiceTax = nullptr;
    QLineEdit* txtDue = nullptr;
    QLineEdit* txtRating1 = nullptr;
    QLineEdit* txtRating2 = nullptr;
    QLineEdit* txtFundsInterest = nullptr;
    QLineEdit* txtCallMoneyRate = nullptr;
    std::array<QLineEdit*, 5> txtTo{};
    std::array<QLineEdit*, 6> txtOver{};
    QLineEdit* txtCompName = nullptr;
    QPlainTextEdit* txtCompAddress = nullptr;
    QLineEdit* txtCompPhone = nullptr;
    QLineEdit* txtCompFax = nullptr;
    QLineEdit* txtCompEmail = nullptr;
    QLineEdit* txtCompWebsite = nullptr;
    QPlainTextEdit* txtDisclaimer = nullptr;
    /// The code-list buttons by tag ("projtypes", "invobj" ...).
    QHash<QString, QPushButton*> listButtons;

    /// The tabs, in their order.
    enum Tab { GeneralTab = 0, AccountsTab, BillingTab, ProductsTab, PostingTab, CompanyTab };

private:
    void buildGeneralTab();
    void buildAccountsTab();
    void buildBillingTab();
    void buildProductsTab();
    void buildPostingTab();
    void buildCompanyTab();
    QPushButton* listButton(QWidget* page, const QString& tag, const QString& caption, const QString& editorTitle,
                            const QString& explanation, QGridLayout* grid, int row);
    void tierTicked(int row, bool ticked);
    void boundChanged(int row);
    void interestChosen();
    void fillArrangement(const BillingArrangement& a);
    void accept() override;
    /// Reads what the shown tabs will write; false, with the field named and
    /// focused, when a number is refused.
    bool collect(SetupWrite& write);

    SetupServices m_services;
    RecSet* m_row = nullptr;
    // What the dialog showed: OK writes only the values changed from it.
    GlobalSetupValues m_globalShown;
    CompanyInfo m_companyShown;
    BillingArrangement m_arrangementShown;
    bool m_filling = false;
    bool m_saved = false;
};

} // namespace tavrell::setup
