#pragma once

#include "positions/MissingPriceList.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tavrell::positions {

/// The help page of "Missing Month End Prices".
inline constexpr int MissingPricesHelpContext = 902;

/// "Missing Month End Prices": the products and dates for which a
/// valuation found no price, in the order they were found. It informs only;
/// the caller that valued the lots shows it when its list is not empty, and
/// "Close" hides it.
///
/// The controls are public for the tests, by the names the window carries.
class frmMIA_Prices : public QDialog {
    Q_OBJECT
public:
    explicit frmMIA_Prices(QWidget* parent = nullptr);

    /// Shows the lines of `list`: one row per line, the product id in each
    /// row's data; under them the accounts whose cash had no month end
    /// saved, when there are any. Without lines the notice and the list are
    /// hidden.
    void setList(const MissingPriceList& list);

    QLabel* NotifyText1;
    QLabel* CashText;
    QTreeWidget* List1;
    QPushButton* OKButton;
};

/// Shows `list` modally when it holds a line or an unsaved cash; returns whether it did.
bool showMissingPrices(const MissingPriceList& list, QWidget* parent);

} // namespace tavrell::positions
