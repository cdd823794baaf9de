#pragma once

#include "communication/ModemDialer.h"
#include "setup/UserOptions.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tavrell {
class ChoiceCache;
class OptionsStore;
} // namespace tavrell
namespace tavrell::controls {
class vText;
}
namespace tavrell::shell {
struct SessionDefaults;
}

namespace tavrell::setup {

/// The help context of the options dialog.
inline constexpr int OptionsHelpContext = 905;

/// What the options dialog works with and applies, so that tests can hand
/// it their own.
struct OptionsServices {
    OptionsStore& options;
    ChoiceCache& choices;
    /// The session's new-record defaults, replaced and stored by OK.
    shell::SessionDefaults& defaults;
    /// The "Planner and Scheduling" right: without it the tab "Planner" is
    /// not shown, its values are kept as stored.
    bool plannerRight = true;
    /// The session's window mode (0 single, 1 multiple).
    int windowMode = 0;
    /// The folder the documents folder defaults to.
    QString defaultFolder;
    /// The folder browser; the empty text when cancelled.
    std::function<QString(QWidget* owner, const QString& title)> pickFolder;
    /// Applies what was stored to the running program: the toolbars, status
    /// bar and left-toolbar look, message polling, the window mode when it
    /// changed, the slot length; and, when `scheduleChanged`, the schedule
    /// stamp and a refresh of the active view.
    std::function<void(const UserOptions& stored, bool windowModeChanged, bool scheduleChanged)> apply;
    /// The serial ports the dialler's Comm Port offers: the dialler's own
    /// list, so that a stored place names the same port in both.
    std::function<QStringList()> serialPorts = communication::AvailablePortNames;
};

/// `frmOptions`: the user's own working options (what opens at start, the
/// Find window, messaging, the main window's look, e-mail, the dialler, the
/// defaults of a new contact, the schedule grid, the word processor and the
/// library, news, the default bill type, the window mode), every one in the
/// user's row of the options store. OK checks the schedule's times and
/// interval and the dialler's stop-after value, stores everything in one
/// transaction and applies what the running program can take at once;
/// Cancel and the close box store nothing.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    /// The tabs, in the order the window shows them.
    enum Tab { GeneralTab, AutoDialTab, ContactsTab, PlannerTab, DocumentsTab, OtherTab };

    explicit frmOptions(OptionsServices services, QWidget* parent = nullptr);
    ~frmOptions() override;

    /// Checks, stores and applies; false, with the window shown and the
    /// refused field focused, when a value is refused (nothing stored).
    bool SaveMe();
    /// The values as the window shows them now.
    UserOptions shownValues() const;

    QTabWidget* tabOptions = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    // General
    QCheckBox *chkLaunch = nullptr, *chkDayataGlance = nullptr, *chkAutoload = nullptr;
    QComboBox* cmbLookupDelay = nullptr;
    QCheckBox* chkMessage = nullptr;
    QComboBox* cmbMessage = nullptr;
    QComboBox* cmbMarble = nullptr;
    QCheckBox *chkMAPI = nullptr, *chkEmailonHome = nullptr;
    QComboBox* cmbEmail = nullptr;
    // Auto Dial
    QComboBox* cmbComPort = nullptr;
    QLineEdit *txtPrefix = nullptr, *txtSettings = nullptr, *txtAreaCode = nullptr, *txtTimeOut = nullptr,
              *txtInit = nullptr, *txtHangUp = nullptr;
    // Contacts
    QComboBox* cmbAddressToUse = nullptr;
    std::array<QComboBox*, 4> cmbPhone{};
    QComboBox* cmbPersonTypes = nullptr;
    QLineEdit *txtCity = nullptr, *txtState = nullptr, *txtZip = nullptr, *txtCountry = nullptr;
    QCheckBox *ChkAskForHistory = nullptr, *chkShowCompleteContactCommitments = nullptr;
    QComboBox* cmbCorrespondence = nullptr;
    // Planner
    controls::vText *txtStartTime = nullptr, *txtEndTime = nullptr;
    QLineEdit* txtInterval = nullptr;
    QCheckBox *chkTasks = nullptr, *chkTimed = nullptr, *chkHideCompleted = nullptr;
    QComboBox* cmbReminder = nullptr;
    // Documents
    QRadioButton *optDocsAssist = nullptr, *optWord = nullptr, *optWordPerfect = nullptr;
    std::array<QCheckBox*, 4> chkPermissions{};
    QRadioButton *optCopyOnly = nullptr, *optViewCopy = nullptr, *optAskCopy = nullptr;
    QLineEdit* txtDefDocDir = nullptr;
    QPushButton* cmdBrowse = nullptr;
    // Other
    QCheckBox* chkNewsFeed = nullptr;
    std::array<QRadioButton*, 2> optQMRBrowser{};
    QComboBox* cmbBillType = nullptr;
    std::array<QRadioButton*, 2> optWindow{};
    QCheckBox *chkTopTB = nullptr, *chkLeftTB = nullptr, *chkStatusBar = nullptr;

private:
    void buildGeneral();
    void buildAutoDial();
    void buildContacts();
    void buildPlanner();
    void buildDocuments();
    void buildOther();
    void fill();
    void browse();
    void enableLists();
    void accept() override;

    OptionsServices m_services;
    UserOptions m_loaded;
};

} // namespace tavrell::setup
