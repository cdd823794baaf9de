#pragma once

#include "billing/BudgetStore.h"

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QPushButton;

namespace tavrell {
class DBase;
}
namespace tavrell::shell {
class RecordAccess;
}
namespace tavrell::controls {
class LUText;
class vText;
} // namespace tavrell::controls

namespace tavrell::billing {

/// The "Budget" editor: the twelve targets of one billing account's or one
/// employee's charges over an optional date range, each beside the actual
/// value that "Calculate Current Values" reads from the charges. OK stores
/// the budget through `SaveBudget`, which checks the user's right and the
/// range; a refused write shows why and keeps the dialog open with what the
/// user typed.
///
/// The controls are public for the tests, by the names the dialog carries.
class frmBudget : public QDialog {
    Q_OBJECT
public:
    frmBudget(DBase& db, const shell::RecordAccess& access, QWidget* parent = nullptr);

    /// Edits `budget` (a new one when its id is 0) until OK stores it or the
    /// user cancels; after OK `budget` holds what was stored. Returns !bCanceled.
    bool ShowForm(Budget& budget);

    void load(const Budget& budget);
    /// Stores the budget; false (message shown, dialog open) when it was refused.
    bool ok();
    /// Fills the actual values beside the targets.
    void calculate();
    /// The budget as the controls hold it.
    Budget budget() const;

    /// False only after OK stored the budget.
    bool bCanceled = true;

    QComboBox* cmbType; ///< BudgetKind
    QLabel* lblWhom;    ///< "Account" or "Employee"
    controls::LUText* txtLookup;
    controls::vText* txtStartdate;
    controls::vText* txtEndDate;
    std::array<controls::vText*, BudgetFigures> txtTarget{};
    std::array<QLabel*, BudgetFigures> lblActual{};
    QPushButton* cmdCalculate;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void typeChosen(int index);
    /// False, with the message shown and the focus in the lookup, for an
    /// account budget without its account.
    /// True when a date of the range does not read: refused by its name, shown as typed.
    bool rangeRefused();
    /// True when a target is no amount the office can hold: refused by its
    /// name, with the focus in it.
    bool targetsRefused();
    bool hasAccount(const QString& message);

    DBase& m_db;
    const shell::RecordAccess& m_access;
    Budget m_budget;
};

} // namespace tavrell::billing
