/*
 * Runs the intra-office message dialog in two modes, composing and receiving, which share the text
 * box, the OK button and m_clientId; m_composing tells ok() which one is on. ShowNewMessage and
 * ShowReceivedMessage each set up their own mode and then block in runModal. For received
 * messages, ok() or goTo() leaves the answer in m_outcome, which ShowReceivedMessage returns to
 * the poll. installIntraOfficeMessages ties both modes to the program, so neither the poll nor the
 * Tools command works through this dialog until it has run.
 */
#include "shell/ui/frmMessage.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "foundation/ChangeStamps.h"
#include "shell/ShellServices.h"
#include "shell/ToolsCommands.h"
#include "shell/ViewKind.h"
#include "shell/ui/WindowDispatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::shell {

frmMessage::frmMessage(DBase& db, const Session& session, const OptionsStore& options, MessageServices services,
                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_db(db), m_session(session), m_options(options), m_services(std::move(services))
{
    m_receive = new QGroupBox(QStringLiteral("You Have a New Intra-Office Message"));
    m_sent = new QLabel;
    m_from = new QLabel;
    // The sender's name, shown as typed.
    m_from->setTextFormat(Qt::PlainText);
    m_person = new QLineEdit;
    m_person->setReadOnly(true);
    m_goTo = new QPushButton(QStringLiteral("Go To"));
    auto* personRow = new QHBoxLayout;
    personRow->addWidget(m_person);
    personRow->addWidget(m_goTo);
    auto* receiveForm = new QFormLayout(m_receive);
    receiveForm->addRow(QStringLiteral("Sent:"), m_sent);
    receiveForm->addRow(QStringLiteral("From:"), m_from);
    receiveForm->addRow(QStringLiteral("Relates To"), personRow);

    m_compose = new QGroupBox(QStringLiteral("Send Message To"));
    auto* composeForm = new QFormLayout(m_compose);
    // Without a factory both boxes stay null, so later code tests each pointer before using it.
    // The dialog can then still show received messages, but ok() finds no recipient to send to.
    if (m_services.lookupBox) {
        m_employee = m_services.lookupBox(controls::LookupKind::Employee, m_compose);
        m_contact = m_services.lookupBox(controls::LookupKind::Contact, m_compose);
    }
    if (m_employee)
        composeForm->addRow(QStringLiteral("Send To"), m_employee->widget());
    if (m_contact)
        composeForm->addRow(QStringLiteral("Relates To"), m_contact->widget());
    m_compose->hide();

    m_text = new QPlainTextEdit;
    // Tab moves on to the next control instead of typing a tab character into the message.
    m_text->setTabChangesFocus(true);
    m_complete = new QCheckBox(QStringLiteral("Complete this message"));
    m_complete->hide();
    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_complete);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(m_receive);
    main->addWidget(m_compose);
    main->addWidget(m_text);
    main->addLayout(buttons);

    // A replacement must also return only once the user's choice is made, because
    // ShowReceivedMessage reads m_outcome straight after it.
    runModal = [](QDialog& d) { return d.exec(); };
    connect(m_ok, &QPushButton::clicked, this, &frmMessage::ok);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_goTo, &QPushButton::clicked, this, &frmMessage::goTo);
}

frmMessage::~frmMessage() = default;

// The result of runModal is not needed here: ok() does the sending while the dialog is still open,
// so a failed send can keep the text for another try.
void frmMessage::ShowNewMessage(int clientidin)
{
    m_composing = true;
    m_receive->hide();
    m_compose->show();
    // Only a fallback while composing: when there is a contact box, ok() sends the id chosen in
    // it, which the user may have changed.
    m_clientId = clientidin;
    if (m_contact)
        m_contact->setId(clientidin);
    if (m_employee) {
        // The box was filled from the users seen at logon: one deleted
        // since, from the administration program, would still be offered.
        try {
            m_employee->keepEmployees(IntraOfficeMessages(m_db, m_session).Recipients());
        } catch (const DbError&) {
            // Left as it is: the send itself refuses a user who is gone.
        }
    }
    setWindowTitle(QStringLiteral("New Intra-Office Message"));
    m_complete->hide();
    m_cancel->show();
    m_text->setReadOnly(false);
    // The next call returns only when the dialog closes, so an hourglass still on would stay for
    // as long as the user reads or types.
    HourglassOff();
    runModal(*this);
}

// Called again on the same dialog for the next message, so each control that depends on the
// message is set afresh, including those that have to be emptied.
MessageOutcome frmMessage::ShowReceivedMessage(const ReceivedMessage& message)
{
    m_composing = false;
    m_compose->hide();
    m_receive->show();
    m_clientId = message.clientId;
    // With no contact or no name service the field is cleared, which also removes the name left by
    // the message before.
    m_person->setText(m_clientId != 0 && m_services.contactName ? m_services.contactName(m_clientId) : QString());
    // A message about nobody (or about a contact deleted since) has no
    // contact to go to: the button is off, as in the alarm window.
    m_goTo->setEnabled(m_clientId != 0);
    m_from->setText(message.whoFrom);
    m_sent->setText(message.sent.isValid()
                        ? FormatShortDate(message.sent.date()) + u' ' + FormatMediumTime(message.sent.time())
                        : QString());
    m_text->setPlainText(message.text);
    m_text->setReadOnly(true);
    m_complete->setChecked(false);
    m_complete->show();
    m_cancel->hide();
    setWindowTitle(QStringLiteral("You Have a New Message"));
    // The poll shows every unread message in this one dialog: left on "Go To"
    // from the message before, Enter went to that message's contact again.
    m_ok->setFocus();
    // Set before the loop because Esc and the title bar's close button run neither ok() nor
    // goTo(). Without it, a dialog closed that way would return the outcome of the message before,
    // such as Completed.
    m_outcome = MessageOutcome::LeftUnread;
    QApplication::beep();
    HourglassOff();
    runModal(*this);
    return m_outcome;
}

// For a received message this only turns the check box into an outcome and leaves storing it to
// the caller. For a new one it sends, and each refusal returns before accept(), so the dialog
// stays open with the text kept.
void frmMessage::ok()
{
    if (!m_composing) {
        m_outcome = m_complete->isChecked() ? MessageOutcome::Completed : MessageOutcome::Read;
        accept();
        return;
    }
    const int recipient = m_employee ? m_employee->id() : SendToNobody;
    if (recipient == SendToNobody) {
        AppMsgBox(QStringLiteral("Please select a user to recieve the message."), vbOKOnly,
                  QStringLiteral("No user selected"));
        return;
    }
    HourglassOn();
    int sent = 0;
    try {
        sent = IntraOfficeMessages(m_db, m_session).SendMessage(recipient, m_contact ? m_contact->id() : m_clientId,
                                                                m_text->toPlainText());
    } catch (const DbError& e) {
        HourglassOff();
        // Nothing was sent: the user may try again or cancel.
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
        return;
    }
    HourglassOff();
    // A count of 0 for everyone has two meanings. If EveryoneElse still lists, say, two users,
    // nobody was reached and the send is refused. If it is empty there was nobody to reach, so the
    // code goes on and closes the dialog.
    if (sent == 0 && recipient == SendToEveryone
        && !IntraOfficeMessages(m_db, m_session).EveryoneElse().isEmpty()) {
        // Every other employee seen at logon was deleted since, from another
        // workstation: closing as if sent left the sender thinking they had it.
        AppMsgBox(QStringLiteral("No other employee is still a user of this office: the message was not sent."),
                  vbExclamation, QStringLiteral("User not found"));
        return;
    }
    if (sent == 0 && recipient != SendToEveryone) {
        // Deleted from another workstation since this one logged on: the
        // dialog stays open, the text kept, for another recipient.
        QString name;
        for (const VisibleUser& user : m_session.VisibleUsers)
            if (user.ID == recipient)
                name = user.Name;
        AppMsgBox(QStringLiteral("%1 is no longer a user of this office: the message was not sent.")
                      .arg(name.isEmpty() ? QStringLiteral("The chosen user") : name),
                  vbExclamation, QStringLiteral("User not found"));
        return;
    }
    // The message is already sent at this point: the warning only informs, and the dialog closes
    // after it.
    if (IntraOfficeMessages::MessagingTurnedOff(m_options))
        AppMsgBox(messagingOffWarning(), vbOKOnly);
    accept();
}

void frmMessage::goTo()
{
    if (m_clientId == 0)
        return;
    // Going to the contact does not count as having read the message, whatever the check box says.
    m_outcome = MessageOutcome::LeftUnread;
    // The dialog gives up its modality before the contact opens, since a modal dialog still up
    // would block input to that window. The modal loop ends only after this handler returns, so
    // goToContact runs before ShowReceivedMessage hands back its outcome.
    hide();
    done(QDialog::Rejected);
    if (m_services.goToContact)
        m_services.goToContact(m_clientId);
}

bool ShowUnreadMessages(DBase& db, const Session& session, const OptionsStore& options, ChangeStamps& stamps,
                        MessageServices services, QWidget* owner)
{
    // Built even when nothing is waiting; it appears only when CheckMessages calls its
    // ShowReceivedMessage.
    frmMessage dialog(db, session, options, std::move(services), owner);
    return IntraOfficeMessages(db, session).CheckMessages(dialog, stamps) > 0;
}

void installIntraOfficeMessages(MessageServices services)
{
    // Filled in before the lambdas below copy services, or they would hold an empty goToContact.
    if (!services.goToContact)
        services.goToContact = [](int contactId) {
            if (WindowDispatcher* dispatcher = windowDispatcher())
                dispatcher->OpenWindow({.kind = ViewKind::Contacts, .goToId = contactId});
        };
    // The database, session and options are asked for on each call rather than captured, so the
    // poll works with those current at that moment. Only services is captured, by value, so it
    // outlives this function.
    shellServices().showUnreadMessages = [services](int) {
        return ShowUnreadMessages(DBase::Current(), currentSession(), sessionOptions(), sessionChangeStamps(),
                                  services, QApplication::activeWindow());
    };
    // Removing the command, not just skipping the add, also takes away one added by an earlier
    // call that had a lookup box.
    if (!services.lookupBox) {
        ToolsCommands::instance().remove(QStringLiteral("Message"));
        return;
    }
    ToolsCommands::instance().add(QStringLiteral("Message"), [services](QObject* mainWindow) {
        frmMessage dialog(DBase::Current(), currentSession(), sessionOptions(), services,
                          qobject_cast<QWidget*>(mainWindow));
        // From the Tools menu the message starts out relating to nobody, which is what 0 stands
        // for.
        dialog.ShowNewMessage(0);
    });
}

} // namespace tavrell::shell
