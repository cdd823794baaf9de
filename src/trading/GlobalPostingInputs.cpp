/*
 * Holds the rules for the month, date and factor inputs, and words a posting refusal for the user.
 * Months count from 1 in the two expiration functions, so the default month can go straight into
 * OptionExpirationDate, but from 0 in IsOptionMonth.
 */
#include "trading/GlobalPostingInputs.h"

#include <QLocale>

namespace tavrell::trading {

bool IsOptionMonth(const QString& symbol, int monthIndex)
{
    if (symbol.isEmpty())
        return false;
    // "XYZAE" is read at its "A", month 0; lowercase letters code nothing.
    const QChar code = symbol.size() == 1 ? symbol.at(0) : symbol.at(symbol.size() - 2);
    const char16_t c = code.unicode();
    int month = -1;
    if (c >= u'A' && c <= u'L')
        month = c - u'A';
    else if (c >= u'M' && c <= u'X')
        month = c - u'M';
    // Without the first test, an index of -1 would match a symbol that codes no month.
    return month >= 0 && month == monthIndex;
}

QDate OptionExpirationDate(int month, const QDate& today)
{
    if (month < 1 || month > 12)
        return {};
    const int year = month > today.month() ? today.year() - 1 : today.year();
    const QDate first(year, month, 1);
    // Days from the 1st to the first Friday (Qt counts Monday 1 to Sunday 7),
    // two weeks on, and the Saturday after.
    const int toFriday = (Qt::Friday - first.dayOfWeek() + 7) % 7;
    // If the 1st is a Saturday, toFriday is (5 - 6 + 7) % 7 = 6, so the first Friday is the 7th
    // and the result the 22nd.
    return first.addDays(toFriday + 14 + 1);
}

int defaultExpirationMonth(const QDate& today)
{
    const int day = today.day();
    const bool endOfWeek = today.dayOfWeek() == Qt::Friday || today.dayOfWeek() == Qt::Saturday;
    const bool current = day >= 21 || (day >= 15 && endOfWeek);
    // On the 18th, a Friday gives the current month and a Tuesday the previous one; January steps
    // back to December.
    return current ? today.month() : today.addMonths(-1).month();
}

std::optional<double> parseNewFactor(const QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale().toDouble(trimmed, &ok);
    // The negated range test also refuses NaN, which fails both comparisons.
    if (!ok || !(value >= 0.0 && value <= 1.0))
        return std::nullopt;
    return value;
}

QString refusalReason(PostingResult result)
{
    switch (result) {
    case PostingResult::CashOnlyNotPosted:
        return QStringLiteral("cash entries are not posted to this account");
    case PostingResult::LotTooSmall:
    case PostingResult::LotMissing:
    case PostingResult::NoOpenLots:
    case PostingResult::ExceedsOpenLots:
        return QStringLiteral("its lots cannot be closed");
    case PostingResult::AccountMissing:
        return QStringLiteral("the account no longer exists");
    case PostingResult::ProductMissing:
        return QStringLiteral("the product no longer exists");
    default:
        // The number keeps results without a text of their own distinguishable.
        return QStringLiteral("refused (%1)").arg(int(result));
    }
}

} // namespace tavrell::trading
