#pragma once

#include "foundation/GridRows.h"

#include <QString>

namespace tavrell::controls {

/// How a record grid fills a cell from its row (`GridColumn::nDataType`).
/// Codes without a rule of their own show the value as text.
namespace GridColumnType {
inline constexpr int Text = 0;
inline constexpr int Number = 1;
inline constexpr int Currency = 2;
inline constexpr int Date = 3;
inline constexpr int Rate = 12;
inline constexpr int ActivityIcon = 13;
inline constexpr int FileName = 14;
inline constexpr int HistoryText = 15;
inline constexpr int Contact = 16;
inline constexpr int TransType = 17;
inline constexpr int Product = 18;
inline constexpr int NetAmount = 19;
inline constexpr int PriceFactor = 20;
inline constexpr int Employee = 21;
inline constexpr int AccountNumber = 22;
inline constexpr int BillingCode = 23;
inline constexpr int BillableMark = 24;
inline constexpr int FileIcon = 25;
inline constexpr int ProjectRelation = 26;
inline constexpr int AccountRelation = 27;
inline constexpr int FileRelation = 28;
inline constexpr int TransFlags = 32;
inline constexpr int BalanceType = 53;
inline constexpr int YesNo = 62;
inline constexpr int Quantity = 64;
inline constexpr int RichText = 72;
} // namespace GridColumnType

/// How a column sorts when its header is clicked: the kinds of
/// `CompareGridRows` (text, date, number, row data, padded number, time).
using GridSortKind = ColumnKind;

/// Where a record grid's cell text sits (`GridColumn::nAlignment`).
namespace GridAlignment {
inline constexpr int Left = 0;
inline constexpr int Right = 6;
} // namespace GridAlignment

/// One column a host adds to a record grid, named field by field:
/// `grid->AddCol({.header = QStringLiteral("Date"), .column = QStringLiteral("price_date"), .width = 1250,
///                .type = GridColumnType::Date, .sort = GridSortKind::Date});`
struct GridColumnRequest {
    QString header;
    QString column;                       ///< the table column the cell shows
    int width = 0;                        ///< twips; 0 hides the column
    int type = GridColumnType::Text;
    int alignment = GridAlignment::Left;
    GridSortKind sort = GridSortKind::Text;
    bool extra = false;                   ///< the column the Extra command works on
    bool total = false;                   ///< the column totalled under the grid
    int decimals = -1;                    ///< -1: the type's default
    bool showZero = false;
};

/// One column of a record grid, as the grid keeps it.
struct GridColumn {
    QString sHeader;
    QString sdbCol;           ///< the table column the cell shows
    int nDataType = 0;        ///< GridColumnType
    int nAlignment = 0;       ///< 0 left, 6 right (both at the top)
    int nSortType = 0;        ///< GridSortKind
    int nNumDecimal = -1;     ///< -1: the kind's default
    bool bShowZero = false;
    int lDefWidth = 0;        ///< twips; 0 hides the column
};

} // namespace tavrell::controls
