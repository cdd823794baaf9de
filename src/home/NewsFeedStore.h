#pragma once

#include "home/NewsSource.h"
#include "home/WebFetch.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace tavrell {
class DBase;
}

namespace tavrell::home {

class RSSReader;

/// The limits of what a subscription holds.
namespace NewsFeedLimits {
inline constexpr int TextLength = 255;      ///< of `Title` and `URL`
inline constexpr int MaxItemsShown = 50;    ///< `NumberToShow` runs from 0 to this
inline constexpr int DefaultItemsShown = 5; ///< `NumberToShow` of a feed subscribed without a number typed
} // namespace NewsFeedLimits

/// The news-feed subscriptions of one user, the rows of `RSSFeeds` that
/// carry the user's id. Every operation reaches only that user's rows.
/// Addresses are compared without regard to letter case, as the database
/// compares text. Every operation throws DbError when the database refuses.
class NewsFeedStore {
public:
    NewsFeedStore(DBase& db, int userId);

    /// The user's subscriptions ordered by title, one query.
    QList<NewsSubscription> feeds() const;
    /// The user's subscription of `url`; none when the user has none.
    std::optional<NewsSubscription> find(const QString& url) const;
    /// The number of the user's subscriptions.
    int count() const;
    /// Writes a new row for the user and returns its id.
    int add(const NewsSubscription& feed);
    /// Writes `feed` over the user's row `feed.id`; false when the user has no such row.
    bool update(const NewsSubscription& feed);
    /// Deletes the user's row `id`; false when the user has no such row.
    bool remove(int id);

    int userId() const { return m_userId; }
    DBase& db() const { return m_db; }

private:
    DBase& m_db;
    int m_userId;
};

/// What subscribing to an address came to.
enum class AddFeedResult {
    Added,
    AlreadySubscribed,   ///< the user has the address already: no second row
    Unreadable,          ///< it gave no feed with a title: no row
    TooLong,             ///< the address or the feed's title is over 255 characters: no row
};

/// Subscribes the store's user to the feed at `url`, whose channel title is
/// `title` (as a reader read it), with 5 items shown and `theOrder` the
/// number of subscriptions the user had. A subscription is added once, and
/// only for an address that read as a feed with a title. The new row's id
/// goes to `newId`. Throws DbError.
AddFeedResult AddNewsFeed(NewsFeedStore& store, const QString& url, const QString& title, int* newId = nullptr);

/// Reads the feed at `url` and then subscribes the store's user to it as
/// the other `AddNewsFeed` does. `done` runs once, later, with the result
/// and the reader (valid only during the call); not at all when `context`
/// goes first. A store failure is told in a message box and gives
/// `Unreadable`. An address the user has already is not read again.
void AddNewsFeed(QNetworkAccessManager& network, NewsFeedStore store, const QString& url, QObject* context,
                 std::function<void(AddFeedResult, const RSSReader*)> done, FetchLimits limits = {});

/// The installation's two default feed addresses: the first is subscribed
/// for every user without feeds, the second when the first cannot be.
/// Empty addresses are not subscribed.
struct NewsSettings {
    QString defaultFeed;
    QString generalFeed;

    /// From section [News] of the installation's settings (DefaultFeed, GeneralFeed).
    static NewsSettings read();
};

} // namespace tavrell::home
