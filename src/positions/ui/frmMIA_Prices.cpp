/*
 * Shows the result of a valuation that lacked prices: a row per missing price, and a note on
 * accounts whose cash had no saved month end. showMissingPrices is the way in; it skips an empty
 * list, otherwise fills the window through setList and runs it modally. Either part of the window
 * can be hidden, so setList decides what is visible from what the list holds.
 */
#include "positions/ui/frmMIA_Prices.h"

#include "foundation/DateText.h"
#include "foundation/Twips.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::positions {

frmMIA_Prices::frmMIA_Prices(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Missing Month End Prices"));
    setHelpContext(this, MissingPricesHelpContext);
    // A twip is 1/1440 inch, so at 96 dpi 5070 by 3465 twips make 338 by 231 pixels.
    setMinimumSize(pixelsFromTwips(5070), pixelsFromTwips(3465));

    NotifyText1 = new QLabel(QStringLiteral("Below are the Products and their respective month end prices that "
                                            "are missing and preventing an accurate results."),
                             this);
    NotifyText1->setWordWrap(true);

    // The list's own header stands for the old column heading label.
    List1 = new QTreeWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setColumnCount(2);
    List1->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Date")});
    List1->setRootIsDecorated(false);
    // Rows keep the order in which the valuation found them; sorting would reorder them as they
    // are added.
    List1->setSortingEnabled(false);
    List1->header()->setStretchLastSection(true);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List1->setMinimumWidth(pixelsFromTwips(3015));
    List1->setColumnWidth(0, pixelsFromTwips(1500));

    OKButton = new QPushButton(QStringLiteral("Close"), this);
    OKButton->setMinimumWidth(pixelsFromTwips(1215));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    CashText = new QLabel(this);
    CashText->setObjectName(QStringLiteral("CashText"));
    CashText->setWordWrap(true);
    CashText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stays hidden until setList finds accounts to report.
    CashText->hide();
    // The note stands under the list, beside Close: alone (no prices
    // missing) it is read first, not below the button.
    auto* listAndNote = new QVBoxLayout;
    listAndNote->addWidget(List1, 1);
    listAndNote->addWidget(CashText);
    auto* row = new QHBoxLayout;
    row->addLayout(listAndNote, 1);
    row->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NotifyText1);
    layout->addLayout(row, 1);
}

void frmMIA_Prices::setList(const MissingPriceList& list)
{
    // Clearing first lets the same window take another list; the tree owns its items and deletes
    // them here.
    List1->clear();
    for (const MissingPrice& line : list.lines()) {
        auto* item = new QTreeWidgetItem(List1, {line.symbol, FormatShortDate(line.date)});
        // The row shows the symbol alone, so the product id travels with it unseen.
        item->setData(0, Qt::UserRole, line.prodId);
    }
    // A list holding only the cash note has no products to point at: the
    // notice and its empty list would say prices were missing.
    const bool prices = !list.lines().isEmpty();
    NotifyText1->setVisible(prices);
    List1->setVisible(prices);
    const int accounts = list.unsavedCashAccounts();
    // With 0 accounts the label is hidden and its old text left alone; 1 gives "1 account" and 3
    // gives "3 accounts".
    CashText->setVisible(accounts > 0);
    if (accounts > 0)
        CashText->setText(QStringLiteral("No month end was saved on %1 for %2: their cash, taken from that month end, "
                                         "is shown as 0.00.")
                              .arg(FormatShortDate(list.unsavedCashDay()),
                                   accounts == 1 ? QStringLiteral("1 account")
                                                 : QStringLiteral("%1 accounts").arg(accounts)));
}

bool showMissingPrices(const MissingPriceList& list, QWidget* parent)
{
    if (list.isEmpty())
        return false;
    // The wait cursor of the valuation must not stay over the list.
    const bool waiting = QGuiApplication::overrideCursor() != nullptr;
    // The arrow is pushed on top of the wait cursor instead of replacing it, so the single restore
    // after exec() gives the caller its wait cursor back. Without an override cursor on entry
    // nothing is pushed, and nothing may be popped.
    if (waiting)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    frmMIA_Prices window(parent);
    window.setList(list);
    window.exec();
    if (waiting)
        QGuiApplication::restoreOverrideCursor();
    return true;
}

} // namespace tavrell::positions
