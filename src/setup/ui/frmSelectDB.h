#pragma once

#include "setup/RemoteSync.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavrell {
class ChoiceCache;
class DBase;
}

namespace tavrell::setup {

/// The password of the server office `server`: from the keyring, else asked
/// under `title`; nullopt when the user gave none.
std::optional<QString> askServerPassword(const ConnectionSettings& server, QWidget* parent, const QString& title);

/// "Sync with Main Database...": the replica the user is logged on to
/// exchanges its changes with its master, named by the path of its office
/// file or as "user@host:port/database" for a server, fully or one way, and
/// the conflict log of the last exchange can be read.
class frmSelectDB : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectDB(DBase& db, QWidget* parent = nullptr);

    /// Where the log goes (tests); the user's data folder otherwise.
    void setLogPath(const QString& path) { m_logPath = path; }
    /// Called once an exchange went through, to read the open windows again;
    /// gives the titles of the windows whose edits kept them as they were.
    void setAfterSync(std::function<QStringList()> reread) { m_reread = std::move(reread); }
    /// The ini key that remembers the master of the last exchange that went
    /// through, offered when the dialog opens.
    static QString masterKey() { return QStringLiteral("SyncMaster"); }
    /// Whose conflicting records the log shows in full; the session's by default.
    void setVisibility(const Visibility& visible) { m_visible = visible; }
    /// The session's code lists, read again after an exchange that went
    /// through (the exchange may have brought entries); none by default.
    void setCodeLists(ChoiceCache* cache) { m_codeLists = cache; }
    /// How a server's password is found; by default the keyring, else asked.
    void setTargetPassword(TargetPassword password) { m_password = std::move(password); }

    QLineEdit* txtFile() const { return m_txtFile; }
    QLabel* lblInfo() const { return m_lblInfo; }
    QPushButton* cmdSync(int index) const { return m_cmdSync[index]; }
    QPushButton* cmdBrowse() const { return m_cmdBrowse; }
    QPushButton* cmdViewLog() const { return m_cmdViewLog; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QProgressBar* progress() const { return m_progress; }

public slots:
    void browse();
    /// 0 both ways, 1 the master's changes in, 2 this replica's changes out.
    void synchronise(int index);
    void viewLog();

private:
    void reloadCodeLists();
    /// The session's code lists and the main window's views read again after
    /// an exchange; the windows whose unsaved edits kept them as they were.
    QStringList readAgain();
    void sayKept(const QStringList& kept);

    DBase& m_db;
    ChoiceCache* m_codeLists = nullptr;
    QString m_logPath;
    TargetPassword m_password;
    Visibility m_visible;
    std::function<QStringList()> m_reread;
    QLabel* m_lblMessage = nullptr;
    QLineEdit* m_txtFile = nullptr;
    QPushButton* m_cmdBrowse = nullptr;
    QLabel* m_lblInfo = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cmdSync[3] = {};
    QPushButton* m_cmdViewLog = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

} // namespace tavrell::setup
