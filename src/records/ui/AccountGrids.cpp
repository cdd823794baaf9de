/*
 * Describes the record grids of the account view's tabs: for each, a table with its owner column,
 * the commands offered and the columns in display order. setUpAccountGrid picks the description by
 * tab and then adds the help page and captions that the four grids share. The two related-record
 * set-ups can also be called directly for other kinds of file, and then those last two steps are
 * left to the caller. In each grid InitGrid comes first, then the columns, beginning with the row
 * key.
 */
#include "records/ui/AccountGrids.h"

#include "controls/GridColumn.h"
#include "controls/ui/genGrid.h"

namespace tavrell::records {

namespace {

namespace GridAlignment = controls::GridAlignment;
using controls::GridColumnRequest;
namespace GridColumnType = controls::GridColumnType;
using GridSortKind = controls::GridSortKind;

// Width 0 keeps the key out of sight while each row still carries its id. It goes first in every
// grid here, so it counts when columns are addressed by position.
GridColumnRequest keyColumn()
{
    return {.column = QStringLiteral("id"), .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number};
}

// A money column of the month-end values: right-aligned, sorted as numbers of the text.
GridColumnRequest balanceAmount(const char* header, const char* column, int width = 1150)
{
    // Headers and column names are read as Latin-1, so a literal with characters beyond that set
    // would come out wrong.
    return {.header = QString::fromLatin1(header), .column = QString::fromLatin1(column), .width = width,
            .type = GridColumnType::Currency, .alignment = GridAlignment::Right, .sort = GridSortKind::PaddedNumber};
}

// No sort column is requested, because `preSort` goes with rows that already arrive in order.
// Whoever changes the query's order therefore changes what the user sees. Rows come in batches of
// 30.
void trades(controls::genGrid& grid)
{
    // The query orders the trades (newest first, by product and type within a day).
    grid.InitGrid({.stamps = ChangeKind::Accounts,
                   .table = QStringLiteral("trans"),
                   .ownerColumn = QStringLiteral("acc_id"),
                   .canNew = true,
                   .canEdit = true,
                   .canDelete = true,
                   .preSort = true,
                   .batches = true,
                   .batchSize = 30});
    // Shortens the right-aligned number columns. Callers that give no decimals pass on -1, and
    // Quantity is the one column here that asks for zeros to be shown.
    const auto number = [](const char* header, const char* column, int width, int type, GridSortKind sort,
                           int decimals = -1, bool showZero = false) {
        return GridColumnRequest{.header = QString::fromLatin1(header), .column = QString::fromLatin1(column),
                                 .width = width, .type = type, .alignment = GridAlignment::Right, .sort = sort,
                                 .decimals = decimals, .showZero = showZero};
    };
    grid.AddCol(keyColumn());
    grid.AddCol({.header = QStringLiteral("Type"), .column = QStringLiteral("typeoftrans"), .width = 1250,
                 .type = GridColumnType::TransType});
    grid.AddCol({.header = QStringLiteral("Product"), .column = QStringLiteral("prod_id"), .width = 1250,
                 .type = GridColumnType::Product});
    grid.AddCol(number("Quantity", "bsquant", 1150, GridColumnType::Quantity, GridSortKind::Number, 4, true));
    grid.AddCol(number("Price", "unitprice", 850, GridColumnType::Currency, GridSortKind::PaddedNumber, 4));
    // Net names the same column as Price. The type NetAmount is what sets the two apart, so the
    // type must not be changed to plain Currency.
    grid.AddCol(number("Net", "unitprice", 1150, GridColumnType::NetAmount, GridSortKind::PaddedNumber));
    grid.AddCol({.header = QStringLiteral("Date"), .column = QStringLiteral("transdate"), .width = 1000,
                 .type = GridColumnType::Date, .sort = GridSortKind::Date});
    grid.AddCol({.header = QStringLiteral("Entered"), .column = QStringLiteral("dateentered"), .width = 1000,
                 .type = GridColumnType::Date, .sort = GridSortKind::Date});
    grid.AddCol(number("On Hand", "qonhand", 1150, GridColumnType::Number, GridSortKind::Number, 4));
    grid.AddCol(number("At Home", "qathome", 1150, GridColumnType::Number, GridSortKind::Number, 4));
    grid.AddCol({.header = QStringLiteral("Flags"), .column = QStringLiteral("flags"), .width = 850,
                 .type = GridColumnType::TransFlags});
    grid.AddCol(number("Buy ID", "buyid", 850, GridColumnType::Number, GridSortKind::Number));
    // The id appears a second time, now with a width, since the key column at the front is hidden.
    grid.AddCol(number("ID", "id", 850, GridColumnType::Number, GridSortKind::Number));
    // This is a position, not a name: it follows the order of the AddCol calls above, so a column
    // inserted near the front means adjusting it.
    grid.TextTipColumn = 1;
    grid.TipOnTruncatedOnly = true;
}

// The request grants no new, edit or delete command, unlike the other grids here; the extra
// command is the one it names.
void balances(controls::genGrid& grid)
{
    // The query reads the composite rows, newest first; "Expand/Contract"
    // shows a month's asset classes below its row.
    grid.InitGrid({.stamps = ChangeKind::Accounts,
                   .table = QStringLiteral("balance"),
                   .ownerColumn = QStringLiteral("accid"),
                   .useExtra = true,
                   .extraCaption = QStringLiteral("Expand/Contract"),
                   .preSort = true,
                   .batches = true,
                   .batchSize = 30});
    // The key, Date and Type have to stay the first three columns, in this order, because
    // BalanceFrozenColumns is a plain count of 3.
    grid.AddCol(keyColumn());
    grid.AddCol({.header = QStringLiteral("Date"), .column = QStringLiteral("end_date"), .width = 1000,
                 .type = GridColumnType::Date, .sort = GridSortKind::Date});
    grid.AddCol({.header = QStringLiteral("Type"), .column = QStringLiteral("bal_type"), .width = 850,
                 .type = GridColumnType::BalanceType, .sort = GridSortKind::Number});
    grid.AddCol(balanceAmount("Free Cash", "cash_balance"));
    grid.AddCol(balanceAmount("Market Val", "market_val"));
    grid.AddCol(balanceAmount("Contributions", "Contributions"));
    grid.AddCol(balanceAmount("Withdrawals", "Withdrawals"));
    grid.AddCol(balanceAmount("Fees", "Fees", 850));
    grid.AddCol(balanceAmount("Interest", "interest_paid"));
    grid.AddCol(balanceAmount("Dividends", "dividends_paid"));
    grid.AddCol(balanceAmount("Accr. Interest", "accrued_int"));
    grid.AddCol(balanceAmount("Accr. Dividends", "accrued_div"));
    grid.AddCol(balanceAmount("Cap. Gains", "capital_gains"));
    grid.AddCol(balanceAmount("Cap. Returns", "capital_returns"));
    grid.AddCol(balanceAmount("Cap. Base Correction", "cap_base_correction"));
}

} // namespace

// The relation list and the change kind come from the caller, so files of different kinds can
// share this grid. Table and owner column are fixed: the rows are always found by `accid` in
// `relpple`.
void setUpRelatedPeopleGrid(controls::genGrid& grid, ChangeKind stamps, int relationType)
{
    grid.InitGrid({.stamps = stamps,
                   .table = QStringLiteral("relpple"),
                   .ownerColumn = QStringLiteral("accid"),
                   .canNew = true,
                   .canEdit = true,
                   .canDelete = true,
                   .useExtra = true,
                   .extraCaption = QStringLiteral("&Go to Person"),
                   .sortColumn = 1,
                   .sortAscending = false});
    grid.AddCol(keyColumn());
    // The caller's relation type is used directly as the column type, so it has to be a
    // GridColumnType value such as AccountRelation.
    grid.AddCol({.header = QStringLiteral("Relation"), .column = QStringLiteral("relation"), .width = 2000,
                 .type = relationType});
    // The extra mark belongs on the column holding the contact, the one that "Go to Person" is
    // about.
    grid.AddCol({.header = QStringLiteral("Contact"), .column = QStringLiteral("clientid"), .width = 2000,
                 .type = GridColumnType::Contact, .extra = true});
    grid.AddCol({.header = QStringLiteral("Notes"), .column = QStringLiteral("thetext"), .width = 100000});
    // Points at the notes, whose text is likely to be longer than the visible part of the column.
    // Keep it in step with the AddCol order.
    grid.TextTipColumn = 3;
}

void setUpRelatedDocumentsGrid(controls::genGrid& grid, ChangeKind stamps)
{
    grid.InitGrid({.stamps = stamps,
                   .table = QStringLiteral("reldocs"),
                   .ownerColumn = QStringLiteral("accid"),
                   .canNew = true,
                   .canEdit = true,
                   .canDelete = true,
                   .useExtra = true,
                   .extraCaption = QStringLiteral("&Open Attachment"),
                   .sortColumn = 1,
                   .sortAscending = false});
    grid.AddCol(keyColumn());
    grid.AddCol({.header = QStringLiteral("Attachment"), .column = QStringLiteral("attach"), .width = 3000,
                 .type = GridColumnType::FileName, .extra = true});
    grid.AddCol({.header = QStringLiteral("Description"), .column = QStringLiteral("thetext"), .width = 100000});
    // The second command is set through its own calls after InitGrid, whose request here carries
    // only the first command's caption. It starts disabled, and setUpAccountGrid does not enable
    // it either.
    grid.setExtra2Caption(QStringLiteral("Ema&il Attachment"));
    grid.setExtra2Enabled(false);
    grid.TextTipColumn = 2;
}

void setUpAccountGrid(controls::genGrid& grid, AccountTab tab)
{
    switch (tab) {
    case AccountTab::RelatedContacts:
        setUpRelatedPeopleGrid(grid, ChangeKind::Accounts, GridColumnType::AccountRelation);
        break;
    case AccountTab::Activity:
        trades(grid);
        break;
    case AccountTab::Balance:
        balances(grid);
        break;
    case AccountTab::Documents:
        setUpRelatedDocumentsGrid(grid, ChangeKind::Accounts);
        break;
    // Tabs without a record grid leave here, before the help page and captions are set, so the
    // grid passed in stays untouched.
    default:
        return;
    }
    grid.setHelpContextIDKelv(AccountsHelpContext);
    // The captions come last, when all columns of the chosen grid have been added with their
    // headers.
    grid.AddCaptions();
}

} // namespace tavrell::records
