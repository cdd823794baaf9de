/*
 * Keeps the report types in one constant table and answers each question about them by scanning it
 * from the top. Every function filters or copies the rows in table order, so that order alone
 * decides what a list shows and which type is the fallback of a group. Display names are put
 * together by entryOf when a row is handed out, because some depend on the project term. Nothing
 * is cached or changed, so the functions need no set-up and no order of calls.
 */
#include "reports/model/ReportTypeCatalogue.h"

#include "foundation/Vocabulary.h"

namespace tavrell::reports {

namespace {

/// The types of the groups in list order; a null name is the project term,
/// a name starting with "+" is appended to it.
struct CatalogueRow {
    ReportGroupKind group;
    // The number that identifies the type. The name cannot do so, since "Related Contacts" and
    // "Related Documents" each stand in both the project and the account group under different
    // codes.
    qint32 code;
    // Read as Latin-1 by entryOf, so a character beyond ASCII has to be written in that encoding.
    const char* name;
};

using G = ReportGroupKind;

// Moving a row changes the list its group shows, and the first row of a group is also what
// shownReportType falls back to: Managerial starts with 106, so a code unknown to that group is
// shown as 106, not 100. A new type needs only a row here, as the lookups take the table's size
// from the array itself.
constexpr CatalogueRow CatalogueRows[] = {
    {G::Contact, 0, "Contact Information"},
    {G::Contact, 1, "History List"},
    {G::Contact, 2, "Commitments List"},
    {G::Project, 10, nullptr},
    {G::Project, 11, "+ Plan"},
    {G::Project, 13, "Related Contacts"},
    {G::Project, 12, "Related Documents"},
    {G::Billing, 7, "Billing Account Information"},
    {G::Billing, 8, "Income Allocation"},
    {G::Billing, 25, "Budget Analysis"},
    {G::Billing, 26, "Retainer Ledger"},
    {G::Billing, 44, "Open Invoices"},
    {G::Billing, 36, "Invoice List"},
    {G::Billing, 46, "A/R Transactions List"},
    {G::Billing, 47, "Payments List"},
    {G::Billing, 48, "Payments Distribution"},
    {G::Billing, 37, "Billed Expenses"},
    {G::Billing, 38, "Billed Products/Services"},
    {G::Billing, 40, "Billed Charges"},
    {G::Billing, 41, "Pending Expenses"},
    {G::Billing, 42, "Pending Products/Services"},
    {G::Billing, 43, "Pending Charges"},
    {G::Billing, 35, "Charges Detail"},
    {G::Other, 23, "Employee Income Allocation"},
    {G::Other, 22, "Employee Budget Analysis"},
    {G::Other, 45, "Retainer Book"},
    {G::Other, 34, "List Plan"},
    {G::Account, 15, "Account Information"},
    {G::Account, 17, "Balance History"},
    {G::Account, 19, "Related Contacts"},
    {G::Account, 18, "Related Documents"},
    {G::Portfolio, 3, "Open Positions"},
    {G::Portfolio, 4, "Closed Positions"},
    {G::Portfolio, 50, "Capital Returns"},
    {G::Portfolio, 49, "Capital Gains Distributions"},
    {G::Portfolio, 57, "Income - Monthly Projection"},
    {G::Portfolio, 51, "Income - Actual"},
    {G::Portfolio, 52, "Maturity Schedule"},
    {G::Portfolio, 55, "Asset Distribution"},
    {G::Portfolio, 56, "Risk Distribution"},
    {G::Portfolio, 54, "Holdings"},
    {G::Portfolio, 53, "Cash Accounting"},
    {G::Portfolio, 6, "Performance - Monthly IRR"},
    {G::Portfolio, 59, "Performance - Gross of Fees"},
    {G::Portfolio, 58, "Performance - Net of Fees"},
    {G::Portfolio, 74, "Asset Reconciliation"},
    {G::Portfolio, 61, "Open Positions with Income"},
    {G::Portfolio, 62, "Open Positions with Amoritzation"},
    {G::Portfolio, 73, "Closed Positions with Amortization"},
    {G::Portfolio, 63, "Master Bond Portfolio"},
    {G::Portfolio, 64, "Master Stock Portfolio"},
    {G::Portfolio, 65, "Master Mutual Fund Portfolio"},
    {G::Portfolio, 66, "Master Fixed Income Portfolio"},
    {G::Portfolio, 67, "Fixed Income Holdings"},
    {G::Portfolio, 68, "Fixed Income with Amortization"},
    {G::Portfolio, 69, "Transaction Summary"},
    {G::Portfolio, 70, "Capital Transactions"},
    {G::Portfolio, 71, "Performance by Asset Class - Net of Fees"},
    {G::Portfolio, 72, "Performance by Asset Class - Gross of Fees"},
    {G::Portfolio, 75, "Performance by Security"},
    {G::Portfolio, 76, "Model by Asset Class"},
    {G::Portfolio, 77, "Model by Product Type"},
    {G::Portfolio, 78, "Model by Security"},
    {G::Product, 14, "Product Information"},
    {G::Product, 20, "Split History"},
    {G::Product, 21, "Price History"},
    {G::ToDo, 32, "To-Do List"},
    {G::Daily, 33, "Daily Schedule"},
    {G::Invoice, 27, "Invoice"},
    {G::Estimate, 30, "Estimate"},
    {G::TimeSheet, 29, "Timesheet"},
    {G::Receipt, 28, "Receipt"},
    {G::RetainerReceipt, 31, "Retainer Receipt"},
    {G::Managerial, 106, "Cross Reference Screening"},
    {G::Managerial, 100, "Account Value Changes, Point to Point"},
    {G::Managerial, 101, "Asset Allocation/Block Trading"},
    {G::Managerial, 102, "Assets Under Management"},
    {G::Managerial, 103, "Cash, External Flows"},
    {G::Managerial, 104, "Cash Flow Exceeding Threshold of 10%"},
    {G::Managerial, 105, "Cash, Sources and Uses"},
    {G::Managerial, 107, "Holdings Acquired..."},
    {G::Managerial, 108, "Master Transaction Summary"},
    {G::Managerial, 109, "Maturity and Expiration on Put/Call Dates"},
    {G::Managerial, 110, "Maturity and Expiration"},
    {G::Managerial, 111, "Performance, Group Composite"},
    {G::TradeBlotter, 60, "Trade Blotter"},
};

ReportTypeEntry entryOf(const CatalogueRow& row)
{
    const QString term = QString::fromLatin1(Vocabulary::ProjectTerm);
    QString name;
    // The null test has to come before the look at the first character. For a name with "+", only
    // the plus sign is dropped and the blank after it stays as the separator: with a term of
    // "Matter", "+ Plan" becomes "Matter Plan".
    if (!row.name)
        name = term;
    else if (row.name[0] == '+')
        name = term + QString::fromLatin1(row.name + 1);
    else
        name = QString::fromLatin1(row.name);
    return {row.group, ReportKind{row.code}, name};
}

} // namespace

QList<ReportTypeEntry> reportTypeCatalogue()
{
    QList<ReportTypeEntry> all;
    all.reserve(int(std::size(CatalogueRows)));
    for (const CatalogueRow& row : CatalogueRows)
        all.append(entryOf(row));
    return all;
}

QList<ReportTypeEntry> reportTypesOf(ReportGroupKind group)
{
    QList<ReportTypeEntry> types;
    // The whole table is scanned, so a group's rows need not stand together; a group without rows
    // gives an empty list.
    for (const CatalogueRow& row : CatalogueRows)
        if (row.group == group)
            types.append(entryOf(row));
    return types;
}

QString reportTypeName(ReportGroupKind group, ReportKind kind)
{
    // Group and code both have to match: code 13 has a name in the project group but gives an
    // empty text for the billing group. The name is built only for the row found.
    for (const CatalogueRow& row : CatalogueRows)
        if (row.group == group && row.code == code(kind))
            return entryOf(row).name;
    return {};
}

ReportKind shownReportType(ReportGroupKind group, ReportKind stored)
{
    // Starting from the stored type makes it the answer for a group that has no rows.
    ReportKind first = stored;
    bool any = false;
    for (const CatalogueRow& row : CatalogueRows) {
        if (row.group != group)
            continue;
        // A match wins wherever it stands, so the fallback is settled only after the full scan.
        // For the account group, a stored 19 comes back as 19 although 15 is listed first, while a
        // stored 3 matches no row and gives 15.
        if (row.code == code(stored))
            return stored;
        // Taken from the group's first row only; without the flag each later row would overwrite
        // it and the last type would be shown.
        if (!any)
            first = ReportKind{row.code};
        any = true;
    }
    return first;
}

} // namespace tavrell::reports
