#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavrell {
class ChoiceCache;
class DBase;
}
namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::records {

struct AccountValuesBatchResult;

/// "Account Values Calculation": recomputes the stored values of every
/// investment account the user may see (`RecalculateAccountValues`),
/// naming the account in work and counting them on the progress bar.
/// "Cancel" asks, then lets the account in work finish; what was stored so
/// far is kept. At the end the label says "Finished" with what was skipped,
/// and the button becomes "Done", which closes the dialog.
class frmAcctValCalc : public QDialog {
    Q_OBJECT
public:
    frmAcctValCalc(DBase& db, const ChoiceCache& choices, const shell::RecordAccess& access,
                   const QDate& today = QDate::currentDate(), QWidget* parent = nullptr);

    /// Runs the batch over every investment account and returns when it is
    /// done or cancelled; the dialog stays open with "Done".
    void DoTheDeed();
    bool running() const { return m_running; }

    QLabel* lblAccount;
    QProgressBar* pbAccounts;
    QPushButton* btnClose;

protected:
    void reject() override;

private:
    void cancelOrClose();
    /// Shows the account in work and lets a click on Cancel through; false
    /// once the user confirmed the cancel.
    bool showProgress(int done, int total, const QString& account);
    void showFinished(const AccountValuesBatchResult& result);

    DBase& m_db;
    const ChoiceCache& m_choices;
    const shell::RecordAccess& m_access;
    QDate m_today;
    bool m_cancel = false;
    bool m_running = false;
};

/// The Tools command "AccountCalc": warns that the run can take long and,
/// answered Yes, shows the dialog without blocking and runs it; the dialog
/// closes itself with "Done". Returns whether it was started.
bool RunAccountValuesCalc(DBase& db, const ChoiceCache& choices, const shell::RecordAccess& access, QWidget* owner);

} // namespace tavrell::records
