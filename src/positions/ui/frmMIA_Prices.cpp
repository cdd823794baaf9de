#include "positions/ui/frmMIA_Prices.h"

#include "foundation/DateText.h"
#include "foundation/Twips.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace tavrell::positions {

frmMIA_Prices::frmMIA_Prices(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Missing Month End Prices"));
    setFixedSize(pixelsFromTwips(5070), pixelsFromTwips(3465));

    NotifyText1 = new QLabel(QStringLiteral("Below are the Products and their respective month end prices that "
                                            "are missing and preventing an accurate results."),
                             this);
    NotifyText1->setWordWrap(true);
    NotifyText1->setGeometry(pixelsFromTwips(240), pixelsFromTwips(240), pixelsFromTwips(4575), pixelsFromTwips(495));

    // The list's own header stands for the old column heading label.
    List1 = new QTreeWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setColumnCount(2);
    List1->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Date")});
    List1->setRootIsDecorated(false);
    List1->setSortingEnabled(false);
    List1->header()->setStretchLastSection(true);
    List1->setGeometry(pixelsFromTwips(240), pixelsFromTwips(960), pixelsFromTwips(3015), pixelsFromTwips(2250));
    List1->setColumnWidth(0, pixelsFromTwips(1700));

    OKButton = new QPushButton(QStringLiteral("Close"), this);
    OKButton->setGeometry(pixelsFromTwips(3600), pixelsFromTwips(2640), pixelsFromTwips(1215), pixelsFromTwips(375));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void frmMIA_Prices::setList(const MissingPriceList& list)
{
    List1->clear();
    for (const MissingPrice& line : list.lines()) {
        auto* item = new QTreeWidgetItem(List1, {line.symbol, FormatShortDate(line.date)});
        item->setData(0, Qt::UserRole, line.prodId);
    }
}

bool showMissingPrices(const MissingPriceList& list, QWidget* parent)
{
    if (list.GetCount() < 1)
        return false;
    // The wait cursor of the valuation must not stay over the list.
    const bool waiting = QGuiApplication::overrideCursor() != nullptr;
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
