#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QDialogButtonBox;

namespace tavrell {
class DBase;
class Visibility;
}

namespace tavrell::positions {

/// Asks the month end whose prices to check: a date, the last day of the
/// previous month to start with.
class MonthEndPriceDateDialog : public QDialog {
    Q_OBJECT
public:
    explicit MonthEndPriceDateDialog(const QDate& today, QWidget* parent = nullptr);
    QDate date() const;

    QDateEdit* txtDate;
    QDialogButtonBox* buttons;
};

/// The Tools command "Missing Month End Prices": asks a date, lists the
/// products a report of that date would value without a price, and shows
/// them in "Missing Month End Prices", or says that none is missing.
void checkMonthEndPrices(DBase& db, const Visibility& visibility, QWidget* parent);

} // namespace tavrell::positions
