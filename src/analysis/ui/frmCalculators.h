#pragma once

#include "analysis/BondCalculator.h"
#include "analysis/BuySellLedger.h"
#include "positions/IncomeRates.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

namespace tavrell {
class OptionsStore;
}
namespace tavrell::controls {
class vText;
}

namespace tavrell::analysis {

/// "Financial Calculations": six calculators on one tab control, shown
/// modally from the Tools command "FinancialCalculators": a buy/sell ledger
/// with a running cash balance, compound growth, rate of return with and
/// without margin, bond yield, tax-free equivalent yield and net present
/// value. The arithmetic is the pure functions of the analysis library; the
/// dialog reads its fields into them and shows what they give back.
///
/// It writes nothing to the database and keeps nothing between openings;
/// the only stored values it reads are the margin tiers of the options
/// section "GlobalSetup", afresh on every lookup (the shared row read again
/// from the office, so tiers another workstation stored since count). A result is blanked when
/// an input it came from changes, so what is shown always belongs to the
/// inputs on screen.
///
/// The controls are public for the tests, by the names the dialog carries.
class frmCalculators : public QDialog {
    Q_OBJECT
public:
    /// The tabs of `tabCalculate`, in order.
    enum Tab { BuySellTab = 0, GrowthTab = 1, RorTab = 2, BondTab = 3, TaxFreeTab = 4, NpvTab = 5 };

    explicit frmCalculators(OptionsStore& options, QWidget* parent = nullptr);
    ~frmCalculators() override;

    /// Each computes its tab's results from its fields. A refused input is
    /// said with its message and gets the focus; an arithmetic failure says
    /// "Calculation error.  Values may have exceeded valid ranges." and
    /// leaves the results already shown.
    void CalculateCompoundGrowth();
    void CalculateROR();
    void CalculateBondYield();
    void CalculateTaxFree();
    void CalculateNPV();

    /// The yearly margin interest rate in percent for a debit balance, from
    /// the margin tiers as stored now. Throws CalculationError for a balance
    /// beyond an amount's range and positions::RateSettingError for a stored
    /// setting that is not a number.
    double dMarginInterest(double debt);
    /// Loads the call money rate and the margin tiers from the options.
    void ReadMarginData();
    /// Appends a product type to the bond calculator's list.
    void AddProductType(const QString& name, int code);

    /// The ledger as entered, with each entry's exact amount.
    const BuySellLedger& ledger() const { return m_ledger; }

    QTabWidget* tabCalculate;

    QLineEdit* txtBSProduct;
    controls::vText* txtBSQuantity;
    controls::vText* txtBSPrice;
    std::array<QRadioButton*, 2> optBSBuySell;
    QPushButton* cmdBSAdd;
    QPushButton* cmdBSDelete;
    QTreeWidget* lstBS;

    std::array<controls::vText*, 5> txtCG;
    std::array<QRadioButton*, 5> optCG;
    QComboBox* cmbCGPeriod;
    QCheckBox* chkCGBeginning;

    controls::vText* txtRORPurchasePrice;
    controls::vText* txtRORShares;
    controls::vText* txtRORDividend;
    controls::vText* txtRORYearsHeld;
    controls::vText* txtRORSalePrice;
    controls::vText* txtRORPercentOnMargin;
    QLabel* lblROR;
    QLabel* lblROROnMargin;

    QComboBox* cmbBYProductType;
    QComboBox* cmbBYFrequency;
    controls::vText* txtBYIssueDate;
    controls::vText* txtBYSettlementDate;
    controls::vText* txtBYMaturityDate;
    controls::vText* txtBYCallDate;
    controls::vText* txtBYCallPrice;
    controls::vText* txtBYPrice;
    controls::vText* txtBYInterestRate;
    QLabel* lblBYYieldToMaturity;
    QLabel* lblBYYieldToCall;
    QLabel* lblBYAccruedInterest;

    controls::vText* txtTFYield;
    controls::vText* txtTFFed;
    controls::vText* txtTFState;
    QLabel* lblTFFedYield;
    QLabel* lblTFStateYield;
    QLabel* lblTFDeducted;

    controls::vText* txtNPVInitialAmount;
    controls::vText* txtNPVPayment;
    controls::vText* txtNPVAnnualDiscount;
    controls::vText* txtNPVLife;
    QComboBox* cmbNPVPeriod;
    QCheckBox* chkNPVPaymentatBeginning;
    QLabel* lblNPV;

    QPushButton* cmdCalculate;
    QPushButton* cmdClose;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    QWidget* makeBuySellTab();
    QWidget* makeGrowthTab();
    QWidget* makeRorTab();
    QWidget* makeBondTab();
    QWidget* makeTaxFreeTab();
    QWidget* makeNpvTab();

    void showTab(int index);
    void calculate();
    void addToLedger();
    void deleteLastEntry();
    void chooseGrowthTerm(int term);
    void chooseBondType();
    void clearBondResults();
    BondCalculatorInputs bondInputs() const;

    OptionsStore& m_options;
    positions::IncomeRates m_margin;
    BuySellLedger m_ledger;
};

/// Opens "Financial Calculations" modally over `parent` with the wait cursor
/// on until it is activated, and off again at its end.
void showFinancialCalculators(OptionsStore& options, QWidget* parent);

} // namespace tavrell::analysis
