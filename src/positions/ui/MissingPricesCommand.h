#pragma once

#include <QDate>
#include <QDialog>

class QDialogButtonBox;

namespace tavrell {
class DBase;
class Visibility;
}

namespace tavrell::controls {
class vText;
}

namespace tavrell::positions {

/// Asks the month end whose prices to check: a date, the last day of the
/// previous month to start with, typed as every date field of the program
/// takes it; OK without a date says so and keeps the dialog open.
class MonthEndPriceDateDialog : public QDialog {
    Q_OBJECT
public:
    explicit MonthEndPriceDateDialog(const QDate& today, QWidget* parent = nullptr);
    QDate date() const;

    controls::vText* txtDate;
    QDialogButtonBox* buttons;

private:
    void acceptDate();
};

/// The Tools command "Missing Month End Prices": asks a date, lists the
/// products a report of that date would value without a price, and shows
/// them in "Missing Month End Prices", or says that none is missing.
void checkMonthEndPrices(DBase& db, const Visibility& visibility, QWidget* parent);

} // namespace tavrell::positions
