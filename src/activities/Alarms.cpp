#include "activities/Alarms.h"

#include "activities/CompletedOccurrences.h"
#include "activities/ReminderRec.h"
#include "foundation/DBase.h"
#include "foundation/DateMath.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/Session.h"
#include "foundation/UserFilter.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

namespace tavrell::activities {

namespace {

// Alarm times are kept in UTC: the check compares thousands of them every
// half minute, and UTC values compare without a time-zone lookup.
QDateTime utc(const QDateTime& value) { return value.isValid() ? value.toUTC() : QDateTime(); }

qint64 entryKey(int reminderId, int slot) { return qint64(reminderId) * AlarmSlots + slot; }

// The activities whose alarms ring for the logged-on user: his own, the
// unassigned ones and those of his workgroups.
void restrictToMyAlarms(const Session& session, QString& sql)
{
    AddSharedAccessFilter(session, sql, session.userId(), false, false, false);
}

} // namespace

Alarms::Alarms(DBase& db, const Session& session, const OptionsStore* options, Clock clock)
    : m_db(db), m_session(session), m_options(options), m_clock(std::move(clock))
{
}

QDateTime Alarms::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void Alarms::LoadAlarms()
{
    if (m_showing) {
        m_deferred.append([this] { LoadAlarms(); });
        return;
    }
    QHash<qint64, AlarmEntry> previous;
    previous.reserve(m_entries.size());
    for (const AlarmEntry& e : std::as_const(m_entries))
        previous.insert(entryKey(e.reminderId, e.slot), e);
    m_entries.clear();

    if (m_options && m_options->isLoaded())
        SetSlotMinutes(m_options->GetOption(13, QStringLiteral("Options"), 30).toInt());

    try {
        QString sql = QStringLiteral("SELECT id, AlarmT, AlarmT2, AlarmT3, AlarmT4, IsRecurring, ") + SeriesPatternColumns()
                      + QStringLiteral(" FROM reminder WHERE (AlarmT IS NOT NULL OR AlarmT2 IS NOT NULL OR "
                                       "AlarmT3 IS NOT NULL OR AlarmT4 IS NOT NULL) ORDER BY id");
        restrictToMyAlarms(m_session, sql);
        // One forward pass: the list is rebuilt after every load of activities.
        QSqlQuery q = m_db.run(sql, {}, true);
        while (q.next()) {
            const int id = q.value(0).toInt();
            // A series keeps its alarms when one occurrence is done: those
            // for that occurrence were dealt with by the completion, here or
            // at another workstation.
            const ReminderRec series = SqlDialect::fromStorage(q.value(5), ColumnType::Boolean).toBool()
                                           ? ReadSeriesPattern(q, 6)
                                           : ReminderRec();
            const auto forDoneOccurrence = [&series](const QDate& alarmDay) {
                // An alarm is for one occurrence, the first on or after its
                // day: only the first done day from there can be it.
                QDate first;
                for (const QDate& day : series.RCompleted)
                    if (day >= alarmDay && (!first.isValid() || day < first))
                        first = day;
                return first.isValid() && AlarmIsForOccurrence(series, alarmDay, first);
            };
            for (int slot = 0; slot < AlarmSlots; ++slot) {
                const QDateTime stored = utc(SqlDialect::fromStorage(q.value(1 + slot), ColumnType::Date).toDateTime());
                if (!stored.isValid())
                    continue;
                AlarmEntry entry{stored, false, id, slot, stored};
                // A rebuild keeps what the user did with an alarm whose time did not change.
                const auto it = previous.constFind(entryKey(id, slot));
                if (it != previous.cend() && it->storedTime == stored) {
                    entry.alarmTime = it->alarmTime;
                    entry.fired = it->fired;
                }
                if (forDoneOccurrence(stored.toLocalTime().date()))
                    entry.fired = true;
                m_entries.append(entry);
            }
        }
    } catch (const DbError&) {
        // An alarm list that cannot be read stays as far as it got; the next load tries again.
    }
}

void Alarms::CheckAlarms()
{
    if (m_showing || !m_presenter)
        return;
    QDateTime current = utc(now());
    // Due means before the current second: an alarm set for this very second waits for the next check.
    current = current.addMSecs(-current.time().msec());
    QList<qint64> due;
    for (const AlarmEntry& e : std::as_const(m_entries))
        if (!e.fired && e.alarmTime < current)
            due.append(entryKey(e.reminderId, e.slot));

    for (qint64 key : std::as_const(due)) {
        const int index = FindAlarm(int(key / AlarmSlots), int(key % AlarmSlots));
        if (index < 0 || m_entries[index].fired || !(m_entries[index].alarmTime < current))
            continue;
        AlarmEntry shown = m_entries[index];
        m_showing = true;
        bool fired = false;
        try {
            fired = ShowAlarm(shown);
        } catch (...) {
            m_showing = false;
            runDeferred();
            throw;
        }
        m_showing = false;
        // The answer goes to the entry shown; waiting rebuilds come after it.
        shown.fired = fired;
        m_entries[index] = shown;
        runDeferred();
    }
}

bool Alarms::ShowAlarm(AlarmEntry& entry)
{
    if (!m_presenter)
        return false;
    // Deleted, or given to another employee at another workstation, since the
    // list was built, it rings here no more: the alarm is the new owner's, and
    // turning it off here would clear his.
    QString sql = QStringLiteral("SELECT * FROM reminder WHERE id = ?");
    restrictToMyAlarms(m_session, sql);
    auto rs = m_db.OpenRecordset(sql, {entry.reminderId});
    if (rs->eof()) {
        entry.fired = true;
        return true;
    }
    ReminderRec rec;
    ReadReminderRec(rec, *rs);
    // The list was built when the lists loaded; another workstation may have
    // changed the row since. Only the alarm the row still holds rings, for
    // what is still open: an alarm moved waits for its new time, and the
    // user's answer must not clear a time set there.
    const QDateTime stored = utc(rec.Alarm[size_t(entry.slot)]);
    if (stored.isValid() && stored != entry.storedTime) {
        entry.storedTime = stored;
        entry.alarmTime = stored;
        return false;
    }
    // A series' row holds its first day; the window names the occurrence
    // the alarm rings for.
    const QDate occurrence = rec.IsRecurring ? OccurrenceOfAlarm(rec, stored.toLocalTime().date()) : QDate();
    if (!stored.isValid() || rec.status >= 100 || (occurrence.isValid() && rec.RCompleted.contains(occurrence))) {
        entry.fired = true;
        return true;
    }
    AlarmNotice notice;
    notice.reminderId = entry.reminderId;
    notice.slot = entry.slot;
    notice.day = occurrence.isValid() ? occurrence : rec.StartD;
    notice.startTime = TimeOrNull(rec.StartT).toDateTime();
    notice.endTime = rec.EndT;
    notice.type = rec.Type;
    notice.text = rec.theText;
    if (rec.client_id != 0) {
        // Deleting a contact leaves its activities: an alarm about a contact
        // deleted since is about nobody, with no "Go To" to a view of nothing.
        auto contact = m_db.OpenRecordset(QStringLiteral("SELECT name FROM clients WHERE id = ?"), {rec.client_id});
        if (!contact->eof()) {
            notice.clientId = rec.client_id;
            notice.clientName = contact->Cols(QStringLiteral("name")).toString();
        }
    }

    const AlarmAnswer answer = m_presenter->presentAlarm(notice);
    if (answer.turnOff) {
        rs->Edit();
        rs->setCols(alarmColumn(entry.slot), QVariant());
        try {
            rs->Update();
        } catch (const DbError&) {
            // Deleted at another workstation while the window was up: its
            // alarm has nothing left to turn off.
            rs->CancelUpdate();
            if (m_db.scalar(QStringLiteral("SELECT id FROM reminder WHERE id = ?"), {entry.reminderId}).isValid())
                throw;
            entry.fired = true;
            return true;
        }
        // An editor open on this activity compares the row at its save; the
        // stamps are noted as stored, so that it knows them for this user's own.
        auto stored = m_db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {entry.reminderId});
        if (!stored->eof())
            m_written.insert(entry.reminderId, {++m_writeCount,
                                                {stored->Cols(AuditColumns::LastEdit),
                                                 stored->Cols(AuditColumns::LastModBy)}});
        entry.fired = true;
        return true;
    }
    entry.alarmTime = utc(now()).addSecs(qint64(SnoozeMinutes(answer.snoozeChoice)) * 60);
    return false;
}

void Alarms::UpdateAlarms(int reminderId, const std::array<QDateTime, 4>& values)
{
    if (m_showing) {
        m_deferred.append([this, reminderId, values] { UpdateAlarms(reminderId, values); });
        return;
    }
    for (int slot = 0; slot < AlarmSlots; ++slot) {
        const QDateTime value = utc(values[slot]);
        const int index = FindAlarm(reminderId, slot);
        if (index < 0) {
            if (value.isValid())
                m_entries.append({value, false, reminderId, slot, value});
        } else if (!value.isValid()) {
            m_entries[index].fired = true;
        } else if (m_entries[index].fired || m_entries[index].storedTime != value) {
            m_entries[index].alarmTime = value;
            m_entries[index].storedTime = value;
            m_entries[index].fired = false;
        }
        // An armed entry saved with the same time keeps its snooze.
    }
}

std::optional<AlarmWrite> Alarms::writtenSince(int reminderId, quint64 since) const
{
    const auto it = m_written.constFind(reminderId);
    if (it == m_written.cend() || it->count <= since)
        return std::nullopt;
    return it->stamps;
}

int Alarms::FindAlarm(int reminderId, int slot) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].reminderId == reminderId && m_entries[i].slot == slot)
            return i;
    return -1;
}

int Alarms::SnoozeMinutes(int choice)
{
    static constexpr int minutes[] = {5, 10, 15, 30, 60, 120};
    return choice >= 0 && choice < 6 ? minutes[choice] : minutes[0];
}

QStringList Alarms::snoozeTexts()
{
    return {QStringLiteral("5 Minutes"), QStringLiteral("10 Minutes"), QStringLiteral("15 Minutes"),
            QStringLiteral("30 Minutes"), QStringLiteral("1 Hour"), QStringLiteral("2 Hours")};
}

void Alarms::runDeferred()
{
    const QList<std::function<void()>> deferred = std::exchange(m_deferred, {});
    for (const auto& step : deferred)
        step();
}

bool AlarmsRingFor(const Session& session, int ownerId)
{
    if (ownerId == 0 || ownerId == session.userId())
        return true;
    for (const VisibleUser& u : session.VisibleUsers)
        if (u.ID == ownerId)
            return u.UserType == int(UserKind::Workgroup) && u.IsMember;
    return false;
}

Alarms& sessionAlarms()
{
    static Alarms alarms(DBase::Current(), currentSession(), &sessionOptions());
    return alarms;
}

} // namespace tavrell::activities
