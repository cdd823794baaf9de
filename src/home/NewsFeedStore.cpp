/*
 * Reads and writes one user's feed subscriptions and carries out the two ways of subscribing. The
 * first `AddNewsFeed` works on the database alone: it checks the title and lengths, then looks for
 * a duplicate and inserts within one transaction. The second fetches the feed, hands the title it
 * read to the first, and reports through `done` from the event loop.
 */
#include "home/NewsFeedStore.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/IniFile.h"
#include "home/RSSReader.h"
#include "shell/Reported.h"

#include <QPointer>
#include <QSqlQuery>

namespace tavrell::home {

namespace {

// `readRow` takes these columns by position, so a change of order here needs the same change
// there.
const QString Columns = QStringLiteral("id, Title, URL, NumberToShow, theOrder");

NewsSubscription readRow(const QSqlQuery& q)
{
    return {.id = q.value(0).toInt(),
            .title = q.value(1).toString(),
            .url = q.value(2).toString(),
            .numberToShow = q.value(3).toInt(),
            .order = q.value(4).toInt()};
}

} // namespace

NewsFeedStore::NewsFeedStore(DBase& db, int userId) : m_db(db), m_userId(userId)
{
}

QList<NewsSubscription> NewsFeedStore::feeds() const
{
    QList<NewsSubscription> feeds;
    // Equal titles fall back to `id`, which keeps the list in the same order from one read to the
    // next.
    m_db.readRows(QStringLiteral("SELECT %1 FROM RSSFeeds WHERE userid = ? ORDER BY Title, id").arg(Columns), {m_userId},
                  [&](QSqlQuery& q) {
                      while (q.next())
                          feeds << readRow(q);
                  });
    return feeds;
}

std::optional<NewsSubscription> NewsFeedStore::find(const QString& url) const
{
    std::optional<NewsSubscription> found;
    m_db.readRows(QStringLiteral("SELECT %1 FROM RSSFeeds WHERE userid = ? AND URL = ? ORDER BY id").arg(Columns),
                  {m_userId, url}, [&](QSqlQuery& q) {
                      if (q.next())
                          found = readRow(q);
                  });
    return found;
}

int NewsFeedStore::count() const
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM RSSFeeds WHERE userid = ?"), {m_userId}).toInt();
}

int NewsFeedStore::add(const NewsSubscription& feed)
{
    return int(m_db.insertReturningKey(
        QStringLiteral("INSERT INTO RSSFeeds (Title, URL, NumberToShow, userid, theOrder) VALUES (?, ?, ?, ?, ?)"),
        {feed.title, feed.url, feed.numberToShow, m_userId, feed.order}));
}

bool NewsFeedStore::update(const NewsSubscription& feed)
{
    // With the user's id in the condition, a row of another user matches nothing and the result is
    // false.
    return m_db.Execute(QStringLiteral("UPDATE RSSFeeds SET Title = ?, URL = ?, NumberToShow = ?, theOrder = ? "
                                       "WHERE id = ? AND userid = ?"),
                        {feed.title, feed.url, feed.numberToShow, feed.order, feed.id, m_userId})
        > 0;
}

bool NewsFeedStore::remove(int id)
{
    return m_db.Execute(QStringLiteral("DELETE FROM RSSFeeds WHERE id = ? AND userid = ?"), {id, m_userId}) > 0;
}

AddFeedResult AddNewsFeed(NewsFeedStore& store, const QString& url, const QString& title, int* newId)
{
    if (title.isEmpty())
        return AddFeedResult::Unreadable;
    // Exactly 255 UTF-16 units pass, 256 do not.
    if (url.size() > NewsFeedLimits::TextLength || title.size() > NewsFeedLimits::TextLength)
        return AddFeedResult::TooLong;
    // Opened before the lookup, so that the duplicate check, the count and the insert belong
    // together; the early return leaves without a commit.
    DBase::Transaction tx(store.db());
    if (store.find(url))
        return AddFeedResult::AlreadySubscribed;
    // The count is taken before the insert: a user with three subscriptions gets `order` 3.
    const int id = store.add({.title = title, .url = url, .numberToShow = NewsFeedLimits::DefaultItemsShown, .order = store.count()});
    tx.commit();
    if (newId)
        *newId = id;
    return AddFeedResult::Added;
}

void AddNewsFeed(QNetworkAccessManager& network, NewsFeedStore store, const QString& url, QObject* context,
                 std::function<void(AddFeedResult, const RSSReader*)> done, FetchLimits limits)
{
    const auto told = [](const std::function<void()>& work) { return shell::RunReported(work, vbOKOnly); };
    bool known = false;
    // A failed lookup leaves `known` false, and so ends as `Unreadable` without a fetch.
    if (!told([&] { known = store.find(url).has_value(); }) || known) {
        const AddFeedResult result = known ? AddFeedResult::AlreadySubscribed : AddFeedResult::Unreadable;
        // Deferred so that `done` does not run inside this call; Qt drops the timer's call if
        // `context` is destroyed first.
        QTimer::singleShot(0, context, [done, result] { done(result, nullptr); });
        return;
    }
    RSSReader* reader = ReadNewsFeed(network, url, context, limits);
    // The reader belongs to `context` and is also the connection's receiver, so destroying
    // `context` ends both. The captured store is a copy, but its database is a reference and must
    // outlive the read.
    QObject::connect(reader, &RSSReader::finished, reader, [reader, store, url, done, told](bool) mutable {
        reader->deleteLater();
        AddFeedResult result = AddFeedResult::Unreadable;
        // The lookup is repeated in there, since the address may have been added during the fetch.
        // A failed read needs no test of its own: its title is empty.
        if (!told([&] { result = AddNewsFeed(store, url, reader->title()); }))
            result = AddFeedResult::Unreadable;
        done(result, reader);
    });
}

NewsSettings NewsSettings::read()
{
    const QString section = QStringLiteral("News");
    // Trimming makes a value of blanks count as empty, hence as not set.
    return {.defaultFeed = ReadIniValue(QStringLiteral("DefaultFeed"), section).trimmed(),
            .generalFeed = ReadIniValue(QStringLiteral("GeneralFeed"), section).trimmed()};
}

} // namespace tavrell::home
