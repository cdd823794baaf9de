#pragma once

#include "communication/DocumentMerge.h"
#include "communication/MergeData.h"
#include "foundation/EmailItem.h"

#include <QString>

class QWidget;

namespace tavrell::communication {

/// Asks for the subject of a message ("Subject:", preset "No Subject");
/// the preset left as it stands and a cancelled box both give no subject.
QString AskEmailSubject(QWidget* owner);

/// E-mails the contacts of `members` (a contact list's members, or contacts
/// by id) with `subject`: their addresses (Email, else email2) go where the
/// user's recipient-class option says (To, Cc, or Bcc, the default, so that
/// no client sees the others). A contact without an address asks whether to
/// go on and whether to skip all such contacts; No abandons the e-mail.
/// Addresses too many for one mail link go as several messages, and the
/// user is told how many. Every contact a message went to gets one history
/// row "From list ..." (all in one transaction). Returns the number of
/// messages handed to the mail program.
int SendListEmail(const MergeEnvironment& env, const MergeSource& members, const QString& listName,
                  const QString& subject, QWidget* owner);
/// The same with the recipients' field given.
int SendListEmail(const MergeEnvironment& env, const MergeSource& members, const QString& listName,
                  const QString& subject, RecipientClass recipients);

/// The user's recipient-class option (Bcc when unset or not 1 to 3).
RecipientClass RecipientClassOption();

} // namespace tavrell::communication
