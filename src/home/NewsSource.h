#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace tavrell::home {

/// One item of a news feed.
struct NewsItem {
    QString title;
    QString link;
    QString description;
};

/// One feed as the list shows it: the title the feed gives, how many of its
/// items the list shows and the items read.
struct NewsFeed {
    QString title;
    int numberToShow = 0;     ///< how many headlines the list shows
    QList<NewsItem> items;    ///< in the feed's order
};

/// One subscription of a user (a row of `RSSFeeds`).
struct NewsSubscription {
    int id = 0;
    QString title;            ///< the feed's title when it was subscribed or last saved
    QString url;
    int numberToShow = 5;
    int order = 0;            ///< `theOrder`: a position number no reader sorts by
};

/// Where the today list's news section comes from: the user's feed
/// subscriptions, read from the store at once, and each feed's items, which
/// arrive later, when the feed's address answers. The news reader installs
/// one; without it the list has no news section.
class NewsSource {
public:
    virtual ~NewsSource() = default;
    /// The subscriptions of `userId`, ordered by title. Throws DbError when
    /// the store cannot be read.
    virtual QList<NewsSubscription> subscriptions(int userId) = 0;
    /// Reads `feed`; `done` runs once, later, with what was read (a feed
    /// that cannot be read comes back without items and without a title).
    virtual void read(const NewsSubscription& feed, std::function<void(const NewsFeed&)> done) = 0;
    /// Subscribes `userId`, who has no feeds, to the installation's default
    /// feed. `done` runs later when one was added, with the new subscription
    /// and the feed as read; not at all when none could be.
    virtual void subscribeDefault(int userId, std::function<void(const NewsSubscription&, const NewsFeed&)> done) = 0;
    /// Drops every read and subscription not done yet: their `done` never runs.
    virtual void cancel() = 0;
};

} // namespace tavrell::home
