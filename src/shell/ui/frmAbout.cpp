/*
 * Builds one dialog that serves both as the about box and as the support panel. The constructor
 * creates both panels from the state of the database, the engine's version and the support texts
 * of the ini file. Each showEvent() then runs load(), which shows one panel according to bIsAbout
 * and sets the title and help context to match, so bIsAbout has to be set before the dialog is
 * shown. The facts are read once, in the constructor, and a DbError from one of its queries leaves
 * a gap instead of stopping the dialog.
 */
#include "shell/ui/frmAbout.h"

#include "foundation/Branding.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/DocumentOpener.h"
#include "foundation/IniFile.h"
#include "foundation/PlainTip.h"
#include "foundation/ui/LogonDialog.h"
#include "foundation/ui/SharedImages.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/HelpTopics.h"
#include "shell/ui/WindowHelp.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QUrl>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrell::shell {

QString engineVersionText(DBase& db)
{
    const bool sqlite = db.engine() == Engine::SQLite;
    const QString name = sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
    // A closed database cannot be asked for its version, so the bare engine name is the answer; a
    // DbError or an empty reply ends the same way.
    if (!db.isOpen())
        return name;
    try {
        const QString version =
            db.scalar(sqlite ? QStringLiteral("SELECT sqlite_version()") : QStringLiteral("SELECT current_setting('server_version')"))
                .toString();
        // Only the first word of the reply is kept: a server that answers "N (packaging note)"
        // gives "PostgreSQL N".
        return version.isEmpty() ? name : QStringLiteral("%1 %2").arg(name, version.section(u' ', 0, 0));
    } catch (const DbError&) {
        return name;
    }
}

SupportSettings SupportSettings::read()
{
    const QString section = QStringLiteral("Support");
    SupportSettings s;
    // Values are trimmed on reading, so blanks around an entry do not count against the checks
    // below, and an entry of blanks alone becomes empty.
    s.web = ReadIniValue(QStringLiteral("Web"), section).trimmed();
    s.email = ReadIniValue(QStringLiteral("Email"), section).trimmed();
    s.phone = ReadIniValue(QStringLiteral("Phone"), section).trimmed();
    s.notice = ReadIniValue(QStringLiteral("Notice"), section).trimmed();
    s.slogan = ReadIniValue(QStringLiteral("Slogan"), section).trimmed();
    s.legal = ReadIniValue(QStringLiteral("Legal"), section).trimmed();
    // Only a web page is opened from the web button; a mail address holds no
    // scheme or query of its own.
    const QUrl url(s.web);
    // The entry needs its scheme written out: a bare host name parses with an empty scheme and is
    // cleared, which hides the web row in the dialog.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        s.web.clear();
    // The text is later appended to "mailto:", where a "?" would start header fields such as a
    // subject. An entry that fails is cleared, and its row is hidden.
    if (!s.email.contains(u'@') || s.email.contains(u':') || s.email.contains(u'?') || s.email.contains(u' '))
        s.email.clear();
    return s;
}

QString SupportSettings::webHost() const
{
    return QUrl(web).host();
}

frmAbout::frmAbout(DBase& db, int userId, QWidget* parent) : QDialog(parent), support(SupportSettings::read())
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setHelpContext(this, WindowHelpContext::About);

    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    lblTitle = new QLabel(productTitle().trimmed(), Frame1);
    QFont big = lblTitle->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    lblTitle->setFont(big);
    lblVersion = new QLabel(LogonDialog::VersionText(), Frame1);

    QString user;
    QString company;
    if (db.isOpen()) {
        try {
            // An id of 0 or less skips the lookup and leaves the name empty. If the company query
            // then fails, a name already read is kept.
            if (userId > 0)
                user = db.scalar(QStringLiteral("SELECT Name FROM users WHERE id = ?"), {userId}).toString();
            company = db.scalar(QStringLiteral("SELECT CompanyName FROM sysinfo")).toString();
        } catch (const DbError&) {
            // The about box still shows what it can.
        }
    }
    // Both values go into one arg() call, so a user name containing "%2" is not filled in with the
    // company.
    lblUser = new QLabel(company.isEmpty() ? user : QStringLiteral("%1, %2").arg(user, company), Frame1);
    // Names as stored (the company's is typed in the set-up): text, never markup.
    lblUser->setTextFormat(Qt::PlainText);
    const QString database = db.isOpen() ? db.settings().describe() : DBase::databasePath();
    // Only an open SQLite database has its path turned to the platform's separators; a server's
    // description stays as it is.
    lblDatabase = new QLabel(db.isOpen() && db.engine() == Engine::SQLite ? QDir::toNativeSeparators(database)
                                                                           : database,
                             Frame1);
    lblDatabase->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblDatabase->setWordWrap(true);
    lblEngine = new QLabel(engineVersionText(db), Frame1);
    lblQt = new QLabel(QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())), Frame1);
    QString connection = db.security().describe(db.engine());
    // Lost is tested before not open, so a dropped connection is reported as lost even when
    // isOpen() is false as well.
    if (db.connectionLost())
        connection = QStringLiteral("Lost: the server cannot be reached");
    else if (!db.isOpen())
        connection = QStringLiteral("Not connected");
    lblConnection = new QLabel(connection, Frame1);
    lblConnection->setObjectName(QStringLiteral("lblConnection"));
    lblNotice = new QLabel(support.notice, Frame1);
    lblSlogan = new QLabel(support.slogan, Frame1);
    QFont slogan = lblSlogan->font();
    slogan.setItalic(true);
    lblSlogan->setFont(slogan);
    lblLegal = new QLabel(support.legal, Frame1);
    lblLegal->setWordWrap(true);
    // A hidden label takes no room in the layout, so an installation without these texts shows no
    // blank rows.
    for (QLabel* notice : {lblNotice, lblSlogan, lblLegal})
        notice->setVisible(!notice->text().isEmpty());
    // The brand file, the ini file's support texts, the office's path and the
    // server's words: text as written, never markup.
    for (QLabel* label : {lblTitle, lblDatabase, lblConnection, lblNotice, lblSlogan, lblLegal})
        label->setTextFormat(Qt::PlainText);

    auto* picture = new QLabel(Frame1);
    picture->setPixmap(SharedImages::logo(72));
    picture->setAlignment(Qt::AlignTop);

    auto* facts = new QFormLayout;
    facts->addRow(QStringLiteral("Logged on:"), lblUser);
    facts->addRow(QStringLiteral("Database:"), lblDatabase);
    facts->addRow(QStringLiteral("Database engine:"), lblEngine);
    facts->addRow(QStringLiteral("Connection:"), lblConnection);
    facts->addRow(QStringLiteral("Built with:"), lblQt);

    auto* text = new QVBoxLayout;
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addSpacing(12);
    text->addLayout(facts);
    text->addWidget(lblNotice);
    text->addWidget(lblSlogan);
    text->addWidget(lblLegal);
    auto* top = new QHBoxLayout(Frame1);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(picture);
    top->addLayout(text, 1);

    // The support panel: each way offered only when the installation names it.
    frameSupport = new QGroupBox(QStringLiteral("Getting Support"), this);
    frameSupport->setObjectName(QStringLiteral("frameSupport"));
    auto* ways = new QGridLayout(frameSupport);
    // Numbers the support lines without gaps. The F1 line takes 1; with no web page but an email
    // and a phone, the web label is made with 2 but stays hidden, the counter does not move, and
    // email gets 2 and phone 3.
    int line = 1;
    ways->addWidget(new QLabel(QStringLiteral("%1.  Press F1 for On-Line Help").arg(line++), frameSupport), 0, 0, 1, 2);
    lblWebLine = new QLabel(QStringLiteral("%1.  Visit our support center at our website").arg(line), frameSupport);
    cmdWeb = new QPushButton(support.webHost(), frameSupport);
    cmdWeb->setObjectName(QStringLiteral("cmdWeb"));
    if (!support.web.isEmpty())
        ++line;
    lblEmailLine = new QLabel(QStringLiteral("%1.  Email support department at ").arg(line), frameSupport);
    // A button takes "&" as the mark of its access key: "r&d@example.org"
    // showed as "rd@example.org" with the d underlined.
    cmdEmail = new QPushButton(plainMenuText(support.email), frameSupport);
    cmdEmail->setObjectName(QStringLiteral("cmdEmail"));
    if (!support.email.isEmpty())
        ++line;
    // The phone text goes in last, so a "%" followed by a digit in it is not taken for a place
    // marker.
    lblPhoneLine = new QLabel(QStringLiteral("%1.  Call support at %2").arg(line).arg(support.phone), frameSupport);
    lblPhoneLine->setTextFormat(Qt::PlainText);
    ways->addWidget(lblWebLine, 1, 0);
    ways->addWidget(cmdWeb, 1, 1);
    ways->addWidget(lblEmailLine, 2, 0);
    ways->addWidget(cmdEmail, 2, 1);
    ways->addWidget(lblPhoneLine, 3, 0, 1, 2);
    for (QWidget* w : {static_cast<QWidget*>(lblWebLine), static_cast<QWidget*>(cmdWeb)})
        w->setVisible(!support.web.isEmpty());
    for (QWidget* w : {static_cast<QWidget*>(lblEmailLine), static_cast<QWidget*>(cmdEmail)})
        w->setVisible(!support.email.isEmpty());
    lblPhoneLine->setVisible(!support.phone.isEmpty());
    connect(cmdWeb, &QPushButton::clicked, this, [this] { OpenDocument(support.web); });
    connect(cmdEmail, &QPushButton::clicked, this, [this] { OpenDocument(QStringLiteral("mailto:") + support.email); });
    // Both panels exist from here on; load() decides at each show which one is seen.
    frameSupport->hide();

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(frameSupport);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

void frmAbout::load()
{
    Frame1->setVisible(bIsAbout);
    frameSupport->setVisible(!bIsAbout);
    if (bIsAbout) {
        setWindowTitle(QStringLiteral("About"));
        setHelpContext(this, WindowHelpContext::About);
    } else {
        setWindowTitle(QStringLiteral("Getting Support"));
        setHelpContext(this, SupportHelpContext);
        // Drops the constructor's minimum width of 420, so that adjustSize() can shrink the dialog
        // to the support panel.
        setMinimumWidth(0);
    }
    adjustSize();
}

void frmAbout::showEvent(QShowEvent* event)
{
    // Runs before the base class handles the event, so panel, title and size are settled first. As
    // it runs at each show, a changed bIsAbout takes effect the next time the dialog is shown.
    load();
    QDialog::showEvent(event);
    Command1->setFocus();
}

} // namespace tavrell::shell
