/*
 * Turns stored dates into local date-times. The call operators and fromText split a value into day
 * and time and pass them to of, which keeps one midnight per day. Driver values read under
 * StartOfDay go through storedMomentOf instead, past that cache.
 */
#include "foundation/RowReaders.h"

#include "foundation/StoredDate.h"

namespace tavrell {

QDateTime storedMomentOf(const QVariant& stored)
{
    const QDateTime moment = SqlDialect::dateFromStorage(stored);
    if (moment.isValid() || stored.isNull())
        return moment;
    QDate day;
    QTime time;
    if (!SqlDialect::dateFromStorage(stored, &day, &time) && stored.typeId() == QMetaType::QDateTime)
        day = stored.toDateTime().date(); // the driver's local time keeps its day
    return day.isValid() ? day.startOfDay() : QDateTime();
}

QDateTime StoredDates::operator()(const QVariant& v)
{
    if (m_skipped == SkippedTime::StartOfDay) {
        const QDateTime moment = storedMomentOf(v);
        return moment.isValid() ? moment : m_none;
    }
    QDate day;
    QTime time;
    if (!SqlDialect::dateFromStorage(v, &day, &time))
        return m_none;
    return of(day, time);
}

QDateTime StoredDates::operator()(const StoredValue& v)
{
    if (v.storage == StoredValue::Storage::Null)
        return m_none;
    StoredDateParts parts;
    if (v.storage == StoredValue::Storage::Text && parseStoredDateText(v.bytes, v.size, &parts))
        return of(parts.date, parts.time);
    return (*this)(v.toVariant());
}

bool StoredDates::fromText(const char* bytes, int size, QDateTime* out)
{
    StoredDateParts parts;
    if (!parseStoredDateText(bytes, size, &parts))
        return false;
    *out = of(parts.date, parts.time);
    // True means the text was parsed; an invalid day still leaves m_none in out.
    return true;
}

QDateTime StoredDates::of(const QDate& day, const QTime& time)
{
    if (!day.isValid())
        return m_none;
    const auto moment = [&] {
        QDateTime m(day, time);
        // Where clocks jump from 00:00 to 01:00, a stored 00:30 that Qt finds invalid becomes
        // 01:00, unless m_skipped asks for the invalid moment itself.
        return m.isValid() || m_skipped == SkippedTime::Invalid ? m : day.startOfDay();
    };
    // The cache key holds the day alone, so other times are built afresh.
    if (time != QTime(0, 0))
        return moment();
    auto it = m_midnights.constFind(day.toJulianDay());
    if (it == m_midnights.cend())
        it = m_midnights.insert(day.toJulianDay(), moment());
    return *it;
}

} // namespace tavrell
