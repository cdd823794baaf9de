/*
 * Flattens the bytes of an RTF, .docx or OpenDocument file to one string that tests can search.
 * RTF is scanned byte by byte, with group depth, hidden groups and pending fallback characters
 * carried from one turn of the loop to the next. Any other format is unpacked with readPackage,
 * and one walk over its main XML serves both kinds, told apart by the docx flag and the element
 * prefixes. Malformed input raises no error: the string holds what was gathered up to there.
 */
#pragma once

#include "communication/TemplateMerge.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

namespace tavrell::test {

/// What a reader of a merged document sees: its paragraphs' text, a page
/// break as "\f", a table cell's end as "|". Read independently of the merge.
inline QString visibleText(communication::TemplateFormat format, const QByteArray& content)
{
    using communication::TemplateFormat;
    QString out;
    if (format == TemplateFormat::Rtf) {
        // hiddenDepth is the depth of the group whose text is left out, or -1 while text shows. In
        // {\rtf1{\fonttbl{\f0 Times;}}Hi} it becomes 2, so the brace closing the font at depth 3
        // keeps text hidden and the next one shows it again.
        int depth = 0, hiddenDepth = -1;
        int skip = 0;
        // The fallback characters after a \u, as \uc set them for the group.
        QList<int> uc{1};
        // The code page the \'hh are written in (\ansicpg), Windows-1252 unless said.
        QStringDecoder codePage("windows-1252");
        for (qsizetype i = 0; i < content.size(); ++i) {
            const char c = content[i];
            if (c == '{') {
                ++depth;
                // A group inherits its parent's count and changes only its own copy, which the
                // closing brace drops.
                uc << uc.last();
                skip = 0;
                continue;
            }
            if (c == '}') {
                if (depth == hiddenDepth)
                    hiddenDepth = -1;
                --depth;
                // The bottom entry stays, so uc.last() remains valid even with surplus closing
                // braces.
                if (uc.size() > 1)
                    uc.removeLast();
                skip = 0;
                continue;
            }
            // Line ends in RTF source are not text. Testing them before skip keeps them from using
            // up a fallback character.
            if (c == '\r' || c == '\n')
                continue;
            const bool hidden = hiddenDepth >= 0;
            if (c != '\\') {
                if (skip > 0) {
                    --skip;
                    continue;
                }
                if (!hidden)
                    out += QChar(uchar(c));
                continue;
            }
            const char n = i + 1 < content.size() ? content[i + 1] : '\0';
            if (n == '\\' || n == '{' || n == '}') {
                if (!hidden)
                    out += QChar(n);
                ++i;
                continue;
            }
            if (n == '\'') {
                // A whole \'hh escape counts as one fallback character, not four.
                if (skip > 0)
                    --skip;
                else if (!hidden) {
                    // For example, \'ab is byte 171, which Windows-1252 decodes to the left
                    // guillemet.
                    const char byte = char(content.mid(i + 2, 2).toInt(nullptr, 16));
                    out += QString(codePage.decode(QByteArrayView(&byte, 1)));
                }
                // Exactly two hex digits belong to the escape, so in \'abName the text resumes at
                // the N.
                i += 3;
                continue;
            }
            qsizetype j = i + 1;
            while (j < content.size() && std::isalpha(uchar(content[j])))
                ++j;
            const QByteArray word = content.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < content.size() && (content[k] == '-' || std::isdigit(uchar(content[k])))) {
                ++k;
                while (k < content.size() && std::isdigit(uchar(content[k])))
                    ++k;
            }
            // A word without a number gets 0.
            const int parameter = content.mid(j, k - j).toInt();
            // One blank after a control word ends it and is not text; a second blank would be.
            if (k < content.size() && content[k] == ' ')
                ++k;
            // The loop's own ++i then lands on k, the first character after the word.
            i = k - 1;
            if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info")
                hiddenDepth = depth;
            if (word == "ansicpg")
                codePage = QStringDecoder(QByteArray("windows-" + QByteArray::number(parameter)).constData());
            if (hidden)
                continue;
            if (word == "par" || word == "line")
                out += u'\n';
            else if (word == "page")
                out += u'\f';
            else if (word == "tab")
                out += u'\t';
            else if (word == "cell")
                out += u'|';
            else if (word == "uc")
                uc.last() = parameter;
            else if (word == "u") {
                // RTF writes the code unit as a signed 16-bit number: -3913 stands for 61623.
                out += QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter));
                skip = uc.last();
            }
        }
        return out;
    }
    const bool docx = format == TemplateFormat::Docx;
    const QList<communication::PackageEntry> package = communication::readPackage(content);
    QByteArray main;
    for (const communication::PackageEntry& e : package)
        if (e.name == (docx ? QLatin1String("word/document.xml") : QLatin1String("content.xml")))
            main = e.content;
    // Without a main entry this reads empty input, and the result is an empty string.
    QXmlStreamReader xml(main);
    QStringList open;
    bool breakBefore = false;
    // An OpenDocument reader collapses a run of blanks, tabs and line ends
    // into one blank and drops it at a paragraph's start; its "s" and "tab"
    // elements are the blanks and tabs it keeps.
    bool blankBefore = true;
    // atEnd() is also true after a parse error, so broken XML ends the loop.
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.qualifiedName().toString();
        if (xml.isStartElement()) {
            open << name;
            if (docx && name == QLatin1String("w:br")
                && xml.attributes().value(QLatin1String("w:type")) == QLatin1String("page"))
                out += u'\f';
            else if (docx && name == QLatin1String("w:br"))
                out += u'\n';
            if (!docx && name == QLatin1String("text:p")
                && xml.attributes().value(QLatin1String("text:style-name")) == QLatin1String("TavrellPageBreak"))
                breakBefore = true;
            if (!docx && name == QLatin1String("text:line-break"))
                out += u'\n';
            // A missing text:c converts to 0, and the minimum of 1 makes it the single blank the
            // element then means.
            if (!docx && name == QLatin1String("text:s"))
                out += QString(std::max(1, xml.attributes().value(QLatin1String("text:c")).toInt()), u' ');
            if (!docx && name == QLatin1String("text:tab"))
                out += u'\t';
            if (!docx && (name == QLatin1String("text:p") || name == QLatin1String("text:h")))
                blankBefore = true;
            if (!docx && (name == QLatin1String("text:s") || name == QLatin1String("text:tab")))
                blankBefore = false;
            // This runs in the same turn that sets the flag, so the page break precedes the
            // paragraph's text.
            if (breakBefore && !docx && name == QLatin1String("text:p")) {
                out += u'\f';
                breakBefore = false;
            }
        } else if (xml.isEndElement()) {
            open.removeLast();
            if (name == QLatin1String("w:p") || name == QLatin1String("text:p"))
                out += u'\n';
            // The cell's paragraph has ended by now, so a cell holding A reads "A\n|" here but
            // "A|" from RTF's \cell.
            if (name == QLatin1String("w:tc") || name == QLatin1String("table:table-cell"))
                out += u'|';
        } else if (xml.isCharacters() && !open.isEmpty()) {
            const QString& parent = open.last();
            if (docx && parent == QLatin1String("w:t"))
                out += xml.text();
            if (!docx && (parent == QLatin1String("text:p") || parent == QLatin1String("text:span")))
                for (const QChar c : xml.text()) {
                    const bool blank = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
                    if (!blank)
                        out += c;
                    else if (!blankBefore)
                        out += u' ';
                    // Carried across text nodes, so a run of blanks split by a span still
                    // collapses: "a " followed by " b" gives "a b".
                    blankBefore = blank;
                }
        }
    }
    return out;
}

} // namespace tavrell::test
