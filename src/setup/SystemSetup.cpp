/*
 * Reads the office's set-up into plain value structs, checks what is typed into its fields, and
 * saves it. The company details live in `sysinfo`, the billing arrangement in a row the caller
 * holds open, and the global values in the options store. A save receives the new values and,
 * optionally, those the dialog showed; with both, it writes only the differences, so that changes
 * stored meanwhile by another workstation stay. Since such a mix can put tiers out of order, the
 * bounds are checked again inside the transaction. Numbers kept as text are written by
 * `numberText` and read by `readNumber`, which also accepts the user's locale.
 */
#include "setup/SystemSetup.h"

#include "setup/UserOptions.h"

#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/OptionCatalogue.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/TypedEntries.h"

#include <QLocale>
#include <QStringList>
#include <span>

namespace tavrell::setup {

namespace {

// Commas read as the program writes them: thousands, three digits to a
// group after the first. "0,25" or "1,5" is a decimal comma of another
// locale's form; read as grouping it was 25 or 15.
bool groupedAsWritten(const QString& text)
{
    // Only the part before the point is examined: "1,234.50" gives the groups "1" and "234" and
    // passes, while "1,5" fails on its one-digit group. Text without a comma passes whatever it
    // holds, as judging the number itself is left to the parser.
    const qsizetype point = text.indexOf(u'.');
    const QStringList groups = (point < 0 ? text : text.left(point)).split(u',');
    if (groups.size() == 1)
        return true;
    const QString& first = groups.front();
    qsizetype lead = 0;
    // Counts digits from the end of the first group, so that a sign or symbol may stand before
    // them: "-12,345" has a lead of 2.
    while (lead < first.size() && first[first.size() - 1 - lead].isDigit())
        ++lead;
    if (lead < 1 || lead > 3)
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i) {
        const QString& group = groups[i];
        qsizetype digits = 0;
        while (digits < group.size() && group[digits].isDigit())
            ++digits;
        // Every later group needs exactly three digits. The last one may have other text after
        // them, which the parser then judges; a middle one may not.
        if (digits != 3 || (i + 1 < groups.size() && digits != group.size()))
            return false;
    }
    return true;
}

// Gives `fallback` when the option is missing or its text cannot be read as a number.
Currency storedNumber(const OptionsStore& options, int tag, const Currency& fallback)
{
    // Older offices stored the text as the user's locale wrote it.
    return readNumber(options.GetOption(tag, OptionSection::GlobalSetup, QString(), true).toString())
        .value_or(fallback);
}

Currency cellAmount(const RecSet& row, const QString& column)
{
    const QVariant value = row.Cols(column);
    if (value.userType() == qMetaTypeId<Currency>())
        return value.value<Currency>();
    // A cell that does not come as a Currency is read from its text; a null or unreadable one
    // counts as 0.
    return Currency::parse(value.toString()).value_or(Currency());
}

QVariant amount(const Currency& value)
{
    return QVariant::fromValue(value);
}

} // namespace

GlobalSetupValues readGlobalSetup(const OptionsStore& options)
{
    // The struct's own initial values serve as the defaults for options that are not stored. The
    // tags are fixed: 1 and 2 the ratings, 3 and 4 the two rates, 5 to 9 the margin bounds, 10 to
    // 15 the spreads. `globalTexts` writes by the same numbers, so the two must change together.
    GlobalSetupValues v;
    v.rating1 = options.GetOption(1, OptionSection::GlobalSetup, v.rating1, true).toString();
    v.rating2 = options.GetOption(2, OptionSection::GlobalSetup, v.rating2, true).toString();
    v.fundsInterest = storedNumber(options, 3, v.fundsInterest);
    v.callMoneyRate = storedNumber(options, 4, v.callMoneyRate);
    for (int i = 0; i < 5; ++i)
        v.marginBounds[size_t(i)] = storedNumber(options, 5 + i, v.marginBounds[size_t(i)]);
    for (int i = 0; i < 6; ++i)
        v.spreads[size_t(i)] = storedNumber(options, 10 + i, v.spreads[size_t(i)]);
    return v;
}

BillingArrangement readArrangement(const RecSet& row)
{
    // The numbered columns count from 1 and the arrays from 0, so `range1` lands in `ranges[0]`.
    // `writeSetup` stores the same columns under the same names; a field added here has to be
    // added there as well.
    BillingArrangement a;
    a.salesTax = cellAmount(row, QStringLiteral("SalesTax"));
    a.serviceTax = cellAmount(row, QStringLiteral("servTax"));
    a.due = row.Cols(QStringLiteral("due")).toInt();
    a.lateFees = row.Cols(QStringLiteral("latefees")).toBool();
    a.apr = cellAmount(row, QStringLiteral("Apr"));
    a.grace = row.Cols(QStringLiteral("grace")).toInt();
    a.compound = row.Cols(QStringLiteral("compound")).toBool();
    for (int i = 0; i < 6; ++i)
        a.ranges[size_t(i)] = cellAmount(row, QStringLiteral("range%1").arg(i + 1));
    for (int i = 0; i < 7; ++i)
        a.percents[size_t(i)] = cellAmount(row, QStringLiteral("percent%1").arg(i + 1));
    a.discount = cellAmount(row, QStringLiteral("discount"));
    a.cycle = row.Cols(QStringLiteral("Cycle")).toInt();
    a.household = row.Cols(QStringLiteral("household")).toBool();
    return a;
}

std::array<bool, 6> tiersInUse(const std::array<Currency, 6>& ranges)
{
    // The first tier is in use even when its range is 0. After it, the first range that is not
    // above 0 ends the chain: 100, 200, 0, 400 leaves only the first two in use, and the 400 is
    // ignored.
    std::array<bool, 6> inUse{};
    inUse[0] = true;
    for (size_t i = 1; i < 6; ++i)
        inUse[i] = inUse[i - 1] && ranges[i] > Currency();
    return inUse;
}

namespace {

/// The first bound in use (above 0) that lies below one before it, refused
/// in `wording` (%1 its place from 1, %2 the bound, %3 the highest before it).
std::optional<TierBoundRefusal> boundBelowAnEarlier(std::span<const Currency> bounds, std::span<const bool> inUse,
                                                    const QString& wording)
{
    // Starts at zero and takes each bound that passes. As a lower bound is refused at once, this
    // is also the last bound in use so far. Equal bounds are let through.
    Currency highest;
    for (size_t i = 0; i < bounds.size(); ++i) {
        if (!inUse[i] || bounds[i] <= Currency())
            continue;
        // The refusal carries the place from 0 and the wording shows it from 1: for 1000, 5000,
        // 3000 the index is 2 and the message names the third. The two amounts are filled in by
        // one call, so neither text is searched for place markers.
        if (bounds[i] < highest)
            return TierBoundRefusal{int(i), wording.arg(i + 1).arg(currencyText(bounds[i]), currencyText(highest))};
        highest = bounds[i];
    }
    return std::nullopt;
}

} // namespace

std::optional<TierBoundRefusal> tierBoundRefusal(const std::array<Currency, 6>& ranges,
                                                 const std::array<bool, 6>& inUse)
{
    return boundBelowAnEarlier(ranges, inUse,
                               QStringLiteral("Fee range %1 (%2) is below a range before it (%3). Enter the ranges "
                                              "from the lowest value up: the fee is charged at the first range the "
                                              "value is under, so this range would never apply."));
}

std::optional<TierBoundRefusal> marginBoundRefusal(const std::array<Currency, 5>& bounds)
{
    // Every margin bound counts as in use, and a zero is merely skipped. Unlike the fee ranges, a
    // bound after a zero is therefore still compared: 1000, 0, 500 is refused at the third.
    std::array<bool, 5> inUse;
    inUse.fill(true);
    return boundBelowAnEarlier(bounds, inUse,
                               QStringLiteral("\"To < (tier %1)\" (%2) is below a bound before it (%3). Enter the "
                                              "bounds from the lowest balance up: margin interest is charged at the "
                                              "first tier the debit balance is under, so this tier would never "
                                              "apply."));
}

Currency lastTierStart(const std::array<Currency, 6>& ranges, const std::array<bool, 6>& ticked)
{
    // The last tier begins where the one before it ends, at the range before the first unticked
    // one. With only the first two ticked that is `ranges[1]`; with all six ticked it is
    // `ranges[5]`. The first tick is not looked at, as the first tier is always there.
    for (size_t i = 1; i < 6; ++i)
        if (!ticked[i])
            return ranges[i - 1];
    return ranges[5];
}

QString currencyText(const Currency& amount)
{
    // As the program shows amounts elsewhere, zero included.
    return FormatFieldValue(amount.toDouble(), FieldType::Currency, 2, true);
}

QString tierCaption(const Currency& previousBound)
{
    return QStringLiteral("From ") + currencyText(previousBound) + QStringLiteral("   to <");
}

QString lastTierCaption(const Currency& start)
{
    return QStringLiteral("From ") + currencyText(start);
}

namespace {

using CompanyField = QString CompanyInfo::*;

std::span<const std::pair<const char*, CompanyField>> companyColumns()
{
    // One table serves both `readCompany` and `writeSetup`, so a column added here is read and
    // saved alike. It is static because the returned span only points to it.
    static const std::pair<const char*, CompanyField> columns[] = {
        {"Address", &CompanyInfo::Address},
        {"Disclaimer", &CompanyInfo::Disclaimer},
        {"companyemail", &CompanyInfo::companyemail},
        {"companyfax", &CompanyInfo::companyfax},
        {"CompanyName", &CompanyInfo::CompanyName},
        {"companyphone", &CompanyInfo::companyphone},
        {"companywebsite", &CompanyInfo::companywebsite},
    };
    return columns;
}

// Values 1 to 15 as they are stored.
QList<std::pair<int, QVariant>> globalTexts(const GlobalSetupValues& g)
{
    // The order of the entries is the same on each call, and `writeSetup` relies on that when it
    // compares entry i of two lists. Passing the numbers through `numberText` makes equal amounts
    // equal texts.
    QList<std::pair<int, QVariant>> values{{1, g.rating1}, {2, g.rating2}, {3, numberText(g.fundsInterest)},
                                           {4, numberText(g.callMoneyRate)}};
    for (int i = 0; i < 5; ++i)
        values.append({5 + i, numberText(g.marginBounds[size_t(i)])});
    for (int i = 0; i < 6; ++i)
        values.append({10 + i, numberText(g.spreads[size_t(i)])});
    return values;
}

/// The dialog checked the fee ranges as it showed them and writes only the
/// ones changed: beside a range another workstation stored meanwhile, a
/// changed one can lie below an earlier range, which would then never apply.
void refuseRangesStoredMeanwhile(DBase& db, const RecSet& row, const std::array<Currency, 6>& typed,
                                 const std::array<Currency, 6>& shown)
{
    // Read anew from the database, because `row` may still hold the values from when it was
    // opened.
    auto stored = db.OpenRecordset(QStringLiteral("SELECT * FROM billsetup WHERE id = ?"), {row.Cols(QStringLiteral("id"))});
    if (stored->eof())
        return;
    // Becomes the six ranges as they would stand after the save: the changed ones as typed, the
    // others as stored now. Say 100, 200, 300 were shown, the second has since been stored as 400,
    // and the user changes the third to 350. The result is 100, 400, 350, and the third is
    // refused.
    std::array<Currency, 6> ranges = typed;
    bool kept = false;
    bool changed = false;
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (typed[i] != shown[i]) {
            changed = true;
            continue;
        }
        ranges[i] = cellAmount(*stored, QStringLiteral("range%1").arg(i + 1));
        kept = kept || ranges[i] != shown[i];
    }
    // A conflict needs a change on both sides. With only one side changed, nothing from two
    // windows is mixed, and the check is left out.
    if (!kept || !changed)
        return;
    if (const auto below = tierBoundRefusal(ranges, tiersInUse(ranges)))
        throw DbError(DbError::Kind::Other, QStringLiteral("Another workstation has changed the fee ranges since this "
                                                           "window opened.  ")
                                                + below->text
                                                + QStringLiteral("  Open the set-up again to see the ranges as stored."));
}

void writeSetup(DBase& db, OptionsStore& options, RecSet* arrangementRow, const SetupWrite& write)
{
    // Spans all the parts below. An error in a later part leaves before `commit`, so the company
    // details or the arrangement written earlier are not kept either.
    DBase::Transaction tx(db);
    if (write.company) {
        QStringList columns;
        QVariantList values;
        // The column names come from the fixed table and the values are bound as parameters.
        // Without `companyShown` every column is written; with it, only the fields that differ,
        // and no statement runs when none does.
        for (const auto& [column, field] : companyColumns()) {
            const QString& value = (*write.company).*field;
            if (write.companyShown && (*write.companyShown).*field == value)
                continue;
            columns << QLatin1String(column) + QStringLiteral(" = ?");
            values << value;
        }
        if (!columns.isEmpty())
            db.Execute(QStringLiteral("UPDATE sysinfo SET ") + columns.join(QStringLiteral(", ")), values);
    }
    if (write.arrangement && arrangementRow) {
        const BillingArrangement& a = *write.arrangement;
        // Only the columns changed from what the dialog showed: a tax or a
        // term another workstation stored meanwhile stays.
        const BillingArrangement& was = write.arrangementShown ? *write.arrangementShown : a;
        // With nothing shown to compare with, `was` is the new arrangement itself and no column
        // looks changed; this flag then makes `set` write them all.
        const bool every = !write.arrangementShown;
        RecSet& row = *arrangementRow;
        // Without shown values all six ranges are written as given, so there is no mix with stored
        // ones to check.
        if (!every)
            refuseRangesStoredMeanwhile(db, row, a.ranges, was.ranges);
        row.Edit();
        const auto set = [&](const QString& column, const QVariant& value, bool changed) {
            if (every || changed)
                row.setCols(column, value);
        };
        set(QStringLiteral("SalesTax"), amount(a.salesTax), a.salesTax != was.salesTax);
        set(QStringLiteral("servTax"), amount(a.serviceTax), a.serviceTax != was.serviceTax);
        set(QStringLiteral("due"), a.due, a.due != was.due);
        set(QStringLiteral("latefees"), a.lateFees, a.lateFees != was.lateFees);
        set(QStringLiteral("Apr"), amount(a.apr), a.apr != was.apr);
        set(QStringLiteral("grace"), a.grace, a.grace != was.grace);
        set(QStringLiteral("compound"), a.compound, a.compound != was.compound);
        for (size_t i = 0; i < 6; ++i)
            set(QStringLiteral("range%1").arg(i + 1), amount(a.ranges[i]), a.ranges[i] != was.ranges[i]);
        for (size_t i = 0; i < 7; ++i)
            set(QStringLiteral("percent%1").arg(i + 1), amount(a.percents[i]), a.percents[i] != was.percents[i]);
        set(QStringLiteral("discount"), amount(a.discount), a.discount != was.discount);
        set(QStringLiteral("Cycle"), a.cycle, a.cycle != was.cycle);
        set(QStringLiteral("household"), a.household, a.household != was.household);
        row.Update();
    }
    // `SaveOptions` reports failure by returning false. Throwing turns that into a rollback of the
    // whole save, and into the rereading of the options in `saveSetup`.
    const auto refused = [] {
        return DbError(DbError::Kind::Other, QStringLiteral("The settings could not be saved."));
    };
    if (write.global) {
        QList<std::pair<int, QVariant>> values = globalTexts(*write.global);
        if (write.globalShown) {
            // A value left as shown is written only where none is stored (the
            // defaults shown then are stored for every reader).
            const QList<std::pair<int, QVariant>> shown = globalTexts(*write.globalShown);
            auto stored = db.OpenRecordset(QStringLiteral("SELECT * FROM options WHERE userid = 0 AND section = ?"),
                                           {OptionSection::GlobalSetup});
            // The tiers as they would stand after the save: it starts from the dialog's bounds,
            // and the loop puts in the stored one for each bound that is not written.
            std::array<Currency, 5> bounds = write.global->marginBounds;
            bool boundKept = false;
            bool boundChanged = false;
            // Runs backwards because entries are removed on the way. Removing one shifts only
            // entries already visited, so `values[i]` and `shown[i]` still belong to the same tag.
            for (qsizetype i = values.size() - 1; i >= 0; --i) {
                const QString storedText =
                    stored->eof() ? QString() : stored->Cols(QStringLiteral("value%1").arg(values[i].first)).toString();
                // When the office has no row for this section, each text is empty, nothing is
                // held, and all the values stay in the list to be written.
                const bool held = !storedText.isEmpty();
                const bool bound = values[i].first >= 5 && values[i].first <= 9;
                if (held && values[i].second.toString() == shown[i].second.toString()) {
                    if (bound) {
                        // Tags 5 to 9 map to places 0 to 4, so tag 7 is `bounds[2]`. A stored text
                        // that cannot be read leaves the dialog's bound in place for the check.
                        bounds[size_t(values[i].first - 5)] = readNumber(storedText).value_or(bounds[size_t(values[i].first - 5)]);
                        // Set even when the stored bound equals the one shown, so the tiers are
                        // checked whenever kept and written bounds stand side by side.
                        boundKept = true;
                    }
                    values.removeAt(i);
                } else if (bound) {
                    // A bound with nothing stored counts here too, even when the user left it as
                    // shown, since it is about to be written.
                    boundChanged = true;
                }
            }
            // The dialog checked the tiers as it showed them; beside a bound
            // another workstation stored meanwhile, a changed one can lie
            // below an earlier tier, which would then never apply.
            if (boundKept && boundChanged)
                if (const auto below = marginBoundRefusal(bounds))
                    throw DbError(DbError::Kind::Other,
                                  QStringLiteral("Another workstation has changed the margin tiers since this window "
                                                 "opened.  ")
                                      + below->text
                                      + QStringLiteral("  Open the set-up again to see the tiers as stored."));
        }
        // The list is empty when every value is stored already and left as shown; the options
        // store is then not called for this section.
        if (!values.isEmpty() && !options.SaveOptions(OptionSection::GlobalSetup, values, true))
            throw refused();
    }
    // Value 7 of another section: the same number under `GlobalSetup` is a margin bound, so the
    // section has to go with the tag.
    if (write.lookupPrefix && !options.SaveOptions(OptionSection::Options2, {{7, *write.lookupPrefix}}))
        throw refused();
    tx.commit();
}

} // namespace

CompanyInfo readCompany(DBase& db)
{
    CompanyInfo c;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM sysinfo"));
    // Without a row in `sysinfo` the struct is returned with its initial values.
    if (!rs->eof())
        for (const auto& [column, field] : companyColumns())
            c.*field = rs->Cols(QLatin1String(column)).toString();
    return c;
}

void saveSetup(DBase& db, OptionsStore& options, RecSet* arrangementRow, const SetupWrite& write)
{
    // The options store reports a refused write itself: held until the
    // transaction has ended, so that no message waits while it holds locks.
    HeldMessages held;
    try {
        writeSetup(db, options, arrangementRow, write);
    } catch (const DbError&) {
        // Unwinding has ended the transaction in `writeSetup` before this runs, so the options are
        // read as the rollback left them, not as the failed save had set them. The error then goes
        // on to the caller.
        rereadAfterRollback(options);
        throw;
    }
}

std::optional<Currency> readNumber(const QString& typed, bool whole)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The program's own form is tried first and wins where both could apply: "1.234" is a little
    // over one, even for a user whose locale groups thousands with a point.
    std::optional<Currency> value = groupedAsWritten(text) ? Currency::parse(text) : std::nullopt;
    if (!value) {
        // The user's own way of writing numbers ("1.234,5").
        const QLocale locale;
        bool ok = false;
        const double local = locale.toDouble(text, &ok);
        // The locale's number is written out with four decimals and brought into the program's
        // form. Where the comma is the decimal sign, 1234.5 becomes "1.234,5000" and then
        // "1234.5000". The group separators must go before the decimal sign is replaced, or the
        // new point would be removed with them.
        if (ok)
            value = Currency::parse(locale.toString(local, 'f', 4).remove(locale.groupSeparator())
                                        .replace(locale.decimalPoint(), QStringLiteral(".")));
    }
    // Judged by value and not by spelling: "3.0" passes as a whole number, "3.5" does not.
    if (value && whole && value->rounded(0) != *value)
        return std::nullopt;
    return value;
}

QString numberRefusal(const QString& field, bool whole)
{
    return whole ? QStringLiteral("Enter a whole number for \"%1\".").arg(field)
                 : QStringLiteral("Enter a number for \"%1\".").arg(field);
}

std::optional<QString> numberFieldRefusal(const QString& field, const QString& typed, bool whole, NumberSpan span)
{
    // Built ahead because two paths use it: a whole number that money can hold but the field
    // cannot, and one that is too large even for money.
    const QString tooLargeWhole = u'"' + field + QStringLiteral("\" is larger than the office can hold: the largest is ")
                                  + QLocale(QLocale::English, QLocale::UnitedStates).toString(LargestWholeNumber) + u'.';
    if (const auto value = readNumber(typed, whole)) {
        // Both sides are compared in Currency's raw units. The limit holds in both directions, and
        // a number too far below zero gets the same message.
        const std::int64_t largest = Currency::fromUnits(LargestWholeNumber).raw();
        if (whole && (value->raw() > largest || value->raw() < -largest))
            return tooLargeWhole;
        // A negative grace period or discount, a fee of more than the whole
        // account, can only be a slip of the keys; billing would charge it.
        if (span == NumberSpan::Percentage && (value->raw() < 0 || *value > Currency::fromUnits(100)))
            return QStringLiteral("Enter a number from 0 to 100 for \"%1\".").arg(field);
        if (span == NumberSpan::NotNegative && value->raw() < 0)
            return whole ? QStringLiteral("Enter a whole number of 0 or more for \"%1\".").arg(field)
                         : QStringLiteral("Enter a number of 0 or more for \"%1\".").arg(field);
        // Differs from `NotNegative` only at 0, which is refused here. For a whole number "1 or
        // more" says the same as "greater than 0".
        if (span == NumberSpan::Positive && value->raw() <= 0)
            return whole ? QStringLiteral("Enter a whole number of 1 or more for \"%1\".").arg(field)
                         : QStringLiteral("Enter a number greater than 0 for \"%1\".").arg(field);
        return std::nullopt;
    }
    // A number of the field's kind that only money cannot hold.
    const auto number = groupedAsWritten(typed.trimmed()) ? DecimalNumber::parse(typed.trimmed(), QLocale::c())
                                                          : std::nullopt;
    // Rounding to the field's decimals tells size from kind. A number that rounding leaves
    // unchanged has the right form, so its size is what failed. In a whole field "2.5" does
    // change, and gets the message asking for a whole number.
    if (number && number->rounded(whole ? 0 : 4).compare(*number) == 0)
        return whole ? tooLargeWhole : amountTooLargeText(field);
    return numberRefusal(field, whole);
}

QString numberText(const Currency& value)
{
    QString text = value.toString(4);
    // Zeros are cut only behind a decimal point, so that those of a whole amount survive. "2.5000"
    // becomes "2.5", while "100.0000" first becomes "100." and then loses the point as well.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

} // namespace tavrell::setup
