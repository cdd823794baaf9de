/*
 * Runs the check for missing month end prices from question to answer. checkMonthEndPrices shows
 * the date dialog, which closes with OK only on a valid date, has missingPricesOn collect the gaps
 * for that date under a wait cursor, and hands the result to showMissingPrices. When that shows
 * nothing, a message says no price is missing; a DbError ends the command with its text.
 */
#include "positions/ui/MissingPricesCommand.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "positions/MissingPriceCheck.h"
#include "positions/ui/frmMIA_Prices.h"
#include "controls/ui/vText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace tavrell::positions {

MonthEndPriceDateDialog::MonthEndPriceDateDialog(const QDate& today, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Missing Month End Prices"));
    // The program's date field: a spin-section editor kept the day it showed
    // when a whole date was typed over it ("15 Oct 2026" became 30 Oct).
    txtDate = new controls::vText(this);
    txtDate->setTexttype(FieldType::Date);
    // The day before the first of this month: 15 March 2026 gives 28 February 2026, and any day in
    // January gives 31 December of the year before.
    txtDate->setText(QDateTime(QDate(today.year(), today.month(), 1).addDays(-1), QTime(0, 0)));
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &MonthEndPriceDateDialog::acceptDate);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Prices of:"), txtDate);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// An empty or unreadable field converts to an invalid QDate, which acceptDate relies on to refuse
// OK.
QDate MonthEndPriceDateDialog::date() const
{
    return txtDate->text().toDateTime().date();
}

void MonthEndPriceDateDialog::acceptDate()
{
    if (!date().isValid()) {
        txtDate->restoreDropped();  // refused as typed
        AppMsgBox(QStringLiteral("The date is not valid."), vbOKOnly);
        txtDate->setFocus();
        return;
    }
    accept();
}

void checkMonthEndPrices(DBase& db, const Visibility& visibility, QWidget* parent)
{
    MonthEndPriceDateDialog ask(QDate::currentDate(), parent);
    if (ask.exec() != QDialog::Accepted)
        return;
    MissingPriceList missing;
    try {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        missing = missingPricesOn(db, visibility, ask.date());
        QGuiApplication::restoreOverrideCursor();
    } catch (const DbError& e) {
        // Override cursors form a stack, so each set needs its restore; it comes before the
        // message box, which would otherwise show the wait cursor.
        QGuiApplication::restoreOverrideCursor();
        AppMsgBox(QStringLiteral("An error has occurred while reading the prices.\n(%1)").arg(e.text()), vbOKOnly);
        return;
    }
    if (!showMissingPrices(missing, parent))
        AppMsgBox(QStringLiteral("No price is missing on %1.").arg(FormatShortDate(ask.date())), vbOKOnly);
}

} // namespace tavrell::positions
