/*
 * Turns field values held as QVariant into display text, choosing the form by field type.
 * FormatFieldValue is the dispatcher: amounts go through numberText, dates and times through
 * ReadDateTime and the DateText formatters, and types without a form of their own through
 * VariantText, which looks only at the type of the variant. Rich text is first made a string by
 * VariantText and then stripped by RtfToPlainText, a one-pass reader with a stack of group states.
 * AutoCapitalizeText stands apart and works on text being typed. Nothing here keeps state between
 * calls, and a null value gives empty text.
 */
#include "foundation/FieldFormat.h"

#include "foundation/Currency.h"
#include "foundation/DateText.h"
#include "foundation/DecimalNumber.h"

#include <QHash>
#include <QSet>
#include <vector>

namespace tavrell {

namespace {

// Windows shows two decimals when a caller asks for the regional default.
constexpr int RegionalDefaultDecimals = 2;

// Empty when the value doesn't read as a number, or is zero and `showZero` is off. Negative
// `decimals` stand for the regional default.
QString numberText(const QVariant& value, int decimals, bool showZero, bool currency)
{
    const auto number = DecimalNumber::fromVariant(value);
    if (!number)
        return {};
    // Tested before any rounding: with 2 decimals, 0.004 isn't zero here and is still formatted.
    if (number->isZero() && !showZero)
        return {};
    if (decimals < 0)
        decimals = RegionalDefaultDecimals;
    return currency ? number->toCurrencyString(decimals) : number->toLocaleString(decimals);
}

// A byte of an RTF text in the code page such texts are written in
// (Windows Western): from 0x80 to 0x9F it holds the typographic quotes,
// dashes and the euro sign where Latin-1 has control characters.
QChar windowsWesternChar(int byte)
{
    static constexpr char16_t high[32] = {
        0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
        0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178,
    };
    // Byte 0x93 takes high[0x13], the opening double quote 0x201c. The five codes without a
    // typographic character (0x81, 0x8d, 0x8f, 0x90, 0x9d) map to themselves.
    if (byte >= 0x80 && byte < 0xa0)
        return QChar(high[byte - 0x80]);
    return QChar::fromLatin1(static_cast<char>(byte));
}

} // namespace

// Text of a value by its own type alone, with no decimals or field type given. FormatFieldValue
// falls back on it, and its yes/no case relies on the exact word "True" for a boolean.
QString VariantText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Custom types get their ids at run time, so they can't be case labels and are compared before
    // the switch.
    if (value.metaType() == QMetaType::fromType<Currency>() || value.metaType() == QMetaType::fromType<Price>())
        return DecimalNumber::fromVariant(value)->toPlain();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        if (const auto d = DecimalNumber::fromVariant(value))
            return d->toPlain();
        return {};
    case QMetaType::QDate:
        return FormatShortDate(value.toDate());
    case QMetaType::QTime:
        return FormatMediumTime(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = KeepSkippedMidnight(value.toDateTime());
        if (!dt.isValid())
            return {};
        // The zero date marks a value that is only a time. This test precedes the one for the
        // start of day, so midnight on the zero date shows as a time, not as a date.
        if (dt.date() == ZeroDate())
            return FormatMediumTime(dt.time());
        if (IsDayStart(dt))
            return FormatShortDate(dt.date());
        return FormatShortDate(dt.date()) + u' ' + FormatMediumTime(dt.time());
    }
    default:
        break;
    }
    if (!value.canConvert<QString>())
        return {};
    return value.toString();
}

// `decimals` and `showZero` matter only to the number and currency forms; the other types ignore
// them.
QString FormatFieldValue(const QVariant& value, FieldTypeCode type, int decimals, bool showZero)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Number:
        return numberText(value, decimals, showZero, false);
    case FieldType::Currency:
    case FieldType::BillingTotal:
    case FieldType::BillingTotal2:
        return numberText(value, decimals, showZero, true);
    case FieldType::NetPrice:
    case FieldType::BudgetTotal:
    case FieldType::RemainingBalance:
    case FieldType::AdjustedTotal:
    case FieldType::AdjustedTotal2:
    case FieldType::UnitPrice:
    case FieldType::MarketValue:
    case FieldType::QuantityAmount:
        return FormatFieldValue(value, FieldType::Currency, decimals, showZero);
    // The fixed count replaces the caller's `decimals` here and in the next two cases; `showZero`
    // still applies.
    case FieldType::SixDecimals:
        return FormatFieldValue(value, FieldType::Number, 6, showZero);
    // Hours or units, as a charge row shows them: a total of them too.
    case FieldType::QuantityTotal:
        return FormatFieldValue(value, FieldType::Number, 2, showZero);
    case FieldType::MortgageFactor:
        return FormatFieldValue(value, FieldType::Number, 0, showZero);
    case FieldType::Date:
    case FieldType::PriceDate: {
        const auto dt = ReadDateTime(value);
        return dt ? FormatShortDate(dt->date()) : QString();
    }
    case FieldType::Time: {
        const auto dt = ReadDateTime(value);
        return dt ? FormatMediumTime(dt->time()) : QString();
    }
    case FieldType::LongDateReport:
    case FieldType::LongDate: {
        const auto dt = ReadDateTime(value);
        return dt ? FormatLongDate(dt->date()) : QString();
    }
    // A year is rounded to a whole number and written plain. Zero gives empty text whatever
    // `showZero` says, and a value that isn't a number is shown as its text.
    case FieldType::YearNumber: {
        const auto number = DecimalNumber::fromVariant(value);
        if (!number)
            return VariantText(value);
        const DecimalNumber whole = number->rounded(0);
        return whole.isZero() ? QString() : whole.toPlain();
    }
    case FieldType::ReportYesNo: {
        // A yes/no column reads back as a boolean from one engine and as 0 or 1 (-1 from older
        // files) from the other: any number but 0 is a yes.
        const QString text = VariantText(value);
        if (text == u"True" || text == u"TRUE")
            return QStringLiteral("Yes");
        // Booleans and strings were settled by the comparison above, so one that reaches this
        // point is a no.
        if (value.typeId() != QMetaType::Bool && value.typeId() != QMetaType::QString)
            if (const auto number = DecimalNumber::fromVariant(value))
                return number->isZero() ? QStringLiteral("No") : QStringLiteral("Yes");
        return QStringLiteral("No");
    }
    case FieldType::RichText:
        return RtfToPlainText(VariantText(value));
    default:
        return VariantText(value);
    }
}

// Raises the last letter typed when it starts a word: "mary-a" becomes "mary-A". With the caret
// anywhere but at the end, the text comes back as it is, so editing in the middle changes no case.
// The length never changes, so the caret position stays valid.
QString AutoCapitalizeText(const QString& text, int caret)
{
    if (text.isEmpty() || caret != text.size())
        return text;
    QString out = text;
    if (out.size() == 1) {
        out[0] = out[0].toUpper();
    } else {
        const QChar before = out[out.size() - 2];
        if (before == u' ' || before == u'-')
            out[out.size() - 1] = out.back().toUpper();
    }
    return out;
}

// Text that doesn't begin as RTF is returned untouched, trailing line breaks included, so a column
// may mix plain and rich texts.
QString RtfToPlainText(const QString& rtf)
{
    if (!rtf.trimmed().startsWith(QStringLiteral("{\\rtf")))
        return rtf;

    static const QSet<QString> skipped = {
        QStringLiteral("fonttbl"), QStringLiteral("colortbl"), QStringLiteral("stylesheet"),
        QStringLiteral("info"), QStringLiteral("pict"), QStringLiteral("object"),
        QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("headerl"),
        QStringLiteral("headerr"), QStringLiteral("footerl"), QStringLiteral("footerr"),
        QStringLiteral("listtable"), QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"),
        QStringLiteral("generator"), QStringLiteral("xmlnstbl"), QStringLiteral("themedata"),
        QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"), QStringLiteral("datastore"),
        QStringLiteral("filetbl"), QStringLiteral("revtbl"), QStringLiteral("fldinst"),
    };

    // The typographic characters a rich-text editor writes as control words.
    static const QHash<QString, QChar> namedCharacters = {
        {QStringLiteral("lquote"), QChar(0x2018)},    {QStringLiteral("rquote"), QChar(0x2019)},
        {QStringLiteral("ldblquote"), QChar(0x201c)}, {QStringLiteral("rdblquote"), QChar(0x201d)},
        {QStringLiteral("emdash"), QChar(0x2014)},    {QStringLiteral("endash"), QChar(0x2013)},
        {QStringLiteral("bullet"), QChar(0x2022)},
    };

    struct State {
        bool skip = false;
        int ucSkip = 1;
    };
    std::vector<State> stack{State{}};
    QString out;
    int pendingSkip = 0; // fallback characters still to drop after a \u
    const int n = rtf.size();
    int i = 0;
    // All output passes through here. A pending fallback is used up first, even in a skipped
    // group, and an escape such as \'92 counts as one character.
    auto put = [&](QChar ch) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!stack.back().skip)
            out += ch;
    };
    while (i < n) {
        const QChar ch = rtf[i];
        if (ch == u'{') {
            // The copy carries `skip` into nested groups: in {\fonttbl{\f0 Arial;}} the font name
            // is dropped too.
            stack.push_back(stack.back());
            pendingSkip = 0;
            ++i;
        } else if (ch == u'}') {
            // The bottom state is never popped, so a surplus closing brace can't leave the stack
            // empty for back().
            if (stack.size() > 1)
                stack.pop_back();
            pendingSkip = 0;
            ++i;
        } else if (ch == u'\r' || ch == u'\n') {
            // Raw line breaks in the source are no text; breaks come from \par, \line, \row or an
            // escaped line break.
            ++i;
        } else if (ch != u'\\') {
            put(ch);
            ++i;
        } else if (i + 1 >= n) {
            ++i;
        } else {
            const QChar next = rtf[i + 1];
            if (next.isLetter() && next.unicode() < 128) {
                int j = i + 1;
                while (j < n && rtf[j].isLetter() && rtf[j].unicode() < 128)
                    ++j;
                const QString word = rtf.mid(i + 1, j - i - 1);
                int k = j;
                if (k < n && (rtf[k] == u'-' || rtf[k].isDigit())) {
                    ++k;
                    while (k < n && rtf[k].isDigit())
                        ++k;
                }
                const bool hasParam = k > j;
                const int param = hasParam ? rtf.mid(j, k - j).toInt() : 0;
                // One space ends a control word and belongs to it: "\b bold" gives "bold". A
                // second space would be text.
                if (k < n && rtf[k] == u' ')
                    ++k;
                i = k;
                if (skipped.contains(word)) {
                    stack.back().skip = true;
                } else if (word == u"par" || word == u"line" || word == u"row") {
                    put(u'\n');
                } else if (word == u"tab" || word == u"cell") {
                    put(u'\t');
                } else if (word == u"uc") {
                    stack.back().ucSkip = param;
                } else if (word == u"u" && hasParam) {
                    // The parameter is a signed 16-bit number, so codes above 32767 arrive
                    // negative: -3913 becomes 61623.
                    put(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param)));
                    pendingSkip = stack.back().ucSkip;
                } else if (const auto named = namedCharacters.constFind(word); named != namedCharacters.constEnd()) {
                    // Other control words, such as \b or \fs24, match no branch and leave no text.
                    put(*named);
                }
            } else if (next == u'*') {
                // \* marks a destination a reader may ignore, so the rest of its group is dropped
                // whatever word follows.
                stack.back().skip = true;
                i += 2;
            } else if (next == u'\'' && i + 3 < n) {
                bool ok = false;
                const int code = rtf.mid(i + 2, 2).toInt(&ok, 16);
                if (ok)
                    put(windowsWesternChar(code));
                i += 4;
            } else if (next == u'\r' || next == u'\n') {
                put(u'\n');
                // For an escaped \r\n the \n is left over, and the raw line break branch drops it,
                // so only one break is written.
                i += 2;
            } else if (next == u'~') {
                put(QChar(0x00a0));
                i += 2;
            } else if (next == u'_') {
                put(u'-');
                i += 2;
            } else if (next == u'-') {
                // An optional hyphen shows only where a line is broken, so it leaves nothing.
                i += 2;
            } else {
                // Escaped backslashes and braces end here as plain text, without opening or
                // closing a group.
                put(next);
                i += 2;
            }
        }
    }
    // The closing \par of a text would otherwise leave empty lines at its end.
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

} // namespace tavrell
