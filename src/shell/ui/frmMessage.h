#pragma once

#include "shell/IntraOfficeMessages.h"
#include "controls/ui/LookupBox.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrell {
class ChangeStamps;
class DBase;
class OptionsStore;
class Session;
}
namespace tavrell::shell {


/// What the message dialog uses of the rest of the program.
struct MessageServices {
    controls::LookupBoxFactory lookupBox;
    /// The contact's name for "Relates To".
    std::function<QString(int contactId)> contactName;
    /// Opens the contact in the Contacts window.
    std::function<void(int contactId)> goToContact;
};

/// The intra-office message dialog: composes a new message to one user or
/// to everyone, or shows a received one, which the user keeps as read,
/// completes (removes) or leaves unread to open its contact.
class frmMessage : public QDialog, public ReceivedMessageView {
    Q_OBJECT
public:
    frmMessage(DBase& db, const Session& session, const OptionsStore& options, MessageServices services,
               QWidget* parent = nullptr);
    ~frmMessage() override;

    /// Composes a message about `clientidin` (0 for none); returns when the dialog closes.
    void ShowNewMessage(int clientidin);
    /// Shows one received message and returns what the user did with it.
    MessageOutcome ShowReceivedMessage(const ReceivedMessage& message) override;

    /// Shows the dialog modally and returns its result; tests replace it.
    std::function<int(QDialog&)> runModal;

    QLabel* lblSent() const { return m_sent; }
    QLabel* lblFrom() const { return m_from; }
    QLineEdit* txtPerson() const { return m_person; }
    QPushButton* cmdPerson() const { return m_goTo; }
    controls::LookupBox* txtEmployee() const { return m_employee.get(); }
    controls::LookupBox* txtContact() const { return m_contact.get(); }
    QPlainTextEdit* txtMessage() const { return m_text; }
    QCheckBox* chkComplete() const { return m_complete; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }
    QGroupBox* receivePanel() const { return m_receive; }
    QGroupBox* composePanel() const { return m_compose; }

private:
    void ok();
    void goTo();

    DBase& m_db;
    const Session& m_session;
    const OptionsStore& m_options;
    MessageServices m_services;
    bool m_composing = false;
    int m_clientId = 0;
    MessageOutcome m_outcome = MessageOutcome::LeftUnread;
    QGroupBox* m_receive;
    QGroupBox* m_compose;
    QLabel* m_sent;
    QLabel* m_from;
    QLineEdit* m_person;
    QPushButton* m_goTo;
    std::unique_ptr<controls::LookupBox> m_employee;
    std::unique_ptr<controls::LookupBox> m_contact;
    QPlainTextEdit* m_text;
    QCheckBox* m_complete;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

/// Installs the program's message services: the main window's poll, and
/// the Tools command "Message" once a lookup box is supplied (without one
/// no recipient can be chosen, so the command is not offered). "Go To"
/// opens the Contacts area unless `services` says otherwise.
void installIntraOfficeMessages(MessageServices services);

/// The main window's poll: shows every unread message of the session's user
/// in one dialog and stores each outcome. True when any was shown.
bool ShowUnreadMessages(DBase& db, const Session& session, const OptionsStore& options, ChangeStamps& stamps,
                        MessageServices services, QWidget* owner = nullptr);

} // namespace tavrell::shell
