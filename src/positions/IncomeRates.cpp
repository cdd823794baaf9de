/*
 * Overlays stored option text on the values already in an IncomeRates and computes margin interest
 * from the result. Both loaders keep a value whose text is blank and throw on text that does not
 * parse, leaving the values read before it changed. MarginRate combines what the two loaders fill,
 * so both must run before stored settings count in full.
 */
#include "positions/IncomeRates.h"

#include "foundation/Options.h"

#include <cmath>

namespace tavrell::positions {

namespace {

constexpr int MoneyFundRateKey = 3;
constexpr int CallMoneyRateKey = 4;
constexpr int FirstMarginBoundKey = 5;
constexpr int FirstMarginSpreadKey = 10;

/// The stored text of a shared GlobalSetup value, or empty.
QString storedRate(const OptionsStore& options, int key)
{
    return options.GetOption(key, globalSetupSection(), QString(), /*shared*/ true).toString().trimmed();
}

[[noreturn]] void refuse(int key, const QString& text)
{
    // Section and text go in through one arg call, so a percent sign in the stored text is not
    // taken for a placeholder.
    throw RateSettingError(QStringLiteral("The setting %1 of %2 is not a number: \"%3\"")
                               .arg(key)
                               .arg(globalSetupSection(), text)
                               .toStdString());
}

void readRate(const OptionsStore& options, int key, double& rate)
{
    const QString text = storedRate(options, key);
    if (text.isEmpty())
        return;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        refuse(key, text);
    rate = value;
}

void readBound(const OptionsStore& options, int key, Currency& bound)
{
    const QString text = storedRate(options, key);
    if (text.isEmpty())
        return;
    const std::optional<Currency> value = Currency::parse(text);
    if (!value)
        refuse(key, text);
    bound = *value;
}

} // namespace

QString globalSetupSection()
{
    return QStringLiteral("GlobalSetup");
}

void LoadIncomeRates(const OptionsStore& options, IncomeRates& rates)
{
    readRate(options, MoneyFundRateKey, rates.moneyFundRate);
    readRate(options, CallMoneyRateKey, rates.callMoneyRate);
}

void LoadMarginTiers(const OptionsStore& options, IncomeRates& rates)
{
    for (size_t i = 0; i < rates.marginBounds.size(); ++i)
        readBound(options, FirstMarginBoundKey + int(i), rates.marginBounds[i]);
    for (size_t i = 0; i < rates.marginSpreads.size(); ++i)
        readRate(options, FirstMarginSpreadKey + int(i), rates.marginSpreads[i]);
}

double MarginRate(const IncomeRates& rates, Currency debt)
{
    size_t tier = 0;
    // Relies on ascending bounds. With the defaults, a debt of 10000 passes the first bound and
    // takes 1.75, giving 10.75; past the last bound, tier is 5, the extra spread.
    while (tier < rates.marginBounds.size() && !(debt < rates.marginBounds[tier]))
        ++tier;
    return rates.callMoneyRate + rates.marginSpreads[tier];
}

Currency CalcMarginInterest(const IncomeRates& rates, Currency balance)
{
    // Tiers compare sizes, so -12000 at 10.75 gives -107.50.
    const Currency debt = balance < Currency() ? -balance : balance;
    return balance.times(MarginRate(rates, debt) / 1200);
}

} // namespace tavrell::positions
