#pragma once

#include <QDialog>

class QLabel;

namespace tavrell {
class DBase;
}
namespace tavrell::shell {
}

namespace tavrell::shell {

/// The about box: the product and its version, who is logged on to which
/// office, the database in use (a file's path or the server's address, never
/// a password) with its engine's version, and the Qt version.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    /// `userId` is the logged-on employee; 0 before a logon.
    frmAbout(DBase& db, int userId, QWidget* parent = nullptr);

    QLabel *lblTitle, *lblVersion, *lblUser, *lblDatabase, *lblEngine, *lblQt;
    /// Whether the connection to the server is encrypted (and its certificate checked).
    QLabel* lblConnection;
};

/// The engine and its version of the open database ("SQLite 3.40.1",
/// "PostgreSQL 15.5"); the engine's name alone when it cannot be read.
QString engineVersionText(DBase& db);

} // namespace tavrell::shell
