/*
 * Holds a report's result table in memory: named columns, rows filled through a current position,
 * and sort keys. Cells lie in one block and m_slotOfRow maps rows to slots in it, so Sort reorders
 * slot numbers and leaves the cells in place. For a sort, planKeys turns the descriptors into
 * KeyPlans, which read cells into SortValues and compare those. Columns come first, then AddNew
 * and setCols for the rows, then Sort; adding a column later blanks the cells. Bad positions,
 * unknown names and unreadable cells throw CatalogError.
 */
#include "catalog/RptContainer.h"

#include "catalog/CatalogError.h"
#include "foundation/FieldFormat.h"
#include "foundation/Currency.h"
#include "foundation/DecimalNumber.h"
#include "foundation/RecSet.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tavrell::catalog {

namespace {

[[noreturn]] void outOfRange(const QString& what)
{
    throw CatalogError(CatalogError::Kind::OutOfRange, QStringLiteral("Subscript out of range: ") + what);
}

[[noreturn]] void mismatch(const QVariant& value, const QString& column)
{
    throw CatalogError(CatalogError::Kind::TypeMismatch,
                       QStringLiteral("Type mismatch: \"%1\" in column %2 cannot be sorted")
                           .arg(value.toString(), column));
}

constexpr qint64 MsecsPerDay = 86400000;
// Day 0 of a serial date (a time of day alone is a date on that day).
const qint64 SerialDayZero = QDate(1899, 12, 30).toJulianDay();

// Counts milliseconds from Julian day 0, so dates and times from different cell types compare as
// plain integers; an invalid time counts as midnight.
qint64 msecsOf(const QDate& date, const QTime& time)
{
    return date.toJulianDay() * MsecsPerDay + (time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

/// One cell as a sort key reads it, computed once per row before sorting.
struct SortValue {
    enum Kind : quint8 { Empty, Number, Text };
    Kind kind = Empty;
    bool exact = true; ///< `raw` holds the value exactly (ten-thousandths, milliseconds or a position)
    qint64 raw = 0;
    double real = 0;
    QString text;      ///< case-folded

    long double asLong() const { return exact ? static_cast<long double>(raw) : static_cast<long double>(real); }
};

bool isEmptyCell(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

// Bool is not in the list, because numericValue reads true as -1 and not as the 1 an integer
// conversion gives.
bool isIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

SortValue exactNumber(qint64 raw)
{
    SortValue s;
    s.kind = SortValue::Number;
    s.raw = raw;
    return s;
}

// A double that is the nearest double to some amount of four decimals is
// read as that amount, so 1.1 and the Currency 1.1 compare equal; any other
// double (a rate of six decimals) keeps its full double precision.
SortValue numberFromDouble(double d)
{
    // 1.1 scales to about 11000, and 11000 / 10000 gives the same double back, so raw 11000 is
    // used. 0.123456 rounds to 1235, which gives 0.1235, so it stays a double.
    const double scaled = d * Currency::Scale;
    // The bound lies below the qint64 maximum of about 9.22e18, so llround cannot overflow;
    // infinities and NaN fail the first test.
    if (std::isfinite(scaled) && std::fabs(scaled) < 9.0e18) {
        const auto r = static_cast<qint64>(std::llround(scaled));
        if (static_cast<double>(r) / Currency::Scale == d)
            return exactNumber(r);
    }
    SortValue s;
    s.kind = SortValue::Number;
    s.exact = false;
    s.real = d;
    return s;
}

SortValue numberFromInteger(qint64 v)
{
    // Larger magnitudes would overflow when multiplied by the scale, so they go on as doubles.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / Currency::Scale;
    if (v > -limit && v < limit)
        return exactNumber(v * Currency::Scale);
    return numberFromDouble(static_cast<double>(v));
}

// Whole days count from 1899-12-30 and the time is the fraction: noon on 1900-01-01 is 2.5. An
// invalid time adds nothing.
double serialOf(const QDate& date, const QTime& time)
{
    return static_cast<double>(date.toJulianDay() - SerialDayZero)
         + (time.isValid() ? time.msecsSinceStartOfDay() / double(MsecsPerDay) : 0.0);
}

/// A number, Boolean (true is -1), date (its serial day) or Currency as a
/// number; nullopt for anything else.
std::optional<SortValue> numericValue(const QVariant& v)
{
    const int type = v.typeId();
    if (type == qMetaTypeId<Currency>())
        return exactNumber(v.value<Currency>().raw());
    if (type == qMetaTypeId<Price>()) {
        // Exact when the price has no more places than money; finer prices compare as doubles.
        constexpr qint64 ratio = Price::Scale / Currency::Scale;
        const Price p = v.value<Price>();
        return p.raw() % ratio == 0 ? exactNumber(p.raw() / ratio) : numberFromDouble(p.toDouble());
    }
    if (isIntegerType(type))
        return numberFromInteger(type == QMetaType::ULongLong ? static_cast<qint64>(v.toULongLong()) : v.toLongLong());
    if (type == QMetaType::Double || type == QMetaType::Float)
        return numberFromDouble(v.toDouble());
    if (type == QMetaType::Bool)
        return numberFromInteger(v.toBool() ? -1 : 0);
    if (type == QMetaType::QDate)
        return numberFromDouble(serialOf(v.toDate(), QTime()));
    if (type == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return numberFromDouble(serialOf(dt.date(), dt.time()));
    }
    if (type == QMetaType::QTime)
        return numberFromDouble(serialOf(QDate(1899, 12, 30), v.toTime()));
    return std::nullopt;
}

std::optional<SortValue> numberFromText(const QString& text)
{
    if (const auto c = Currency::parse(text))
        return exactNumber(c->raw());
    // A cell the report wrote as its control shows it (a charge's rate as
    // "12.50 %" or "150,00 €", a quantity in the user's digits) is read as
    // that number.
    QString shown = text.trimmed();
    // The percent sign is dropped, not applied: 12.50 % ranks as 12.5 and not as 0.125.
    if (shown.endsWith(u'%'))
        shown = shown.chopped(1).trimmed();
    if (const auto d = DecimalNumber::parse(shown)) {
        if (const auto c = Currency::parse(d->toPlain()))
            return exactNumber(c->raw());
        return numberFromDouble(d->toDouble());
    }
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (ok)
        return numberFromDouble(d);
    return std::nullopt;
}

// ISO forms are tried first, so such text reads the same under every locale; then come bare times
// and the default locale's short formats. The first form that fits wins.
std::optional<qint64> dateFromText(const QString& input)
{
    const QString text = input.trimmed();
    QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (dt.isValid())
        return msecsOf(dt.date(), dt.time());
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (d.isValid())
        return msecsOf(d, QTime());
    for (const QString& format : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"), QStringLiteral("h:mm:ss AP"),
                                  QStringLiteral("h:mm AP")}) {
        const QTime t = QTime::fromString(text, format);
        if (t.isValid())
            return msecsOf(QDate(1899, 12, 30), t);
    }
    const QLocale locale;
    dt = locale.toDateTime(text, QLocale::ShortFormat);
    if (dt.isValid())
        return msecsOf(dt.date(), dt.time());
    const QDate ld = locale.toDate(text, QLocale::ShortFormat);
    if (ld.isValid())
        return msecsOf(ld, QTime());
    return std::nullopt;
}

// Two exact values compare as integers, without rounding. Otherwise the exact side is divided down
// to plain units: raw 11000 against the double 1.23456 compares as 1.1. Date keys hold
// milliseconds, which must not be scaled; read makes them all exact, so they stay in the first
// branch.
int compareNumbers(const SortValue& a, const SortValue& b)
{
    if (a.exact && b.exact)
        return a.raw < b.raw ? -1 : (a.raw > b.raw ? 1 : 0);
    const long double x = a.asLong() / (a.exact ? Currency::Scale : 1);
    const long double y = b.asLong() / (b.exact ? Currency::Scale : 1);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compareInts(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

/// What one sort key compares: its column, its direction and its rule.
struct RptContainer::KeyPlan {
    // Decides how read turns a cell into a SortValue and how compare treats empties. planKeys
    // picks it, with a custom order ahead of the field type.
    enum Rule { Custom, Date, Numeric, General };
    Rule rule = General;
    int column = 0;
    bool ascending = true;
    QString name;
    QHash<qint64, int> order; ///< value id -> position, for a custom order

    SortValue readNumber(const QVariant& v) const
    {
        std::optional<SortValue> n = numericValue(v);
        if (!n && v.typeId() == QMetaType::QString)
            n = numberFromText(v.toString());
        if (!n)
            mismatch(v, name);
        return *n;
    }

    // The unit of raw depends on the rule: a position for Custom, milliseconds for Date,
    // ten-thousandths for the other two. Values read under different rules must therefore not be
    // compared.
    SortValue read(const QVariant& v) const
    {
        SortValue s;
        switch (rule) {
        case Custom: {
            // A value that is not in the order ranks with its first entry.
            s.kind = SortValue::Number;
            if (isEmptyCell(v)) {
                // An empty cell counts as id 0: it takes that id's position if the order lists it,
                // else position 0.
                s.raw = order.value(0, 0);
                return s;
            }
            // Ids are whole numbers: only a value that is exactly one matches.
            const SortValue n = readNumber(v);
            // With the order 7, 3, 0 a cell of 3 has raw 30000, which divides to id 3 and position
            // 1. A cell of 2.5 has raw 25000, leaves a remainder and keeps position 0.
            if (n.exact && n.raw % Currency::Scale == 0)
                s.raw = order.value(n.raw / Currency::Scale, 0);
            return s;
        }
        case Date: {
            if (isEmptyCell(v))
                return s;
            s.kind = SortValue::Number;
            switch (v.typeId()) {
            case QMetaType::QDate: s.raw = msecsOf(v.toDate(), QTime()); return s;
            case QMetaType::QDateTime: {
                const QDateTime dt = v.toDateTime();
                s.raw = msecsOf(dt.date(), dt.time());
                return s;
            }
            case QMetaType::QTime: s.raw = msecsOf(QDate(1899, 12, 30), v.toTime()); return s;
            case QMetaType::QString:
                if (const auto ms = dateFromText(v.toString())) {
                    s.raw = *ms;
                    return s;
                }
                mismatch(v, name);
            default:
                if (const auto n = numericValue(v)) {
                    // A number in a date column is a serial date.
                    const long double days = n->exact ? static_cast<long double>(n->raw) / Currency::Scale
                                                      : static_cast<long double>(n->real);
                    // Adding the Julian day of serial day zero gives the same scale as msecsOf:
                    // serial 2.5 becomes noon on 1900-01-01.
                    s.raw = static_cast<qint64>(std::llround((days + SerialDayZero) * MsecsPerDay));
                    return s;
                }
                mismatch(v, name);
            }
        }
        case Numeric: {
            return isEmptyCell(v) ? s : readNumber(v);
        }
        case General:
            if (isEmptyCell(v))
                return s;
            // Only typed numbers count here. Text that looks like a number stays text, so "10"
            // sorts before "9".
            if (const auto n = numericValue(v))
                return *n;
            s.kind = SortValue::Text;
            s.text = v.toString().toCaseFolded();
            return s;
        }
        return s;
    }

    /// Compares in ascending sense. Empty values of date and numeric keys
    /// come first; the general rule reads an empty value as 0 beside a number
    /// and as the empty text beside a text, and puts numbers before texts.
    int compare(const SortValue& a, const SortValue& b) const
    {
        if (rule == Custom)
            return compareInts(a.raw, b.raw);
        if (a.kind == SortValue::Empty || b.kind == SortValue::Empty) {
            if (a.kind == b.kind)
                return 0;
            if (rule != General)
                return a.kind == SortValue::Empty ? -1 : 1;
            const SortValue& other = a.kind == SortValue::Empty ? b : a;
            // The substitute takes the other side's kind with raw 0 or empty text, so the nested
            // call meets no Empty and recursion ends there. Sort replaces such empties beforehand;
            // CompareItem relies on this branch.
            SortValue stand;
            stand.kind = other.kind;
            const int c = compare(a.kind == SortValue::Empty ? stand : a, b.kind == SortValue::Empty ? stand : b);
            return c;
        }
        if (a.kind != b.kind)
            return a.kind == SortValue::Number ? -1 : 1;
        if (a.kind == SortValue::Text) {
            // Orders by character code, not by the locale's alphabet; read has already case-folded
            // the text.
            const int c = a.text.compare(b.text);
            return (c > 0) - (c < 0);
        }
        return compareNumbers(a, b);
    }
};

// Releases the cursors newest first, an order the container's own destructor does not promise. A
// cursor that is shared elsewhere lives on.
RptContainer::~RptContainer()
{
    while (!m_cursors.empty())
        m_cursors.pop_back();
}

void RptContainer::setRecordset(const QString& tableName, std::shared_ptr<RecSet> cursor)
{
    for (const auto& entry : m_cursors) {
        if (entry.first.compare(tableName, Qt::CaseInsensitive) == 0)
            throw CatalogError(CatalogError::Kind::DuplicateKey,
                               QStringLiteral("A cursor is already cached under %1").arg(tableName));
    }
    m_cursors.emplace_back(tableName, std::move(cursor));
}

std::shared_ptr<RecSet> RptContainer::Recordset(const QString& tableName) const
{
    for (const auto& entry : m_cursors) {
        if (entry.first.compare(tableName, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    outOfRange(QStringLiteral("no cursor cached under %1").arg(tableName));
}

void RptContainer::MoveNext()
{
    if (!eof())
        ++m_position;
}

void RptContainer::MovePrevious()
{
    if (m_position != 0)
        --m_position;
}

// A startAt of -1 means from the current row; any other value is the base, so Move(2, 0) goes to
// row 2. The result is not checked here: Cols and setCols throw if it lies outside the table.
void RptContainer::Move(int rows, int startAt)
{
    m_position = (startAt == -1 ? m_position : startAt) + rows;
}

// A table with columns but no rows still has one blank slot, so row 0 can be read and written
// before the first AddNew.
int RptContainer::rowSlots() const
{
    return m_columns.isEmpty() ? 0 : std::max(1, m_rowCount);
}

void RptContainer::AddNew()
{
    if (m_columns.isEmpty())
        throw CatalogError(CatalogError::Kind::NoColumns, QStringLiteral("A result table needs a column before rows are added"));
    // The first row takes the slot that already exists, with whatever was set in it. With three
    // columns the second row gets slot 3 / 3 = 1 and the cells grow from 3 to 6, so the slot must
    // be worked out before the resize.
    if (m_rowCount > 0) {
        m_slotOfRow.push_back(static_cast<int>(m_cells.size() / static_cast<size_t>(m_columns.size())));
        m_cells.resize(m_cells.size() + static_cast<size_t>(m_columns.size()));
    }
    ++m_rowCount;
    m_position = m_rowCount - 1;
}

void RptContainer::reserveRows(int rows)
{
    if (rows <= 0 || m_columns.isEmpty())
        return;
    m_cells.reserve(static_cast<size_t>(rows) * static_cast<size_t>(m_columns.size()));
    m_slotOfRow.reserve(static_cast<size_t>(rows));
}

int RptContainer::columnIndex(const QString& name) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int RptContainer::requireColumn(const QString& name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        outOfRange(QStringLiteral("no column %1").arg(name));
    return c;
}

void RptContainer::requireRow(int row) const
{
    if (row < 0 || row >= rowSlots())
        outOfRange(QStringLiteral("row %1 is outside the table").arg(row));
}

QVariant RptContainer::Cols(int column) const
{
    if (column < 0 || column >= m_columns.size())
        outOfRange(QStringLiteral("column %1").arg(column));
    requireRow(m_position);
    return cell(m_position, column);
}

QVariant RptContainer::Cols(const QString& column) const
{
    return Cols(requireColumn(column));
}

void RptContainer::setCols(int column, const QVariant& value)
{
    if (column < 0 || column >= m_columns.size())
        outOfRange(QStringLiteral("column %1").arg(column));
    requireRow(m_position);
    cell(m_position, column) = value;
}

void RptContainer::setCols(const QString& column, const QVariant& value)
{
    setCols(requireColumn(column), value);
}

bool RptContainer::AddField(const QString& uniqueFieldName, bool isGroupingField, bool onlyUnique)
{
    if (onlyUnique && columnIndex(uniqueFieldName) >= 0)
        return false;
    m_columns.append(uniqueFieldName);
    m_grouping.append(isGroupingField);
    // The width of a row has changed, so the cells are laid out afresh and blank. The row count
    // stays, but values set earlier are lost.
    emptyGrid();
    return true;
}

void RptContainer::AddSortField(const QString& field, int type, bool ascending, bool customSort)
{
    m_sortKeys.push_back(SortDescriptor{field, type, ascending, customSort});
    m_sortRequested = true;
}

SortDescriptor& RptContainer::SortField(int position)
{
    if (position < 1 || position > SortFieldCount())
        outOfRange(QStringLiteral("sort key %1").arg(position));
    return m_sortKeys[static_cast<size_t>(position - 1)];
}

std::vector<RptContainer::KeyPlan> RptContainer::planKeys() const
{
    // A key with an empty column name ends the list: the keys after it never decide.
    std::vector<KeyPlan> plans;
    for (size_t k = 0; k < m_sortKeys.size(); ++k) {
        const SortDescriptor& key = m_sortKeys[k];
        // The test spares the first key: with a blank name it goes on to requireColumn and is
        // looked up like any other.
        if (k > 0 && key.SortField.isEmpty())
            break;
        KeyPlan plan;
        plan.name = key.SortField;
        plan.column = requireColumn(key.SortField);
        plan.ascending = key.SortDirection;
        if (key.HasCustomSort) {
            plan.rule = KeyPlan::Custom;
            // The part before the first dot is the alias: accounts.kind asks for alias accounts
            // and field kind. Without a dot the whole name serves as both.
            const qsizetype dot = key.SortField.indexOf(u'.');
            const QString alias = dot < 0 ? key.SortField : key.SortField.left(dot);
            const QString field = dot < 0 ? key.SortField : key.SortField.mid(dot + 1);
            QList<qint32> ids;
            if (!m_sortOrders)
                throw CatalogError(CatalogError::Kind::NotAvailable,
                                   QStringLiteral("No field maps give the custom order of %1").arg(key.SortField));
            if (!m_sortOrders->sortOrder(alias, field, ids))
                throw CatalogError(CatalogError::Kind::OutOfRange,
                                   QStringLiteral("No custom order is known for %1").arg(key.SortField));
            // Runs backwards because insert overwrites: for the ids 5, 2, 5 the last write for 5
            // is position 0, so the first place of a repeated id counts.
            for (qsizetype i = ids.size() - 1; i >= 0; --i)
                plan.order.insert(ids.at(i), static_cast<int>(i));
        } else if (IsDateSortFieldType(key.SortType)) {
            plan.rule = KeyPlan::Date;
        } else if (IsNumericFieldType(key.SortType)) {
            plan.rule = KeyPlan::Numeric;
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

// The current position keeps its number and so may stand on a different row afterwards. With fewer
// than two rows the keys are not even checked.
void RptContainer::Sort()
{
    if (!m_sortRequested || m_sortKeys.empty() || m_rowCount < 2)
        return;
    const std::vector<KeyPlan> plans = planKeys();
    const int n = m_rowCount;

    // Every cell is read once, before any row moves: a cell that cannot be
    // read stops the sort with the table as it was.
    std::vector<std::vector<SortValue>> values(plans.size());
    for (size_t k = 0; k < plans.size(); ++k) {
        const KeyPlan& plan = plans[k];
        std::vector<SortValue>& column = values[k];
        column.resize(static_cast<size_t>(n));
        bool anyText = false;
        for (int r = 0; r < n; ++r) {
            column[static_cast<size_t>(r)] = plan.read(cell(r, plan.column));
            anyText = anyText || column[static_cast<size_t>(r)].kind == SortValue::Text;
        }
        // The general rule reads an empty value as the empty text beside a
        // text and as 0 beside a number. Deciding that once per column keeps
        // the order consistent when a column mixes numbers, texts and empty
        // cells; it agrees with the pairwise rule on columns of one kind.
        if (plan.rule == KeyPlan::General) {
            for (SortValue& v : column) {
                if (v.kind != SortValue::Empty)
                    continue;
                // Changing the kind is enough, since raw is 0 and the text empty already. Beside
                // -5 and 3 an empty cell sorts between them; once the column also holds a text, it
                // moves behind all numbers and ahead of the text.
                v.kind = anyText ? SortValue::Text : SortValue::Number;
            }
        }
    }

    // A stable merge sort: O(n log n) whatever the data, also when every key
    // is equal (where a pivot-based quicksort that sends ties to one side
    // degrades to n squared), and rows that tie keep their order.
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (size_t k = 0; k < plans.size(); ++k) {
            const int c = plans[k].compare(values[k][static_cast<size_t>(a)], values[k][static_cast<size_t>(b)]);
            // A descending key flips the test for that key alone, so ties keep their order in
            // either direction, while empties of date and numeric keys go last.
            if (c != 0)
                return plans[k].ascending ? c < 0 : c > 0;
        }
        return false;
    });

    // The sorted row numbers still have to be translated to slots: slots 1, 0, 2 with order 2, 0,
    // 1 give 2, 1, 0. A second vector is needed because writing in place would overwrite slots not
    // yet read.
    std::vector<int> sorted(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        sorted[static_cast<size_t>(r)] = m_slotOfRow[static_cast<size_t>(order[static_cast<size_t>(r)])];
    std::copy(sorted.begin(), sorted.end(), m_slotOfRow.begin());
}

// Compares a row with the pivot that AssignRowToTemp took: negative when the row sorts first,
// positive when it sorts after, 0 on a tie. Keys before keyPosition, counted from 1, are skipped;
// values under 1 start at the first.
int RptContainer::CompareItem(int row, int keyPosition) const
{
    const std::vector<KeyPlan> plans = planKeys();
    requireRow(row);
    if (m_pivot.size() != static_cast<size_t>(m_columns.size()))
        outOfRange(QStringLiteral("the pivot row is not set"));
    for (size_t k = static_cast<size_t>(std::max(keyPosition, 1) - 1); k < plans.size(); ++k) {
        const KeyPlan& plan = plans[k];
        const int c = plan.compare(plan.read(cell(row, plan.column)), plan.read(m_pivot[static_cast<size_t>(plan.column)]));
        if (c != 0)
            return plan.ascending ? c : -c;
    }
    return 0;
}

// There is one pivot, and a new call overwrites it. To swap rows a and b, call AssignRowToTemp(a),
// AssignRowByIndex(a, b) and AssignRowFromTemp(b).
void RptContainer::AssignRowToTemp(int row)
{
    requireRow(row);
    m_pivot.assign(static_cast<size_t>(m_columns.size()), QVariant());
    for (int c = 0; c < m_columns.size(); ++c)
        m_pivot[static_cast<size_t>(c)] = cell(row, c);
}

void RptContainer::AssignRowByIndex(int destination, int source)
{
    requireRow(destination);
    requireRow(source);
    for (int c = 0; c < m_columns.size(); ++c)
        cell(destination, c) = cell(source, c);
}

void RptContainer::AssignRowFromTemp(int destination)
{
    requireRow(destination);
    if (m_pivot.size() != static_cast<size_t>(m_columns.size()))
        outOfRange(QStringLiteral("the pivot row is not set"));
    for (int c = 0; c < m_columns.size(); ++c)
        cell(destination, c) = m_pivot[static_cast<size_t>(c)];
}

// Drops the structure as well as the data: columns, rows, pivot and sort keys. Cached cursors and
// the source of custom orders stay.
void RptContainer::Reset()
{
    m_columns.clear();
    m_grouping.clear();
    m_cells.clear();
    m_slotOfRow.clear();
    m_pivot.clear();
    m_rowCount = 0;
    m_position = 0;
    m_sortKeys.clear();
}

void RptContainer::Clear()
{
    // Must come before emptyGrid, which sizes the grid by this count and would otherwise keep
    // blank rows.
    m_rowCount = 0;
    emptyGrid();
}

// Blanks the cells for the present columns and row count, and sets each row back to the slot of
// its own number, which undoes any earlier sort order.
void RptContainer::emptyGrid()
{
    m_cells.assign(static_cast<size_t>(rowSlots()) * static_cast<size_t>(m_columns.size()), QVariant());
    m_slotOfRow.resize(static_cast<size_t>(rowSlots()));
    std::iota(m_slotOfRow.begin(), m_slotOfRow.end(), 0);
}

QString RptContainer::fields(int column) const
{
    if (column < 0 || column >= m_columns.size())
        outOfRange(QStringLiteral("column %1").arg(column));
    return m_columns.at(column);
}

// Adds the names this table lacks, none marked as grouping. Each one added blanks the grid, so
// this belongs before the rows are filled.
void RptContainer::CopyFields(const RptContainer& source)
{
    for (const QString& name : source.m_columns)
        AddField(name, false, true);
}

// Matches columns by name, ignoring case, and copies from the source's current row to the current
// row here. Columns the source lacks keep their values.
void RptContainer::CopyData(const RptContainer& source)
{
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        const int from = source.columnIndex(m_columns.at(c));
        if (from >= 0)
            setCols(static_cast<int>(c), source.Cols(from));
    }
}

// A column is hit when its name contains the given text anywhere, whatever the letter case, so acc
// also hits accounts.kind. With saveGroupFields the grouping columns keep their values.
void RptContainer::BlankCurrentRow(const QString& table, bool saveGroupFields)
{
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        if (!m_columns.at(c).contains(table, Qt::CaseInsensitive))
            continue;
        if (saveGroupFields && m_grouping.at(c))
            continue;
        // Stores empty text and not a null value; sorting treats both as empty.
        setCols(static_cast<int>(c), QString());
    }
}

bool RptContainer::IsGroupField(const QString& field) const
{
    return m_grouping.at(requireColumn(field));
}

} // namespace tavrell::catalog
