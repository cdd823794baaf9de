/*
 * Builds the starting merge documents in memory, three layouts in three formats, and places one in
 * a folder on request. defaultTemplate() hands the layout to rtf(), docx() or odt(), each of which
 * chooses the page setup and body, with the letter as the last branch. All three draw on the same
 * line lists, whose «...» marks name the merge fields. RTF comes out as a single text, while DOCX
 * and ODT are sets of XML parts passed to writePackage(). Page and label sizes are written out
 * separately in each builder, so a change of size must be made in all three.
 */
#include "communication/DefaultTemplates.h"

#include "communication/CommunicationError.h"
#include "communication/ExchangeFile.h"
#include "foundation/RtfText.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace tavrell::communication {

namespace {

// The lines of each layout; a line is a paragraph, {F} stands for a field.
const QStringList LetterLines{
    QStringLiteral("«Name»"),
    QStringLiteral("«HAddress» «HApt»"),
    QStringLiteral("«HCity», «HState» «HZip»"),
    QString(),
    QStringLiteral("Dear «dear»,"),
    QString(),
    QString(),
    QString(),
    QStringLiteral("Sincerely,"),
    QString(),
};
// These lines are repeated in each label cell. A row is one inch high, so added lines must still
// fit that height.
const QStringList LabelLines{QStringLiteral("«Name»"), QStringLiteral("«HAddress» «HApt»"),
                             QStringLiteral("«HCity», «HState» «HZip»")};
const QStringList EnvelopeLines{QStringLiteral("«Name»"), QStringLiteral("«HAddress» «HApt»"),
                                QStringLiteral("«HCity», «HState» «HZip»")};
// Shared by the three builders, but the widths are not derived from it: 3 columns of 3780 twips
// make the 11340 written in docx(), and 3 of 2.625 inches the 7.875 in odt(). Another column count
// needs new widths too.
constexpr int LabelColumns = 3, LabelRows = 10;

// The ampersand goes first: replaced last, it would turn the "&lt;" made from "<" into "&amp;lt;".
// Quotes are left alone, so the result suits element text but not attribute values.
QString xml(const QString& text)
{
    QString out = text;
    out.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
    return out;
}

QByteArray rtf(MergeLayout layout)
{
    QString body;
    // RTF measures in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches, with margins of
    // one inch.
    QString page = QStringLiteral("\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440");
    if (layout == MergeLayout::Labels) {
        // The top margin of 720 and ten rows of 1440 take 15120 of the 15840 twips. The 720 left
        // over hold the paragraph that follows the table, which keeps the sheet to one page.
        page = QStringLiteral("\\paperw12240\\paperh15840\\margl270\\margr270\\margt720\\margb0");
        for (int r = 0; r < LabelRows; ++r) {
            body += QStringLiteral("\\trowd\\trrh1440");
            // \cellx gives the right edge of a cell, not its width, so the count starts at 1:
            // 3780, 7560, 11340. RTF wants these edges before the contents of the row.
            for (int c = 1; c <= LabelColumns; ++c)
                body += QStringLiteral("\\cellx%1").arg(c * 3780);
            body += u'\n';
            for (int c = 0; c < LabelColumns; ++c) {
                body += QStringLiteral("\\pard\\intbl ");
                QStringList lines;
                // The address lines become one paragraph with \line breaks between them. The space
                // after "\line" ends the control word and is not printed.
                for (const QString& line : LabelLines)
                    lines << rtfEscaped(line);
                body += lines.join(QStringLiteral("\\line "));
                body += QStringLiteral("\\cell\n");
            }
            body += QStringLiteral("\\row\n");
        }
        // \pard drops the \intbl setting, so this paragraph stands outside the table and closes
        // it.
        body += QStringLiteral("\\pard\\par\n");
    } else if (layout == MergeLayout::Envelopes) {
        page = QStringLiteral("\\paperw13680\\paperh5940\\landscape\\margl720\\margr720\\margt720\\margb720");
        // Four empty paragraphs push the address down the envelope. The indent of 5040 twips (3.5
        // inches) then adds to the 0.5 inch margin, so the text starts 4 inches from the left
        // edge.
        body += QStringLiteral("\\pard\\par\\par\\par\\par\n");
        for (const QString& line : EnvelopeLines)
            body += QStringLiteral("\\pard\\li5040 ") + rtfEscaped(line) + QStringLiteral("\\par\n");
    } else {
        for (const QString& line : LetterLines)
            body += QStringLiteral("\\pard ") + rtfEscaped(line) + QStringLiteral("\\par\n");
    }
    // The font table must precede \f0, which refers to it. \fs24 counts half points and so means
    // 12 point; the last brace closes the group opened before \rtf1.
    const QString text = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\n")
                         + page + QStringLiteral("\n\\f0\\fs24\n") + body + QStringLiteral("}\n");
    // Latin-1 and the declared code page 1252 have the same bytes for « and », so the field marks
    // survive. A character beyond Latin-1 that reached this point would be lost.
    return text.toLatin1();
}

// The text is escaped here, but properties goes in as it stands and must be well-formed XML. An
// empty text gives a paragraph without a run, which is a blank line.
QString docxParagraph(const QString& text, const QString& properties = {})
{
    QString p = QStringLiteral("<w:p>");
    if (!properties.isEmpty())
        p += QStringLiteral("<w:pPr>") + properties + QStringLiteral("</w:pPr>");
    // Without xml:space="preserve" Word may drop spaces at either end of the text. The line stays
    // in one run, so no field mark is split.
    if (!text.isEmpty())
        p += QStringLiteral("<w:r><w:t xml:space=\"preserve\">") + xml(text) + QStringLiteral("</w:t></w:r>");
    return p + QStringLiteral("</w:p>");
}

QByteArray docx(MergeLayout layout)
{
    QString body;
    QString section = QStringLiteral("<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
                                     "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
                                     "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>");
    if (layout == MergeLayout::Labels) {
        section = QStringLiteral("<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
                                 "<w:pgMar w:top=\"720\" w:right=\"270\" w:bottom=\"0\" w:left=\"270\" "
                                 "w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>");
        // The fixed layout keeps the columns at their set widths; otherwise a long address could
        // widen one and shift the labels beside it.
        body += QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"11340\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>");
        for (int c = 0; c < LabelColumns; ++c)
            body += QStringLiteral("<w:gridCol w:w=\"3780\"/>");
        body += QStringLiteral("</w:tblGrid>");
        for (int r = 0; r < LabelRows; ++r) {
            // With the "exact" rule a row stays one inch high whatever it holds, so the rows below
            // keep their places; text that does not fit is cut off.
            body += QStringLiteral("<w:tr><w:trPr><w:trHeight w:val=\"1440\" w:hRule=\"exact\"/></w:trPr>");
            for (int c = 0; c < LabelColumns; ++c) {
                body += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"3780\" w:type=\"dxa\"/></w:tcPr>");
                // A table cell in DOCX must end with a paragraph, which these lines provide. Zero
                // spacing after each keeps the address compact in the fixed row.
                for (const QString& line : LabelLines)
                    body += docxParagraph(line, QStringLiteral("<w:spacing w:after=\"0\"/>"));
                body += QStringLiteral("</w:tc>");
            }
            body += QStringLiteral("</w:tr>");
        }
        body += QStringLiteral("</w:tbl>") + docxParagraph({});
    } else if (layout == MergeLayout::Envelopes) {
        section = QStringLiteral("<w:sectPr><w:pgSz w:w=\"13680\" w:h=\"5940\" w:orient=\"landscape\"/>"
                                 "<w:pgMar w:top=\"720\" w:right=\"720\" w:bottom=\"720\" w:left=\"720\" "
                                 "w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>");
        for (int i = 0; i < 4; ++i)
            body += docxParagraph({});
        for (const QString& line : EnvelopeLines)
            body += docxParagraph(line, QStringLiteral("<w:spacing w:after=\"0\"/><w:ind w:left=\"5040\"/>"));
    } else {
        for (const QString& line : LetterLines)
            body += docxParagraph(line);
    }
    // The section properties must be the last child of w:body, which is why section follows body.
    const QString document = QStringLiteral(
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                 "<w:body>")
                             + body + section + QStringLiteral("</w:body></w:document>");
    // The main part's name has to agree in three places: the Override here, the Target in rels and
    // the entry given to writePackage(). A mismatch leaves Word without a document to open.
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    return writePackage({{QStringLiteral("[Content_Types].xml"), types},
                         {QStringLiteral("_rels/.rels"), rels},
                         {QStringLiteral("word/document.xml"), document.toUtf8()}});
}

// The style is filled in before the text is appended, so a "%1" within the text is not taken for a
// place marker. The style name itself is not escaped.
QString odtParagraph(const QString& text, const QString& style = QStringLiteral("Standard"))
{
    return QStringLiteral("<text:p text:style-name=\"%1\">").arg(style) + xml(text) + QStringLiteral("</text:p>");
}

QByteArray odt(MergeLayout layout)
{
    // Both root elements, in content.xml and styles.xml, take this string, so a prefix used in
    // either part must be declared here.
    const QString ns = QStringLiteral(
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\"");
    QString body;
    QString styles;
    // The same sizes as in the other formats, but in inches: the label margin of 270 twips is 270
    // / 1440 = 0.1875.
    QString pageSize = QStringLiteral("fo:page-width=\"8.5in\" fo:page-height=\"11in\" fo:margin-top=\"1in\" "
                                      "fo:margin-bottom=\"1in\" fo:margin-left=\"1in\" fo:margin-right=\"1in\"");
    if (layout == MergeLayout::Labels) {
        pageSize = QStringLiteral("fo:page-width=\"8.5in\" fo:page-height=\"11in\" fo:margin-top=\"0.5in\" "
                                  "fo:margin-bottom=\"0in\" fo:margin-left=\"0.1875in\" fo:margin-right=\"0.1875in\"");
        styles = QStringLiteral("<style:style style:name=\"Labels\" style:family=\"table\"><style:table-properties "
                                "style:width=\"7.875in\" table:align=\"left\"/></style:style>"
                                "<style:style style:name=\"LabelColumn\" style:family=\"table-column\">"
                                "<style:table-column-properties style:column-width=\"2.625in\"/></style:style>"
                                "<style:style style:name=\"LabelRow\" style:family=\"table-row\">"
                                "<style:table-row-properties style:row-height=\"1in\"/></style:style>");
        body += QStringLiteral("<table:table table:name=\"Labels\" table:style-name=\"Labels\">"
                               "<table:table-column table:style-name=\"LabelColumn\" table:number-columns-repeated=\"%1\"/>")
                    .arg(LabelColumns);
        for (int r = 0; r < LabelRows; ++r) {
            body += QStringLiteral("<table:table-row table:style-name=\"LabelRow\">");
            for (int c = 0; c < LabelColumns; ++c) {
                body += QStringLiteral("<table:table-cell office:value-type=\"string\">");
                for (const QString& line : LabelLines)
                    body += odtParagraph(line);
                body += QStringLiteral("</table:table-cell>");
            }
            body += QStringLiteral("</table:table-row>");
        }
        body += QStringLiteral("</table:table>");
    } else if (layout == MergeLayout::Envelopes) {
        pageSize = QStringLiteral("fo:page-width=\"9.5in\" fo:page-height=\"4.125in\" style:print-orientation=\"landscape\" "
                                  "fo:margin-top=\"0.5in\" fo:margin-bottom=\"0.5in\" fo:margin-left=\"0.5in\" "
                                  "fo:margin-right=\"0.5in\"");
        // This style exists only in the envelope's content, so the other layouts cannot refer to
        // "Recipient". Its 3.5 inches match the 5040 twips used elsewhere.
        styles = QStringLiteral("<style:style style:name=\"Recipient\" style:family=\"paragraph\">"
                                "<style:paragraph-properties fo:margin-left=\"3.5in\"/></style:style>");
        for (int i = 0; i < 4; ++i)
            body += odtParagraph({});
        for (const QString& line : EnvelopeLines)
            body += odtParagraph(line, QStringLiteral("Recipient"));
    } else {
        for (const QString& line : LetterLines)
            body += odtParagraph(line);
    }
    const QString content = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ") + ns
                            + QStringLiteral("><office:automatic-styles>") + styles
                            + QStringLiteral("</office:automatic-styles><office:body><office:text>") + body
                            + QStringLiteral("</office:text></office:body></office:document-content>");
    // The page size takes effect through a chain of names: the master page "Standard" refers to
    // the page layout "Page", which holds pageSize. The paragraph style "Standard" that
    // odtParagraph() uses by default is also defined here.
    const QString stylesXml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles ") + ns
                              + QStringLiteral("><office:styles><style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
                                               "</office:styles><office:automatic-styles><style:page-layout "
                                               "style:name=\"Page\"><style:page-layout-properties ")
                              + pageSize
                              + QStringLiteral("/></style:page-layout></office:automatic-styles><office:master-styles>"
                                               "<style:master-page style:name=\"Standard\" style:page-layout-name=\"Page\"/>"
                                               "</office:master-styles></office:document-styles>");
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    // OpenDocument asks for mimetype as the first entry, stored uncompressed, so that programs can
    // tell the file type from its opening bytes. Keep it at the head of the list.
    return writePackage({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", true},
                         {QStringLiteral("META-INF/manifest.xml"), manifest},
                         {QStringLiteral("content.xml"), content.toUtf8()},
                         {QStringLiteral("styles.xml"), stylesXml.toUtf8()}});
}

} // namespace

QByteArray defaultTemplate(MergeLayout layout, TemplateFormat format)
{
    switch (format) {
    case TemplateFormat::Rtf: return rtf(layout);
    case TemplateFormat::Docx: return docx(layout);
    case TemplateFormat::Odt: return odt(layout);
    }
    // Reached only with a value outside the three formats; the caller then gets empty bytes, not
    // an exception.
    return {};
}

TemplateFormat templateFormatOfOption(int wordProcessor)
{
    return wordProcessor == 0 ? TemplateFormat::Rtf : wordProcessor == 2 ? TemplateFormat::Odt : TemplateFormat::Docx;
}

// placeDefaultTemplate() looks for an existing file by this name. With another stem, a template
// the user has edited would no longer be found and a fresh one would be written beside it.
QString defaultTemplateName(MergeLayout layout, TemplateFormat format)
{
    const QString stem = layout == MergeLayout::Labels      ? QStringLiteral("Labels")
                         : layout == MergeLayout::Envelopes ? QStringLiteral("Envelope")
                                                            : QStringLiteral("Letter");
    return stem + u'.' + formatSuffix(format);
}

QString placeDefaultTemplate(const QString& folder, MergeLayout layout, TemplateFormat format)
{
    // mkpath() also makes missing parent folders and succeeds when the folder is already there, so
    // the error means it could not be created.
    if (!QDir().mkpath(folder))
        throw CommunicationError(QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(folder)));
    const QString path = QDir(folder).filePath(defaultTemplateName(layout, format));
    // Only the name is checked, not the contents, so a change to the layouts above reaches a
    // folder only where the file is missing.
    if (!QFileInfo::exists(path))
        writePrivateFile(path, defaultTemplate(layout, format));
    return path;
}

} // namespace tavrell::communication
