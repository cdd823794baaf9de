#pragma once

#include "exchange/ExchangeOperations.h"
#include "foundation/Currency.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tavrell::exchange {

/// One line of a ledger journal: a transaction's journal line or one of its splits.
struct JournalLine {
    bool journal = true;   ///< false for a split
    QString type;          ///< the transaction type name ("Invoice", "Payment", "Deposit" ...)
    QDate date;
    QString account;
    Currency amount;       ///< at whole cents
    QString memo;
};

/// One general-journal transaction: its journal line first, then its splits,
/// which sum to minus the journal line's amount.
using JournalTransaction = QList<JournalLine>;

/// The ledger accounts the user names on the Reporting Period page, by the
/// option IO tags of their boxes.
struct LedgerAccounts {
    QString receivable;    ///< 4: "Accounts Receivable Asset Account"
    QString bank;          ///< 3: "Bank Account for Payment Deposits"
    QString services;      ///< 5: "Products/Services"
    QString expenses;      ///< 6
    QString interest;      ///< 7
    QString taxes;         ///< 8
    QString adjustments;   ///< 12: adjustments, refunds, finance charges and opening balances
    QString trust;         ///< 9: retainers of accounts without a retainer book

    static LedgerAccounts fromTags(const QHash<int, QString>& byTag);
};

/// One row of `invoice` as the ledger export reads it.
struct LedgerBill {
    QDate date;
    int type = 0;          ///< InvoiceType
    QString number;        ///< inumber
    Currency total, interest, services, expenses, taxSales, taxServices;
    QString account;       ///< the billing account's accnum
};

/// One row of `funds` as the ledger export reads it.
struct LedgerRetainerEntry {
    QDate date;
    int type = 0;          ///< billing::FundsType
    QString text;
    Currency amount;
    QString book;          ///< the retainer book's name; empty for none
    QString account;       ///< the billing account's accnum
};

/// The billing ledger export: posts the bills, payments and adjustments
/// (every invoice row but estimates and time sheets) and the retainer
/// entries of a period, of the billing accounts whose contacts belong to
/// the chosen employee (or to every employee the user may see), as general
/// journal transactions: an IIF journal for the accounting program (tab
/// separated, Windows-1252) or a comma-separated file (RFC 4180, UTF-8).
/// Every amount is whole cents; a transaction's splits sum to minus its
/// journal line exactly. Each row moves the receivable or the retainer the
/// way billing books it: a credit adjustment or a refund lowers the
/// receivable, an opening retainer balance is money held like a deposit.
class LedgerExport {
public:
    /// "TL: ", the head of every memo.
    static QString MemoHeader() { return QStringLiteral("TL: "); }

    /// The transactions of one invoice row (a sale gives two: the sale and its payment).
    static QList<JournalTransaction> billTransactions(const LedgerBill& bill, const LedgerAccounts& accounts);
    /// The transaction of one retainer entry.
    static JournalTransaction retainerTransaction(const LedgerRetainerEntry& entry, const LedgerAccounts& accounts);

    /// Runs the export of `request` (mode 2 IIF, mode 3 CSV; the period from
    /// the start of `start` to the end of `end`). Throws ExportError when the
    /// file or the database refuses (no file is left then), ExportCancelled
    /// when the user cancels.
    static void ExportBilling(DBase& db, const ExportRequest& request);
};

} // namespace tavrell::exchange
