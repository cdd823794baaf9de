#pragma once

#include <QList>
#include <QString>

namespace tavrell::home {

/// One headline of a news feed.
struct NewsItem {
    QString title;
    QString link;
};

/// One feed the user subscribes to, as read for the list.
struct NewsFeed {
    QString title;
    int numberToShow = 0;     ///< how many headlines the list shows
    QList<NewsItem> items;    ///< in the feed's order
};

/// Where the today list's news section comes from: the user's feed
/// subscriptions, each read from its address. The news reader installs one;
/// without it the list has no news section.
class NewsSource {
public:
    virtual ~NewsSource() = default;
    /// The feeds of `userId`, ordered by title. Throws on a failure of the
    /// subscriptions' store; a feed that cannot be fetched comes back
    /// without headlines.
    virtual QList<NewsFeed> readFeeds(int userId) = 0;
};

} // namespace tavrell::home
