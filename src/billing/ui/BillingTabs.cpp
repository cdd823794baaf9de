/*
 * Connects the buttons of a billing account's bills and ledger tabs to the lists inside them.
 * AccountListTab::make creates the list and calls prepare, which hands over the printing callback;
 * later, command offers a button to runRowCommand first and handles here what that did not take.
 */
#include "billing/ui/BillingTabs.h"

namespace tavrell::billing {

using recordview::TabButton;

InvoiceTab::InvoiceTab(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps, int helpContext,
                       BillReportRunner reports, std::function<void(Invoice& bills)> made)
    : AccountListTab(db, access, stamps, QStringLiteral("Invoice1"), helpContext, std::move(made)),
      m_reports(std::move(reports))
{
}

void InvoiceTab::prepare(Invoice& bills)
{
    if (m_reports)
        bills.setReportRunner(m_reports);
}

void InvoiceTab::command(TabButton button)
{
    // The list is null until make has run, so a button that comes earlier does nothing.
    Invoice* bills = list();
    if (!bills || recordview::runRowCommand(*bills, button))
        return;
    switch (button) {
    case TabButton::Extra: bills->AddPayment(); break;
    // Id 0 tells Invoice::tbPrint to take the list's current row.
    case TabButton::Print: bills->tbPrint(0, 0, false); break;
    case TabButton::SelectReports: bills->tbSelectPrint(); break;
    default: break;
    }
}

LedgerTab::LedgerTab(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps, int helpContext,
                     ReceiptPrinter receipts, std::function<void(Ledger& ledger)> made)
    : AccountListTab(db, access, stamps, QStringLiteral("Ledger1"), helpContext, std::move(made)),
      m_receipts(std::move(receipts))
{
}

void LedgerTab::prepare(Ledger& ledger)
{
    // An empty printer is not handed on: the ledger then keeps its own state.
    if (m_receipts)
        ledger.setReceiptPrinter(m_receipts);
}

void LedgerTab::command(TabButton button)
{
    Ledger* ledger = list();
    if (!ledger || recordview::runRowCommand(*ledger, button))
        return;
    switch (button) {
    case TabButton::Print: ledger->tbPrint(); break;
    case TabButton::SelectReports: ledger->tbSelectPrint(); break;
    default: break;
    }
}

} // namespace tavrell::billing
