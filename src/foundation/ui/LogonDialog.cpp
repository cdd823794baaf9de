/*
 * Asks for a logon and for the office to log on to, a database file or a database on a server, and
 * hands both to DoLogon. The constructor fills the fields from what this workstation remembers;
 * ShowMe then runs the dialog, or tries a command-line logon first. The work is in tryLogon: the
 * server way goes through prepareServerOffice and reachServer, the file way checks the path, and
 * both can reach offerNewOffice when there is no office yet. m_lastResult and m_cancelled carry
 * the outcome back to ShowMe, while m_connection holds settings given through setConnection.
 */
#include "foundation/ui/LogonDialog.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Branding.h"
#include "foundation/IniFile.h"
#include "foundation/OfficeLocation.h"
#include "foundation/PasswordHash.h"
#include "foundation/ServerConnection.h"
#include "foundation/Session.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/FirstRunDialog.h"
#include "foundation/ui/SharedImages.h"
#include "foundation/ui/WidgetHelpers.h"

#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrell {

namespace {

/// The server's port: digits only, 1 to 65535. A typed value that is no
/// port (nothing, or 0) stays shown when the box is left or Enter is
/// pressed, so Logon refuses it by the box's name; the spin box put the
/// port before it back without a word, and Logon reached that one.
class PortBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        if (hasAcceptableInput()) {
            QSpinBox::focusOutEvent(event);
            return;
        }
        // The inner line edit still has to hear that the focus is gone. QWidget's handler then
        // takes the place of the spin box's own, which would put the earlier port back over the
        // typed text.
        QCoreApplication::sendEvent(lineEdit(), event);
        QWidget::focusOutEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !hasAcceptableInput()) {
            event->ignore(); // on to the dialog's default button
            return;
        }
        QSpinBox::keyPressEvent(event);
    }
};

} // namespace

QString LogonDialog::VersionText()
{
    // Missing parts count as 0 and parts after the third are dropped: "4.2" reads "Version 4.2.0".
    const QStringList parts = QCoreApplication::applicationVersion().split(u'.', Qt::SkipEmptyParts);
    return QStringLiteral("Version %1.%2.%3")
        .arg(parts.value(0, QStringLiteral("0")), parts.value(1, QStringLiteral("0")), parts.value(2, QStringLiteral("0")));
}

QString LogonDialog::LogonCaption()
{
    // The program's own title; before the main window names it, the name
    // the program gave itself.
    QString title = productTitle().trimmed();
    if (title.isEmpty())
        title = productName().trimmed();
    if (title.isEmpty())
        title = QCoreApplication::applicationName();
    return QStringLiteral("Logon to %1").arg(title);
}

LogonDialog::LogonDialog(DBase& db, Session& session, bool isDocsIn, bool isAdminIn, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session), m_isDocsIn(isDocsIn), m_isAdminIn(isAdminIn)
{
    setWindowTitle(LogonCaption());
    setHelpContext(this, LogonHelpContext);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Label2Title = new QLabel(isDocsIn ? QStringLiteral("Paperhand") : productTitle(), this);
    // The brand name comes from a file beside the program: text, never markup.
    Label2Title->setTextFormat(Qt::PlainText);
    QFont big = Label2Title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    Label2Title->setFont(big);
    Label2Version = new QLabel(VersionText(), this);

    txtLogon = new QLineEdit(this);
    txtLogon->setMaxLength(logonWidth());
    txtPassword = new QLineEdit(this);
    txtPassword->setMaxLength(PasswordHash::MaxLength);
    txtPassword->setEchoMode(QLineEdit::Password);
    chkPassword = new QCheckBox(QStringLiteral("&Save Password"), this);
    lblSavePassword = new QLabel(this);
    if (!canSavePassword()) {
        // Without a keyring the password would have to be stored in clear.
        chkPassword->setEnabled(false);
        lblSavePassword->setText(QStringLiteral("No keyring: the password cannot be saved."));
    }
    lblSavePassword->setVisible(!canSavePassword());

    cmdOK = new QPushButton(QStringLiteral("&Logon"), this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdDatabases = new QPushButton(QStringLiteral("&Database >>"), this);

    auto* box = new QGroupBox(QStringLiteral("Database"), this);
    frameDT = box;
    optFile = new QRadioButton(QStringLiteral("Office database &file on this computer"), box);
    optServer = new QRadioButton(QStringLiteral("Office database on a database se&rver"), box);
    txtDatabase = new QLineEdit(box);
    txtDatabase->setMinimumWidth(300);
    cmdBrowse = new QPushButton(QStringLiteral(".."), box);
    auto* fileRow = new QHBoxLayout;
    fileRow->setContentsMargins(20, 0, 0, 0);
    fileRow->addWidget(txtDatabase, 1);
    fileRow->addWidget(cmdBrowse);

    // The server part: what another workstation needs to reach the same office.
    fraServer = new QWidget(box);
    txtServer = new QLineEdit(fraServer);
    txtServer->setMaxLength(255);
    txtServer->setPlaceholderText(QStringLiteral("host name or address"));
    txtPort = new PortBox(fraServer);
    txtPort->setRange(1, 65535);
    // The port PostgreSQL listens on by default.
    txtPort->setValue(5432);
    txtServerDatabase = new QLineEdit(fraServer);
    txtServerDatabase->setMaxLength(63);
    txtServerUser = new QLineEdit(fraServer);
    txtServerUser->setMaxLength(63);
    txtServerPassword = new QLineEdit(fraServer);
    txtServerPassword->setEchoMode(QLineEdit::Password);
    chkServerPassword = new QCheckBox(QStringLiteral("Save server password"), fraServer);
    chkServerPassword->setEnabled(canSavePassword());
    cmbEncryption = new QComboBox(fraServer);
    // The order of these entries has to match ConnectionSettings::Encryption, because the combo
    // box index is cast to that type and back.
    cmbEncryption->addItems(encryptionChoices());
    txtCaFile = new QLineEdit(fraServer);
    txtCaFile->setPlaceholderText(QStringLiteral("CA certificate file (root.crt)"));
    cmdCaFile = new QPushButton(QStringLiteral(".."), fraServer);
    cmdTestServer = new QPushButton(QStringLiteral("&Test connection"), fraServer);
    lblConnection = new QLabel(fraServer);
    lblConnection->setWordWrap(true);
    auto* serverForm = new QFormLayout(fraServer);
    serverForm->setContentsMargins(20, 0, 0, 0);
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(txtServer, 1);
    hostRow->addWidget(new QLabel(QStringLiteral("Port"), fraServer));
    hostRow->addWidget(txtPort);
    serverForm->addRow(QStringLiteral("Server"), hostRow);
    serverForm->addRow(QStringLiteral("Database"), txtServerDatabase);
    serverForm->addRow(QStringLiteral("User"), txtServerUser);
    serverForm->addRow(QStringLiteral("Password"), txtServerPassword);
    serverForm->addRow(QString(), chkServerPassword);
    serverForm->addRow(QStringLiteral("Encryption"), cmbEncryption);
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(txtCaFile, 1);
    caRow->addWidget(cmdCaFile);
    serverForm->addRow(QStringLiteral("CA file"), caRow);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(cmdTestServer);
    testRow->addWidget(lblConnection, 1);
    serverForm->addRow(QString(), testRow);

    auto* dbLayout = new QVBoxLayout(box);
    dbLayout->addWidget(optFile);
    dbLayout->addLayout(fileRow);
    dbLayout->addWidget(optServer);
    dbLayout->addWidget(fraServer);

    auto* fields = new QGridLayout;
    auto* lblLogon = new QLabel(QStringLiteral("Logon"), this);
    lblLogon->setBuddy(txtLogon);
    auto* lblPassword = new QLabel(QStringLiteral("Password"), this);
    lblPassword->setBuddy(txtPassword);
    fields->addWidget(Label2Title, 0, 0, 1, 3);
    fields->addWidget(Label2Version, 1, 0, 1, 3);
    fields->addWidget(lblLogon, 2, 0);
    fields->addWidget(txtLogon, 2, 1);
    fields->addWidget(cmdOK, 2, 2);
    fields->addWidget(lblPassword, 3, 0);
    fields->addWidget(txtPassword, 3, 1);
    fields->addWidget(cmdCancel, 3, 2);
    fields->addWidget(chkPassword, 4, 1);
    fields->addWidget(cmdDatabases, 4, 2);
    fields->addWidget(lblSavePassword, 5, 0, 1, 3);

    // The left panel with the logo, in the program's accent colour.
    picMain = new QLabel(this);
    picMain->setPixmap(SharedImages::logo(72));
    picMain->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    picMain->setMargin(12);
    picMain->setAutoFillBackground(true);
    QPalette panel = picMain->palette();
    panel.setColor(QPalette::Window, isAdminIn ? SharedImages::adminAccentColour() : SharedImages::accentColour());
    picMain->setPalette(panel);

    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addWidget(frameDT);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picMain);
    layout->addLayout(right, 1);
    // The dialog stays at its layout's size hint, so it grows and shrinks by itself when ShowDb
    // and HideDb show or hide the database box.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    frameDT->setVisible(false);

    connect(cmdOK, &QPushButton::clicked, this, &LogonDialog::tryLogon);
    connect(cmdCancel, &QPushButton::clicked, this, &LogonDialog::cancelLogon);
    connect(cmdDatabases, &QPushButton::clicked, this, [this] { databaseShown() ? HideDb() : ShowDb(); });
    // toggled also fires when the program changes the choice, which keeps the enabled fields in
    // step. The focus moves below hang on clicked instead, so that filling in a remembered server
    // does not move the focus.
    connect(optServer, &QRadioButton::toggled, this, [this](bool server) { chooseServer(server); });
    connect(optServer, &QRadioButton::clicked, txtServer, qOverload<>(&QWidget::setFocus));
    connect(optFile, &QRadioButton::clicked, txtDatabase, qOverload<>(&QWidget::setFocus));
    connect(cmbEncryption, &QComboBox::currentIndexChanged, this, &LogonDialog::encryptionChosen);
    // activated fires when the user picks an entry, not on setCurrentIndex. From then on the
    // chosen encryption stands, and typing another server or CA file no longer changes it.
    connect(cmbEncryption, &QComboBox::activated, this, [this] { m_encryptionFollowsServer = false; });
    const auto followServer = [this] {
        if (m_encryptionFollowsServer)
            cmbEncryption->setCurrentIndex(int(defaultEncryption(txtServer->text(), txtCaFile->text())));
        // Called even when the index did not change, because the note about a server without
        // encryption depends on the host name too.
        encryptionChosen();
    };
    connect(txtServer, &QLineEdit::textChanged, this, followServer);
    connect(txtCaFile, &QLineEdit::textChanged, this, followServer);
    connect(cmdCaFile, &QPushButton::clicked, this, [this] {
        const QString chosen =
            BrowseForFile(txtCaFile->text(), QStringLiteral("Certificates|*.crt;*.pem;*.cer"), true, this);
        if (!chosen.isEmpty())
            txtCaFile->setText(chosen);
    });
    connect(cmdTestServer, &QPushButton::clicked, this, &LogonDialog::testServer);
    // Sets the CA file fields and the note for the starting index, since the entries were added
    // before the signal was connected.
    encryptionChosen();
    connect(cmdBrowse, &QPushButton::clicked, this, [this] {
        const QString chosen = BrowseForFile(txtDatabase->text(), QStringLiteral("Database|*.db;*.sqlite"), true, this);
        if (!chosen.isEmpty())
            txtDatabase->setText(chosen);
    });

    // Held as a function object so that another source of answers can be put in its place; the
    // callers test it first and take an empty one as a refusal.
    askFirstRun = [this](const QString& logon, const QString& password) {
        return FirstRunDialog::ask(this, logon, password);
    };

    // What the last logon on this workstation left.
    const QString section = programSection();
    txtLogon->setText(ReadIniValue(QStringLiteral("LG"), section));
    if (const auto saved = readSavedPassword(section)) {
        chkPassword->setChecked(true);
        txtPassword->setText(*saved);
    }
    txtDatabase->setText(ReadIniValue(QStringLiteral("Database"), section));
    if (const auto server = rememberedServer(section)) {
        setConnection(*server);
        if (const auto saved = readSavedServerPassword(section, *server)) {
            txtServerPassword->setText(*saved);
            chkServerPassword->setChecked(true);
        } else {
            // Nothing to try the server with yet: the dialog opens on its password.
            m_askServerPassword = true;
            ShowDb();
        }
        // setConnection stored the remembered server as if it had been given from outside.
        // Dropping it leaves the fields alone to decide what chosenServer builds.
        m_connection.reset();
    } else {
        chooseServer(false);
        if (txtDatabase->text().isEmpty()) {
            txtDatabase->setText(defaultDatabasePath());
            ShowDb();
        }
    }
}

// Takes over a connection chosen elsewhere. An SQLite connection fills no field: tryLogon uses
// m_connection itself as long as the file way is chosen. A server connection is spread over the
// fields, which chosenServer reads back on top of m_connection.
void LogonDialog::setConnection(const ConnectionSettings& settings)
{
    m_connection = settings;
    if (settings.engine == Engine::SQLite) {
        chooseServer(false);
        return;
    }
    txtServer->setText(settings.host);
    txtPort->setValue(settings.port);
    txtServerDatabase->setText(settings.database);
    txtServerUser->setText(settings.user);
    txtServerPassword->setText(settings.password);
    // Has to come before the CA file is set: its textChanged handler would otherwise replace the
    // given encryption with the default one for this server.
    m_encryptionFollowsServer = false;
    cmbEncryption->setCurrentIndex(int(settings.encryption));
    txtCaFile->setText(settings.caFile);
    chooseServer(true);
}

// Enables the CA file fields when certificates are to be verified, and rewrites the note beside
// the test button. Because it also runs when the server or CA file text changes, the result of an
// earlier test disappears as soon as one of them is edited.
void LogonDialog::encryptionChosen()
{
    const bool verify = cmbEncryption->currentIndex() == int(ConnectionSettings::Encryption::VerifyCertificate);
    txtCaFile->setEnabled(verify);
    cmdCaFile->setEnabled(verify);
    if (cmbEncryption->currentIndex() == int(ConnectionSettings::Encryption::WhenOffered)
        && !isThisComputer(txtServer->text()))
        lblConnection->setText(QStringLiteral("A server that offers no encryption is connected to without it."));
    else
        lblConnection->clear();
}

void LogonDialog::showConnection(const ConnectionSecurity& security)
{
    lblConnection->setText(QStringLiteral("Connection: ") + security.describe(Engine::PostgreSQL));
}

// Tries the server while keeping the dialog responsive. On Failed the user has been told and the
// focus is on the field to correct; on Cancelled the label alone says so. `security` may be null
// and is written only on Connected.
LogonDialog::Reached LogonDialog::reachServer(const ConnectionSettings& server, const QString& title,
                                              ConnectionSecurity* security)
{
    if (const QString problem = encryptionSettingsProblem(server); !problem.isEmpty()) {
        AppMsgBox(problem, vbOKOnly | vbExclamation, title);
        ShowDb();
        txtCaFile->setFocus();
        return Reached::Failed;
    }
    // Declared outside the block below, because its state and error text are needed after the
    // progress dialog has gone.
    ServerProbe probe(server);
    {
        // A silent server would otherwise hold the dialog for the whole time-out.
        QProgressDialog wait(QStringLiteral("Connecting to the database server %1...").arg(server.host),
                             QStringLiteral("Cancel"), 0, 0, this);
        wait.setObjectName(QStringLiteral("dlgConnecting"));
        wait.setWindowTitle(QStringLiteral("Connecting"));
        wait.setWindowModality(Qt::WindowModal);
        wait.setMinimumDuration(300);
        HourglassOff();
        // Each round gives the probe up to 25 ms and then lets Qt handle events; without
        // processEvents the progress dialog would neither paint nor notice its Cancel button.
        while (probe.step(25) == ServerProbe::State::Waiting) {
            wait.setValue(0);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
            if (wait.wasCanceled()) {
                lblConnection->setText(QStringLiteral("Connecting was cancelled."));
                return Reached::Cancelled;
            }
        }
    }
    if (probe.state() == ServerProbe::State::Connected) {
        showConnection(probe.security());
        if (security)
            *security = probe.security();
        return Reached::Connected;
    }
    lblConnection->setText(QStringLiteral("No connection."));
    HourglassOff();
    AppMsgBox(connectionFailureText(server, probe.engineText()), vbOKOnly | vbExclamation, title);
    ShowDb();
    // Guesses the field to correct from the engine's lower-cased message. The tests run in order
    // and the first match wins: a text with both "timeout" and "ssl" leads to the server box, one
    // with "password" to the password box, and one that matches nothing to the database name.
    const QString engine = probe.engineText().toLower();
    QLineEdit* target = server.host.isEmpty() || engine.contains(QLatin1String("host"))
            || engine.contains(QLatin1String("refused")) || engine.contains(QLatin1String("timeout"))
        ? txtServer
        : engine.contains(QLatin1String("password")) ? txtServerPassword
        : engine.contains(QLatin1String("certificate")) || engine.contains(QLatin1String("ssl")) ? txtCaFile
        : engine.contains(QLatin1String("role"))                                                  ? txtServerUser
                                                                                                   : txtServerDatabase;
    // A disabled field cannot take the focus. The CA file box is disabled unless certificates are
    // verified, so an SSL error under another setting leads to the server box.
    if (!target->isEnabled())
        target = txtServer;
    target->setFocus();
    target->selectAll();
    return Reached::Failed;
}

// Tries the typed server and reports what is there without logging on or creating anything. It
// uses a DBase of its own, so m_db is left as it was.
void LogonDialog::testServer()
{
    const ConnectionSettings server = chosenServer();
    const QString title = QStringLiteral("Test Connection");
    if (server.host.isEmpty() || server.database.isEmpty()) {
        AppMsgBox(QStringLiteral("Please enter the database server and the name of the office's database on it."),
                  vbOKOnly, title);
        (server.host.isEmpty() ? txtServer : txtServerDatabase)->setFocus();
        return;
    }
    // `server` was already built from the port box, whose value() does not follow text that is no
    // port, so this check must come before the settings are used.
    if (!portTyped(title))
        return;
    ConnectionSecurity security;
    if (reachServer(server, title, &security) != Reached::Connected)
        return;
    // Filled inside the block and shown after it, so the probing DBase is destroyed before the
    // message box waits for the user.
    QString office;
    {
        DBase probe;
        if (!probe.DBInit(server))
            return;
        try {
            if (!holdsNoTables(probe)) {
                office = QStringLiteral("The database %1 holds an office.").arg(server.database);
            } else if (const QString problem = newServerOfficeProblem(probe); !problem.isEmpty()) {
                office = QStringLiteral("The database %1 is empty, but no new office can be made in it:\n\n%2")
                             .arg(server.database, problem);
            } else {
                office = QStringLiteral("The database %1 is empty: logging on offers to create a new office in it.")
                             .arg(server.database);
            }
        } catch (const DbError& e) {
            // A database error here does not undo the good news: the message still says that the
            // server answered, with the error in place of the office's state.
            office = e.text();
        }
    }
    AppMsgBox(QStringLiteral("The database server %1 (port %2) answered; the account %3 is accepted.\n\n%4\n\n"
                             "Connection: %5")
                  .arg(server.host, QString::number(server.port), server.user, office,
                       security.describe(Engine::PostgreSQL)),
              vbOKOnly | vbInformation, title);
}

// Switches between the file way and the server way. A change of optServer emits toggled, whose
// handler calls this again with the same value; that inner call finds the buttons already set, so
// the nesting ends there.
void LogonDialog::chooseServer(bool server)
{
    optServer->setChecked(server);
    // This line does the switch back to the file: Qt does not let the checked button of an
    // exclusive pair be unchecked directly, so optServer goes off when optFile is checked.
    optFile->setChecked(!server);
    txtDatabase->setEnabled(!server);
    cmdBrowse->setEnabled(!server);
    fraServer->setEnabled(server);
}

// Refuses a port box whose text is no port and leads the user to it. The text has to be tested
// because value() would still give a number for an empty box.
bool LogonDialog::portTyped(const QString& title)
{
    if (txtPort->hasAcceptableInput())
        return true;
    AppMsgBox(QStringLiteral("The Port must be a number from 1 to 65535."), vbOKOnly, title);
    ShowDb();
    txtPort->setFocus();
    txtPort->selectAll();
    return false;
}

bool LogonDialog::serverChosen() const
{
    return optServer->isChecked();
}

// Builds the server settings from the fields. It starts from a PostgreSQL m_connection, if there
// is one, so that settings without a field in this dialog are kept, and then overwrites those that
// have one.
ConnectionSettings LogonDialog::chosenServer() const
{
    ConnectionSettings server;
    if (m_connection && m_connection->engine == Engine::PostgreSQL)
        server = *m_connection;
    server.engine = Engine::PostgreSQL;
    server.host = txtServer->text().trimmed();
    server.port = txtPort->value();
    server.database = txtServerDatabase->text().trimmed();
    server.user = txtServerUser->text().trimmed();
    server.password = txtServerPassword->text();
    // currentIndex is -1 when nothing is selected; max turns that into the first entry instead of
    // casting -1.
    server.encryption = ConnectionSettings::Encryption(std::max(0, cmbEncryption->currentIndex()));
    // The CA file is passed on only when it is used; otherwise the typed path stays in its box and
    // out of the settings.
    server.caFile = server.encryption == ConnectionSettings::Encryption::VerifyCertificate
        ? absoluteDatabasePath(txtCaFile->text())
        : QString();
    return server;
}

// The callback set by tryLogon calls back into this dialog through its lambdas, so it must be
// replaced before the dialog is gone. m_db has to outlive the dialog for this.
LogonDialog::~LogonDialog()
{
    // Later opens still run the first-run set-up, without this dialog to ask.
    m_db.setAfterOpen([](DBase& db) { FirstRunSetup().Check1stRun(db); });
}

bool LogonDialog::databaseShown() const
{
    // isHidden tells whether the box itself was hidden. isVisible would be false until the dialog
    // is on screen, also after the constructor called ShowDb.
    return !frameDT->isHidden();
}

void LogonDialog::ShowDb()
{
    cmdDatabases->setText(QStringLiteral("<< &Hide"));
    frameDT->setVisible(true);
}

void LogonDialog::HideDb()
{
    cmdDatabases->setText(QStringLiteral("&Database >>"));
    frameDT->setVisible(false);
}

void LogonDialog::cancelLogon()
{
    // ShowMe reads this, not the dialog's result code, to tell its caller that nobody logged on.
    m_cancelled = true;
    hide();
    done(QDialog::Rejected);
}

// Qt calls this for Escape and for closing the window, so both end like the Cancel button and set
// m_cancelled.
void LogonDialog::reject()
{
    cancelLogon();
}

void LogonDialog::focusField(LogonField field)
{
    // LogonField::Database means the server box or the file box, whichever way is chosen; a field
    // that is neither Password nor Database leads to the logon name.
    QLineEdit* target = field == LogonField::Password ? txtPassword
        : field == LogonField::Database                ? (serverChosen() ? txtServer : txtDatabase)
                                                       : txtLogon;
    target->setFocus();
    target->selectAll();
}

void LogonDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A remembered server without a saved password comes first, because it cannot be tried until
    // one is typed. Otherwise a filled logon or password moves the cursor to the password, and
    // with both empty Qt's own choice stands.
    if (m_askServerPassword && serverChosen() && txtServerPassword->text().isEmpty()) {
        txtServerPassword->setFocus();
    } else if (!txtLogon->text().isEmpty() || !txtPassword->text().isEmpty()) {
        focusField(LogonField::Password);
    }
    // ShowMe turned the wait cursor on before exec; the dialog is ready for input now.
    HourglassOff();
}

// Offers to create an office in a missing file or an empty server database. True means that it was
// created, set up with the first employee and closed again, and that the logon fields hold that
// employee, so the caller can go on with the same logon. False covers a refusal as well as an
// error already told.
bool LogonDialog::offerNewOffice(const ConnectionSettings& office)
{
    const bool file = office.engine == Engine::SQLite;
    if (file) {
        // Said before anyone types the first employee's details in vain.
        if (const QString problem = newOfficeFolderProblem(office.path); !problem.isEmpty()) {
            AppMsgBox(QStringLiteral("There is no office database at\n%1\n\n%2")
                          .arg(QDir::toNativeSeparators(office.path), problem),
                      vbOKOnly | vbExclamation, QStringLiteral("New Office"));
            return false;
        }
    }
    const QString question = file
        ? QStringLiteral("There is no office database at\n%1\n\nDo you want to create a new office database there?")
              .arg(QDir::toNativeSeparators(office.path))
        : QStringLiteral("The database %1 on the server %2:%3 is empty.\n\nDo you want to create a new office in it?")
              .arg(office.database, office.host, QString::number(office.port));
    const int answer = AppMsgBox(question, vbYesNo | vbQuestion, QStringLiteral("New Office"));
    if (answer != vbYes)
        return false;
    // No answers, because the questions were cancelled or there is nothing to ask with, means that
    // nothing is created.
    const auto answers = askFirstRun ? askFirstRun(txtLogon->text(), txtPassword->text()) : std::nullopt;
    if (!answers)
        return false;
    HourglassOn();
    try {
        if (file)
            QDir().mkpath(QFileInfo(office.path).absolutePath());
        m_db.createDatabase(office);
        FirstRunSetup::apply(m_db, *answers);
        // Closed so that the logon which follows opens the new office itself, like an existing
        // one.
        m_db.CloseDB();
    } catch (const DbError& e) {
        // The connection is closed on failure too, so that the next attempt does not begin with
        // m_db still open.
        m_db.CloseDB();
        HourglassOff();
        AppMsgBox(e.text());
        return false;
    } catch (const std::exception& e) {
        m_db.CloseDB();
        HourglassOff();
        AppMsgBox(QString::fromLocal8Bit(e.what()));
        return false;
    }
    HourglassOff();
    // tryLogon reads these boxes after this returns, so the logon goes on as the employee just
    // entered, not as what was typed before.
    txtLogon->setText(answers->Logon);
    txtPassword->setText(answers->Password);
    return true;
}

// Makes sure there is an office to log on to in the server database. A database with tables passes
// at once; an empty one passes after offerNewOffice has filled it. On false the user has been told
// or has declined, and tryLogon stops.
bool LogonDialog::prepareServerOffice(const ConnectionSettings& server)
{
    if (reachServer(server, QStringLiteral("Logon")) != Reached::Connected)
        return false;
    // Carries the finding out of the block, so that the probing DBase is destroyed before
    // offerNewOffice works on the same database through m_db.
    bool empty = false;
    {
        DBase probe;
        // Opening can still fail after reachServer succeeded, since this is a connection of its
        // own.
        if (!probe.DBInit(server)) {
            // The server said why; an empty password is the usual reason.
            ShowDb();
            QLineEdit* target = server.host.isEmpty() ? txtServer
                : server.password.isEmpty()           ? txtServerPassword
                                                      : txtServerDatabase;
            target->setFocus();
            target->selectAll();
            return false;
        }
        try {
            empty = holdsNoTables(probe);
            // Said before anyone types the first employee's details in vain.
            if (const QString problem = empty ? newServerOfficeProblem(probe) : QString(); !problem.isEmpty()) {
                AppMsgBox(QStringLiteral("The database %1 on the server %2 is empty.\n\n%3")
                              .arg(server.database, server.host, problem),
                          vbOKOnly | vbExclamation, QStringLiteral("New Office"));
                ShowDb();
                txtServerUser->setFocus();
                return false;
            }
        } catch (const DbError& e) {
            AppMsgBox(e.text());
            return false;
        }
    }
    if (!empty)
        return true;
    if (offerNewOffice(server))
        return true;
    ShowDb();
    focusField(LogonField::Database);
    return false;
}

// Works out where the office is, creates it if need be, and passes the logon to DoLogon. The early
// returns leave the dialog open with the focus where something has to be corrected.
void LogonDialog::tryLogon()
{
    // Set first, so that an early return counts as a failed logon and ShowMe opens the dialog
    // after a command-line attempt.
    m_lastResult = LogonResult::Failed;
    std::optional<ConnectionSettings> office;
    QString path;
    if (serverChosen()) {
        const ConnectionSettings server = chosenServer();
        if (server.host.isEmpty() || server.database.isEmpty()) {
            AppMsgBox(QStringLiteral("Please enter the database server and the name of the office's database on it."),
                      vbOKOnly, QStringLiteral("Logon"));
            ShowDb();
            (server.host.isEmpty() ? txtServer : txtServerDatabase)->setFocus();
            return;
        }
        if (!portTyped(QStringLiteral("Logon")))
            return;
        // With an empty logon name the server is not probed and no new office is offered; DoLogon
        // gets the request as it stands.
        if (!txtLogon->text().isEmpty() && !prepareServerOffice(server))
            return;
        office = server;
    } else {
        const QString typed = txtDatabase->text().trimmed();
        // A file connection given through setConnection goes before the typed path, which is then
        // not looked at.
        if (m_connection && m_connection->engine == Engine::SQLite) {
            office = *m_connection;
        } else if (looksLikeServerAddress(typed)) {
            // A server address never becomes a file of that name in the current folder.
            if (const auto server = parseServerAddress(typed)) {
                txtServer->setText(server->host);
                txtPort->setValue(server->port);
                // An address without a database or user leaves those boxes as they were, so that
                // values already filled in are not lost.
                if (!server->database.isEmpty())
                    txtServerDatabase->setText(server->database);
                if (!server->user.isEmpty())
                    txtServerUser->setText(server->user);
            }
            chooseServer(true);
            ShowDb();
            AppMsgBox(QStringLiteral("\"%1\" is the address of a database server, not a file.\n\nThe server is now "
                                     "filled in under \"Office database on a database server\": check it, and log "
                                     "on again.")
                          .arg(typed),
                      vbOKOnly | vbInformation, QStringLiteral("Logon"));
            focusField(LogonField::Database);
            return;
        } else {
            // The office is remembered, and shown, by its full path, whatever folder the program started in.
            path = absoluteDatabasePath(typed);
            txtDatabase->setText(path);
            // The tests run from left to right, so the offer appears only for a path that is not
            // empty, names no existing file and comes with a logon name. After a successful offer
            // the file is there and the logon goes on.
            if (!path.isEmpty() && !QFileInfo::exists(path) && !txtLogon->text().isEmpty()
                && !offerNewOffice(ConnectionSettings::sqlite(path))) {
                ShowDb();
                focusField(LogonField::Database);
                return;
            }
        }
    }

    // The first run of an office whose set-up did not finish asks for its answers.
    auto setup = std::make_shared<FirstRunSetup>();
    setup->progress = [this](const QString& text) { setWindowTitle(text); };
    setup->askAnswers = [this] { return askFirstRun ? askFirstRun(txtLogon->text(), txtPassword->text()) : std::nullopt; };
    // The callback stays on m_db after this method returns, so it shares ownership of `setup`. The
    // destructor replaces it, since the two functions set above use this dialog.
    m_db.setAfterOpen([setup](DBase& db) { setup->Check1stRun(db); });

    LogonRequest request;
    request.logon = txtLogon->text();
    request.server = serverChosen() ? txtServer->text().trimmed() : QString();
    request.password = txtPassword->text();
    // The typed file goes out as `path` with `office` empty; a server or a given file connection
    // goes out as `office` with `path` empty.
    request.database = path;
    request.savePassword = chkPassword->isChecked();
    request.isDocsIn = m_isDocsIn;
    request.isAdminIn = m_isAdminIn;
    request.connection = office;
    const LogonResult result = DoLogon(m_db, m_session, request, this);
    // ShowMe decides by this whether to open the dialog after a command-line logon.
    m_lastResult = result;
    switch (result) {
    case LogonResult::LoggedOn:
        // Reached only after a successful logon, so a server password that did not work is not
        // saved. The call is made with the box unchecked too, passing that choice on.
        if (office && office->engine == Engine::PostgreSQL)
            writeSavedServerPassword(programSection(), *office, chkServerPassword->isChecked());
        // The password has done its work: the box lets go of it and the
        // request's copy is overwritten.
        txtPassword->setText(QString());
        PasswordHash::wipe(request.password);
        // An earlier failed attempt in the same dialog left this true, and ShowMe would report the
        // logon as cancelled.
        m_cancelled = false;
        hide();
        done(QDialog::Accepted);
        break;
    case LogonResult::EndProgram:
        // Set before cancelLogon closes the dialog, so the caller can tell the end of the program
        // from a plain cancel.
        m_endProgram = true;
        cancelLogon();
        break;
    // The dialog stays open with its fields as they are, for another attempt.
    case LogonResult::Cancelled:
        break;
    case LogonResult::Failed:
        // Leaves the dialog open, but ShowMe returns false unless a later attempt succeeds.
        m_cancelled = true;
        break;
    }
}

// Returns whether somebody is logged on. Without a command-line logon the dialog is shown at once;
// with one, the logon is tried first and the dialog appears only if that fails. A successful
// command-line logon therefore shows no logon dialog.
bool LogonDialog::ShowMe(const QStringList& commandLine)
{
    HourglassOn();
    CommandLineLogon given = ReadCommandLineLogon(commandLine);
    if (!given.given()) {
        exec();
    } else {
        txtLogon->setText(given.logon);
        txtPassword->setText(given.password);
        tryLogon();
        PasswordHash::wipe(given.password);
        // A refused logon shows the dialog with what was given, for another try.
        if (m_lastResult == LogonResult::Failed) {
            // Turned off before exec, because the user is now expected to type.
            HourglassOff();
            exec();
        }
    }
    HourglassOff();
    return !m_cancelled;
}

} // namespace tavrell
