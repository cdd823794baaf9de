/*
 * Turns what a user typed into a date, time or yes/no field into the text the field keeps, with an
 * empty string where the entry cannot be read. Each reader first tries the shared text readers or
 * pattern check, and the date entry then falls back to short forms counted from the caller's
 * `today`. DaySlots stands apart and lists the times of a day's schedule.
 */
#include "controls/FieldEntry.h"

#include "foundation/DateText.h"
#include "foundation/FieldFormat.h"
#include "foundation/SortKey.h"

#include <limits>

namespace tavrell::controls {

namespace {

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    // QChar::isDigit also accepts the digits of other scripts, so the limit of 127 keeps the test
    // to 0 to 9.
    for (QChar ch : text)
        if (!ch.isDigit() || ch.unicode() > 127)
            return false;
    return true;
}

QString shortDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    return d.isValid() ? FormatShortDate(d) : QString();
}

} // namespace

QDate FirstFieldDay()
{
    return {100, 1, 1};
}

QDate LastFieldDay()
{
    return {9999, 12, 31};
}

QString NormalizeDateEntry(const QString& typed, const QDate& today)
{
    QString text = typed.trimmed();
    text.replace(u'.', u'-');
    if (const auto dt = ReadDateTimeText(text))
        return FormatShortDate(dt->date());
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        bool ok = false;
        // Only the plus is cut off; a minus stays with the number, so "+3" gives 3 and "-3" gives
        // -3.
        const int days = text.mid(text.startsWith(u'+') ? 1 : 0).toInt(&ok);
        if (!ok || days < std::numeric_limits<qint16>::min() || days > std::numeric_limits<qint16>::max())
            return {};
        return FormatShortDate(today.addDays(days));
    }
    for (QChar sep : {u':', u',', u'\\', u'/', u'-'})
        if (text.contains(sep))
            return {};
    // A day the month lacks, such as "31" in June, comes back empty through shortDate, and so does
    // a three-digit entry, which neither length test takes.
    if (allDigits(text) && text.size() <= 2)
        return shortDate(today.year(), today.month(), text.toInt());
    if (allDigits(text) && text.size() == 4)
        return shortDate(today.year(), text.left(2).toInt(), text.right(2).toInt());
    return {};
}

QString NormalizeDatePattern(const QString& text)
{
    // The check works on a copy, so the pattern returned is exactly what was typed.
    QString probe = text;
    return CheckWildcardValue(probe, FieldType::Date) ? text : QString();
}

std::optional<QDateTime> ReadTimeEntry(const QString& text)
{
    const auto dt = ReadDateTimeText(text);
    if (!dt || ReadTimeText(text))
        return dt;
    // Read as a date without a clock time, "9.30" became 30 September and
    // the time midnight, shown and stored as "12:00 AM" for a 9:30 meant.
    if (dt->time() == QTime(0, 0) && !text.contains(u':'))
        return std::nullopt;
    return dt;
}

QString NormalizeTimeEntry(const QString& text)
{
    const auto dt = ReadTimeEntry(text);
    return dt ? FormatMediumTime(dt->time()) : QString();
}

QString NormalizeTimePattern(const QString& text)
{
    QString probe = text;
    return CheckWildcardValue(probe, FieldType::Time) ? text : QString();
}

QString NormalizeYesNoEntry(const QString& text)
{
    if (text.compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0
        || text.compare(QStringLiteral("no"), Qt::CaseInsensitive) == 0)
        return text;
    return QStringLiteral("No");
}

QList<QTime> DaySlots(const QTime& start, const QTime& end, int slotMinutes)
{
    QList<QTime> slots_;
    if (!start.isValid() || !end.isValid() || slotMinutes <= 0)
        return slots_;
    // In 64 bits: the interval an office may store runs to the largest
    // number of minutes, whose milliseconds no int holds.
    const qint64 last = end.msecsSinceStartOfDay() + 1000; // a slot at the end time itself is listed
    const qint64 step = qint64(slotMinutes) * 60000;
    // With an end of 23:59:59, `last` is 86,400,000 ms, a full day; the second limit drops that
    // slot, because QTime has no 24:00. A start later than the end lists nothing.
    for (qint64 ms = start.msecsSinceStartOfDay(); ms <= last && ms < 24 * 3600 * 1000; ms += step)
        slots_.append(QTime::fromMSecsSinceStartOfDay(int(ms)));
    return slots_;
}

} // namespace tavrell::controls
