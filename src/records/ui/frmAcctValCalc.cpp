#include "records/ui/frmAcctValCalc.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/Session.h"
#include "positions/EngineMessages.h"
#include "records/AccountValuesBatch.h"
#include "shell/RecordAccess.h"
#include "shell/ui/frmMain.h"
#include "foundation/Rights.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::records {

namespace {

const QString CalcTitle = QStringLiteral("Account Values Calculation");

QString accountsCount(int n, const char* what)
{
    return n == 1 ? QStringLiteral("1 account %1").arg(QLatin1String(what))
                  : QStringLiteral("%1 accounts %2").arg(n).arg(QLatin1String(what));
}

} // namespace

frmAcctValCalc::frmAcctValCalc(DBase& db, const ChoiceCache& choices, const shell::RecordAccess& access,
                               const QDate& today, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , m_db(db)
    , m_choices(choices)
    , m_access(access)
    , m_today(today)
{
    setWindowTitle(CalcTitle);
    lblAccount = new QLabel(this);
    lblAccount->setMinimumWidth(360);
    lblAccount->setWordWrap(true);
    // Account captions are typed by users: a name with markup is shown as typed.
    lblAccount->setTextFormat(Qt::PlainText);
    pbAccounts = new QProgressBar(this);
    pbAccounts->setRange(0, 0);
    pbAccounts->setValue(0);
    btnClose = new QPushButton(QStringLiteral("Cancel"), this);
    btnClose->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblAccount);
    layout->addWidget(pbAccounts);
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnClose, &QPushButton::clicked, this, &frmAcctValCalc::cancelOrClose);
}

void frmAcctValCalc::DoTheDeed()
{
    m_cancel = false;
    m_running = true;
    btnClose->setText(QStringLiteral("Cancel"));
    btnClose->setFocus();
    lblAccount->setText(QStringLiteral("Reading the accounts and their trades..."));
    // The set-up reads every account's trades at once: paint that before it
    // starts. Input waits for the first account, so a Cancel always meets one.
    repaint();
    AccountValuesBatchResult result;
    try {
        result = RecalculateAccountValues(
            m_db, m_choices,
            {.today = m_today,
             .visibility = m_access.visibility(),
             .progress = [this](int done, int total, const QString& account) { return showProgress(done, total, account); }});
    } catch (const DbError& e) {
        result.error = e.text();
    }
    m_running = false;
    positions::showEngineMessages(result.engineMessages);
    if (!result.error.isEmpty())
        AppMsgBox(result.error, vbOKOnly | vbExclamation, CalcTitle);
    showFinished(result);
}

bool frmAcctValCalc::showProgress(int done, int total, const QString& account)
{
    if (m_cancel)
        return false;
    if (pbAccounts->maximum() != total)
        pbAccounts->setRange(0, total);
    pbAccounts->setValue(done);
    lblAccount->setText(account);
    QCoreApplication::processEvents();
    // A cancel confirmed just now lets this account finish: the next one stops.
    return true;
}

void frmAcctValCalc::showFinished(const AccountValuesBatchResult& result)
{
    QStringList lines{QStringLiteral("Finished")};
    if (result.notLoaded > 0)
        lines << accountsCount(result.notLoaded, "could not be loaded (you may not see their clients)");
    if (result.notStored > 0)
        lines << accountsCount(result.notStored, "could not be stored");
    if (result.notCalculated > 0)
        lines << accountsCount(result.notCalculated, "could not be calculated");
    lblAccount->setText(lines.join(u'\n'));
    if (pbAccounts->maximum() == 0)
        pbAccounts->setRange(0, 1);
    pbAccounts->setValue(result.cancelled ? pbAccounts->value() + 1 : pbAccounts->maximum());
    btnClose->setText(QStringLiteral("Done"));
}

void frmAcctValCalc::cancelOrClose()
{
    if (!m_running) {
        close();
        return;
    }
    if (AppMsgBox(QStringLiteral("Are you sure you want to Cancel?"), vbYesNo | vbQuestion) == vbYes)
        m_cancel = true;
}

void frmAcctValCalc::reject()
{
    // The close box and Escape while the batch runs are a Cancel click: the
    // dialog must not go away under the running batch.
    if (m_running)
        cancelOrClose();
    else
        QDialog::reject();
}

bool RunAccountValuesCalc(DBase& db, const ChoiceCache& choices, const shell::RecordAccess& access, QWidget* owner)
{
    if (!access.hasRight(Right::Accounts)) {
        ShowNoAccess(Right::Accounts);
        return false;
    }
    if (AppMsgBox(QStringLiteral("This operation can take a very long time, determined by the number of accounts "
                                 "and transactions, and the hardware.\n\nDo you still want to run this?"),
                  vbQuestion | vbYesNo, CalcTitle)
        != vbYes)
        return false;
    // The dialog lets window events through while it runs: a second start
    // from the Tools menu then brings the running one forward.
    static QPointer<frmAcctValCalc> runningDialog;
    if (runningDialog && runningDialog->running()) {
        runningDialog->raise();
        runningDialog->activateWindow();
        return false;
    }
    auto* dialog = new frmAcctValCalc(db, choices, access, QDate::currentDate(), owner);
    runningDialog = dialog;
    // The run writes in one transaction that lets window events through: an
    // exit taken meanwhile ended the session and closed the office under it,
    // which dropped what the run had stored and kept the session's row. The
    // exit asks the dialog first: while it runs, that is its Cancel question,
    // and the program stays until the run has stopped.
    if (auto* main = qobject_cast<shell::frmMain*>(owner))
        main->askAtExit(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    dialog->DoTheDeed();
    return true;
}

} // namespace tavrell::records
