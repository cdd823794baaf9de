/*
 * Translates a report's paper code into a name, a Qt page size and a width and height in twips.
 * The code is the position in PaperRows, so the names, shown in the same order in a list, can be
 * chosen by index. paperTwips relies on paperPageSize for the range check and then measures the
 * size it gets. Code 0 and codes outside the table have no fixed size and yield nullopt.
 */
#include "reports/model/PaperSizes.h"

#include <QSizeF>
#include <cmath>

namespace tavrell::reports {

namespace {

// A row carries no code of its own; inserting or moving one changes the meaning of the codes
// behind it.
struct PaperRow {
    const char* name;
    QPageSize::PageSizeId id;
};

// Position 0 is the printer's own paper; its id is not used.
constexpr PaperRow PaperRows[] = {
    {"Default", QPageSize::Letter},
    {"Letter", QPageSize::Letter},
    {"Letter Small", QPageSize::LetterSmall},
    {"Tabloid", QPageSize::Tabloid},
    {"Ledger", QPageSize::Ledger},
    {"Legal", QPageSize::Legal},
    {"Statement", QPageSize::Statement},
    {"Executive", QPageSize::Executive},
    {"A3", QPageSize::A3},
    {"A4", QPageSize::A4},
    {"A4 Small", QPageSize::A4Small},
    {"A5", QPageSize::A5},
    {"B4", QPageSize::JisB4},
    {"B5", QPageSize::JisB5},
    {"Folio", QPageSize::Folio},
    {"Quarto", QPageSize::Quarto},
    {"10x14 in", QPageSize::Imperial10x14},
    {"11x17 in", QPageSize::Tabloid},
    {"Note", QPageSize::Note},
    {"Envelope #9", QPageSize::Envelope9},
    {"Envelope #10", QPageSize::Envelope10},
    {"Envelope #11", QPageSize::Envelope11},
    {"Envelope #12", QPageSize::Envelope12},
    {"Envelope #14", QPageSize::Envelope14},
    {"C Sheet", QPageSize::AnsiC},
    {"D Sheet", QPageSize::AnsiD},
    {"E Sheet", QPageSize::AnsiE},
    {"Envelope DL", QPageSize::EnvelopeDL},
    {"Envelope C5", QPageSize::EnvelopeC5},
    {"Envelope C3", QPageSize::EnvelopeC3},
    {"Envelope C4", QPageSize::EnvelopeC4},
    {"Envelope C6", QPageSize::EnvelopeC6},
    {"Envelope C65", QPageSize::EnvelopeC65},
    {"Envelope B4", QPageSize::EnvelopeB4},
    {"Envelope B5", QPageSize::EnvelopeB5},
    {"Envelope B6", QPageSize::EnvelopeB6},
    {"Envelope Italy", QPageSize::EnvelopeItalian},
    {"Envelope Monarch", QPageSize::EnvelopeMonarch},
    {"Envelope Personal", QPageSize::EnvelopePersonal},
    {"US Fanfold", QPageSize::FanFoldUS},
    {"Standard German Fanfold", QPageSize::FanFoldGerman},
    {"Legal German Fanfold", QPageSize::FanFoldGermanLegal},
};
// Holds the table at 42 rows for codes 0 to 41, so the range check in paperPageSize can never let
// an index run past the end.
static_assert(std::size(PaperRows) == HighestPaperSizeCode + 1);

// A twip is 1/1440 inch or 1/20 point. 210 mm gives 11905.5 and rounds to 11906; 8.5 inches give
// 12240. Units other than millimetres and inches are taken as points.
qint32 twipsOf(qreal length, QPageSize::Unit unit)
{
    switch (unit) {
    case QPageSize::Millimeter:
        return qint32(std::lround(length / 25.4 * 1440));
    case QPageSize::Inch:
        return qint32(std::lround(length * 1440));
    default:
        return qint32(std::lround(length * 20));  // points
    }
}

} // namespace

QStringList paperSizeNames()
{
    QStringList names;
    for (const PaperRow& row : PaperRows)
        names << QString::fromLatin1(row.name);
    return names;
}

std::optional<QPageSize::PageSizeId> paperPageSize(int code)
{
    // Code 0 has a row for its name, but the printer decides its size, so it is turned away along
    // with codes out of range.
    if (code < 1 || code > HighestPaperSizeCode)
        return std::nullopt;
    return PaperRows[code].id;
}

std::optional<PaperTwips> paperTwips(int code)
{
    const std::optional<QPageSize::PageSizeId> id = paperPageSize(code);
    if (!id)
        return std::nullopt;
    // Measured in the unit the size is defined in, so A4 is exactly 210 mm wide.
    const QPageSize::Unit unit = QPageSize::definitionUnits(*id);
    // For A4, code 9, the definition is 210 by 297 mm, which comes out as 11906 by 16838 twips.
    const QSizeF size = QPageSize::definitionSize(*id);
    return PaperTwips{twipsOf(size.width(), unit), twipsOf(size.height(), unit)};
}

} // namespace tavrell::reports
