#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace tavrell {

/// Starts the desktop's mail program (xdg-email) with its arguments; tests
/// install one that records instead. False when it could not be started.
using MailProgramLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

/// Installs `launcher`; an empty one returns to starting the program itself.
void setMailProgramLauncher(MailProgramLauncher launcher);

/// The longest mail link mail programs take.
constexpr int MaxMailLinkLength = 2055;

/// Where the addresses of a mail link go (the stored values of the
/// recipient-class option).
enum class RecipientClass { To = 1, Cc = 2, Bcc = 3 };

/// The "mailto:" link to `addresses` as `recipients`, with `subject` and
/// `body` when not empty. Every address and text is percent-encoded, so no
/// character of them ("?", "&", "#", line breaks) adds a header or another
/// recipient. Invalid when the link would be longer than
/// `MaxMailLinkLength`.
QUrl mailtoUrl(const QStringList& addresses, RecipientClass recipients = RecipientClass::To,
               const QString& subject = {}, const QString& body = {});

/// The "mailto:?body=" link of `text` (trimmed, percent-encoded); invalid
/// when the link would be longer than mail programs take (2055 characters).
QUrl mailtoBodyUrl(const QString& text);

/// Opens a new message in the user's mail program with `text` as its body,
/// no subject and no recipient. Without `attach` the message is a
/// "mailto:?body=" link (short texts only); with it, xdg-email composes the
/// message with the local file `path` attached (the path is passed as a file
/// argument, never read as an option or a command) and the text attached as
/// "Message.txt", a file only the user may read, never on xdg-email's
/// command line where other users could read it (the user is told). Failures are told: a text too long for a
/// link, "File not found", and "Your system does not support this form of
/// email." when no mail program takes the message. Where no mail program
/// takes attachments, the text goes as a link and the user is told the file
/// was not attached. True only when the mail program was handed the message
/// as asked (with `attach`, the file attached): a caller records a mailing
/// only then.
bool EmailItem(const QString& text, bool attach, const QString& path);

/// Whether `EmailItem` can send a file as an attachment here: a mail
/// program launcher is installed, or xdg-email is on the path. Commands that
/// mail attachments are offered only then.
bool attachmentMailAvailable();

} // namespace tavrell
