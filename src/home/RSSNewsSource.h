#pragma once

#include "home/NewsFeedStore.h"
#include "home/NewsSource.h"

#include <QObject>

class QNetworkAccessManager;

namespace tavrell {
class DBase;
}

namespace tavrell::home {

/// The news of the today list as the news reader gives it: the
/// subscriptions from `RSSFeeds`, each feed read from its address through
/// `network`, every read at once and none waiting for another. A user
/// without feeds is subscribed to the installation's default feed, or to
/// its general feed when the default cannot be added.
class RSSNewsSource : public QObject, public NewsSource {
    Q_OBJECT
public:
    RSSNewsSource(DBase& db, QNetworkAccessManager& network, NewsSettings settings, QObject* parent = nullptr);
    ~RSSNewsSource() override;

    QList<NewsSubscription> subscriptions(int userId) override;
    void read(const NewsSubscription& feed, std::function<void(const NewsFeed&)> done) override;
    void subscribeDefault(int userId, std::function<void(const NewsSubscription&, const NewsFeed&)> done) override;
    void cancel() override;

    void setLimits(const FetchLimits& limits) { m_limits = limits; }
    /// The reads and subscriptions not done yet.
    int pending() const;

private:
    void subscribe(int userId, const QString& url, bool fallBack,
                   const std::function<void(const NewsSubscription&, const NewsFeed&)>& done);

    DBase& m_db;
    QNetworkAccessManager& m_network;
    NewsSettings m_settings;
    FetchLimits m_limits;
    /// Owns what is under way; deleting it drops every read and its `done`.
    QObject* m_work = nullptr;
    int m_generation = 0;
};

} // namespace tavrell::home
