/*
 * Connects the today list to the stored subscriptions and to the readers that fetch them. Readers
 * are children of `m_work`, and callbacks carry the `m_generation` they started under. Cancelling
 * raises the generation and replaces `m_work`, so an answer that still arrives from an earlier
 * round is ignored.
 */
#include "home/RSSNewsSource.h"

#include "home/RSSReader.h"
#include "shell/Reported.h"

namespace tavrell::home {

namespace {

NewsFeed feedOf(const RSSReader& reader, int numberToShow)
{
    return {.title = reader.title(), .numberToShow = numberToShow, .items = reader.news()};
}

} // namespace

RSSNewsSource::RSSNewsSource(DBase& db, QNetworkAccessManager& network, NewsSettings settings, QObject* parent)
    : QObject(parent), m_db(db), m_network(network), m_settings(std::move(settings)), m_work(new QObject(this))
{
}

RSSNewsSource::~RSSNewsSource()
{
    // Raised before the readers are deleted, so a `finished` sent while they go down finds an old
    // generation and does not call `done`.
    ++m_generation;
    delete m_work;
    m_work = nullptr;
}

QList<NewsSubscription> RSSNewsSource::subscriptions(int userId)
{
    return NewsFeedStore(m_db, userId).feeds();
}

void RSSNewsSource::read(const NewsSubscription& feed, std::function<void(const NewsFeed&)> done)
{
    RSSReader* reader = ReadNewsFeed(m_network, feed.url, m_work, m_limits);
    connect(reader, &RSSReader::finished, reader, [this, reader, done, shown = feed.numberToShow, generation = m_generation](bool) {
        // The reader is still sending its signal here, so it is deleted later; that also keeps it
        // valid for `feedOf` below.
        reader->deleteLater();
        if (generation == m_generation)
            done(feedOf(*reader, shown));
    });
}

void RSSNewsSource::subscribeDefault(int userId, std::function<void(const NewsSubscription&, const NewsFeed&)> done)
{
    // The general feed takes the first place when no default is set, and then `done` hears of it.
    // With a default set, it is tried after the default failed.
    if (!m_settings.defaultFeed.isEmpty())
        subscribe(userId, m_settings.defaultFeed, true, done);
    else if (!m_settings.generalFeed.isEmpty())
        subscribe(userId, m_settings.generalFeed, false, done);
}

void RSSNewsSource::subscribe(int userId, const QString& url, bool fallBack,
                              const std::function<void(const NewsSubscription&, const NewsFeed&)>& done)
{
    NewsFeedStore store(m_db, userId);
    AddNewsFeed(m_network, store, url, m_work,
                [this, store, userId, url, fallBack, done, generation = m_generation](AddFeedResult result,
                                                                                      const RSSReader* reader) {
                    if (generation != m_generation)
                        return;
                    if (result == AddFeedResult::Added && reader) {
                        std::optional<NewsSubscription> added;
                        // Read back from the store to get the new row with its id. If that fails,
                        // `added` stays empty and `done` is not called, yet the general feed is
                        // not tried either, because the default was added.
                        shell::RunReported([&] { added = store.find(url); }, vbOKOnly);
                        if (added)
                            done(*added, feedOf(*reader, added->numberToShow));
                        return;
                    }
                    // The general feed is listed from the next refresh on.
                    if (fallBack && result != AddFeedResult::AlreadySubscribed && !m_settings.generalFeed.isEmpty())
                        subscribe(userId, m_settings.generalFeed, false, [](const NewsSubscription&, const NewsFeed&) {});
                },
                m_limits);
}

void RSSNewsSource::cancel()
{
    // Later, not now: this may run inside a reader's own signal. Until then
    // the readers may still end, but their `done` sees the new generation.
    ++m_generation;
    m_work->deleteLater();
    // Replaced at once, so reads started after the cancel get a new owner and survive the deletion
    // of the old one.
    m_work = new QObject(this);
}

int RSSNewsSource::pending() const
{
    int n = 0;
    // Cancelled readers hang under the former `m_work` and are not counted, even while they are
    // still ending.
    for (QObject* child : m_work->children())
        if (auto* reader = qobject_cast<RSSReader*>(child); reader && reader->isRunning())
            ++n;
    return n;
}

} // namespace tavrell::home
