/*
 * Unpacks a workbook's XML parts with libzip and walks them with QXmlStreamReader. Both public
 * functions copy the parts they need into memory through one helper and close the archive before
 * parsing. The cell reader first builds lookup tables from the shared strings and the styles,
 * because a cell stores only indexes into them, and then resolves each cell against those tables.
 * A part that cannot be read arrives as empty bytes, which ends its parse at once and leaves its
 * table empty.
 */
#include "XlsxReader.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QXmlStreamReader>
#include <zip.h>

namespace tavrell::test {

namespace {

// Gives the entry's unpacked bytes, or an empty array when the entry is missing, cannot be opened
// or comes out shorter than its stated size, so a caller does not parse half a document.
QByteArray zipEntry(zip_t* archive, const char* name)
{
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) != 0)
        return {};
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file)
        return {};
    QByteArray data(qsizetype(stat.size), '\0');
    const zip_int64_t read = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    return read == zip_int64_t(stat.size) ? data : QByteArray();
}

} // namespace

QHash<QString, SheetCell> readFirstSheet(const QString& path)
{
    QHash<QString, SheetCell> cells;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return cells;
    const QByteArray sheet = zipEntry(archive, "xl/worksheets/sheet1.xml");
    const QByteArray shared = zipEntry(archive, "xl/sharedStrings.xml");
    const QByteArray styles = zipEntry(archive, "xl/styles.xml");
    zip_close(archive);

    QStringList strings;
    {
        QXmlStreamReader xml(shared);
        QString current;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
                // Text with mixed formatting is split over several t elements within one si, so
                // the pieces are joined: "To" and "tal" become the single string "Total".
                current += xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == u"si") {
                strings << current;
                inItem = false;
            }
        }
    }
    QList<int> formats;
    QHash<int, QString> codes;
    {
        QXmlStreamReader xml(styles);
        // The styles part also has xf elements under cellStyleXfs. A cell's style index counts
        // those in cellXfs alone, so the others must not enter the list.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"numFmt")
                codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                             xml.attributes().value(QLatin1String("formatCode")).toString());
            if (xml.isStartElement() && xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (xml.isEndElement() && xml.name() == u"cellXfs")
                inCellXfs = false;
            else if (inCellXfs && xml.isStartElement() && xml.name() == u"xf")
                formats << xml.attributes().value(QLatin1String("numFmtId")).toInt();
        }
    }
    QXmlStreamReader xml(sheet);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"c")
            continue;
        const QString ref = xml.attributes().value(QLatin1String("r")).toString();
        const bool isShared = xml.attributes().value(QLatin1String("t")) == u"s";
        const int style = xml.attributes().value(QLatin1String("s")).toInt();
        SheetCell cell;
        cell.isText = isShared;
        // A cell without an s attribute reads as style 0, the first entry. An index past the list
        // falls back to format 0.
        cell.numberFormat = style < formats.size() ? formats[style] : 0;
        cell.formatCode = codes.value(cell.numberFormat);
        while (!(xml.isEndElement() && xml.name() == u"c") && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"v")
                cell.value = xml.readElementText();
        }
        // For a shared string the v element holds a position, not the text: "3" stands for
        // strings[3]. A position past the table gives an empty string.
        if (isShared) {
            const int index = cell.value.toInt();
            cell.value = index < strings.size() ? strings[index] : QString();
        }
        cells.insert(ref, cell);
    }
    return cells;
}

int frozenRows(const QString& path)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return 0;
    const QByteArray sheet = zipEntry(archive, "xl/worksheets/sheet1.xml");
    zip_close(archive);
    QXmlStreamReader xml(sheet);
    while (!xml.atEnd()) {
        xml.readNext();
        // Only the state "frozen" counts. A pane frozen by columns alone has no ySplit, which
        // reads as 0 rows.
        if (xml.isStartElement() && xml.name() == u"pane"
            && xml.attributes().value(QLatin1String("state")) == u"frozen")
            return xml.attributes().value(QLatin1String("ySplit")).toInt();
    }
    return 0;
}

} // namespace tavrell::test
