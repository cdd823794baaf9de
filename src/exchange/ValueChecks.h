#pragma once

#include "exchange/FieldMap.h"
#include "foundation/Currency.h"
#include "foundation/DecimalNumber.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <initializer_list>
#include <optional>

namespace tavrell::exchange {

/// What the checks of one record found: the warnings in field order, and
/// whether the record drew none (its status line is then left as it is; a
/// record with a warning has its whole line in capitals).
struct RecordWarnings {
    QString text;
    bool clean = true;

    /// The record's status line: "<number>.  <what was done>" with the
    /// warnings appended, all of it in capitals when there was a warning.
    QString statusLine(int number, const QString& done) const { return statusLine(number, {QStringView(done)}); }
    /// The same of what was done given in parts, put together in the line.
    QString statusLine(int number, std::initializer_list<QStringView> done) const;
};

/// The value checks and date reading of the import. Dates come in the
/// user's regional form (with or without a time of day, or a time alone),
/// in ISO form, or as eight digits MMDDYYYY naming a real calendar date of a
/// year from 1000 to 5000; characters after the eighth are not looked at.
class ValueChecks {
public:
    explicit ValueChecks(QLocale locale = QLocale());

    /// True when the text is a date the import accepts.
    bool IsDateOK(const QString& text) const;
    /// The date (and time) the text names; a null QVariant when it names none.
    QVariant MakeVBDate(const QString& text) const;
    /// True when the text is a time of day or a date the import accepts.
    bool isTimeOK(const QString& text) const;
    /// True when the text reads as a number under the user's settings or in
    /// the plain form with a decimal point.
    bool isNumber(const QString& text) const;
    /// The amount the text names as the user's settings write amounts
    /// ("250,75" under a decimal comma), else in the plain form with a
    /// decimal point; none when it names no amount of four decimals or fewer.
    std::optional<Currency> amount(const QString& text) const;
    /// The number the text names, read the same two ways as `amount`.
    std::optional<DecimalNumber> number(const QString& text) const;

    /// Checks `value` against the kind of its target and replaces what does
    /// not fit: text longer than `columnSize` (when above 0) is cut with
    /// " Warning: Truncated Field ", a bad date or time becomes empty with
    /// " Warning: Invalid Date " / " Warning: Invalid Time ", a bad number
    /// becomes "0" with " Warning: Invalid Number "; the target's label
    /// follows each warning. An empty value is never warned about.
    void Validate(const FieldMapEntry& entry, QString& value, int columnSize, RecordWarnings& warnings) const;

    /// Cuts `value` to at most `size` characters (counted as the program's
    /// text boxes count them), at the end of a whole character: never inside
    /// a pair of surrogates, nor inside a grapheme (a letter with its accents,
    /// an emoji with its modifiers). True when something was cut.
    static bool cutToSize(QString& value, int size);

private:
    QDateTime parseRegional(const QString& text) const;
    QDate eightDigits(const QString& text) const;

    QLocale m_locale;
    // The forms tried, worked out once: an import checks every date it reads.
    QStringList m_dateFormats;
    QStringList m_timeFormats;
    QStringList m_dateTimeFormats;
};

} // namespace tavrell::exchange
