#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tavrell {
class DBase;
}
namespace tavrell::shell {

/// How users of this installation get support, as its settings name it
/// (section [Support] of the installation's ini file: Web, Email, Phone, and
/// the wording of the about box's notices: Notice, Slogan, Legal). What is
/// not set is not offered.
struct SupportSettings {
    QString web;     ///< the support web site's address (http or https)
    QString email;   ///< the support department's e-mail address
    QString phone;
    QString notice;
    QString slogan;
    QString legal;

    static SupportSettings read();
    /// The host name of the web address, the web button's caption.
    QString webHost() const;
};

/// The help context of the "Getting Support" panel.
inline constexpr int SupportHelpContext = 130;

/// The about box and the "Getting Support" panel, chosen by `bIsAbout`
/// before the window is shown (the about box unless set false).
///
/// The about box: the product and its version, who is logged on to which
/// office (the company name as last saved), the database in use (a file's
/// path or the server's address, never a password) with its engine's
/// version, the Qt version and the installation's notices. The panel lists
/// the ways to get help, with a button that opens the support web site and
/// one that starts an e-mail to the support department, each offered only
/// when the installation names its address.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    /// `userId` is the logged-on employee; 0 before a logon.
    frmAbout(DBase& db, int userId, QWidget* parent = nullptr);

    /// True: the about box; false: the "Getting Support" panel.
    bool bIsAbout = true;
    /// The settings the panel shows; read from the installation when made.
    SupportSettings support;

    QWidget* Frame1;
    QLabel *lblTitle, *lblVersion, *lblUser, *lblDatabase, *lblEngine, *lblQt;
    /// Whether the connection to the server is encrypted (and its certificate checked).
    QLabel* lblConnection;
    QLabel *lblNotice, *lblSlogan, *lblLegal;

    QWidget* frameSupport;
    QLabel* lblWebLine;
    QLabel* lblEmailLine;
    QLabel* lblPhoneLine;
    QPushButton* cmdWeb;
    QPushButton* cmdEmail;
    QPushButton* Command1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// Shows the part of the chosen mode.
    void load();
};

/// The engine and its version of the open database ("SQLite 3.40.1",
/// "PostgreSQL 15.5"); the engine's name alone when it cannot be read.
QString engineVersionText(DBase& db);

} // namespace tavrell::shell
