/*
 * Answers questions about trade and security codes from fixed tables and range checks, keeping no
 * state beyond name and order lists built on first use. Trade types are compared as plain
 * integers, so the numeric order of the enum is what the range tests rest on, and the name table
 * is indexed by the same number. The posting list joins the two: it walks the posting order and
 * looks up each name by code.
 */
#include "trading/PortfolioCodes.h"

#include "foundation/DateText.h"
#include "foundation/Vocabulary.h"

#include <cstdlib>

namespace tavrell::trading {

namespace {

int code(TransType type) { return static_cast<int>(type); }

QStringList fromLatin1(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

} // namespace

const QStringList& transTypeNames()
{
    // Position is the code: "Sale" stands ninth because its code is 8. Inserting or reordering a
    // name shifts the names of the codes after it, and the length must stay equal to
    // TransTypeCount, which guards the lookup.
    static const QStringList names = fromLatin1({
        "Purchase", "Deliver In", "Short Sale", "Deliver In (Short)", "Deliver In To Client", "Option Write",
        "Deliver in To Street", "Deliver Out From Street", "Sale", "Deliver Out", "Short Cover",
        "Deliver Out (Short)", "Deliver Out From Client", "Option Cover", "Option Exercise", "Option Assignment",
        "Option Expire", "Capital Return", "Funds In", "Funds Out", "Tax Payment, Foreign",
        "Tax Payment, Federal", "Tax Payment, State", "Tax Payment, Local", "Cap Gains Dist", "Dividend Income",
        "Dividend Short", "Interest Income", "Interest Short", "Expense", "Fee, Accounting", "Fee, Managerial",
        "Fee, Administrative", "Fee, Advisory", "Fee, SEC", "Fee, Legal", "Fee, Other", "Margin Interest Paid",
        "Reinvestment", "Split", "Stock Dividend", "Distribution", "New Factor", "Loan", "Loan Payment",
        "Loan Interest", "Loan Principal",
    });
    return names;
}

QString beforeFirstTradeDayText()
{
    return QStringLiteral("Trades canNOT be posted with a date before %1.").arg(FormatShortDate(firstTradeDay()));
}

QString transTypeName(TransType type)
{
    const int c = code(type);
    // A stored code may lie outside the table, such as -1 or 47, so the range is tested before
    // at(), which requires a valid index.
    return c >= 0 && c < TransTypeCount ? transTypeNames().at(c) : QString();
}

bool isOfferedForPosting(TransType type)
{
    return code(type) >= 0 && code(type) <= code(TransType::MarginInterestPaid);
}

const QList<TransType>& postingOrder()
{
    static const QList<TransType> order = [] {
        QList<TransType> out;
        // Display order, not code order: the fifth entry is 8 (Sale). A postable code left out
        // here would be missing from the dialog's list.
        for (int c : {0, 1, 2, 3, 8, 9, 10, 11, 18, 19, 27, 28, 25, 26, 17, 5, 13, 14, 15,
                      16, 24, 29, 30, 31, 32, 33, 34, 35, 36, 37, 4, 6, 7, 12, 20, 21, 22, 23})
            out << TransType(c);
        return out;
    }();
    return order;
}

const QStringList& securityTypeNames()
{
    static const QStringList names = fromLatin1({
        "Common Stock", "Preferred Stock", "Muni Bond", "Corporate Bond", "Option", "Mutual Fund", "Treasury",
        "CD", "Mortgage", "UIT", "Money Market", "Direct", "Future", "Rights", "Life Insurance", "Annuity",
        "Real Estate", "Currency", "Coins", "Other", "Mixed Fund", "Loan", "Index", "Index Delta",
    });
    return names;
}

const QStringList& assetClassNames()
{
    return Vocabulary::assetClassNames();
}

const QStringList& riskCategoryLetters()
{
    static const QStringList letters = fromLatin1({"A", "B", "C", "D", "E", "F", "G", "H"});
    return letters;
}

QList<ChoiceItem> transTypePostingItems()
{
    QList<ChoiceItem> items;
    // The code travels with the name because a row's position does not give it.
    for (TransType type : postingOrder())
        items.append({transTypeName(type), code(type)});
    return items;
}

SecurityClass GetSecyClass(SecurityType type)
{
    switch (type) {
    case SecurityType::CommonStock:
    case SecurityType::PreferredStock:
        return SecurityClass::Stock;
    case SecurityType::MuniBond:
    case SecurityType::CorporateBond:
    case SecurityType::Treasury:
    case SecurityType::CD:
        return SecurityClass::FixedIncome;
    case SecurityType::Option:
        return SecurityClass::Option;
    case SecurityType::MutualFund:
    case SecurityType::MixedFund:
        return SecurityClass::MutualFund;
    case SecurityType::Mortgage:
        return SecurityClass::MortgageBacked;
    default:
        return SecurityClass::None;
    }
}

bool IsOpeningTrans(TransType type)
{
    return code(type) >= code(TransType::Purchase) && code(type) <= code(TransType::OptionWrite);
}

bool IsClosingTrans(TransType type)
{
    // Narrower than the closes a lot replay considers: street deliveries (6, 7) and Capital Return
    // (17) also change lots but give false here.
    return code(type) >= code(TransType::Sale) && code(type) <= code(TransType::OptionExpire);
}

int GetCashSign(TransType type)
{
    // Must come first, since the default below would give -1 to the program's own types and
    // unknown codes.
    if (!isOfferedForPosting(type))
        return 0;
    switch (type) {
    case TransType::ShortSale:
    case TransType::OptionWrite:
    case TransType::Sale:
    case TransType::CapitalReturn:
    case TransType::FundsIn:
    case TransType::CapGainsDist:
    case TransType::DividendIncome:
    case TransType::InterestIncome:
        return 1;
    default:
        return -1;
    }
}

double YearFraction(QDate date1, QDate date2, bool inclusive)
{
    // The same day counts as 0 days, or 1 when inclusive. From 12/31/2023 to 1/31/2024 gives
    // 31/366; with the dates swapped, 31/365.
    const qint64 days = std::abs(date1.daysTo(date2)) + (inclusive ? 1 : 0);
    return double(days) / (QDate::isLeapYear(date2.year()) ? 366.0 : 365.0);
}

} // namespace tavrell::trading
