#pragma once

namespace tavrell::reports::rowcolumns {

/// Positions of the columns of a stored report row in `reportRowColumns()`,
/// shared by the definition's reader and the row builder.
enum RowColumn {
    cRptID, cCtlType, cName, cText, cData, cWidth, cHeight, cTop, cLeft, cSectionID, cBackColor,
    cBorderColor, cFontColor, cFontName, cFontSize, cBold, cItalics, cUnderline, cStrikethrough,
    cAlignment, cBorders, cShadow, cTopBorder, cBottomBorder, cLeftBorder, cRightBorder,
    cAddedOn, cAddedBy, cLastEdit, cLastModBy, RowColumnCount
};

} // namespace tavrell::reports::rowcolumns
