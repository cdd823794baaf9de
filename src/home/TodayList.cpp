/*
 * Builds the rows of the today list and keeps its news part up to date. `DoToday` writes messages,
 * business development, activities and news in that order, from the database and the session. News
 * headings are written at once, while the items arrive later through callbacks that insert rows
 * under the right heading. For this `m_feedHeadings` and `m_newsEnd` hold row indexes, which must
 * be moved with every insertion. The news comes last, so that `RefreshNews` can cut the rows from
 * `m_newsRow` on and write that part anew.
 */
#include "home/TodayList.h"

#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "foundation/SqlDialect.h"
#include "home/BusDev.h"
#include "foundation/Rights.h"

#include <QSqlQuery>
#include <algorithm>

namespace tavrell::home {

namespace {

/// A yes/no option as the options dialog and older offices store it.
bool optionFlag(const OptionsStore& options, int tag, const QString& section, bool defaultValue)
{
    // The default goes in as 1 or 0 to match the stored form. Text other than the three accepted
    // forms reads as no.
    const QString text = options.GetOption(tag, section, defaultValue ? 1 : 0).toString().trimmed();
    return text == QLatin1String("1") || text == QLatin1String("-1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Turns a loaded activity into a line; `inTasks` tells whether it goes under the due heading or
// among the appointments.
TodayLine activityLine(const activities::ReminderRec& rec, bool inTasks)
{
    return {.type = rec.Type,
            .text = rec.theText,
            .id = QString::number(rec.displayKey()),
            .date = rec.StartD,
            .isTask = rec.IsTask,
            .start = rec.StartT,
            .person = rec.client_id,
            .project = rec.accid,
            .list = rec.listid,
            .status = rec.status,
            .inTasks = inTasks,
            .clientName = rec.ClientName,
            .projectName = rec.ProjectName,
            .listName = rec.ListName,
            // What is due is listed without its attachment, as it always was.
            .attachment = inTasks ? QString() : rec.attachment};
}

} // namespace

TodaySettings TodaySettings::read(const OptionsStore& options, const QDate& today)
{
    TodaySettings s;
    s.options = activities::ActivityOptions::read(options);
    s.today = today;
    // Without loaded options the three switches below keep the defaults of `TodaySettings`; the
    // day is already set.
    if (!options.isLoaded())
        return s;
    s.pastDueTodos = optionFlag(options, 2, QStringLiteral("Options"), false);
    s.pastDueTimed = optionFlag(options, 25, QStringLiteral("Options"), false);
    s.showNews = optionFlag(options, 9, QStringLiteral("Options2"), true);
    return s;
}

TodayList::TodayList(TodayServices services) : m_services(std::move(services)), m_rows(QDate::currentDate())
{
}

TodayList::~TodayList()
{
    // The reads still under way report to this list.
    if (m_services.news)
        m_services.news->cancel();
}

void TodayList::DoToday(const TodaySettings& settings)
{
    m_rows = TodayRows(settings.today, m_services.projectTerm);
    // Zero means no news part. If a section below throws, it stays zero and `RefreshNews` leaves
    // the unfinished list alone.
    m_newsRow = 0;
    m_items.clear();
    m_messages.clear();
    DoMessages();
    DoBusDevSection();
    if (m_services.session.Rights(Right::PlannerAndScheduling))
        DoActivities(settings);
    // Taken after the other sections are written, since their length decides where the news
    // begins.
    m_newsRow = m_rows.nextRow();
    DoNewsFeeds(settings);
}

void TodayList::RefreshNews(const TodaySettings& settings)
{
    if (m_newsRow == 0 || !settings.showNews || !m_services.news)
        return;
    QList<TodayRow>& rows = m_rows.rows();
    // With `m_newsRow` 12 and 20 rows, rows 12 to 19 go; the bound covers a list that is already
    // shorter.
    rows.erase(rows.begin() + std::min<qsizetype>(m_newsRow, rows.size()), rows.end());
    DoNewsFeeds(settings);
}

const TodayMessage* TodayList::message(int id) const
{
    // The result points into `m_messages` and is valid until the next `DoToday` clears that list.
    for (const TodayMessage& m : m_messages)
        if (m.message.id == id)
            return &m;
    return nullptr;
}

void TodayList::DoMessages()
{
    m_messages = ReadTodayMessages(m_services.db, m_services.session.userId());
    if (m_messages.isEmpty())
        return;
    m_rows.AddHeader(TodayHeading::Messages);
    for (const TodayMessage& m : std::as_const(m_messages))
        m_rows.AddLine({.type = TodayType::Message,
                        .text = m.message.text,
                        .id = QString::number(m.message.id),
                        .person = m.message.clientId,
                        .clientName = m.clientName});
}

void TodayList::DoBusDevSection()
{
    // `BusDevShown` loads these settings, and the same object goes on to `DoBusDev`.
    BusDevSettings* settings = m_services.busDev;
    if (!settings || !BusDevShown(m_services.db, m_services.session.userId(), *settings))
        return;
    DoBusDev(m_rows, {.db = m_services.db,
                      .session = m_services.session,
                      .settings = *settings,
                      .now = m_services.now ? m_services.now() : QDateTime::currentDateTime(),
                      .projectTerm = m_services.projectTerm});
}

void TodayList::DoActivities(const TodaySettings& settings)
{
    m_rows.AddHeader(TodayHeading::Appointments);
    m_items = activities::LoadActivities(m_services.db, m_services.session, TodayFilter(m_services.session, settings),
                                         settings.options, settings.today, m_services.alarms);
    // A series' occurrences come where the series was read, by the day it
    // began: the appointments go by their times, what is due by its days.
    QList<const activities::ReminderRec*> appointments;
    // Both lists point into `m_items`, which must not change until the lines are written.
    QList<const activities::ReminderRec*> due;
    for (const activities::ReminderRec& rec : std::as_const(m_items)) {
        if (rec.IsRecurring)
            continue;
        // A task goes to the due list even when it is dated today, as does a timed entry of
        // another day.
        if (rec.StartD == settings.today && !rec.IsTask)
            appointments << &rec;
        else
            due << &rec;
    }
    // A stable sort keeps entries of equal time in the order they were loaded; the same holds for
    // equal days below.
    std::stable_sort(appointments.begin(), appointments.end(), [](const auto* a, const auto* b) {
        return a->StartT.time() < b->StartT.time();
    });
    std::stable_sort(due.begin(), due.end(), [](const auto* a, const auto* b) { return a->StartD < b->StartD; });
    for (const activities::ReminderRec* rec : std::as_const(appointments))
        m_rows.AddLine(activityLine(*rec, false));
    // The series rows count among what was read, so a day whose only other
    // rows are series still gets its (empty) heading.
    if (appointments.size() >= m_items.size())
        return;
    // Two appointments out of two records stop above; two appointments and one series make three
    // records, so the heading is written.
    m_rows.AddHeader(TodayHeading::DueToday);
    for (const activities::ReminderRec* rec : std::as_const(due))
        m_rows.AddLine(activityLine(*rec, true));
}

void TodayList::DoNewsFeeds(const TodaySettings& settings)
{
    if (!settings.showNews || !m_services.news)
        return;
    NewsSource& news = *m_services.news;
    news.cancel();
    // Callbacks keep this number and do nothing once a later call has raised it.
    const int generation = ++m_newsGeneration;
    m_feedHeadings.clear();
    const int userId = m_services.session.userId();
    const QList<NewsSubscription> feeds = news.subscriptions(userId);
    for (const NewsSubscription& feed : feeds) {
        m_rows.AddHeader(feed.title);
        // `AddHeader` leaves the heading as the last row. Entry i here belongs to `feeds[i]`,
        // which `fillFeed` relies on.
        m_feedHeadings << m_rows.nextRow() - 1;
    }
    m_newsEnd = m_rows.nextRow();
    if (feeds.isEmpty()) {
        news.subscribeDefault(userId, [this, generation](const NewsSubscription&, const NewsFeed& feed) {
            if (generation == m_newsGeneration)
                appendFeed(feed);
        });
        return;
    }
    // Every feed is asked for at once; each one's items land under its heading when they come.
    for (qsizetype i = 0; i < feeds.size(); ++i)
        news.read(feeds[i], [this, generation, i, shown = feeds[i].numberToShow](const NewsFeed& feed) {
            if (generation != m_newsGeneration)
                return;
            // Copied because the number to show comes from the subscription, not from what the
            // source reports.
            NewsFeed listed = feed;
            listed.numberToShow = shown;
            fillFeed(int(i), listed);
        });
}

namespace {

/// The item rows of `feed`, as many as it shows.
QList<TodayRow> feedRows(const NewsFeed& feed, const QDate& today)
{
    TodayRows rows(today);
    // A feed set to 5 with 3 items gives 3 rows; a negative number gives none.
    const qsizetype shown = std::clamp<qsizetype>(feed.numberToShow, 0, feed.items.size());
    for (qsizetype i = 0; i < shown; ++i)
        rows.AddLine({.type = TodayType::News, .text = feed.items[i].title, .id = feed.items[i].link});
    return rows.rows();
}

} // namespace

void TodayList::fillFeed(int index, const NewsFeed& feed)
{
    if (index < 0 || index >= m_feedHeadings.size())
        return;
    const int heading = m_feedHeadings[index];
    QList<TodayRow>& rows = m_rows.rows();
    if (heading >= rows.size())
        return;
    // A feed that could not be read keeps the title it was subscribed with.
    if (!feed.title.isEmpty())
        rows[heading].text = feed.title;
    const QList<TodayRow> items = feedRows(feed, m_rows.today());
    insertRows(heading + 1, items);
    // Later headings move down by the rows inserted. With headings at 10 and 12, three items for
    // the first fill rows 11 to 13, and the second heading moves to 15.
    for (qsizetype i = index + 1; i < m_feedHeadings.size(); ++i)
        m_feedHeadings[i] += int(items.size());
    // Called even with a count of 0, when the heading's text may still have changed.
    if (m_newsArrived)
        m_newsArrived(heading + 1, int(items.size()));
}

void TodayList::appendFeed(const NewsFeed& feed)
{
    const int at = std::min<int>(m_newsEnd, int(m_rows.rows().size()));
    // Built apart and inserted as one block, so that a single notice covers heading and items.
    TodayRows heading(m_rows.today());
    heading.AddHeader(feed.title);
    const QList<TodayRow> rows = heading.rows() + feedRows(feed, m_rows.today());
    insertRows(at, rows);
    // The heading is the block's second row: a block put at 20 has it at 21.
    m_feedHeadings << at + 1;
    if (m_newsArrived)
        m_newsArrived(at, int(rows.size()));
}

void TodayList::insertRows(int at, const QList<TodayRow>& rows)
{
    QList<TodayRow>& all = m_rows.rows();
    const qsizetype position = std::clamp<qsizetype>(at, 0, all.size());
    // Opens the gap with blank rows first and then fills it, so the rows behind are moved once,
    // not once per new row.
    all.insert(position, rows.size(), TodayRow{});
    std::copy(rows.begin(), rows.end(), all.begin() + position);
    // Keeps the end of the news part right for a feed appended afterwards.
    m_newsEnd += int(rows.size());
}

QList<TodayMessage> ReadTodayMessages(DBase& db, int userId)
{
    // `when` and `to` are SQL keywords, so both names go through the dialect before they enter the
    // statement.
    const QString when = SqlDialect::identifier(QStringLiteral("when"));
    // A message without a sending time (brought over from an older office)
    // stands first on either engine, as the message poll shows it.
    const QString sql = QStringLiteral("SELECT m.id, m.clientid, m.%1, m.whofrom, m.message, c.Name, c.id "
                                       "FROM message m LEFT JOIN clients c ON c.id = m.clientid "
                                       "WHERE m.%2 = ? ORDER BY m.%1%3, m.id ASC")
                            .arg(when, SqlDialect::identifier(QStringLiteral("to")), db.dialect().sortDirection(false));
    QList<TodayMessage> messages;
    db.readRows(sql, {userId}, [&messages](QSqlQuery& q) {
        // Values are read by position. Column 6 is the contact's own id, null when the join found
        // no contact; the name could not tell this, as an existing contact may lack one.
        while (q.next()) {
            TodayMessage m;
            m.message.id = q.value(0).toInt();
            // A contact deleted since (its messages stay) leaves a message about nobody.
            m.message.clientId = q.value(6).isNull() ? 0 : q.value(1).toInt();
            m.message.sent = q.value(2).toDateTime();
            m.message.whoFrom = q.value(3).toString();
            m.message.text = q.value(4).toString();
            m.clientName = m.message.clientId != 0 ? q.value(5).toString() : QString();
            messages << m;
        }
    });
    return messages;
}

// Asks for a single day, `from` and `to` both being today, in the order of day and time. The
// stable sorts in `DoActivities` build on that order for their ties.
activities::ActivityFilter TodayFilter(const Session& session, const TodaySettings& settings)
{
    activities::ActivityFilter f;
    f.mode = activities::ListMode::Plain;
    f.oldTasks = settings.pastDueTodos;
    f.oldTimed = settings.pastDueTimed;
    f.from = settings.today;
    f.to = settings.today;
    f.userId = session.userId();
    f.order = activities::ActivityOrder::DayAndTime;
    return f;
}

} // namespace tavrell::home
