#pragma once

#include <QDate>
#include <QTime>
#include <QtGlobal>

namespace tavrell {

/// The fields of a date as this system stores it in text: "yyyy-MM-dd",
/// "yyyy-MM-dd HH:mm:ss" or the same with "T" between.
struct StoredDateParts {
    QDate date;
    QTime time;
};

/// Reads the stored text form of a date from `size` characters, `at(i)`
/// giving the i-th as a char or char16_t. False for anything else (other
/// forms are left to the general parser) and for days or times that do not
/// exist. Shared by the readers of both the driver's strings and the
/// engine's own UTF-8 bytes, so both accept exactly the same texts.
template <typename CharAt>
bool parseStoredDateText(qsizetype size, CharAt at, StoredDateParts* out)
{
    if (size != 10 && size != 19)
        return false;
    const auto digits = [&](qsizetype from, int count, int* value) {
        int v = 0;
        for (int i = 0; i < count; ++i) {
            const auto c = at(from + i);
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + int(c - '0');
        }
        *value = v;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (!digits(0, 4, &y) || at(4) != '-' || !digits(5, 2, &mo) || at(7) != '-' || !digits(8, 2, &d))
        return false;
    if (size == 19
        && (!(at(10) == ' ' || at(10) == 'T') || !digits(11, 2, &h) || at(13) != ':' || !digits(14, 2, &mi)
            || at(16) != ':' || !digits(17, 2, &sec)))
        return false;
    const QDate date(y, mo, d);
    if (!date.isValid() || !QTime::isValid(h, mi, sec))
        return false;
    out->date = date;
    out->time = QTime(h, mi, sec);
    return true;
}

/// The same for the engine's UTF-8 bytes.
inline bool parseStoredDateText(const char* bytes, int size, StoredDateParts* out)
{
    return parseStoredDateText(qsizetype(size), [bytes](qsizetype i) { return bytes[i]; }, out);
}

} // namespace tavrell
