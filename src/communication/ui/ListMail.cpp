/*
 * Sends an e-mail to a set of contacts by handing mailto links to the system's mail program. The
 * contacts are read first, those without an address are settled with the user, and the rest are
 * packed into as many links as needed. Contacts whose link was opened are then logged in the
 * history, so the log follows what was handed over, not what was asked for.
 */
#include "communication/ui/ListMail.h"

#include "communication/CommunicationError.h"
#include "communication/ListEmail.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/DocumentOpener.h"
#include "foundation/Options.h"

#include <QInputDialog>

namespace tavrell::communication {

// The stored number is checked before the cast, so a damaged or outdated value, say 5, falls back
// to Bcc and does not become an invalid class.
RecipientClass RecipientClassOption()
{
    const int stored = GetOption(17, QStringLiteral("Options"), int(RecipientClass::Bcc)).toInt();
    return stored >= 1 && stored <= 3 ? RecipientClass(stored) : RecipientClass::Bcc;
}

QString AskEmailSubject(QWidget* owner)
{
    const QString preset = QStringLiteral("No Subject");
    bool ok = false;
    const QString answer = QInputDialog::getText(owner, QStringLiteral("Subject"), QStringLiteral("Subject:"),
                                                 QLineEdit::Normal, preset, &ok);
    // A cancelled box and an untouched preset give the same empty string, so the caller cannot
    // tell them apart; an emptied field gives it too.
    return !ok || answer == preset ? QString() : answer;
}

int SendListEmail(const MergeEnvironment& env, const MergeSource& members, const QString& listName,
                  const QString& subject, QWidget* owner)
{
    (void)owner;
    return SendListEmail(env, members, listName, subject, RecipientClassOption());
}

int SendListEmail(const MergeEnvironment& env, const MergeSource& members, const QString& listName,
                  const QString& subject, RecipientClass recipients)
{
    // The subject goes into every message's link: with one that fills a link
    // by itself every message was an empty link, which no mail program takes.
    if (mailtoUrl({QStringLiteral("x")}, recipients, subject).isEmpty()) {
        AppMsgBox(QStringLiteral("The subject is too long for a mail link: nothing was sent.  Shorten the subject and "
                                 "send the e-mail again."),
                  vbExclamation);
        return 0;
    }
    QList<EmailContact> contacts;
    try {
        contacts = ReadEmailContacts(env.db, env.dictionary, env.hasRight, env.visibility, members);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
        return 0;
    } catch (const CommunicationError& e) {
        AppMsgBox(e.text(), vbExclamation);
        return 0;
    }
    // Once set, the remaining contacts without an address pass without a question. Until then each
    // such contact asks twice: No to the first question ends everything before any message is
    // opened, No to the second only means the next one asks again.
    bool skipWithout = false;
    for (const EmailContact& contact : contacts) {
        if (!contact.address.isEmpty() || skipWithout)
            continue;
        if (AppMsgBox(QStringLiteral("No e-mail address has been specified for ") + contact.name
                          + QStringLiteral(".  Would you like to continue?"),
                      vbYesNo | vbQuestion)
            != vbYes)
            return 0;
        skipWithout = AppMsgBox(QStringLiteral("Would you like to ignore all contacts that do not have e-mail addresses?"),
                                vbYesNo | vbQuestion)
                      == vbYes;
    }
    int unfit = 0;
    const QList<ListEmailMessage> messages = ListEmailMessages(contacts, recipients, subject, &unfit);
    // When every address was too long the list was not empty: that case goes on, opens nothing and
    // is explained by the last message below.
    if (messages.isEmpty() && unfit == 0) {
        AppMsgBox(QStringLiteral("Empty list."));
        return 0;
    }
    QList<qint32> sentTo;
    int opened = 0;
    for (const ListEmailMessage& message : messages) {
        // A refused link ends the loop, but messages opened before it stay counted and are still
        // logged: if the third of four fails, the contacts of the first two get their history
        // rows.
        if (!urlOpener().openUrl(message.url)) {
            AppMsgBox(QStringLiteral("Your system does not support this form of email."));
            break;
        }
        ++opened;
        sentTo << message.contactIds;
    }
    if (!sentTo.isEmpty()) {
        try {
            // A failed log is shown but leaves the returned count as it is, because the messages
            // are already with the mail program.
            LogListEmail(env.db, env.stamps, env.userId, sentTo, listName, subject);
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbExclamation);
        }
    }
    if (opened > 1)
        AppMsgBox(QStringLiteral("The addresses do not fit in one mail link: the e-mail was opened as ")
                  + QString::number(opened) + QStringLiteral(" messages."));
    if (unfit > 0)
        AppMsgBox(QString::number(unfit) + (unfit == 1 ? QStringLiteral(" address was") : QStringLiteral(" addresses were"))
                  + QStringLiteral(" too long for a mail link and left out."));
    return opened;
}

} // namespace tavrell::communication
