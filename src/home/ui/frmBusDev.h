#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tavrell {
class DBase;
class Session;
struct BusDevSettings;
} // namespace tavrell

namespace tavrell::controls {
class vText;
}

namespace tavrell::home {

/// The business-development wizard: six pages, shown one at a time and by
/// the user's rights, on which the user picks the growth checks of the home
/// page's alerts with their day counts and the billing threshold, and
/// whether they look at his own records or at everyone's he may see.
///
/// It starts on page 0 from the session's settings. Finish checks every box
/// (whole day counts from 0 to `MaxBusDevDays`, a non-negative amount; a
/// wrong box is named, shown and focused, and nothing is written), then
/// adds or changes the user's own `busdev` row and the session's settings;
/// Cancel writes nothing. A database failure at Finish is told and leaves
/// the wizard open.
class frmBusDev : public QDialog {
    Q_OBJECT
public:
    frmBusDev(DBase& db, const Session& session, BusDevSettings& settings, const QString& projectTerm,
              QWidget* parent = nullptr);
    ~frmBusDev() override;

    /// The page the user's rights lead to from `page` forward (Next) and back (Previous).
    static int nextPage(int page, const Session& session);
    static int previousPage(int page, const Session& session);

    /// Checked: enables the day box with 30; unchecked: 0 and disabled.
    void EnableEm(QCheckBox* check, controls::vText* days);
    /// The billing line: as `EnableEm`, the amount box 1000 and enabled when
    /// checked, disabled with its text kept when unchecked.
    void EnableEmAdv(QCheckBox* check, controls::vText* days, controls::vText* amount);
    /// Puts a stored day count on the page: not 0 checks the line and shows it, 0 unchecks it.
    void AssignEm(int nVal, QCheckBox* check, controls::vText* days);
    void AssignEmAdv(int nVal, QCheckBox* check, controls::vText* days, controls::vText* amount, const QString& amountText);

    /// The index of the page shown (0 to 5).
    int page() const { return nPage; }

    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    QList<QGroupBox*> frameBusDev;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdPrev = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdFinish = nullptr;

    QCheckBox* chkContact = nullptr;
    QCheckBox* chkProject = nullptr;
    QCheckBox* chkCharge = nullptr;
    QCheckBox* chkInvoice = nullptr;
    QCheckBox* chkPayment = nullptr;
    QCheckBox* chkBilling = nullptr;
    QCheckBox* chkAccount = nullptr;
    QCheckBox* chkTrade = nullptr;
    QCheckBox* chkList = nullptr;
    QCheckBox* chkCalled = nullptr;
    QCheckBox* chkMailed = nullptr;
    QCheckBox* chkEmailed = nullptr;
    controls::vText* txtContact = nullptr;
    controls::vText* txtProject = nullptr;
    controls::vText* txtCharge = nullptr;
    controls::vText* txtInvoice = nullptr;
    controls::vText* txtPayment = nullptr;
    controls::vText* txtBillingDays = nullptr;
    controls::vText* txtBillingAmount = nullptr;
    controls::vText* txtAccount = nullptr;
    controls::vText* txtTrade = nullptr;
    controls::vText* txtList = nullptr;
    controls::vText* txtCalled = nullptr;
    controls::vText* txtMailed = nullptr;
    controls::vText* txtEmailed = nullptr;
    QList<QRadioButton*> optAccess;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cmdNext_Click();
    void cmdPrev_Click();
    void cmdFinish_Click();
    void showPage(int page);
    /// Reads the boxes into `read`; false (the wrong box named, shown and
    /// focused) when one cannot be stored.
    bool readBoxes(BusDevSettings& read);
    /// The page that holds `box`.
    int pageOf(QWidget* box) const;

    DBase& m_db;
    const Session& m_session;
    BusDevSettings& m_settings;
    int nPage = 0;
};

} // namespace tavrell::home
