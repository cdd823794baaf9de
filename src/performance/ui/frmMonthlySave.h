#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QTabWidget;

namespace tavrell {
class ChoiceCache;
class DBase;
}
namespace tavrell::controls {
class LUText;
class vText;
}
namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::performance {

struct BalanceSaveRequest;

/// The help page of Month End Save.
inline constexpr int MonthEndSaveHelpContext = 901;

/// The Month End Save dialog: the month-end history of one or every
/// investment account (tab "Account Values") and the products' current
/// prices under one date (tab "Product Prices"), with a status area that
/// shows the progress of either and offers Cancel while it runs.
///
/// Idle, saving (tabs, Start and Close disabled; the close box refused) and
/// finished ("Done" restores idle). The saves need the posting right.
class frmMonthlySave : public QDialog {
    Q_OBJECT
public:
    /// `today` fixes the reference month end: today when it is the last day
    /// of its month, else the last day of the month before.
    frmMonthlySave(DBase& db, const ChoiceCache& choices, const shell::RecordAccess& access,
                   const QDate& today = QDate::currentDate(), QWidget* parent = nullptr);

    QDate referenceMonthEnd() const { return m_reference; }
    bool saving() const { return m_saving; }

    QTabWidget* SSTab1;
    QRadioButton* optAllAccounts;
    QRadioButton* optSelectedAcct;
    controls::LUText* LUTAccounts;
    QRadioButton* optLife;
    QRadioButton* optOneMonth;
    controls::vText* vtxtOneMonth;
    QRadioButton* optUserDefined;
    QLabel* lblStartingMonth;
    controls::vText* vtxtStartingMonth;
    QLabel* lblEndingMonth;
    controls::vText* vtxtEndingMonth;
    QRadioButton* optCalculate;
    QRadioButton* optAccountsCash;
    QPushButton* btnStart;
    QPushButton* btnClose;
    controls::vText* vtxtDatePrice;
    QPushButton* btnStartPrice;
    QPushButton* btnClosePrice;
    QGroupBox* grpStatus;
    QLabel* lblAcctOrSymbol;
    QLabel* txtAccountNum;
    QLabel* lblDate;
    QLabel* txtDate;
    QProgressBar* pbAcctsPrices;
    QProgressBar* pbBalPeriods;
    QPushButton* btnCancelClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void chooseAccounts();
    void choosePeriod();
    void checkOneMonth();
    void startAccountValues();
    void startPrices();
    void cancelOrRestore();
    /// Checks the period and asks its questions; false ends the click.
    bool periodAccepted();
    bool mayPost();
    /// Names the products without a price on a month end of the save and
    /// asks whether to save them at 0; true when none lacks one or Yes.
    bool missingPricesAccepted(const BalanceSaveRequest& request);
    void enterSaving(const QString& what);
    void forceCalculate();

    DBase& m_db;
    const ChoiceCache& m_choices;
    const shell::RecordAccess& m_access;
    QDate m_reference;
    QDate m_lifeEnd;  ///< the last month end of the life of an open account: last month's
    bool m_saving = false;
    bool m_cancel = false;
};

/// Opens the dialog modally (the Tools command "MonthSave").
void ShowMonthlySave(DBase& db, const shell::RecordAccess& access, QWidget* parent);

} // namespace tavrell::performance
