#pragma once

#include "billing/ui/Invoice.h"
#include "billing/ui/Ledger.h"
#include "foundation/ui/FlexGrid.h"
#include "recordview/ui/RecordTabs.h"

#include <QLayout>
#include <QString>
#include <functional>

namespace tavrell::billing {

/// A tab holding one of a billing account's lists (its bills, its retainer
/// ledger): made into its page, bound by the account's id and read in full,
/// read again when its change stamp moved.
template <class List>
class AccountListTab : public recordview::TabPage {
public:
    AccountListTab(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps, QString name, int helpContext,
                   std::function<void(List& list)> made)
        : m_db(db), m_access(access), m_stamps(stamps), m_name(std::move(name)), m_helpContext(helpContext),
          m_made(std::move(made))
    {
    }

    List* list() const { return m_list; }

    void make(QWidget* page) override
    {
        auto* list = new List(m_db, m_access, &m_stamps, page);
        list->setObjectName(m_name);
        list->setHelpContextIDKelv(m_helpContext);
        // The account's buttons lie below its tabs, not in the list's foot.
        list->grid()->setFootRoom(0);
        prepare(*list);
        list->AddCaptions();
        m_list = list;
        if (m_made)
            m_made(*list);
        page->layout()->addWidget(list);
    }
    bool bind(int id) override
    {
        if (!m_list)
            return false;
        m_list->setAccountId(id);
        m_list->ReFill(true, true);
        return true;
    }
    void recheck() override
    {
        if (m_list)
            m_list->CheckStatus();
    }
    QWidget* content() const override { return m_list; }

protected:
    /// What the kind hands its list before the captions (its printer).
    virtual void prepare(List& list) { (void)list; }

private:
    DBase& m_db;
    const shell::RecordAccess& m_access;
    ChangeStamps& m_stamps;
    QString m_name;
    int m_helpContext;
    std::function<void(List& list)> m_made;
    List* m_list = nullptr;
};

/// The bills tab: New is a new bill, Extra a payment, Print and Select
/// Reports print the selected bill (with the program's bill reports).
class InvoiceTab : public AccountListTab<Invoice> {
public:
    InvoiceTab(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps, int helpContext,
               BillReportRunner reports, std::function<void(Invoice& bills)> made);
    void command(recordview::TabButton button) override;

protected:
    void prepare(Invoice& bills) override;

private:
    BillReportRunner m_reports;
};

/// The retainer ledger tab: New, Edit and Delete its entries, Print and
/// Select Reports a receipt (with the program's receipt printer).
class LedgerTab : public AccountListTab<Ledger> {
public:
    LedgerTab(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps, int helpContext,
              ReceiptPrinter receipts, std::function<void(Ledger& ledger)> made);
    void command(recordview::TabButton button) override;

protected:
    void prepare(Ledger& ledger) override;

private:
    ReceiptPrinter m_receipts;
};

} // namespace tavrell::billing
