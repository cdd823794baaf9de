#pragma once

#include <QString>
#include <functional>

namespace tavrell {
class RecSet;
}
namespace tavrell::shell {

/// How the views hand a message for many contacts to the program's mail
/// link without naming the subsystem that provides it. An entry left empty
/// means the program cannot send such mail: the views then do not offer it.
struct MailLink {
    /// "SendListEmail": one message to the contacts of `contacts` (rows of
    /// `clients`, read from the first) about the list `listName`. True once
    /// the message was handed to the mail program; false when nothing went
    /// (the user stopped at a question, no address remained, no mail
    /// program took it).
    std::function<bool(RecSet& contacts, const QString& listName)> sendListEmail;

    bool available() const { return bool(sendListEmail); }
};

/// The program's mail link.
MailLink& mailLink();

} // namespace tavrell::shell
