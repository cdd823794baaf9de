#pragma once

#include "foundation/DBase.h"
#include "vornick/OfficeArchive.h"
#include "vornick/StagingOffice.h"

#include <QDialog>
#include <QList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QMenu;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

namespace tavrell::vornick {

struct RepairOutcome;

class BackgroundWork;
class OldOfficeReader;
class ServerCopyPanel;

/// The window "Database Management" of the database management utility:
/// its four tabs (Backup/Restore, Database Operations, Upgrade, Remote
/// Database Manager) and the settings it keeps. No database is held open:
/// each operation opens the office its tab names and closes it when done.
///
/// The settings (Database, ZipFile, SpanDisks) are read when the window is
/// made and written when it closes; a failed write is said. Backup and
/// restore run in a thread of their own: the window repaints and answers
/// meanwhile, only the action button is disabled, and the progress bar
/// follows the work. Closing the window stops an operation under way, which
/// then leaves nothing changed.
class frmVornick : public QDialog {
    Q_OBJECT
public:
    explicit frmVornick(QWidget* parent = nullptr);
    ~frmVornick() override;

    /// Writes the database file into the archive (Backup mode of the tab).
    void Backup();
    /// Puts the archived office in place of the current one (Restore mode).
    void Restore();
    /// Shows `FloodPercent` (0 to 100) on the progress bar of the tab.
    void SetProgressBar(int FloodPercent);
    /// Compacts the database of the operations tab, with the progress window.
    void CompressDatabase();
    /// Empties the database of the operations tab of its business data,
    /// after asking (Cancel the default).
    void ClearData();
    /// The Upgrade button: asks, then upgrades the old office the tab names,
    /// with the progress window; says how it ended under "Nembra Upgrade".
    void upgrade();

    /// At the start: finishes or undoes a restore or compaction of the
    /// remembered office that a stop interrupted, and removes the work
    /// folders stopped operations left beside it, beside the archive and in
    /// the temporary folder; says what was done.
    void settleInterruptedWork();

    /// The path fields of the tabs, by their index: 0 the database to back
    /// up, 4 the folder a restore goes to, 1 the database of the operations
    /// tab, 2 and 3 the old and new database of the upgrade, 5 the master
    /// database of the replicas.
    QLineEdit* txtDB(int index) const { return m_txtDB.value(index); }
    /// Whether an operation (backup, restore, compaction, the server copy) is running.
    bool busy() const;
    /// How the Upgrade tab reads an old office file; MdbToolsReader unless
    /// set (the tests read the old offices they generate).
    void setOldOfficeReader(std::function<std::unique_ptr<OldOfficeReader>(const QString& path)> open)
    {
        m_openOldOffice = std::move(open);
    }

    /// Refills the list of registered replicas from remotedatabase.ini.
    void FillSyncList();
    /// Synchronises the master with the selected replicas: 0 fully, 1 their
    /// changes into the master, 2 the master's into them.
    void mnSync(int index);
    QTreeWidget* lstRemoteDBs() const { return m_lstRemoteDBs; }
    /// The pop-up menu of "Synchronize...".
    QMenu* mnSyncPopup() const { return m_mnSyncPopup; }
    /// Chooses the file of a replica: to save a new one (`save`) or an
    /// existing one, starting at `start`; the empty text when none was
    /// chosen. The file dialogs by default (tests put their choice here).
    std::function<QString(bool save, const QString& start)> chooseReplicaFile;
    /// Where the synchronisation log goes (tests); the user's data folder otherwise.
    void setSyncLogPath(const QString& path) { m_syncLogPath = path; }

signals:
    /// An operation has ended and its message was shown.
    void operationFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* makeBackupTab();
    QWidget* makeOperationsTab();
    QWidget* makeUpgradeTab();
    QWidget* makeRemoteTab();
    /// A path field with its browse button "..".
    QWidget* pathRow(int index);
    void readSettings();
    void writeSettings();
    void showBackupMode();
    void showRestoreMode();
    void browseArchive();
    void browseDatabase(int index);
    void runAction();
    void upgradeKindChanged(bool sqlServer);
    /// The office file `typed` names, made absolute; empty, after saying
    /// why, when it names none (nothing typed, or an office on a server).
    /// While the installation opens its office from a server, a file is
    /// not that office: the user is asked first (No the default) unless
    /// `toServer` (the file is what goes to a server).
    QString officeFile(const QString& typed, bool toServer = false);
    /// Runs `work` in its own thread, with `button` disabled meanwhile;
    /// `done` is told the error text (empty on success).
    /// Says what the repair of a damaged office recovered and lost, then
    /// offers to use the repaired office in its place.
    void offerRepairedOffice(const QString& office, const RepairOutcome& repaired);
    void startOperation(QPushButton* button, std::function<void(const ArchiveProgress&)> work,
                        std::function<void(const QString&)> done);
    void stopOperation();
    /// Runs an upgrade's `work` in its own thread, its progress shown in the
    /// progress window; `done` is told the error text (empty on success).
    void startUpgrade(std::function<void(const UpgradeProgress&)> work, std::function<void(const QString&)> done);
    void newRemote();
    void addRemote();
    void removeRemote();
    void showSyncMenu();
    void viewSyncLog();
    /// The master the remote tab names; nullopt, after saying why, when none.
    std::optional<ConnectionSettings> remoteMaster();

    QTabWidget* m_tabs = nullptr;
    QRadioButton* m_optBackup = nullptr;
    QRadioButton* m_optRestore = nullptr;
    QPushButton* m_cmdBackup = nullptr;
    QLineEdit* m_txtZipPath = nullptr;
    QCheckBox* m_chkSpan = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_label1 = nullptr;
    QList<QLineEdit*> m_txtDB;
    QList<QPushButton*> m_cmdDatabase;
    QList<QWidget*> m_pathRows;
    QCheckBox* m_chkSqlServerUpgrade = nullptr;
    QLabel* m_label5 = nullptr;
    QLabel* m_label4 = nullptr;
    QTreeWidget* m_lstRemoteDBs = nullptr;
    QPushButton* m_cmdSync = nullptr;
    QMenu* m_mnSyncPopup = nullptr;
    QString m_syncLogPath;
    QPushButton* m_cmdCompress = nullptr;
    QPushButton* m_cmdEmpty = nullptr;
    QPushButton* m_cmdUpgrade = nullptr;
    BackgroundWork* m_work = nullptr;
    ServerCopyPanel* m_serverCopy = nullptr;
    QPushButton* m_busyButton = nullptr;
    std::function<std::unique_ptr<OldOfficeReader>(const QString& path)> m_openOldOffice;
    bool m_settingsWritten = false;
};

} // namespace tavrell::vornick
