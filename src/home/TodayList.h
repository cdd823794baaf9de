#pragma once

#include "activities/ActivityQuery.h"
#include "activities/ReminderRec.h"
#include "home/NewsSource.h"
#include "home/TodayRows.h"
#include "shell/IntraOfficeMessages.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <functional>

namespace tavrell {
class DBase;
class OptionsStore;
class Session;
struct BusDevSettings;
} // namespace tavrell

namespace tavrell::activities {
class Alarms;
}

namespace tavrell::home {

/// One intra-office message of the list, with its contact's name.
struct TodayMessage {
    shell::ReceivedMessage message;
    QString clientName;
};

/// The section headings of the list.
namespace TodayHeading {
inline const QString Messages = QStringLiteral("Messages");
inline const QString Appointments = QStringLiteral("Today's Appointments");
inline const QString DueToday = QStringLiteral("Due Today");
} // namespace TodayHeading

/// What one rebuild of the list reads the user's settings as.
struct TodaySettings {
    activities::ActivityOptions options;  ///< which completed activities are listed
    bool pastDueTodos = false;            ///< "Options" 2: past-due untimed items
    bool pastDueTimed = false;            ///< "Options" 25: past-due timed items
    bool showNews = false;                ///< "Options2" 9 and the home window active
    QDate today;

    /// The user's settings from `options`, dated `today`.
    static TodaySettings read(const OptionsStore& options, const QDate& today);
};

/// What the list reads from: the database, the logged-on user, the alarm
/// list the activity query rebuilds (null: none kept) and the news feeds
/// (null until a news reader is installed: no news section).
struct TodayServices {
    DBase& db;
    const Session& session;
    activities::Alarms* alarms = nullptr;
    NewsSource* news = nullptr;
    QString projectTerm = QStringLiteral("Project");
    /// The session's business-development settings; null: no such section.
    BusDevSettings* busDev = nullptr;
    /// The moment the business-development checks count back from; unset: now.
    std::function<QDateTime()> now;
};

/// The home page's today list, built as plain rows: the user's messages,
/// today's appointments, what is due today with the past-due items, and the
/// news headlines. Each section is read with one query, never per row.
///
/// A rebuild that fails leaves the rows written before the failure (and
/// throws): the caller shows them and tells the error.
class TodayList {
public:
    explicit TodayList(TodayServices services);
    ~TodayList();
    TodayList(const TodayList&) = delete;
    TodayList& operator=(const TodayList&) = delete;

    /// Rebuilds the whole list. Throws DbError (or the news reader's error)
    /// when a section cannot be read; the rows written so far stay. The news
    /// section gets its feeds' headings at once; each feed's items come when
    /// its read is done (`setNewsArrived`).
    void DoToday(const TodaySettings& settings);
    /// Rebuilds the news section in place, from `newsRow()` to the end. A
    /// list without a news section (`newsRow()` 0) is left alone. Throws as
    /// `DoToday`.
    void RefreshNews(const TodaySettings& settings);

    const QList<TodayRow>& rows() const { return m_rows.rows(); }
    QList<TodayRow>& rows() { return m_rows.rows(); }
    /// The first row of the news section, 0 when it starts at the top.
    int newsRow() const { return m_newsRow; }
    /// The activities read by the last rebuild (series and occurrences).
    const QList<activities::ReminderRec>& items() const { return m_items; }
    const QList<TodayMessage>& messages() const { return m_messages; }
    /// The message `id` of the last rebuild; null when it is not listed.
    const TodayMessage* message(int id) const;

    /// Told when a feed's items arrived after the rebuild that asked for
    /// them: rows `first` to `first + count - 1` were inserted, and the row
    /// before them (the feed's heading) may have been retitled.
    void setNewsArrived(std::function<void(int first, int count)> arrived) { m_newsArrived = std::move(arrived); }

private:
    void DoMessages();
    /// The business-development alerts, for a user who keeps settings.
    void DoBusDevSection();
    void DoActivities(const TodaySettings& settings);
    void DoNewsFeeds(const TodaySettings& settings);
    /// Writes the items of feed `index` under its heading.
    void fillFeed(int index, const NewsFeed& feed);
    /// Appends a heading and the items of a feed subscribed meanwhile.
    void appendFeed(const NewsFeed& feed);
    void insertRows(int at, const QList<TodayRow>& rows);

    TodayServices m_services;
    TodayRows m_rows;
    int m_newsRow = 0;
    QList<activities::ReminderRec> m_items;
    QList<TodayMessage> m_messages;
    QList<int> m_feedHeadings;      ///< the heading row of each feed of the news section
    int m_newsEnd = 0;              ///< the row after the news section
    int m_newsGeneration = 0;       ///< counts the news sections written; older reads are dropped
    std::function<void(int, int)> m_newsArrived;
};

/// The messages addressed to `userId`, read or not, oldest first, each with
/// its contact's name; one query. Throws DbError.
QList<TodayMessage> ReadTodayMessages(DBase& db, int userId);

/// The activity request of the list: the user's schedule for `today`, with
/// the past-due parts as the settings say, ordered by day and time.
activities::ActivityFilter TodayFilter(const Session& session, const TodaySettings& settings);

} // namespace tavrell::home
