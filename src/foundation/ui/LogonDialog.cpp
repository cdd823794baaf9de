#include "foundation/ui/LogonDialog.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Branding.h"
#include "foundation/IniFile.h"
#include "foundation/PasswordHash.h"
#include "foundation/Session.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/FirstRunDialog.h"
#include "foundation/ui/SharedImages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrell {

QString LogonDialog::VersionText()
{
    const QStringList parts = QCoreApplication::applicationVersion().split(u'.', Qt::SkipEmptyParts);
    return QStringLiteral("Version %1.%2.%3")
        .arg(parts.value(0, QStringLiteral("0")), parts.value(1, QStringLiteral("0")), parts.value(2, QStringLiteral("0")));
}

LogonDialog::LogonDialog(DBase& db, Session& session, bool isDocsIn, bool isAdminIn, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session), m_isDocsIn(isDocsIn), m_isAdminIn(isAdminIn)
{
    setWindowTitle(QStringLiteral("Logon to Orlenna"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Label2Title = new QLabel(isDocsIn ? QStringLiteral("Paperhand") : productTitle(), this);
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

    txtServer = new QLineEdit(this);
    txtServer->setMaxLength(255);
    txtServer->setVisible(false);

    auto* box = new QGroupBox(QStringLiteral("Database"), this);
    frameDT = box;
    txtDatabase = new QLineEdit(box);
    cmdBrowse = new QPushButton(QStringLiteral(".."), box);
    auto* dbLayout = new QHBoxLayout(box);
    auto* lblDatabase = new QLabel(QStringLiteral("Database"), box);
    lblDatabase->setBuddy(txtDatabase);
    dbLayout->addWidget(lblDatabase);
    dbLayout->addWidget(txtDatabase, 1);
    dbLayout->addWidget(cmdBrowse);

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
    layout->setSizeConstraint(QLayout::SetFixedSize);
    frameDT->setVisible(false);

    connect(cmdOK, &QPushButton::clicked, this, &LogonDialog::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &LogonDialog::cmdCancel_Click);
    connect(cmdDatabases, &QPushButton::clicked, this, [this] { databaseShown() ? HideDb() : ShowDb(); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] {
        const QString chosen = BrowseForFile(txtDatabase->text(), QStringLiteral("Database|*.db;*.sqlite"), true, this);
        if (!chosen.isEmpty())
            txtDatabase->setText(chosen);
    });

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
    if (txtDatabase->text().isEmpty()) {
        txtDatabase->setText(defaultDatabasePath());
        ShowDb();
    }
}

LogonDialog::~LogonDialog()
{
    // Later opens still run the first-run set-up, without this dialog to ask.
    m_db.setAfterOpen([](DBase& db) { FirstRunSetup().Check1stRun(db); });
}

bool LogonDialog::databaseShown() const
{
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

void LogonDialog::cmdCancel_Click()
{
    m_cancelled = true;
    hide();
    done(QDialog::Rejected);
}

void LogonDialog::reject()
{
    cmdCancel_Click();
}

void LogonDialog::focusField(LogonField field)
{
    QLineEdit* target = field == LogonField::Password ? txtPassword
        : field == LogonField::Database                ? txtDatabase
                                                       : txtLogon;
    target->setFocus();
    target->selectAll();
}

void LogonDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!txtLogon->text().isEmpty() || !txtPassword->text().isEmpty())
        focusField(LogonField::Password);
    HourglassOff();
}

bool LogonDialog::offerNewOffice(const QString& path)
{
    const int answer = AppMsgBox(QStringLiteral("There is no office database at\n%1\n\nDo you want to create a new "
                                                "office database there?")
                                     .arg(QDir::toNativeSeparators(path)),
                                 vbYesNo | vbQuestion, QStringLiteral("New Office"));
    if (answer != vbYes)
        return false;
    const auto answers = askFirstRun ? askFirstRun(txtLogon->text(), txtPassword->text()) : std::nullopt;
    if (!answers)
        return false;
    HourglassOn();
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_db.createDatabase(ConnectionSettings::sqlite(path));
        FirstRunSetup::apply(m_db, *answers);
        m_db.CloseDB();
    } catch (const DbError& e) {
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
    txtLogon->setText(answers->Logon);
    txtPassword->setText(answers->Password);
    return true;
}

void LogonDialog::cmdOK_Click()
{
    m_lastResult = LogonResult::Failed;
    const QString path = txtDatabase->text().trimmed();
    if (!m_connection && !path.isEmpty() && !QFileInfo::exists(path) && !txtLogon->text().isEmpty()
        && !offerNewOffice(path)) {
        ShowDb();
        focusField(LogonField::Database);
        return;
    }

    // The first run of an office whose set-up did not finish asks for its answers.
    auto setup = std::make_shared<FirstRunSetup>();
    setup->progress = [this](const QString& text) { setWindowTitle(text); };
    setup->askAnswers = [this] { return askFirstRun ? askFirstRun(txtLogon->text(), txtPassword->text()) : std::nullopt; };
    m_db.setAfterOpen([setup](DBase& db) { setup->Check1stRun(db); });

    LogonRequest request;
    request.logon = txtLogon->text();
    request.server = txtServer->text();
    request.password = txtPassword->text();
    request.database = path;
    request.savePassword = chkPassword->isChecked();
    request.isDocsIn = m_isDocsIn;
    request.isAdminIn = m_isAdminIn;
    request.connection = m_connection;
    const LogonResult result = DoLogon(m_db, m_session, request, this);
    m_lastResult = result;
    switch (result) {
    case LogonResult::LoggedOn:
        // The password has done its work: the box lets go of it and the
        // request's copy is overwritten.
        txtPassword->setText(QString());
        PasswordHash::wipe(request.password);
        m_cancelled = false;
        hide();
        done(QDialog::Accepted);
        break;
    case LogonResult::EndProgram:
        m_endProgram = true;
        cmdCancel_Click();
        break;
    case LogonResult::Cancelled:
        break;
    case LogonResult::Failed:
        m_cancelled = true;
        break;
    }
}

bool LogonDialog::ShowMe(const QStringList& commandLine)
{
    HourglassOn();
    CommandLineLogon given = ReadCommandLineLogon(commandLine);
    if (!given.given()) {
        exec();
    } else {
        txtLogon->setText(given.logon);
        txtPassword->setText(given.password);
        cmdOK_Click();
        PasswordHash::wipe(given.password);
        // A refused logon shows the dialog with what was given, for another try.
        if (m_lastResult == LogonResult::Failed) {
            HourglassOff();
            exec();
        }
    }
    HourglassOff();
    return !m_cancelled;
}

} // namespace tavrell
