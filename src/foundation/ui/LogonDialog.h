#pragma once

#include "foundation/FirstRun.h"
#include "foundation/Logon.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace tavrell {

class Session;

/// "Logon to Tavrell" (the program's title): logon, password and the database of the office. A
/// logon can also come from the command line ("-l" logon, "-p" password),
/// and then the dialog is shown only when that logon is refused.
///
/// The office is a database file or a database on a PostgreSQL server (host,
/// port, database, user, and the server's password, typed or from the
/// keyring). A file or a server database that holds no office yet is offered
/// as a new office, set up with the first-run dialog.
class LogonDialog : public QDialog, public LogonView {
    Q_OBJECT
public:
    LogonDialog(DBase& db, Session& session, bool isDocsIn = false, bool isAdminIn = false,
                QWidget* parent = nullptr);
    ~LogonDialog() override;

    /// Runs the logon: from `commandLine` (the program's arguments after its
    /// name) when it gives a logon or a password, else in the dialog; a
    /// refused command-line logon goes on in the dialog, filled with what was
    /// given. True when a session was established; false when the program is
    /// to end (cancelled or refused).
    bool ShowMe(const QStringList& commandLine = {});

    void ShowDb() override;
    void HideDb();
    bool databaseShown() const;
    void cancelLogon() override;
    void focusField(LogonField field) override;
    bool cancelled() const { return m_cancelled; }
    /// Whether the last logon ended the program (a database that does not fit).
    bool endProgram() const { return m_endProgram; }

    /// Shows a server's `settings` in the server part (tests also give a
    /// schema on the server, which the dialog keeps); a file's settings are
    /// opened instead of the typed path.
    void setConnection(const ConnectionSettings& settings);
    /// The server the server part names (with the typed password).
    ConnectionSettings chosenServer() const;
    bool serverChosen() const;
    /// What the dialog asks for the answers of a new office (tests replace it).
    std::function<std::optional<FirstRunAnswers>(const QString& logon, const QString& password)> askFirstRun;

    QLabel *picMain, *Label2Title, *Label2Version, *lblSavePassword;
    QLineEdit *txtLogon, *txtPassword, *txtDatabase, *txtServer;
    QCheckBox* chkPassword;
    // The Database part: a file, or a server.
    QRadioButton *optFile, *optServer;
    QLineEdit *txtServerDatabase, *txtServerUser, *txtServerPassword;
    QSpinBox* txtPort;
    QCheckBox* chkServerPassword;
    /// The encryption choice (`encryptionChoices()`) and the CA file that
    /// signed the server's certificate, for the choice that verifies it.
    QComboBox* cmbEncryption;
    QLineEdit* txtCaFile;
    QPushButton *cmdCaFile, *cmdTestServer;
    /// What the last connection to the server showed: encrypted or not.
    QLabel* lblConnection;
    QWidget* fraServer;
    QPushButton *cmdOK, *cmdCancel, *cmdDatabases, *cmdBrowse;
    QGroupBox* frameDT;

    static QString VersionText();
    /// "Logon to " and the program's title.
    static QString LogonCaption();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    /// Whether the Port box holds a port; a value that is none is refused by its name.
    bool portTyped(const QString& title);
    void tryLogon();
    /// A database path that names no file, or a server database that holds
    /// no tables: offers to create a new office there.
    bool offerNewOffice(const ConnectionSettings& office);
    /// Connects to the chosen server first: a refused connection keeps the
    /// dialog open, an empty database is offered as a new office.
    bool prepareServerOffice(const ConnectionSettings& server);
    void chooseServer(bool server);
    void encryptionChosen();
    /// "Test connection": reaches the server without logging on and says
    /// what it found (the office, an empty database, the encryption).
    void testServer();
    enum class Reached { Connected, Failed, Cancelled };
    /// Waits for the server to answer, with a Cancel button; a failure is
    /// said in words (title `title`) and focuses the box to correct.
    Reached reachServer(const ConnectionSettings& server, const QString& title, ConnectionSecurity* security = nullptr);
    void showConnection(const ConnectionSecurity& security);

    DBase& m_db;
    Session& m_session;
    bool m_isDocsIn;
    bool m_isAdminIn;
    bool m_cancelled = true;
    bool m_endProgram = false;
    LogonResult m_lastResult = LogonResult::Failed;
    std::optional<ConnectionSettings> m_connection;
    /// The encryption box follows the server typed (`defaultEncryption`)
    /// until the user chooses in it or a remembered server's choice is shown.
    bool m_encryptionFollowsServer = true;
    /// A remembered server without a saved password: the dialog opens on it.
    bool m_askServerPassword = false;
};

} // namespace tavrell
