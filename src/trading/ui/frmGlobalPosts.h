#pragma once

#include "trading/GlobalPostingRun.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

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

namespace tavrell::trading {

/// The tabs of the Global Postings window, one per kind of event; the index
/// is the tab's position.
enum class GlobalPostTab : int {
    Interest = 0,
    Dividends = 1,
    CapitalGains = 2,
    CapitalReturn = 3,
    NewFactor = 4,
    OptionExpiration = 5,
    BondRedemption = 6,
    Distribution = 7,
};
inline constexpr int GlobalPostTabCount = 8;

class frmGlobalPosts;

/// A global posting: reads its tab's inputs from the window, runs through a
/// `GlobalPostingRun` with the window as its host and shows its own messages.
using GlobalPosting = std::function<void(frmGlobalPosts& window)>;

/// The postings the program offers, by tab. A tab is shown only when its
/// posting has been added.
class GlobalPostings {
public:
    static GlobalPostings& instance();
    void add(GlobalPostTab tab, GlobalPosting posting);
    void remove(GlobalPostTab tab);
    const GlobalPosting& posting(GlobalPostTab tab) const { return m_postings[std::size_t(tab)]; }

private:
    std::array<GlobalPosting, GlobalPostTabCount> m_postings;
};

/// "Global Postings": posts one event of one product to every investment
/// account that holds it. Start asks whether each account is to be
/// confirmed and runs the posting of the visible tab; while it runs the
/// Close button reads "Cancel", and afterwards "Done".
///
/// The window is the host of the running posting: it answers the cancel
/// check, confirms each account when the user chose to, and moves the
/// progress bar. The controls are public for the postings and the tests, by
/// the names the window carries (control arrays by tab index).
class frmGlobalPosts : public QDialog, public GlobalPostingHost {
    Q_OBJECT
public:
    frmGlobalPosts(DBase& db, const shell::RecordAccess& access, QWidget* parent = nullptr,
                   const GlobalPostings& postings = GlobalPostings::instance(),
                   const QDate& today = QDate::currentDate());
    ~frmGlobalPosts() override;

    DBase& db() const { return m_db; }
    const shell::RecordAccess& access() const { return m_access; }
    QDate today() const { return m_today; }

    /// Start: the question, then the posting of the visible tab.
    void start();
    GlobalPostTab currentTab() const;
    void showTab(GlobalPostTab tab);
    /// Says "You must enter a product." with the focus on product box `box`
    /// (of `LUTProducts`) when it names none, and is then true.
    bool refusedWithoutProduct(int box);

    // GlobalPostingHost
    bool CancelRequested() override;
    bool CancelClicked() override;
    bool ConfirmAccount(const HolderPosition& holder, const QString& symbol) override;
    bool asksEachAccount() const override { return bConfirmEach; }
    void setProgress(int value, int maximum) override;

    /// A run to post with, hosted by this window.
    GlobalPostingRun makeRun() { return GlobalPostingRun(m_db, m_access, *this, m_today); }
    /// Tells the user how a run ended: the error (after `errorText`), the
    /// lack of the right to post, or the accounts that were not posted.
    void reportOutcome(const GlobalPostingOutcome& outcome, const QString& errorText);
    /// The last line of a failed run's message: what of the run is kept.
    static QString failureKeeps(int posted);

    /// The reinvestment of an income tab (0 to 2) as its controls hold it.
    ReinvestTerms reinvestTerms(int tab) const;
    bool reinvests(int tab) const;
    /// The round-down of a reinvestment (tabs 0 to 2) or of the distribution (3).
    RoundDown roundDown(int index) const;
    /// The decimals typed for a round-down: a whole number from 0 to 8;
    /// nullopt for an entry that is none (empty, "2.5", "two", -1).
    std::optional<int> roundDecimals(int index) const;

    bool bConfirmEach = false;

    QTabWidget* SSTab1;
    std::array<controls::LUText*, 6> LUTProducts{};
    std::array<controls::vText*, 4> vtxtAmount{};
    std::array<controls::vText*, 4> vtxtRecordDate{};
    std::array<controls::vText*, 5> vtxtDistributionDate{};
    QComboBox* cmbFrequency;
    controls::vText* vtxtNewFactor;
    controls::vText* vtxtFactorDate;
    QComboBox* cmbMonths;
    controls::vText* vtxtStartDate;
    controls::vText* vtxtEndDate;
    QCheckBox* chkOtherTypes;
    std::array<QCheckBox*, 3> chkReinvest{};
    std::array<QLabel*, 3> lblUnitPrice{};
    std::array<controls::vText*, 3> vtxtUnitPrice{};
    std::array<QGroupBox*, 3> grpRounding{};
    std::array<QRadioButton*, 4> optNoRounding{};
    std::array<QRadioButton*, 4> optRounding{};
    std::array<controls::vText*, 4> vtxtRoundDecimals{};
    std::array<controls::LUText*, 6> LUTResultProd{};
    std::array<controls::vText*, 6> vtxtNumOfShares{};
    std::array<controls::vText*, 6> vtxtPrecentBasis{};
    QLabel* lblNoPostings;
    QProgressBar* ProgressBar1;
    QLabel* lblStatus;
    QPushButton* btnStart;
    QPushButton* btnClose;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* buildIncomeTab(int tab, const QString& amountCaption, bool withFrequency, bool withReinvest);
    QWidget* buildFactorTab();
    QWidget* buildExpirationTab();
    QWidget* buildRedemptionTab();
    QWidget* buildDistributionTab();
    void buildReinvestControls(int tab, QWidget* page, QGridLayout* grid, int row);
    QWidget* buildRounding(int index, QWidget* parent, const QString& roundCaption);
    void setDefaults();
    void tabChanged();
    void reinvestToggled(int tab);
    void distributionProductLeft();
    void closeClicked();
    bool running() const;

    DBase& m_db;
    const shell::RecordAccess& m_access;
    const GlobalPostings& m_postings;
    QDate m_today;
    bool m_cancelRequested = false;
};

/// Opens the Global Postings window modally and disposes of it once closed.
void ShowGlobalPosts(DBase& db, const shell::RecordAccess& access, QWidget* parent = nullptr);

} // namespace tavrell::trading
