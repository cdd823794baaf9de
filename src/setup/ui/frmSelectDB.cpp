/*
 * Builds the dialog that exchanges this office's data with a master database, given as a file or
 * as a server address, and runs the exchange when one of three buttons is pressed. The button's
 * index picks the direction, a log is opened, and SyncWithMaster works inside the click handler
 * while the dialog paints its own progress. Afterwards the code lists and open views are read
 * again, so the program shows what arrived. The master's location comes from the ini file and goes
 * back there after a successful run. Asking for a server password is a separate function, which
 * the dialog wraps in a callback.
 */
#include "setup/ui/frmSelectDB.h"

#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DbError.h"
#include "foundation/DocumentOpener.h"
#include "foundation/IniFile.h"
#include "foundation/OfficeLocation.h"
#include "foundation/Session.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/WidgetHelpers.h"
#include "setup/CodeListCatalogue.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::setup {

// A saved password wins and no prompt appears. The result is empty only when the prompt is
// cancelled: confirming a blank field returns an empty string, so callers must test the optional
// itself and not the text.
std::optional<QString> askServerPassword(const ConnectionSettings& server, QWidget* parent, const QString& title)
{
    if (std::optional<QString> saved = readSavedServerPassword(programSection(), server))
        return saved;
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, title, QStringLiteral("Password of %1:").arg(server.describe()),
                                                QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return typed;
}

frmSelectDB::frmSelectDB(DBase& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_db(db)
    , m_logPath(SyncLog::defaultPath())
    , m_visible(Visibility::of(currentSession()))
{
    setObjectName(QStringLiteral("frmSelectDB"));
    setWindowTitle(QStringLiteral("Database "));
    // Kept as a callable and handed to SyncWithMaster, which therefore needs to know nothing of
    // this dialog. It captures `this` so that the prompt gets the dialog as its parent.
    m_password = [this](const ConnectionSettings& server) {
        return askServerPassword(server, this, QStringLiteral("Main Database"));
    };

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    m_lblMessage = new QLabel(
        QStringLiteral("Specify the location of the master database, either as a path and file name or a URL"), frame);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblMessage->setWordWrap(true);
    m_txtFile = new QLineEdit(frame);
    m_txtFile->setObjectName(QStringLiteral("txtFile"));
    m_txtFile->setMinimumWidth(360);
    m_txtFile->setToolTip(QStringLiteral("The master's office file, or a master on a server as user@host:port/database"));
    m_cmdBrowse = new QPushButton(QStringLiteral(".."), frame);
    m_cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    m_cmdBrowse->setAutoDefault(false);
    m_cmdBrowse->setFixedWidth(32);
    auto* frameLayout = new QGridLayout(frame);
    frameLayout->addWidget(m_lblMessage, 0, 0, 1, 2);
    frameLayout->addWidget(m_txtFile, 1, 0);
    frameLayout->addWidget(m_cmdBrowse, 1, 1);

    m_lblInfo = new QLabel(this);
    // The label also shows failure texts; as plain text, a character such as "<" in them is not
    // taken for markup.
    m_lblInfo->setTextFormat(Qt::PlainText);
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setAlignment(Qt::AlignCenter);
    m_lblInfo->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setTextVisible(false);
    m_progress->setVisible(false);

    // The order must match Codes in synchronise(), since only the index links the two: button 1,
    // "Import Changes from Master", calls synchronise(1), which takes Codes[1],
    // ExchangeKind::Import.
    const QString captions[3] = {QStringLiteral("Full Sync (Recommended)"), QStringLiteral("Import Changes from Master"),
                                 QStringLiteral("Export Changes to Master")};
    auto* buttons = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_cmdSync[i] = new QPushButton(captions[i], this);
        m_cmdSync[i]->setObjectName(QStringLiteral("cmdSync%1").arg(i));
        // Push buttons in a dialog are auto-default unless told otherwise. Leaving that to the
        // first alone keeps Enter in the text box on the full synchronization.
        m_cmdSync[i]->setAutoDefault(i == 0);
        buttons->addWidget(m_cmdSync[i]);
        connect(m_cmdSync[i], &QPushButton::clicked, this, [this, i] { synchronise(i); });
    }
    m_cmdSync[0]->setDefault(true);
    m_cmdViewLog = new QPushButton(QStringLiteral("View Log File..."), this);
    m_cmdViewLog->setObjectName(QStringLiteral("cmdViewLog"));
    m_cmdViewLog->setAutoDefault(false);
    m_cmdCancel = new QPushButton(QStringLiteral("Close"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setAutoDefault(false);
    buttons->addSpacing(8);
    buttons->addWidget(m_cmdViewLog);
    buttons->addWidget(m_cmdCancel);

    auto* left = new QVBoxLayout;
    left->addWidget(frame);
    left->addWidget(m_lblInfo);
    left->addWidget(m_progress);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    // The dialog keeps to its size hint: it cannot be resized by hand, and it adapts when the
    // progress bar appears or the status text wraps.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_cmdBrowse, &QPushButton::clicked, this, &frmSelectDB::browse);
    connect(m_cmdViewLog, &QPushButton::clicked, this, &frmSelectDB::viewLog);
    // Esc closes through reject(), as the Close button does.
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_txtFile->setText(ReadIniValue(masterKey(), programSection()));
    m_txtFile->setFocus();
}

void frmSelectDB::browse()
{
    m_txtFile->setText(BrowseForFile(m_txtFile->text(), QStringLiteral("Office Databases (*.db)|*.db"), true, this));
}

// Runs one exchange from start to end; `index` must be 0 to 2, as it is used unchecked on Codes.
// An empty master or a log that cannot be opened ends it before any data moves.
void frmSelectDB::synchronise(int index)
{
    // Checked before anything happens: the log of the last exchange stays
    // readable when there is nothing to exchange with.
    if (m_txtFile->text().isEmpty()) {
        AppMsgBox(QStringLiteral("Please specify a valid master database."));
        m_txtFile->setFocus();
        return;
    }
    SyncLog log;
    QString error;
    if (!log.open(m_logPath, &error)) {
        AppMsgBox(error);
        return;
    }
    log.preamble();
    static constexpr int Codes[3] = {int(ExchangeKind::Both), int(ExchangeKind::Import), int(ExchangeKind::Export)};
    // No event loop runs during the exchange: the status is drawn now, and
    // the buttons stay still until it has ended.
    struct StillButtons {
        QList<QPushButton*> buttons;
        // Disables the buttons for as long as the object lives. The destructor enables them again
        // on every way out of the block, an exception included.
        explicit StillButtons(QList<QPushButton*> all) : buttons(std::move(all))
        {
            for (QPushButton* button : buttons)
                button->setEnabled(false);
        }
        ~StillButtons()
        {
            for (QPushButton* button : buttons)
                button->setEnabled(true);
        }
    };
    // Declared outside the block because it is read after the buttons have come back to life.
    SyncOutcome outcome;
    {
        StillButtons still({m_cmdSync[0], m_cmdSync[1], m_cmdSync[2], m_cmdBrowse, m_cmdViewLog, m_cmdCancel});
        m_lblInfo->setText(QStringLiteral("Syncing..."));
        m_progress->setValue(0);
        m_progress->setVisible(true);
        // setText() only schedules a paint, which would wait for the event loop; repaint() draws
        // at once.
        m_lblInfo->repaint();
        // The callback sets the maximum on each call, so the total may change on the way: 30 of
        // 120 shows a quarter.
        outcome = SyncWithMaster(m_db, m_txtFile->text(), Codes[index], log, m_password, [this](int done, int total) {
            m_progress->setMaximum(total);
            m_progress->setValue(done);
            m_progress->repaint();
        }, m_visible);
        QString logError;
        // A run that stopped because the log could not be written has said so.
        if (!log.close(&logError) && !outcome.failure.startsWith(logError))
            AppMsgBox(logError);
        m_progress->setVisible(false);
    }
    if (!outcome.ok) {
        // The reason has been shown and logged; the status keeps it in view,
        // saying "failed" once also when the reason already does.
        const QString failed = QStringLiteral("The synchronization failed: ");
        m_lblInfo->setText(outcome.failure.startsWith(failed) ? outcome.failure : failed + outcome.failure);
        // What came before the failure is in this office all the same.
        if (outcome.exchanged)
            sayKept(readAgain());
        // Leaves before the ini file is written, so a failed run does not replace the remembered
        // master.
        return;
    }
    m_lblInfo->setText(QStringLiteral("Done."));
    WriteIniValue(masterKey(), programSection(), m_txtFile->text());
    // Read again before the question about the log, so the views are already current while it
    // waits for an answer.
    const QStringList kept = readAgain();
    if (askToViewSyncLog(outcome.conflicts))
        viewLog();
    sayKept(kept);
}

// The code lists go first, so that m_reread works with the new ones. Without that callback no
// window is reported as kept.
QStringList frmSelectDB::readAgain()
{
    reloadCodeLists();
    return m_reread ? m_reread() : QStringList();
}

void frmSelectDB::sayKept(const QStringList& kept)
{
    if (!kept.isEmpty())
        AppMsgBox(QStringLiteral("These windows hold changes that are not saved yet, so they still show what they "
                                 "showed before the synchronization: %1.")
                      .arg(kept.join(QStringLiteral(", "))));
}

// Does nothing without a code list object. A DbError ends the loop, leaving the remaining lists as
// they were, but the setup change is still announced because earlier lists may already be new.
void frmSelectDB::reloadCodeLists()
{
    if (!m_codeLists)
        return;
    // Only the lists the session has read: the others are read when first needed.
    try {
        for (const CodeListDefinition& list : codeListDefinitions())
            if (m_codeLists->FindChoiceTag(list.tag) >= 0) {
                m_codeLists->LoadChoices(list.tag, true);
                shell::codeListChanged(list.tag);
            }
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
    }
    // The views refill their boxes when next shown.
    SetDataChanged(ChangeKind::Setup);
}

void frmSelectDB::viewLog()
{
    OpenDocument(m_logPath);
}

} // namespace tavrell::setup
