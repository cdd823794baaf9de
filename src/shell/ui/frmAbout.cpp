#include "shell/ui/frmAbout.h"

#include "foundation/Branding.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/ui/LogonDialog.h"
#include "foundation/ui/SharedImages.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/HelpTopics.h"

#include <QDialogButtonBox>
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
    if (!db.isOpen())
        return name;
    try {
        const QString version =
            db.scalar(sqlite ? QStringLiteral("SELECT sqlite_version()") : QStringLiteral("SELECT current_setting('server_version')"))
                .toString();
        return version.isEmpty() ? name : QStringLiteral("%1 %2").arg(name, version.section(u' ', 0, 0));
    } catch (const DbError&) {
        return name;
    }
}

frmAbout::frmAbout(DBase& db, int userId, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setHelpContext(this, HelpContext::Start);

    lblTitle = new QLabel(productTitle().trimmed(), this);
    QFont big = lblTitle->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    lblTitle->setFont(big);
    lblVersion = new QLabel(LogonDialog::VersionText(), this);

    QString user;
    QString company;
    if (db.isOpen()) {
        try {
            if (userId > 0)
                user = db.scalar(QStringLiteral("SELECT Name FROM users WHERE id = ?"), {userId}).toString();
            company = db.scalar(QStringLiteral("SELECT CompanyName FROM sysinfo")).toString();
        } catch (const DbError&) {
            // The about box still shows what it can.
        }
    }
    lblUser = new QLabel(company.isEmpty() ? user : QStringLiteral("%1, %2").arg(user, company), this);
    const QString database = db.isOpen() ? db.settings().describe() : DBase::databasePath();
    lblDatabase = new QLabel(db.isOpen() && db.engine() == Engine::SQLite ? QDir::toNativeSeparators(database)
                                                                           : database,
                             this);
    lblDatabase->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblDatabase->setWordWrap(true);
    lblEngine = new QLabel(engineVersionText(db), this);
    lblQt = new QLabel(QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())), this);
    QString connection = db.security().describe(db.engine());
    if (db.connectionLost())
        connection = QStringLiteral("Lost: the server cannot be reached");
    else if (!db.isOpen())
        connection = QStringLiteral("Not connected");
    lblConnection = new QLabel(connection, this);
    lblConnection->setObjectName(QStringLiteral("lblConnection"));

    auto* picture = new QLabel(this);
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
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

} // namespace tavrell::shell
