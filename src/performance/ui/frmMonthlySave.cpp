/*
 * Runs the dialog that saves month-end account values and product prices. A Start button checks
 * the rights and the input, builds a request with progress callbacks and calls the save directly,
 * on the same thread. The callbacks update the status area and let events run, which is how a
 * Cancel click gets through while the save is working. Two flags carry the state: m_saving blocks
 * closing and decides what the status button does, and m_cancel is what the save asks for. After a
 * save the status area stays until Done brings the tabs back.
 */
#include "performance/ui/frmMonthlySave.h"

#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/SqlDialect.h"
#include "performance/BalanceSave.h"
#include "performance/PriceSave.h"
#include "positions/MissingPriceCheck.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavrell::performance {

namespace {

const QString FutureDate = QStringLiteral("Cannot save Account values for a future date.");
const QString SureOfRecordCash = QStringLiteral("Are you absolutely sure you want to use the Cash value in the Account Record?");

// 10 February 2024 gives 29 February 2024. An invalid date gives an invalid one.
QDate lastDayOf(const QDate& day)
{
    return QDate(day.year(), day.month(), day.daysInMonth());
}

// An empty field gives an invalid date, so callers test isValid before they compare; the time of
// day is dropped.
QDate dateIn(const controls::vText* field)
{
    return field->text().toDateTime().date();
}

controls::vText* dateField(QWidget* parent)
{
    auto* field = new controls::vText(parent);
    field->setTexttype(FieldType::Date);
    return field;
}

/// A group of options is one Tab stop, its chosen option, as in the program's
/// other dialogs: Qt stops at the group's first option in the tab order,
/// chosen or not. The others still take a click and the arrow keys.
void tabStopAtChosenOption(QRadioButton* option)
{
    const auto follow = [option](bool chosen) { option->setFocusPolicy(chosen ? Qt::StrongFocus : Qt::ClickFocus); };
    // The signal reports changes alone, so the state the option has now is applied by hand.
    follow(option->isChecked());
    QObject::connect(option, &QAbstractButton::toggled, option, follow);
}

/// Lets the Cancel click of the status area reach a running save.
void letEventsRun()
{
    // Handlers of this dialog can run inside this call, in the middle of a save. That is why
    // enterSaving disables the input first and why closing is refused while m_saving is set.
    QCoreApplication::processEvents();
}

} // namespace

// m_reference is the latest date the account save accepts: today if today ends a month, otherwise
// the end of last month. m_lifeEnd is the end of last month in either case. On 15 May both are 30
// April; on 31 May the reference is 31 May and the life end stays 30 April. Both are worked out
// once, so they do not move while the dialog is open.
frmMonthlySave::frmMonthlySave(DBase& db, const ChoiceCache& choices, const shell::RecordAccess& access,
                               const QDate& today, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_choices(choices)
    , m_access(access)
    , m_reference(today == lastDayOf(today) ? today : QDate(today.year(), today.month(), 1).addDays(-1))
    , m_lifeEnd(QDate(today.year(), today.month(), 1).addDays(-1))
{
    setWindowTitle(QStringLiteral("Month End Save"));
    setHelpContext(this, MonthEndSaveHelpContext);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    SSTab1 = new QTabWidget(this);
    auto* accountsTab = new QWidget;
    auto* accountsBox = new QGroupBox(QStringLiteral("Account(s) to be Saved"), accountsTab);
    optAllAccounts = new QRadioButton(QStringLiteral("&All"), accountsBox);
    optSelectedAcct = new QRadioButton(QStringLiteral("S&elected Account:"), accountsBox);
    LUTAccounts = new controls::LUText(db, accountsBox);
    LUTAccounts->setLookuptype(controls::LookupKind::Account);
    auto* accountsLayout = new QGridLayout(accountsBox);
    accountsLayout->addWidget(optAllAccounts, 0, 0);
    accountsLayout->addWidget(optSelectedAcct, 1, 0);
    accountsLayout->addWidget(LUTAccounts, 1, 1);

    auto* periodBox = new QGroupBox(QStringLiteral("Periods to Save"), accountsTab);
    optLife = new QRadioButton(QStringLiteral("&Life of Account(s)"), periodBox);
    optOneMonth = new QRadioButton(QStringLiteral("&One Month"), periodBox);
    vtxtOneMonth = dateField(periodBox);
    optUserDefined = new QRadioButton(QStringLiteral("&User Defined Period"), periodBox);
    lblStartingMonth = new QLabel(QStringLiteral("Starting Date"), periodBox);
    vtxtStartingMonth = dateField(periodBox);
    lblEndingMonth = new QLabel(QStringLiteral("Ending Date"), periodBox);
    vtxtEndingMonth = dateField(periodBox);
    auto* periodLayout = new QGridLayout(periodBox);
    periodLayout->addWidget(optLife, 0, 0);
    periodLayout->addWidget(optOneMonth, 1, 0);
    periodLayout->addWidget(vtxtOneMonth, 1, 1);
    periodLayout->addWidget(optUserDefined, 2, 0);
    periodLayout->addWidget(lblStartingMonth, 3, 0, Qt::AlignRight);
    periodLayout->addWidget(vtxtStartingMonth, 3, 1);
    periodLayout->addWidget(lblEndingMonth, 4, 0, Qt::AlignRight);
    periodLayout->addWidget(vtxtEndingMonth, 4, 1);

    auto* cashBox = new QGroupBox(QStringLiteral("Cash Value to be Saved"), accountsTab);
    optCalculate = new QRadioButton(QStringLiteral("&Calculate It"), cashBox);
    optAccountsCash = new QRadioButton(QStringLiteral("Account &Record's"), cashBox);
    auto* cashLayout = new QHBoxLayout(cashBox);
    cashLayout->addWidget(optCalculate);
    cashLayout->addWidget(optAccountsCash);

    btnStart = new QPushButton(QStringLiteral("&Start"), accountsTab);
    btnClose = new QPushButton(QStringLiteral("Close"), accountsTab);
    auto* accountButtons = new QHBoxLayout;
    accountButtons->addStretch();
    accountButtons->addWidget(btnStart);
    accountButtons->addWidget(btnClose);
    auto* accountsPage = new QVBoxLayout(accountsTab);
    accountsPage->addWidget(accountsBox);
    accountsPage->addWidget(periodBox);
    accountsPage->addWidget(cashBox);
    accountsPage->addLayout(accountButtons);
    SSTab1->addTab(accountsTab, QStringLiteral("Account Values"));

    auto* pricesTab = new QWidget;
    auto* note = new QLabel(
        QStringLiteral("Be certain that the prices currently in the product file are correct for the date entered below."),
        pricesTab);
    note->setWordWrap(true);
    auto* dateBox = new QGroupBox(QStringLiteral("&Period Date"), pricesTab);
    vtxtDatePrice = dateField(dateBox);
    (new QHBoxLayout(dateBox))->addWidget(vtxtDatePrice);
    btnStartPrice = new QPushButton(QStringLiteral("Start"), pricesTab);
    btnClosePrice = new QPushButton(QStringLiteral("Close"), pricesTab);
    auto* priceButtons = new QHBoxLayout;
    priceButtons->addStretch();
    priceButtons->addWidget(btnStartPrice);
    priceButtons->addWidget(btnClosePrice);
    auto* pricesPage = new QVBoxLayout(pricesTab);
    pricesPage->addWidget(note);
    pricesPage->addWidget(dateBox);
    pricesPage->addStretch();
    pricesPage->addLayout(priceButtons);
    SSTab1->addTab(pricesTab, QStringLiteral("Product Prices"));

    // A child of the dialog and not of a tab: enterSaving disables the whole tab widget, and
    // Cancel has to stay usable.
    grpStatus = new QGroupBox(QStringLiteral("Status"), this);
    lblAcctOrSymbol = new QLabel(QStringLiteral("Account"), grpStatus);
    txtAccountNum = new QLabel(grpStatus);
    // Account numbers, symbols and the summary are shown as they are, without being read as
    // markup.
    txtAccountNum->setTextFormat(Qt::PlainText);
    lblDate = new QLabel(QStringLiteral("Date"), grpStatus);
    txtDate = new QLabel(grpStatus);
    // The first bar counts accounts or products, the second the months of the current account.
    pbAcctsPrices = new QProgressBar(grpStatus);
    pbBalPeriods = new QProgressBar(grpStatus);
    btnCancelClose = new QPushButton(QStringLiteral("Cancel"), grpStatus);
    auto* statusLayout = new QGridLayout(grpStatus);
    statusLayout->addWidget(lblAcctOrSymbol, 0, 0);
    statusLayout->addWidget(txtAccountNum, 0, 1);
    statusLayout->addWidget(lblDate, 1, 0);
    statusLayout->addWidget(txtDate, 1, 1);
    statusLayout->addWidget(pbAcctsPrices, 2, 0, 1, 2);
    statusLayout->addWidget(pbBalPeriods, 3, 0, 1, 2);
    statusLayout->addWidget(btnCancelClose, 4, 1, Qt::AlignRight);
    grpStatus->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    layout->addWidget(grpStatus);
    // Makes the window follow the layout's size, so it grows when the status area appears and
    // shrinks when it is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The clicked signal does not fire on setChecked, so code that checks an option itself must
    // also call the matching slot, as the defaults below do.
    connect(optAllAccounts, &QRadioButton::clicked, this, &frmMonthlySave::chooseAccounts);
    connect(optSelectedAcct, &QRadioButton::clicked, this, &frmMonthlySave::chooseAccounts);
    for (QRadioButton* o : {optLife, optOneMonth, optUserDefined})
        connect(o, &QRadioButton::clicked, this, &frmMonthlySave::choosePeriod);
    connect(vtxtOneMonth->field(), &QLineEdit::editingFinished, this, &frmMonthlySave::checkOneMonth);
    connect(btnStart, &QPushButton::clicked, this, &frmMonthlySave::startAccountValues);
    connect(btnStartPrice, &QPushButton::clicked, this, &frmMonthlySave::startPrices);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClosePrice, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelClose, &QPushButton::clicked, this, &frmMonthlySave::cancelOrRestore);

    // The defaults are all accounts, one month, the reference date on both tabs and the cash of
    // the account record.
    optAllAccounts->setChecked(true);
    chooseAccounts();
    optOneMonth->setChecked(true);
    vtxtOneMonth->setText(QDateTime(m_reference, QTime(0, 0)));
    vtxtDatePrice->setText(QDateTime(m_reference, QTime(0, 0)));
    optAccountsCash->setChecked(true);
    // Comes after the period option is checked, because it reads the options to decide which date
    // fields are enabled.
    choosePeriod();

    // Runs after the defaults are set; later changes are followed through the signal.
    for (QRadioButton* option : findChildren<QRadioButton*>())
        tabStopAtChosenOption(option);
}

// More than appearance: startAccountValues takes the account from the lookup if it is enabled and
// otherwise saves all accounts.
void frmMonthlySave::chooseAccounts()
{
    LUTAccounts->setEnabled(optSelectedAcct->isChecked());
}

// Enables the date fields that belong to the chosen period and settles the cash choice. Leaving
// Life makes the record's cash available again but does not select it, so Calculate stays chosen
// until the user changes it.
void frmMonthlySave::choosePeriod()
{
    const bool userDefined = optUserDefined->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lblStartingMonth), static_cast<QWidget*>(lblEndingMonth)})
        w->setEnabled(userDefined);
    vtxtStartingMonth->setFieldEnabled(userDefined);
    vtxtEndingMonth->setFieldEnabled(userDefined);
    vtxtOneMonth->setFieldEnabled(optOneMonth->isChecked());
    if (optLife->isChecked())
        forceCalculate();
    else
        optAccountsCash->setEnabled(true);
}

// Used for the life of the accounts and for a user period whose two dates differ. Checking one
// option of the group unchecks the other. The record's option stays disabled until choosePeriod
// runs with a period other than Life.
void frmMonthlySave::forceCalculate()
{
    optCalculate->setChecked(true);
    optAccountsCash->setEnabled(false);
}

// Empties the field when the date lies after the reference: with a reference of 30 April, 2 May is
// refused. An unreadable date passes here and is refused by periodAccepted at Start.
void frmMonthlySave::checkOneMonth()
{
    const QDate day = dateIn(vtxtOneMonth);
    if (day.isValid() && day > m_reference) {
        AppMsgBox(FutureDate, vbOKOnly);
        vtxtOneMonth->setText(QVariant());
    }
}

// Asked by both Start buttons before anything is saved; a user without the posting right gets the
// message and the save ends there.
bool frmMonthlySave::mayPost()
{
    if (m_access.hasRight(Right::AccessToPostingOfTransactions))
        return true;
    AppMsgBox(QStringLiteral("You do not have the proper access for requested operation (Posting)."), vbOKOnly);
    return false;
}

// Checks the chosen period and asks about the cash source. It can also switch the cash option to
// Calculate, so it has to run before the request is built from the options.
bool frmMonthlySave::periodAccepted()
{
    // A date that does not read is refused as typed, not as an empty box.
    for (controls::vText* box : {vtxtStartingMonth, vtxtEndingMonth, vtxtOneMonth})
        box->restoreDropped();
    // No dates to check, as the save finds the months itself.
    if (optLife->isChecked()) {
        forceCalculate();
        return true;
    }
    if (optUserDefined->isChecked()) {
        const QDate start = dateIn(vtxtStartingMonth);
        const QDate end = dateIn(vtxtEndingMonth);
        if (!start.isValid()) {
            AppMsgBox(QStringLiteral("The 'Starting Date' is not valid."), vbOKOnly);
            return false;
        }
        if (!end.isValid()) {
            AppMsgBox(QStringLiteral("The 'Ending Date' is not valid."), vbOKOnly);
            return false;
        }
        if (start > end) {
            AppMsgBox(QStringLiteral("The 'Starting Date' MUST pre-date the 'Ending Date'."), vbOKOnly);
            return false;
        }
        // The start is not after the end at this point. If the start is too late, both are, and
        // the focus goes to the first field to correct.
        if (start > m_reference || end > m_reference) {
            AppMsgBox(FutureDate, vbOKOnly);
            (start > m_reference ? vtxtStartingMonth : vtxtEndingMonth)->field()->setFocus();
            return false;
        }
        // Compares days, not months: 1 April to 30 April is calculated as well, although it lies
        // in a single month.
        if (start != end) {
            forceCalculate();
            return true;
        }
        // One past day is the case where the record's cash could be saved for a date it may not
        // belong to, so the user confirms it. On the reference date itself no question is asked.
        if (start < m_reference && optAccountsCash->isChecked())
            return AppMsgBox(SureOfRecordCash, vbYesNo | vbQuestion) == vbYes;
        return true;
    }
    const QDate day = dateIn(vtxtOneMonth);
    // An empty field (a future date refused on leaving it) has no month to save.
    if (!day.isValid()) {
        AppMsgBox(QStringLiteral("The date of the month to save is not valid."), vbOKOnly);
        return false;
    }
    if (day > m_reference) {
        AppMsgBox(FutureDate, vbOKOnly);
        return false;
    }
    // Two questions in a row. Yes to the first switches to Calculate and goes on; No leads to the
    // second, where anything but Yes stops the save.
    if (day < m_reference && optAccountsCash->isChecked()) {
        if (AppMsgBox(QStringLiteral("The date you have selected is prior to the current date.  Would you like to "
                                     "calculate\r\nthe cash balances for the selected date rather than use the "
                                     "current account balances?"),
                      vbYesNo)
            == vbYes) {
            optCalculate->setChecked(true);
            return true;
        }
        return AppMsgBox(SureOfRecordCash, vbYesNo | vbQuestion) == vbYes;
    }
    return true;
}

// Looks for holdings without a price before the save begins and lets the user decide. A request
// lacking either date stands for the life of the accounts. With nothing missing it answers true
// without a question; a database error is shown and answers false, so no save starts on an
// unfinished check.
bool frmMonthlySave::missingPricesAccepted(const BalanceSaveRequest& request)
{
    // Every month end the save values, for the accounts it saves: those of
    // the period asked for; for the life of the accounts each month end from
    // the first account's opening month to last month, every account checked
    // only while it is open.
    const bool life = !request.start.isValid() || !request.end.isValid();
    positions::MissingPriceScope scope;
    scope.account = request.accountId;
    scope.openOnly = true;
    scope.untilClosed = life;
    QList<QDate> monthEnds;
    try {
        QDate first = request.start;
        QDate last = request.end;
        if (life) {
            // An account without an opening date counts from its first transaction, and the
            // earliest of these dates begins the range. An account chosen in the dialog narrows
            // the query to itself.
            QString sql = QStringLiteral("SELECT MIN(COALESCE(f.DateOpen, (SELECT MIN(t.transdate) FROM trans t "
                                         "WHERE t.acc_id = f.id))) FROM files f WHERE f.intype = 2");
            QVariantList params;
            if (request.accountId != 0) {
                sql += QStringLiteral(" AND f.id = ?");
                params << request.accountId;
            }
            first = SqlDialect::dateFromStorage(m_db.scalar(sql, params)).date();
            last = m_lifeEnd;
        }
        // Steps from one month end to the next by taking the last day of the month after it: from
        // 15 January to 31 March 2024 that is 31 January, 29 February and 31 March. An invalid
        // first date leaves the list empty, and then nothing is reported missing.
        if (first.isValid())
            for (QDate day = lastDayOf(first); day <= last; day = lastDayOf(day.addDays(1)))
                monthEnds << day;

        QStringList lines;
        for (const QDate& day : monthEnds) {
            const positions::MissingPriceList missing = positions::missingPricesOn(m_db, request.visibility, day, scope);
            if (missing.GetCount() == 0)
                continue;
            // Names at most ten symbols for a month end, to keep the message readable. With 13
            // missing, the line ends in "and 3 more"; with exactly ten, nothing is added.
            QStringList symbols;
            for (const positions::MissingPrice& line : missing.lines())
                if (symbols.size() < 10)
                    symbols << line.symbol;
            if (missing.GetCount() > symbols.size())
                symbols << QStringLiteral("and %1 more").arg(missing.GetCount() - symbols.size());
            lines << QStringLiteral("%1: %2").arg(QLocale().toString(day, QLocale::ShortFormat),
                                                  symbols.join(QStringLiteral(", ")));
        }
        if (lines.isEmpty())
            return true;
        const QString text =
            QStringLiteral("Prices are missing on %1 month end(s) of the save:\n\n%2\n\nThose holdings would be saved "
                           "with a market value of 0.00 (\"Missing Month End Prices\" lists them). Enter their prices "
                           "first, on the \"Product Prices\" tab or in Products.\n\nSave anyway?")
                .arg(lines.size())
                .arg(lines.join(u'\n'));
        // The second button, No, is the default, so pressing Enter without reading does not start
        // the save.
        return AppMsgBox(text, vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Month End Save")) == vbYes;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
}

// Puts the dialog into its saving state and must come before the save call. The tabs are disabled
// because events run during the save, and a second Start or a changed option must not get in.
void frmMonthlySave::enterSaving(const QString& what)
{
    m_saving = true;
    // Clears a cancel left from an earlier run, which would otherwise stop this one at its first
    // check.
    m_cancel = false;
    SSTab1->setEnabled(false);
    btnStart->setEnabled(false);
    btnClose->setEnabled(false);
    lblAcctOrSymbol->setText(what);
    txtAccountNum->clear();
    txtDate->clear();
    pbAcctsPrices->setValue(0);
    pbBalPeriods->setValue(0);
    btnCancelClose->setText(QStringLiteral("Cancel"));
    grpStatus->show();
    // The control that had the focus is disabled now, so the keyboard moves to Cancel.
    btnCancelClose->setFocus();
}

// The steps go from cheap to costly: right, period, price check, save. Nothing on the screen
// changes to the saving state until the user has agreed to all questions.
void frmMonthlySave::startAccountValues()
{
    if (!mayPost() || !periodAccepted())
        return;
    BalanceSaveRequest request;
    // 0 stands for all accounts.
    request.accountId = LUTAccounts->Enabled() ? LUTAccounts->id() : 0;
    request.readCash = !optCalculate->isChecked();
    request.visibility = m_access.visibility();
    // With Life neither branch runs and the request gets no dates. One Month keeps the typed day
    // as its end, while a user period is widened to whole months.
    if (optOneMonth->isChecked()) {
        const QDate day = dateIn(vtxtOneMonth);
        request.start = QDate(day.year(), day.month(), 1);
        request.end = day;
    } else if (optUserDefined->isChecked()) {
        const QDate start = dateIn(vtxtStartingMonth);
        request.start = QDate(start.year(), start.month(), 1);
        // 10 February to 5 April 2024 becomes 1 February to 30 April, and the field shows the new
        // end. This cannot pass the reference date, because that is itself a month end and the
        // typed end is not after it.
        request.end = lastDayOf(dateIn(vtxtEndingMonth));
        vtxtEndingMonth->setText(QDateTime(request.end, QTime(0, 0)));
    }
    if (!missingPricesAccepted(request))
        return;
    // The start is the first of a month here. 1 April to 30 April gives false, as 1 May lies after
    // the end; 1 March to 30 April gives true. For a single month the date and the month bar are
    // hidden.
    const bool months = optLife->isChecked() || request.start.addMonths(1) <= request.end;
    enterSaving(QStringLiteral("Account"));
    lblDate->setVisible(months);
    txtDate->setVisible(months);
    pbBalPeriods->setVisible(months);

    BalanceSaveProgress progress;
    // The callbacks hold this dialog, which outlives them because the save returns before this
    // method does.
    progress.accountsFound = [this](qint32 accounts) { pbAcctsPrices->setRange(0, accounts); };
    progress.accountStarted = [this](const QString& number, qint32 monthCount) {
        txtAccountNum->setText(number);
        txtDate->clear();
        // At least 1, because a range of 0 to 0 turns the bar into a busy indicator.
        pbBalPeriods->setRange(0, std::max(monthCount, 1));
        pbBalPeriods->setValue(0);
        letEventsRun();
    };
    progress.monthSaved = [this](const QDate& monthEnd) {
        txtDate->setText(QLocale().toString(monthEnd, QLocale::ShortFormat));
        // Held at the maximum if more months are reported than were announced.
        pbBalPeriods->setValue(std::min(pbBalPeriods->value() + 1, pbBalPeriods->maximum()));
        letEventsRun();
    };
    progress.accountDone = [this] { pbAcctsPrices->setValue(pbAcctsPrices->value() + 1); };
    // Reads the flag a Cancel click set while events were running. The save stops where it asks
    // for it, not at the moment of the click.
    progress.cancelRequested = [this] { return m_cancel; };

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const BalanceSaveResult result = DoBalanceSave(m_db, m_choices, request, progress);
    QGuiApplication::restoreOverrideCursor();
    // Cleared as soon as the save has returned: from here the status button restores the dialog
    // and the window can be closed again.
    m_saving = false;
    if (!result.message.isEmpty()) {
        AppMsgBox(result.message, vbOKOnly);
    } else {
        // What was skipped is said where the progress was shown.
        // A cancelled save says so, and which account it left saved in part.
        QString summary = QStringLiteral("%1 account(s) saved").arg(result.accountsSaved);
        // The parts are added as they apply, for example "Cancelled: 3 account(s) saved, 2 not
        // accessible."
        if (result.status == BalanceSaveStatus::Cancelled)
            summary.prepend(QStringLiteral("Cancelled: "));
        // The labels still hold the last account started and its last saved month, so they have to
        // be read before the summary replaces the account number below. Both texts go in with one
        // arg call, so a percent sign in the first is not taken for a placeholder.
        if (result.accountsSavedInPart > 0)
            summary += QStringLiteral(", %1 in part (%2 up to %3)")
                           .arg(result.accountsSavedInPart)
                           .arg(txtAccountNum->text(), txtDate->text());
        if (result.accountsNotLoaded > 0)
            summary += QStringLiteral(", %1 not accessible").arg(result.accountsNotLoaded);
        if (result.accountsWithoutMonths > 0)
            summary += QStringLiteral(", %1 without a complete month").arg(result.accountsWithoutMonths);
        txtAccountNum->setText(summary + u'.');
    }
    // The same button now closes the status area; see cancelOrRestore.
    btnCancelClose->setText(QStringLiteral("Done"));
}

void frmMonthlySave::startPrices()
{
    // No date, or one that does not read, is refused as typed: Start used to
    // do nothing without a word, and the box had dropped what was typed.
    vtxtDatePrice->restoreDropped();
    const QDate day = dateIn(vtxtDatePrice);
    // The rows of a day are found up to its next midnight, which after 31
    // December 9999 is no storable date: every save of that day added its
    // rows again.
    if (!day.isValid() || day.addDays(1).year() > 9999) {
        AppMsgBox(QStringLiteral("The 'Period Date' is not valid."), vbOKOnly);
        vtxtDatePrice->field()->setFocus();
        return;
    }
    if (!mayPost())
        return;
    // A day within the month is allowed after a question: 30 April passes at once, 29 April has to
    // be confirmed.
    if (day != lastDayOf(day)
        && AppMsgBox(QStringLiteral("The date is NOT the LAST day of the month.\n\nSave anyway?"), vbYesNo | vbQuestion)
               != vbYes)
        return;
    enterSaving(QStringLiteral("Symbol"));
    // A price save has a single date, so the date line and the month bar have nothing to show.
    // They are hidden after enterSaving, and startAccountValues sets their visibility anew for its
    // own run.
    lblDate->hide();
    txtDate->hide();
    pbBalPeriods->hide();

    PriceSaveProgress progress;
    progress.productsFound = [this](qint32 products) { pbAcctsPrices->setRange(0, products); };
    // Events run after a product is reported, so a Cancel click is noticed between products.
    progress.productSaved = [this](const QString& symbol) {
        txtAccountNum->setText(symbol);
        pbAcctsPrices->setValue(pbAcctsPrices->value() + 1);
        letEventsRun();
    };
    progress.cancelRequested = [this] { return m_cancel; };
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const PriceSaveResult result = DoPriceSave(m_db, day, progress);
    QGuiApplication::restoreOverrideCursor();
    m_saving = false;
    // No summary is built here: the status area keeps the last symbol reported, and a message
    // appears if the save returned one.
    if (!result.message.isEmpty())
        AppMsgBox(result.message, vbOKOnly);
    btnCancelClose->setText(QStringLiteral("Done"));
}

// One button with two roles. During a save it sets the flag and leaves the rest to the running
// save; afterwards, as Done, it hides the status area and enables the input again. The options and
// dates keep what they had.
void frmMonthlySave::cancelOrRestore()
{
    if (m_saving) {
        m_cancel = true;
        return;
    }
    grpStatus->hide();
    SSTab1->setEnabled(true);
    btnStart->setEnabled(true);
    btnClose->setEnabled(true);
    // Done had the focus and is hidden now: the keyboard goes on at the
    // Start of the tab shown, not on no control at all.
    (SSTab1->currentIndex() == 1 ? btnStartPrice : btnStart)->setFocus();
}

void frmMonthlySave::closeEvent(QCloseEvent* event)
{
    // Closing in the middle of a save would leave it running on a dead window.
    if (m_saving) {
        // Ignoring the event keeps the window open; the user cancels first and closes after the
        // save has returned.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so the guard of closeEvent is needed a second time.
void frmMonthlySave::reject()
{
    if (!m_saving)
        QDialog::reject();
}

// Runs the dialog modally and returns when it is closed. The current date is taken once on
// opening, and the access object must live until then.
void ShowMonthlySave(DBase& db, const shell::RecordAccess& access, QWidget* parent)
{
    frmMonthlySave dialog(db, sessionChoices(), access, QDate::currentDate(), parent);
    dialog.exec();
}

} // namespace tavrell::performance
