/*
 * Copies an office file into a PostgreSQL database in two runs of one BackgroundWork.
 * SetupServerDatabase checks the fields, gets the password and inspects the server in the first
 * run; its outcome handler asks whether to create or replace, then copyToServer does the writing
 * in the second. Both runs work on settings captured at the click, so later edits to the fields do
 * not reach them. Once the button is disabled, each path finishes through end(), except stop(),
 * which restores the panel itself.
 */
#include "vornick/ui/ServerCopyPanel.h"

#include "foundation/AppMsgBox.h"
#include "foundation/IniFile.h"
#include "foundation/OfficeLocation.h"
#include "foundation/ServerConnection.h"
#include "vornick/OfficeCopy.h"
#include "vornick/ServerDatabase.h"
#include "vornick/ui/BackgroundWork.h"
#include "vornick/ui/frmConvert.h"

#include <QDir>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

namespace tavrell::vornick {

namespace {

QLineEdit* field(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

ServerCopyPanel::ServerCopyPanel(std::function<QString()> officeFile, QWidget* parent)
    : QGroupBox(parent), m_officeFile(std::move(officeFile))
{
    setObjectName(QStringLiteral("fraSQLServer"));
    m_work = new BackgroundWork(this);
    auto* grid = new QGridLayout(this);
    auto* about = new QLabel(QStringLiteral("Sets up a new PostgreSQL server database holding all of the data in the "
                                            "office database listed above (allow several minutes to complete). The "
                                            "office's workstations then share it through the server."));
    about->setWordWrap(true);
    grid->addWidget(about, 0, 0, 1, 4);
    m_cmdSQLServer = new QPushButton(QStringLiteral("Setup PostgreSQL Server DB"));
    m_cmdSQLServer->setObjectName(QStringLiteral("cmdSQLServer"));
    m_cmdSQLServer->setAutoDefault(false);
    connect(m_cmdSQLServer, &QPushButton::clicked, this, &ServerCopyPanel::SetupServerDatabase);
    grid->addWidget(m_cmdSQLServer, 1, 0, 1, 4, Qt::AlignLeft);

    m_txtServer = field("txtSQLServer");
    m_txtPort = new QSpinBox;
    m_txtPort->setObjectName(QStringLiteral("txtPort"));
    m_txtPort->setRange(1, 65535);
    // PostgreSQL's standard port, until readSettings puts a remembered one in its place.
    m_txtPort->setValue(5432);
    m_txtDatabase = field("txtServerDatabase");
    m_txtUser = field("txtServerUser");
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text);
        // The buddy makes the letter after "&" a shortcut to the field, such as Alt+S for the
        // server.
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("&Server"), m_txtServer), 2, 0);
    grid->addWidget(m_txtServer, 2, 1);
    grid->addWidget(label(QStringLiteral("P&ort"), m_txtPort), 2, 2);
    grid->addWidget(m_txtPort, 2, 3);
    grid->addWidget(label(QStringLiteral("Data&base"), m_txtDatabase), 3, 0);
    grid->addWidget(m_txtDatabase, 3, 1);
    grid->addWidget(label(QStringLiteral("&User"), m_txtUser), 3, 2);
    grid->addWidget(m_txtUser, 3, 3);
    grid->setColumnStretch(1, 1);
    // Comes last because it fills the fields created above.
    readSettings();
}

ServerCopyPanel::~ServerCopyPanel()
{
    // Ends the work while the panel's members and child widgets still exist, as its callbacks and
    // stop() itself use them.
    stop();
}

void ServerCopyPanel::readSettings()
{
    const auto remembered = rememberedServer(programSection());
    if (!remembered)
        return;
    m_remembered = *remembered;
    m_txtServer->setText(remembered->host);
    m_txtPort->setValue(remembered->port);
    m_txtDatabase->setText(remembered->database);
    m_txtUser->setText(remembered->user);
}

ConnectionSettings ServerCopyPanel::server() const
{
    // Starts from the remembered settings so that what the panel does not show is kept, then lays
    // the visible fields over them.
    ConnectionSettings s = m_remembered;
    s.engine = Engine::PostgreSQL;
    s.host = m_txtServer->text().trimmed();
    s.port = m_txtPort->value();
    s.database = m_txtDatabase->text().trimmed();
    s.user = m_txtUser->text().trimmed();
    // Another server than the one remembered starts with the default for where it is.
    if (s.host.compare(m_remembered.host, Qt::CaseInsensitive) != 0) {
        // A CA file and an encryption choice belong to the server they were set for. Case is
        // ignored, so DB1 typed for a remembered db1 keeps both.
        s.caFile.clear();
        s.encryption = defaultEncryption(s.host);
    }
    // Callers that connect must fill in the password themselves, as SetupServerDatabase does.
    s.password.clear();
    s.schema.clear();
    return s;
}

bool ServerCopyPanel::busy() const
{
    return m_work->running();
}

void ServerCopyPanel::stop()
{
    // Without work under way the progress window and the button are left alone.
    if (!m_work->running())
        return;
    // BackgroundWork::stop does not call the outcome handler, so the clean-up it would do follows
    // here. The finished signal is not emitted on this path.
    m_work->stop();
    HideProgressWindow();
    m_cmdSQLServer->setEnabled(true);
}

// Closes an operation that got as far as disabling the button. The refusals before that point
// return without it, so they emit no finished signal.
void ServerCopyPanel::end()
{
    m_cmdSQLServer->setEnabled(true);
    emit finished();
}

void ServerCopyPanel::SetupServerDatabase()
{
    if (busy())
        return;
    ConnectionSettings target = server();
    if (target.host.isEmpty()) {
        AppMsgBox(QStringLiteral("Please specify a PostgreSQL server."));
        return;
    }
    if (const QString problem = ServerDatabase::nameProblem(target.database); !problem.isEmpty()) {
        AppMsgBox(problem);
        return;
    }
    if (target.user.isEmpty()) {
        AppMsgBox(QStringLiteral("Please specify the user of the server database."));
        return;
    }
    // Asked before the password, so that nobody types one for an office that cannot be named.
    const QString office = m_officeFile();
    if (office.isEmpty())
        return;
    // A saved password is used without a prompt; the question comes only when there is none for
    // this server.
    if (const auto saved = readSavedServerPassword(programSection(), target)) {
        target.password = *saved;
    } else {
        bool ok = false;
        target.password = QInputDialog::getText(this, QStringLiteral("PostgreSQL Server"),
                                                QStringLiteral("Password of %1 on the server %2:")
                                                    .arg(target.user, target.host),
                                                QLineEdit::Password, QString(), &ok);
        // ok tells a cancelled prompt from an empty password, which is accepted and left for the
        // server to judge.
        if (!ok)
            return;
    }

    // Stays disabled across both runs. busy() does not cover the time between them: it is already
    // false while the outcome handler asks its questions.
    m_cmdSQLServer->setEnabled(false);
    // Written in the worker thread and read by the handler after that thread has ended, so it
    // needs no lock.
    auto state = std::make_shared<ServerDatabaseState>();
    m_work->start([target, state](const ArchiveProgress&) { *state = ServerDatabase::inspect(target); },
                  [this, office, target, state](const QString& error) {
                      if (!error.isEmpty()) {
                          AppMsgBox(error);
                          end();
                          return;
                      }
                      const QString where = QStringLiteral("%1 on the server %2").arg(target.database, target.host);
                      // Both stay false for an existing database that reports no problem and holds
                      // no office; that one is filled without a question.
                      bool create = false;
                      bool replace = false;
                      if (!state->problem.isEmpty()) {
                          AppMsgBox(state->problem);
                          end();
                          return;
                      }
                      if (!state->exists) {
                          if (AppMsgBox(QStringLiteral("The database %1 does not exist.  Do you wish to create it?")
                                            .arg(where),
                                        vbYesNo | vbQuestion)
                              != vbYes) {
                              end();
                              return;
                          }
                          create = true;
                      } else if (state->content.holds == CopyTarget::Holds::Office) {
                          // The second button, No, is the default, so a hasty Enter does not
                          // replace the office.
                          if (AppMsgBox(QStringLiteral("The database %1 already holds an office.  Do you wish to "
                                                       "replace it with the office %2?  Everything in the server's "
                                                       "office is lost.")
                                            .arg(where, QDir::toNativeSeparators(office)),
                                        vbYesNo | vbExclamation | vbDefaultButton2)
                              != vbYes) {
                              end();
                              return;
                          }
                          replace = true;
                      }
                      // Can start the second run from inside the first one's handler because
                      // BackgroundWork counts as idle by then.
                      copyToServer(office, target, create, replace);
                  });
}

void ServerCopyPanel::copyToServer(const QString& office, const ConnectionSettings& target, bool create, bool replace)
{
    ShowProgressWindow(window());
    SetProgressText(QStringLiteral("Opening database..."));
    // Uses cancel() rather than stop(): the window's thread does not wait, and the outcome handler
    // still runs to hide the progress window and call end().
    ShowProgressCancel([this] { m_work->cancel(); });
    m_work->start(
        [this, office, target, create, replace](const ArchiveProgress& report) {
            // Runs in the worker thread, ahead of the copy that needs the database; a failure here
            // skips the copy and reaches the handler as its error.
            if (create)
                ServerDatabase::create(target);
            OfficeCopy::copyBetween(ConnectionSettings::sqlite(office), target, replace,
                                    [this, report](const QString& text, qint64 done, qint64 total) {
                                        // This callback runs in the worker thread, while widgets
                                        // may be touched only in the main one, so the text is
                                        // queued there.
                                        QMetaObject::invokeMethod(
                                            this, [text] { SetProgressText(text); }, Qt::QueuedConnection);
                                        // 50 of 200 rows gives 25. Multiplying first keeps the
                                        // integer division from yielding 0, and an unknown total
                                        // reports 0 instead of dividing by zero. The answer, false
                                        // after Cancel, goes back to copyBetween.
                                        return report(total > 0 ? int(done * 100 / total) : 0);
                                    });
        },
        [this, target](const QString& error) {
            // Hidden before any message, on success and failure alike.
            HideProgressWindow();
            if (!error.isEmpty()) {
                AppMsgBox(error);
                end();
                return;
            }
            AppMsgBox(QStringLiteral("Finished."));
            if (AppMsgBox(QStringLiteral("The office is now on the server %1 in the database %2.  Do you wish this "
                                         "installation to open it from there?  The logon then asks for the server's "
                                         "password, or reads it from the keyring.")
                              .arg(target.host, target.database),
                          vbYesNo | vbQuestion)
                == vbYes) {
                ConnectionSettings kept = target;
                // The target still carries the password used for the copy; it is emptied before
                // the settings are stored.
                kept.password.clear();
                rememberOffice(programSection(), kept);
                // From now on server() compares the host field with this server and keeps its
                // encryption and CA file.
                m_remembered = kept;
            }
            end();
        },
        [](int percent) { SetProgressValue(percent); });
}

} // namespace tavrell::vornick
