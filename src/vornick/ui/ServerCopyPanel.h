#pragma once

#include "foundation/DBase.h"

#include <QGroupBox>
#include <functional>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tavrell::vornick {

class BackgroundWork;

/// The server copy of the "Database Operations" tab: "Setup PostgreSQL
/// Server DB" with the server's address, port, database and user (taken
/// from the installation's settings when they name a server). It copies
/// the office file the tab names into that database, which then serves the
/// office's workstations.
///
/// The password is read from the keyring or asked for, held in memory for
/// the copy only, and never written anywhere. Before anything is written
/// the user is asked what needs asking: whether to create a missing
/// database (when the account may; otherwise what the administrator must
/// create is said), whether to replace an office the database holds. The
/// copy then runs in a thread of its own behind the progress window, whose
/// Cancel rolls it back; afterwards the user is offered to have the
/// installation open the office from the server.
class ServerCopyPanel : public QGroupBox {
    Q_OBJECT
public:
    /// `officeFile` gives the office file to copy, made absolute; empty,
    /// after telling the user why, when the tab names none.
    explicit ServerCopyPanel(std::function<QString()> officeFile, QWidget* parent = nullptr);
    ~ServerCopyPanel() override;

    /// Copies the office to the server the fields name (the button's click).
    void SetupServerDatabase();
    /// The server the fields name, without a password.
    ConnectionSettings server() const;
    bool busy() const;
    /// Stops a copy under way, which then leaves the server as it was.
    void stop();

signals:
    /// An operation has ended and its messages were shown.
    void finished();

private:
    void readSettings();
    void copyToServer(const QString& office, const ConnectionSettings& server, bool create, bool replace);
    void end();

    std::function<QString()> m_officeFile;
    QPushButton* m_cmdSQLServer = nullptr;
    QLineEdit* m_txtServer = nullptr;
    QSpinBox* m_txtPort = nullptr;
    QLineEdit* m_txtDatabase = nullptr;
    QLineEdit* m_txtUser = nullptr;
    BackgroundWork* m_work = nullptr;
    /// The settings of the server the installation names, for what the
    /// panel does not show (encryption, CA file).
    ConnectionSettings m_remembered;
};

} // namespace tavrell::vornick
