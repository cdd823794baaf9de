#pragma once

// Typed readers of the rows of a read, for the readers of many rows (the
// lots of the position engine, the rows of a replay): each engine's values
// are taken in the cheapest form it offers, and every form the quick
// readers do not know goes through the driver's value, so that all of them
// give the same values.

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/PgRowText.h"
#include "foundation/SqlDialect.h"
#include "foundation/StoredRows.h"

#include <QDateTime>
#include <QHash>
#include <QSqlQuery>

#include <charconv>

namespace tavrell {

/// The moment of a stored date as the driver hands it over; invalid for
/// NULL and for a text that is no date. Where the workstation's zone begins
/// summer time at midnight, a time of the day it skips is no local time and
/// would be read as no date at all: it is taken at the first moment of its
/// day instead.
QDateTime storedMomentOf(const QVariant& stored);

/// How a stored local time that the workstation's zone skips is read.
enum class SkippedTime {
    Invalid,    ///< an invalid moment that keeps its day, as the lot loader has always read it
    StartOfDay, ///< the first moment of its day, as storedMomentOf reads it
};

/// The dates of the rows read: hundreds of thousands of rows hold a few
/// thousand distinct days, and each new local date-time costs a time-zone
/// conversion, so midnights are made once per day.
class StoredDates {
public:
    /// `none` stands for a NULL or unreadable date.
    StoredDates(QDateTime none, SkippedTime skipped) : m_none(std::move(none)), m_skipped(skipped) {}

    const QDateTime& none() const { return m_none; }
    /// The driver's value of a date.
    QDateTime operator()(const QVariant& v);
    /// The engine's value of a date (SQLite).
    QDateTime operator()(const StoredValue& v);
    /// A stored date's text; false (nothing made) for a form it does not know.
    bool fromText(const char* bytes, int size, QDateTime* out);

private:
    QDateTime of(const QDate& day, const QTime& time);

    QDateTime m_none;
    SkippedTime m_skipped;
    QHash<qint64, QDateTime> m_midnights;
};

/// The values of a row as the driver hands them over.
struct DriverRow {
    const QSqlQuery& q;
    StoredDates& dates;
    qint32 integer(int c) const { return q.value(c).toInt(); }
    double real(int c) const { return q.value(c).toDouble(); }
    // Exact amounts are stored as integers: no conversion through a second variant.
    Price price(int c) const
    {
        const QVariant v = q.value(c);
        return v.typeId() == QMetaType::LongLong ? Price::fromRaw(v.toLongLong())
                                                 : SqlDialect::fromStorage(v, ColumnType::Price).value<Price>();
    }
    Currency money(int c) const
    {
        const QVariant v = q.value(c);
        return v.typeId() == QMetaType::LongLong ? Currency::fromRaw(v.toLongLong())
                                                 : SqlDialect::fromStorage(v, ColumnType::Currency).value<Currency>();
    }
    QDateTime date(int c) const { return dates(q.value(c)); }
};

/// The values of a PostgreSQL row in the server's text form: integers,
/// doubles and dates of the usual forms are parsed here; anything else goes
/// through the driver as DriverRow reads it, so both give the same values.
struct PgTextRow {
    DriverRow driver;
    PgRowText text;
    /// The column's whole text as a number of type T; false for another form.
    template <typename T>
    bool number(int c, T* out) const
    {
        const char* first = text.text(c);
        const char* last = first + text.size(c);
        const auto [end, error] = std::from_chars(first, last, *out);
        return error == std::errc() && end == last;
    }
    qint32 integer(int c) const
    {
        if (text.isNull(c))
            return 0;
        qint32 v = 0;
        return number(c, &v) ? v : driver.integer(c);
    }
    double real(int c) const
    {
        if (text.isNull(c))
            return 0;
        double v = 0;
        return number(c, &v) ? v : driver.real(c);
    }
    Price price(int c) const
    {
        if (text.isNull(c))
            return Price();
        qint64 v = 0;
        return number(c, &v) ? Price::fromRaw(v) : driver.price(c);
    }
    Currency money(int c) const
    {
        if (text.isNull(c))
            return Currency();
        qint64 v = 0;
        return number(c, &v) ? Currency::fromRaw(v) : driver.money(c);
    }
    QDateTime date(int c) const
    {
        if (text.isNull(c))
            return driver.dates.none();
        QDateTime v;
        return driver.dates.fromText(text.text(c), text.size(c), &v) ? v : driver.date(c);
    }
};

/// The values of a row as the engine holds them (SQLite): the exact amounts
/// are stored as integers, so most values need no conversion at all.
struct EngineRow {
    const StoredValue* values;
    StoredDates& dates;
    qint32 integer(int c) const
    {
        const StoredValue& v = values[c];
        return v.storage == StoredValue::Storage::Integer ? qint32(v.integer) : v.toVariant().toInt();
    }
    double real(int c) const
    {
        const StoredValue& v = values[c];
        return v.storage == StoredValue::Storage::Real      ? v.real
             : v.storage == StoredValue::Storage::Integer ? double(v.integer)
                                                          : v.toVariant().toDouble();
    }
    Price price(int c) const
    {
        const StoredValue& v = values[c];
        return v.storage == StoredValue::Storage::Integer
                 ? Price::fromRaw(v.integer)
                 : SqlDialect::fromStorage(v.toVariant(), ColumnType::Price).value<Price>();
    }
    Currency money(int c) const
    {
        const StoredValue& v = values[c];
        return v.storage == StoredValue::Storage::Integer
                 ? Currency::fromRaw(v.integer)
                 : SqlDialect::fromStorage(v.toVariant(), ColumnType::Currency).value<Currency>();
    }
    QDateTime date(int c) const { return dates(values[c]); }
};

/// Which reader a read's rows go to.
enum class RowReader {
    Fastest, ///< the engine's own values (SQLite), the server's text (PostgreSQL)
    Driver,  ///< the driver's values: what the quicker readers give the same as
};

/// Runs a read and hands every row to `take` as one of the readers above
/// (`take` is called with an EngineRow, a PgTextRow or a DriverRow, valid
/// for the call). Throws DbError.
template <typename Take>
void readTypedRows(DBase& db, const QString& sql, const QVariantList& params, StoredDates& dates, Take&& take,
                   RowReader reader = RowReader::Fastest)
{
    if (reader == RowReader::Fastest) {
        struct Sink final : StoredRowSink {
            Take& take;
            StoredDates& dates;
            Sink(Take& t, StoredDates& d) : take(t), dates(d) {}
            void columns(const QStringList&) override {}
            void row(const StoredValue* values, int) override { take(EngineRow{values, dates}); }
        } sink(take, dates);
        if (db.readStoredRows(sql, params, sink))
            return;
    }
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next()) {
            if (reader == RowReader::Fastest) {
                if (const PgRowText text(q); text.isValid()) {
                    take(PgTextRow{DriverRow{q, dates}, text});
                    continue;
                }
            }
            take(DriverRow{q, dates});
        }
    });
}

} // namespace tavrell
