#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace tavrell {
class ChangeStamps;
class DBase;
class OptionsStore;
class Session;
}
namespace tavrell::shell {


/// The recipient ids of the "Send To" box besides real users.
inline constexpr int SendToEveryone = 0;
inline constexpr int SendToNobody = -1;

/// One received message as the message dialog shows it.
struct ReceivedMessage {
    int id = 0;
    int clientId = 0;      ///< the related contact; 0 for none
    QDateTime sent;
    QString whoFrom;
    QString text;
};

/// What the recipient did with a shown message.
enum class MessageOutcome {
    LeftUnread,  ///< closed by the close box or by "Go To": shown again at the next poll
    Read,        ///< kept as read (viewed)
    Completed,   ///< removed
};

/// Shows one received message and says what the user did with it; the
/// message dialog implements it, tests script it.
class ReceivedMessageView {
public:
    virtual ~ReceivedMessageView() = default;
    virtual MessageOutcome ShowReceivedMessage(const ReceivedMessage& message) = 0;
};

/// Messages between the users of one office database: one row of
/// `message` per recipient, found by the recipient's poll.
class IntraOfficeMessages {
public:
    IntraOfficeMessages(DBase& db, const Session& session);

    /// Sends `text` from the session's user, about contact `clientId` (0 for
    /// none), to `recipient`: a user id, or `SendToEveryone` for every
    /// visible employee but the sender. All rows land or none. Returns the
    /// number of rows written: a user no longer in `users` (deleted since the
    /// session's start) gets none. `SendToNobody` writes nothing and returns -1.
    int SendMessage(int recipient, int clientId, const QString& text);

    /// Whom "everyone" means: the session's employees but the sender, as
    /// at its logon (some may have been deleted since).
    QList<int> EveryoneElse() const;

    /// Who can receive a message: the session's visible employees that are
    /// still users of the office (one query). Throws DbError.
    QSet<int> Recipients();

    /// Shows every unread message of the session's user, oldest first, and
    /// stores each outcome: completed rows are removed (and the schedule
    /// stamped through `stamps` so the home page and planner reload), read
    /// rows marked viewed. Each is read again before it is shown: one the
    /// user answered at another workstation meanwhile is skipped. Returns
    /// the number shown.
    int CheckMessages(ReceivedMessageView& view, ChangeStamps& stamps);

    void MarkViewed(int messageId);
    void CompleteMessage(int messageId, ChangeStamps& stamps);

    /// True unless the user's message polling (option 15 of section
    /// "Options") is "1": the sender is then told that replies will not reach them.
    static bool MessagingTurnedOff(const OptionsStore& options);

private:
    /// Those of `ids` that are rows of `users` now.
    QSet<int> stillUsers(const QList<int>& ids);

    DBase& m_db;
    const Session& m_session;
};

/// The warning shown after sending while the sender's own polling is off.
QString messagingOffWarning();

} // namespace tavrell::shell
