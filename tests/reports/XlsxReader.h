#pragma once

#include <QHash>
#include <QString>

namespace tavrell::test {

/// One cell of a worksheet as stored: its value text, whether it is a
/// shared string, and the number format id of its style.
struct SheetCell {
    QString value;
    bool isText = false;
    int numberFormat = 0;   ///< 14 the reader's short date
    QString formatCode;     ///< the custom format's code, when the style has one
};

/// Reads the first worksheet of an .xlsx file (libzip and QXmlStreamReader),
/// keyed by cell reference ("B2"). Empty when the file cannot be read.
QHash<QString, SheetCell> readFirstSheet(const QString& path);

/// The rows the first worksheet keeps in sight while scrolling (its frozen
/// pane); 0 when none is frozen or the file cannot be read.
int frozenRows(const QString& path);

} // namespace tavrell::test
