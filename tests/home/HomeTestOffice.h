#pragma once

#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/SqlDialect.h"
#include "home/NewsSource.h"

#include "activities/ScheduleTestOffice.h"

#include <QLocale>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tavrell::test {

/// News feeds a test sets, read at once; it can be told to fail as a store
/// would, or to hold the feeds' items back until `deliver`.
class ListedNews : public home::NewsSource {
public:
    QList<home::NewsSubscription> subscriptions(int) override
    {
        ++reads;
        if (fail)
            throw DbError(DbError::Kind::Other, QStringLiteral("The news feeds cannot be read."));
        QList<home::NewsSubscription> subscriptions;
        for (qsizetype i = 0; i < feeds.size(); ++i)
            subscriptions.append({.id = int(i) + 1, .title = feeds[i].title, .url = QString::number(i),
                                  .numberToShow = feeds[i].numberToShow});
        return subscriptions;
    }
    void read(const home::NewsSubscription& feed, std::function<void(const home::NewsFeed&)> done) override
    {
        const home::NewsFeed read = feeds.value(feed.url.toInt());
        if (holdBack)
            held.append([done, read] { done(read); });
        else
            done(read);
    }
    void subscribeDefault(int, std::function<void(const home::NewsSubscription&, const home::NewsFeed&)> done) override
    {
        if (defaultFeed)
            held.append([done, feed = *defaultFeed] { done({.id = 99, .title = feed.title, .numberToShow = feed.numberToShow}, feed); });
    }
    void cancel() override
    {
        held.clear();
        ++cancels;
    }
    /// Hands over the held reads named in `order`, in that order (all that
    /// are left, in the order asked, when empty); the others stay held.
    void deliver(const QList<int>& order = {})
    {
        if (order.isEmpty()) {
            const QList<std::function<void()>> now = held;
            held.clear();
            for (const auto& read : now)
                if (read)
                    read();
            return;
        }
        for (int i : order) {
            const std::function<void()> read = held.value(i);
            if (i < held.size())
                held[i] = nullptr;
            if (read)
                read();
        }
    }
    QList<home::NewsFeed> feeds;
    std::optional<home::NewsFeed> defaultFeed;
    bool fail = false;
    bool holdBack = false;
    int reads = 0;
    int cancels = 0;
    QList<std::function<void()>> held;
};

/// The schedule office (Ann, 1, logged on with every right; contact 7
/// Smith) with her options loaded and the United States' date formats.
class HomeDbTest : public ScheduleDbTest {
protected:
    void SetUp() override
    {
        ScheduleDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_options = std::make_unique<OptionsStore>(db());
        m_options->LoadOptions(1);
    }
    void TearDown() override
    {
        m_options.reset();
        QLocale::setDefault(m_previousLocale);
        ScheduleDbTest::TearDown();
    }

    /// One message to `to` about contact `client`, sent `minutesAgo` before noon of Today.
    int message(const QString& text, int client = 0, int to = 1, int minutesAgo = 0)
    {
        const QString sql = QStringLiteral("INSERT INTO message (clientid, %1, whofrom, message, %2, viewed) VALUES (?, ?, ?, ?, ?, ?)")
                                .arg(SqlDialect::identifier(QStringLiteral("when")), SqlDialect::identifier(QStringLiteral("to")));
        return int(db().insertReturningKey(
            sql, {client, QDateTime(Today, QTime(12, 0)).addSecs(-60 * minutesAgo), QStringLiteral("Bob"), text, to, false}));
    }
    /// The user's rights with right `index` taken away.
    void withoutRight(int index)
    {
        QString rights(245, u'1');
        rights[index] = u'0';
        m_session.rights.setLevelRights(rights);
    }

    std::unique_ptr<OptionsStore> m_options;
    ListedNews m_news;

private:
    QLocale m_previousLocale;
};

} // namespace tavrell::test
