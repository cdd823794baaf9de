#include "communication/TemplateMerge.h"

#include "communication/CommunicationError.h"
#include "foundation/RtfText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zip.h>

#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <vector>

namespace tavrell::communication {

namespace {

const QString WordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString OfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString BreakStyle = QStringLiteral("TavrellPageBreak");

/// A template's refusal with the file's name in it: "The template could not
/// be read" reads "The template Letter.docx could not be read".
QString templateNamed(const QString& text, const QString& name)
{
    static const QString lead = QStringLiteral("The template");
    if (text.startsWith(lead) && (text.size() == lead.size() || text.at(lead.size()) == u' ' || text.at(lead.size()) == u'\''))
        return lead + u' ' + name + text.mid(lead.size());
    return name + QStringLiteral(": ") + text;
}

} // namespace

namespace templates {

/// One part of a rewritten text: literal text, or the slot of field `field`.
struct TextPart {
    QString text;
    int field = -1;
};

/// One token of a template's main part: markup kept as it stands, or text
/// that fields may be found in and values put into.
struct Piece {
    enum Kind { Markup, Text, Start, End } kind = Markup;
    QString raw;
    QString uri, local, qualified;  ///< Start and End
    QString text;                   ///< Text: the decoded characters
    int match = -1;                 ///< Start: its End; End: its Start
    bool paragraphEnd = false;
    bool removed = false;
    bool fixed = false;             ///< Text: taken by a field already, not searched
    std::optional<QString> replacement;
    QList<TextPart> parts;          ///< Text: set once rewritten
    bool rewritten = false;
};

/// One stretch of the merged output: literal markup or text, or the value of
/// field `field` of record `cell` of the page, on line `line` of the body
/// (a paragraph, or a part of one between line breaks).
struct Segment {
    QString literal;
    int field = -1;
    int cell = 0;
    int line = 0;
    bool text = false;  ///< a literal of the document's text, not of its markup
};

struct CellRange {
    int begin = 0, end = 0;  ///< pieces [begin, end) are the cell's content
};

} // namespace templates

using namespace templates;

namespace {

QString xmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default:
            // Characters XML cannot hold are left out: controls, U+FFFE and
            // U+FFFF, and half a surrogate pair; one would leave the whole
            // document unreadable to the word processor.
            if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() >= 0xFFFE)
                continue;
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
                continue;
            }
            if (c.isSurrogate())
                continue;
            out += c;
        }
    }
    return out;
}

/// An escaped value as an OpenDocument paragraph keeps it: the reader
/// collapses every run of blanks, tabs and line ends into one blank and
/// drops one at the paragraph's start, so a tab, a second blank and a blank
/// at a value's edge (where the template's own may stand beside it) are
/// written as their elements, a line break as `lineBreak`.
QString odfSpaced(const QString& escaped, const QString& lineBreak)
{
    const QString text = QStringLiteral("xmlns:text=\"%1\"").arg(TextNs);
    QString out;
    out.reserve(escaped.size() + 16);
    for (qsizetype i = 0; i < escaped.size();) {
        const QChar c = escaped[i];
        if (c == u'\n') {
            out += lineBreak;
            ++i;
        } else if (c == u'\t') {
            out += QStringLiteral("<text:tab %1/>").arg(text);
            ++i;
        } else if (c == u' ') {
            qsizetype end = i;
            while (end < escaped.size() && escaped[end] == u' ')
                ++end;
            const bool inside = i > 0 && end < escaped.size() && escaped[i - 1] != u'\n' && escaped[i - 1] != u'\t'
                                && escaped[end] != u'\n' && escaped[end] != u'\t';
            qsizetype kept = end - i;
            if (inside) {
                out += u' ';
                --kept;
            }
            if (kept == 1)
                out += QStringLiteral("<text:s %1/>").arg(text);
            else if (kept > 1)
                out += QStringLiteral("<text:s %1 text:c=\"%2\"/>").arg(text).arg(kept);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Windows-1252 beyond Latin-1, for the \'hh of RTF.
const char16_t Cp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

QChar cp1252(int byte)
{
    return byte >= 0x80 && byte < 0xA0 ? QChar(Cp1252High[byte - 0x80]) : QChar(byte);
}

} // namespace

struct TemplateMerge::Impl {
    TemplateFormat format = TemplateFormat::Rtf;
    QList<PackageEntry> package;  ///< DOCX and ODT: every entry; the main part replaced on output
    QString mainPart;
    std::vector<Piece> pieces;
    int bodyBegin = 0, bodyEnd = 0;
    QList<CellRange> cells;
    QString pageBreak;
    QString lineBreak;  ///< the markup of a line break inside a value
    QStringList names;  ///< field names as written
    QStringList written; ///< the whole field as written («Name»), by field
    QList<int> columns; ///< the bound column of each field; -1 unknown
    /// DOCX's headers and footers, ODT's styles (its page headers and
    /// footers): written once for the whole document, their fields among
    /// the template's.
    struct FieldPart {
        QString name;
        std::vector<Piece> pieces;
    };
    std::vector<FieldPart> fieldParts;

    // Reading.
    void tokeniseXml(const QString& source);
    void tokeniseRtf(const QByteArray& source);
    void structureDocx();
    void structureOdt();
    void findCells(const QString& uri, const QString& table, const QString& cell, const QString& properties);
    void findMergeFields();
    void findTextFields();
    int addField(const QString& name, const QString& written);
    int enclosing(int index, const QString& uri, const QString& local) const;

    // Writing.
    QString escape(const QString& value) const;
    /// A record's value as the document shows it: as `escape`, and in ODT
    /// with its blanks and tabs kept (the template's own text keeps its own).
    QString escapeValue(const QString& value) const;
    /// Appends the segments of pieces [from, to); `line` counts the lines.
    void render(const std::vector<Piece>& part, int from, int to, int cell, QList<Segment>& out, int& line) const;
};

int TemplateMerge::Impl::addField(const QString& name, const QString& as)
{
    names << name;
    written << as;
    columns << -1;
    return int(names.size()) - 1;
}

QString TemplateMerge::Impl::escape(const QString& value) const
{
    if (format == TemplateFormat::Rtf) {
        // A letter beyond ASCII goes as \u with one fallback "?"; where the
        // template has set another count (\uc0, as some editors write, or
        // \uc2 for a two-byte fallback) the reader showed the "?" or took
        // the letter after it for the fallback. The text's own group says one.
        const bool beyondAscii = std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() >= 0x80; });
        return beyondAscii ? QStringLiteral("{\\uc1 ") + rtfEscaped(value) + u'}' : rtfEscaped(value);
    }
    QString out = xmlEscape(value);
    if (out.contains(u'\n'))
        out.replace(u'\n', lineBreak);
    return out;
}

QString TemplateMerge::Impl::escapeValue(const QString& value) const
{
    return format == TemplateFormat::Odt ? odfSpaced(xmlEscape(value), lineBreak) : escape(value);
}

void TemplateMerge::Impl::tokeniseXml(const QString& source)
{
    QXmlStreamReader xml(source);
    qint64 last = 0;
    std::vector<int> open;
    const bool docx = format == TemplateFormat::Docx;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType type = xml.readNext();
        if (type == QXmlStreamReader::Invalid)
            break;
        qint64 offset = xml.characterOffset();
        // The reader has looked at the next tag's '<' when it ends a text.
        if (type == QXmlStreamReader::Characters && offset > last && source[offset - 1] == u'<')
            --offset;
        Piece p;
        p.raw = source.mid(last, offset - last);
        last = offset;
        switch (type) {
        case QXmlStreamReader::StartElement:
            p.kind = Piece::Start;
            p.uri = xml.namespaceUri().toString();
            p.local = xml.name().toString();
            p.qualified = xml.qualifiedName().toString();
            open.push_back(int(pieces.size()));
            break;
        case QXmlStreamReader::EndElement:
            p.kind = Piece::End;
            p.uri = xml.namespaceUri().toString();
            p.local = xml.name().toString();
            p.qualified = xml.qualifiedName().toString();
            if (!open.empty()) {
                p.match = open.back();
                pieces[size_t(open.back())].match = int(pieces.size());
                open.pop_back();
            }
            // A line break ends a line as a paragraph does: fields are found,
            // and empty ones left out, line by line.
            if (docx ? (p.uri == WordNs && (p.local == QLatin1String("p") || p.local == QLatin1String("br")))
                     : (p.uri == TextNs
                        && (p.local == QLatin1String("p") || p.local == QLatin1String("h")
                            || p.local == QLatin1String("line-break"))))
                p.paragraphEnd = true;
            break;
        case QXmlStreamReader::Characters: {
            if (open.empty())
                break;
            const Piece& parent = pieces[size_t(open.back())];
            const bool text = docx ? parent.uri == WordNs && parent.local == QLatin1String("t")
                                   : parent.uri == TextNs
                                         && (parent.local == QLatin1String("p") || parent.local == QLatin1String("h")
                                             || parent.local == QLatin1String("span") || parent.local == QLatin1String("a"));
            const bool instruction = docx && parent.uri == WordNs && parent.local == QLatin1String("instrText");
            if (text || instruction) {
                p.kind = Piece::Text;
                p.text = xml.text().toString();
                p.fixed = instruction;
            }
            break;
        }
        default:
            break;
        }
        pieces.push_back(std::move(p));
    }
    if (xml.hasError())
        throw CommunicationError(QStringLiteral("The template could not be read: %1 (line %2).")
                                     .arg(xml.errorString())
                                     .arg(xml.lineNumber()));
    if (last < source.size()) {
        Piece tail;
        tail.raw = source.mid(last);
        pieces.push_back(std::move(tail));
    }
}

int TemplateMerge::Impl::enclosing(int index, const QString& uri, const QString& local) const
{
    for (int i = index - 1; i >= 0; --i) {
        const Piece& p = pieces[size_t(i)];
        if (p.kind == Piece::Start && p.local == local && p.uri == uri && p.match > index)
            return i;
    }
    return -1;
}

void TemplateMerge::Impl::structureDocx()
{
    int body = -1;
    for (int i = 0; i < int(pieces.size()); ++i)
        if (pieces[size_t(i)].kind == Piece::Start && pieces[size_t(i)].uri == WordNs
            && pieces[size_t(i)].local == QLatin1String("body")) {
            body = i;
            break;
        }
    if (body < 0 || pieces[size_t(body)].match < 0)
        throw CommunicationError(QStringLiteral("The template is no Word document: it has no body."));
    const QString prefix = pieces[size_t(body)].qualified.section(u':', 0, -2);
    const QString w = prefix.isEmpty() ? QString() : prefix + u':';
    bodyBegin = body + 1;
    bodyEnd = pieces[size_t(body)].match;
    // The last section's page set-up stays once, after every copy.
    for (int i = bodyBegin; i < bodyEnd; ++i) {
        const Piece& p = pieces[size_t(i)];
        if (p.kind == Piece::Start && p.uri == WordNs && p.local == QLatin1String("sectPr") && p.match == bodyEnd - 1) {
            bodyEnd = i;
            break;
        }
        if (p.kind == Piece::Start && p.match > i)
            i = p.match;
    }
    pageBreak = QStringLiteral("<%1p><%1r><%1br %1type=\"page\"/></%1r></%1p>").arg(w);
    lineBreak = QStringLiteral("</%1t><%1br/><%1t xml:space=\"preserve\">").arg(w);
    findCells(WordNs, QStringLiteral("tbl"), QStringLiteral("tc"), QStringLiteral("tcPr"));
}

void TemplateMerge::Impl::structureOdt()
{
    int text = -1;
    for (int i = 0; i < int(pieces.size()); ++i) {
        const Piece& p = pieces[size_t(i)];
        if (p.kind == Piece::Start && p.uri == OfficeNs && p.local == QLatin1String("text")) {
            text = i;
            break;
        }
    }
    if (text < 0 || pieces[size_t(text)].match < 0)
        throw CommunicationError(QStringLiteral("The template is no OpenDocument text: it has no text body."));
    bodyBegin = text + 1;
    bodyEnd = pieces[size_t(text)].match;
    // The declarations that open the body stay once.
    static const QStringList declarations{QStringLiteral("forms"),           QStringLiteral("tracked-changes"),
                                          QStringLiteral("variable-decls"),  QStringLiteral("sequence-decls"),
                                          QStringLiteral("user-field-decls"), QStringLiteral("dde-connection-decls"),
                                          QStringLiteral("calculation-settings"), QStringLiteral("content-validations"),
                                          QStringLiteral("label-ranges")};
    while (bodyBegin < bodyEnd) {
        const Piece& p = pieces[size_t(bodyBegin)];
        if (p.kind == Piece::Markup) {
            ++bodyBegin;
            continue;
        }
        if (p.kind == Piece::Start && declarations.contains(p.local) && p.match > 0) {
            bodyBegin = p.match + 1;
            continue;
        }
        break;
    }
    pageBreak = QStringLiteral("<text:p xmlns:text=\"%1\" text:style-name=\"%2\"/>").arg(TextNs, BreakStyle);
    lineBreak = QStringLiteral("<text:line-break xmlns:text=\"%1\"/>").arg(TextNs);
    // The page-break style joins the automatic styles (made when there are none).
    const QString style = QStringLiteral(
                              "<style:style xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                              "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                              "style:name=\"%1\" style:family=\"paragraph\"><style:paragraph-properties "
                              "fo:break-before=\"page\"/></style:style>")
                              .arg(BreakStyle);
    bool placed = false;
    for (int i = 0; i < text && !placed; ++i) {
        Piece& p = pieces[size_t(i)];
        if (p.kind == Piece::Start && p.uri == OfficeNs && p.local == QLatin1String("automatic-styles") && p.match > i) {
            Piece& end = pieces[size_t(p.match)];
            if (end.raw.isEmpty())  // written as an empty element
                p.replacement = p.raw.left(p.raw.lastIndexOf(u'/')) + u'>' + style + QStringLiteral("</") + p.qualified + u'>';
            else
                end.replacement = style + end.raw;
            placed = true;
        }
    }
    if (!placed) {
        const int officeBody = enclosing(text, OfficeNs, QStringLiteral("body"));
        if (officeBody >= 0) {
            Piece& p = pieces[size_t(officeBody)];
            p.replacement = QStringLiteral("<office:automatic-styles xmlns:office=\"%1\">").arg(OfficeNs) + style
                            + QStringLiteral("</office:automatic-styles>") + p.raw;
        }
    }
    findCells(TableNs, QStringLiteral("table"), QStringLiteral("table-cell"), {});
}

void TemplateMerge::Impl::findCells(const QString& uri, const QString& table, const QString& cell,
                                    const QString& properties)
{
    // The cells of the body's first table; a nested table's cells stay inside theirs.
    for (int i = bodyBegin; i < bodyEnd; ++i) {
        const Piece& t = pieces[size_t(i)];
        if (t.kind != Piece::Start || t.uri != uri || t.local != table)
            continue;
        for (int j = i + 1; j < t.match; ++j) {
            const Piece& c = pieces[size_t(j)];
            if (c.kind == Piece::Start && c.uri == uri && c.local == table) {
                j = c.match;
                continue;
            }
            if (c.kind != Piece::Start || c.uri != uri || c.local != cell || c.match <= j)
                continue;
            int begin = j + 1;
            while (begin < c.match && pieces[size_t(begin)].kind == Piece::Markup)
                ++begin;
            // A cell's own properties stay out of the label's content.
            const Piece& first = pieces[size_t(begin)];
            if (!properties.isEmpty() && begin < c.match && first.kind == Piece::Start && first.local == properties)
                begin = first.match + 1;
            else
                begin = j + 1;
            cells << CellRange{begin, c.match};
        }
        break;
    }
}

void TemplateMerge::Impl::tokeniseRtf(const QByteArray& source)
{
    static const QSet<QByteArray> hidden{"fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "fldinst",
                                         "themedata", "datastore", "listtable", "listoverridetable", "rsidtbl",
                                         "generator", "xmlnstbl", "mmathPr", "colorschememapping", "latentstyles",
                                         "filetbl", "revtbl", "pgdsctbl", "bkmkstart", "bkmkend", "xe", "tc",
                                         "template", "userprops", "docvar", "fontemb", "fontfile", "shppict",
                                         "nonshppict", "objdata", "listpicture", "falt", "panose"};
    static const QSet<QByteArray> bodyWords{"pard", "plain", "sectd", "par", "trowd", "page", "sect", "ltrpar", "rtlpar"};
    struct Group {
        bool hidden = false;
        int uc = 1;
    };
    std::vector<Group> groups{Group{}};
    std::vector<int> groupStart{-1};  // the piece that opened each open group
    int depth = 0;
    bool firstInGroup = false;
    bool inBody = false;
    int skip = 0;  // fallback characters of a \u still to be skipped
    // The \'hh of a template written under another single-byte code page
    // (\ansicpg1250 of a Czech or Polish office, 1251, 1253): read as
    // Windows-1252, the text around a field went back rewritten with other
    // letters ("Děkujeme" as "Dìkujeme").
    std::optional<QStringDecoder> codePage;
    const auto decoded = [&codePage](int byte) -> QString {
        if (!codePage)
            return QString(cp1252(byte));
        const char c = char(byte);
        return QString(codePage->decode(QByteArrayView(&c, 1)));
    };
    int lastCellx = -1, lastCell = -1;
    bool tableDone = false, rowEnded = false;
    bodyBegin = -1;
    const qsizetype n = source.size();
    qsizetype i = 0;
    // The body begins with the first visible text or paragraph formatting,
    // or with the top-level group that holds it.
    auto markBody = [&] {
        if (inBody || depth < 1)
            return;
        inBody = true;
        bodyBegin = depth == 1 ? int(pieces.size()) : groupStart[2];
    };
    auto addText = [&](const QString& raw, const QString& text) {
        if (groups.back().hidden) {
            Piece p;
            p.raw = raw;
            pieces.push_back(std::move(p));
            return;
        }
        markBody();
        if (skip > 0) {
            --skip;
            if (!pieces.empty() && pieces.back().kind == Piece::Text)
                pieces.back().raw += raw;
            else {
                Piece p;
                p.raw = raw;
                pieces.push_back(std::move(p));
            }
            return;
        }
        if (!pieces.empty() && pieces.back().kind == Piece::Text) {
            pieces.back().raw += raw;
            pieces.back().text += text;
        } else {
            Piece p;
            p.kind = Piece::Text;
            p.raw = raw;
            p.text = text;
            pieces.push_back(std::move(p));
        }
    };
    while (i < n) {
        const char c = source[i];
        if (c == '{') {
            groups.push_back(groups.back());
            groupStart.push_back(int(pieces.size()));
            ++depth;
            firstInGroup = true;
            Piece p;
            p.raw = QStringLiteral("{");
            pieces.push_back(std::move(p));
            ++i;
            continue;
        }
        if (c == '}') {
            if (groups.size() > 1) {
                groups.pop_back();
                groupStart.pop_back();
            }
            --depth;
            firstInGroup = false;
            Piece p;
            p.raw = QStringLiteral("}");
            if (depth == 0 && bodyEnd == 0)
                bodyEnd = int(pieces.size());
            pieces.push_back(std::move(p));
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            Piece p;
            p.raw = QString(QChar(c));
            pieces.push_back(std::move(p));
            ++i;
            continue;
        }
        if (c != '\\') {
            qsizetype j = i;
            while (j < n && source[j] != '\\' && source[j] != '{' && source[j] != '}' && source[j] != '\r' && source[j] != '\n')
                ++j;
            const QString raw = QString::fromLatin1(source.mid(i, j - i));
            firstInGroup = false;
            if (skip > 0) {
                // Fallback characters of \u are plain characters one by one.
                for (const QChar ch : raw)
                    addText(QString(ch), QString(ch));
            } else {
                if (depth == 1 && !inBody && raw.trimmed().isEmpty()) {
                    Piece p;
                    p.raw = raw;
                    pieces.push_back(std::move(p));
                } else {
                    addText(raw, raw);
                }
            }
            i = j;
            continue;
        }
        // A control symbol or word.
        if (i + 1 >= n)
            break;
        const char next = source[i + 1];
        if (next == '\\' || next == '{' || next == '}') {
            firstInGroup = false;
            addText(QString::fromLatin1(source.mid(i, 2)), QString(QChar(next)));
            i += 2;
            continue;
        }
        if (next == '\'') {
            const QByteArray hex = source.mid(i + 2, 2);
            bool ok = false;
            const int byte = hex.toInt(&ok, 16);
            firstInGroup = false;
            addText(QString::fromLatin1(source.mid(i, 4)), ok ? decoded(byte) : QString());
            i += 4;
            continue;
        }
        if (next == '~') {
            addText(QStringLiteral("\\~"), QString(QChar(0xA0)));
            i += 2;
            continue;
        }
        if (next == '*') {
            if (firstInGroup)
                groups.back().hidden = true;
            Piece p;
            p.raw = QStringLiteral("\\*");
            pieces.push_back(std::move(p));
            i += 2;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(next))) {
            Piece p;
            p.raw = QString::fromLatin1(source.mid(i, 2));
            pieces.push_back(std::move(p));
            i += 2;
            firstInGroup = false;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && std::isalpha(static_cast<unsigned char>(source[j])))
            ++j;
        const QByteArray word = source.mid(i + 1, j - i - 1);
        qsizetype k = j;
        if (k < n && (source[k] == '-' || std::isdigit(static_cast<unsigned char>(source[k])))) {
            ++k;
            while (k < n && std::isdigit(static_cast<unsigned char>(source[k])))
                ++k;
        }
        const QByteArray parameter = source.mid(j, k - j);
        if (k < n && source[k] == ' ')
            ++k;
        const QString raw = QString::fromLatin1(source.mid(i, k - i));
        i = k;
        if (firstInGroup && hidden.contains(word))
            groups.back().hidden = true;
        firstInGroup = false;
        if (word == "uc") {
            groups.back().uc = parameter.toInt();
        }
        // Only single-byte pages: a double-byte one's \'hh come in pairs.
        const int page = word == "ansicpg" ? parameter.toInt() : 0;
        if (page == 874 || (page >= 1250 && page <= 1258 && page != 1252)) {
            QStringDecoder decoder(QStringLiteral("windows-%1").arg(page).toLatin1().constData());
            if (decoder.isValid())
                codePage.emplace(std::move(decoder));
        }
        if (word == "u" && !groups.back().hidden) {
            int code = parameter.toInt();
            if (code < 0)
                code += 65536;
            addText(raw, QString(QChar(char16_t(code))));
            skip = groups.back().uc;
            continue;
        }
        skip = 0;
        if (!groups.back().hidden && bodyWords.contains(word))
            markBody();
        Piece p;
        p.raw = raw;
        if (!groups.back().hidden && (word == "par" || word == "cell" || word == "row" || word == "sect"
                                      || word == "page" || word == "line"))
            p.paragraphEnd = true;
        const int index = int(pieces.size());
        pieces.push_back(std::move(p));
        if (!inBody || groups.back().hidden || tableDone)
            continue;
        // The cells of the first table: a cell's content runs from the row's
        // last \cellx (or the previous \cell) to its \cell; a paragraph
        // after a \row that no new row follows ends the table.
        if (word == "trowd") {
            rowEnded = false;
        } else if (word == "cellx") {
            lastCellx = index;
        } else if (word == "cell" && lastCellx >= 0) {
            cells << CellRange{std::max(lastCellx, lastCell) + 1, index};
            lastCell = index;
        } else if (word == "row" && lastCellx >= 0) {
            lastCell = index;
            rowEnded = true;
        } else if (word == "par" && rowEnded) {
            tableDone = true;
        }
    }
    if (bodyBegin < 0 || bodyEnd <= 0)
        throw CommunicationError(QStringLiteral("The template is no rich-text document."));
    pageBreak = QStringLiteral("\\page ");
}

void TemplateMerge::Impl::findMergeFields()
{
    if (format != TemplateFormat::Docx)
        return;
    static const QRegularExpression instructionName(QStringLiteral("^\\s*MERGEFIELD\\s+(\"[^\"]*\"|\\S+)"),
                                                    QRegularExpression::CaseInsensitiveOption);
    auto fieldName = [](const QString& instruction) -> QString {
        const QRegularExpressionMatch m = instructionName.match(instruction);
        if (!m.hasMatch())
            return {};
        QString name = m.captured(1);
        if (name.startsWith(u'"'))
            name = name.mid(1, name.size() - 2);
        return name.trimmed();
    };
    const QString prefix = [&] {
        for (const Piece& p : pieces)
            if (p.kind == Piece::Start && p.uri == WordNs)
                return p.qualified.section(u':', 0, -2);
        return QString();
    }();
    const QString w = prefix.isEmpty() ? QString() : prefix + u':';
    const QString slotRun = QStringLiteral("<%1r><%1t xml:space=\"preserve\">").arg(w);
    auto attribute = [](const QString& raw, const QString& name) -> QString {
        const QRegularExpression re(QRegularExpression::escape(name) + QStringLiteral("\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"));
        const QRegularExpressionMatch m = re.match(raw);
        if (!m.hasMatch())
            return {};
        QString value = m.captured(2).isNull() ? m.captured(3) : m.captured(2);
        value.replace(QLatin1String("&quot;"), QLatin1String("\""));
        value.replace(QLatin1String("&amp;"), QLatin1String("&"));
        return value;
    };
    // A field's shown result gives its place to the value: the first text
    // of [from, to) holds the slot, the others are emptied.
    auto takeResult = [this](int from, int to, int field) {
        bool placed = false;
        for (int j = from; j < to; ++j) {
            Piece& t = pieces[size_t(j)];
            if (t.kind != Piece::Text)
                continue;
            t.fixed = true;
            t.rewritten = true;
            t.parts.clear();
            if (!placed)
                t.parts << TextPart{{}, field};
            placed = true;
        }
        return placed;
    };
    const int count = int(pieces.size());
    for (int i = 0; i < count; ++i) {
        Piece& p = pieces[size_t(i)];
        if (p.kind != Piece::Start || p.uri != WordNs)
            continue;
        if (p.local == QLatin1String("fldSimple")) {
            const QString name = fieldName(attribute(p.raw, w + QStringLiteral("instr")));
            if (name.isEmpty())
                continue;
            const int field = addField(name, QStringLiteral("«") + name + QStringLiteral("»"));
            const bool placed = takeResult(i + 1, p.match, field);
            Piece& end = pieces[size_t(p.match)];
            if (placed) {
                p.removed = true;
                end.removed = true;
            } else {
                // The slot goes between the two replacements: see render().
                p.replacement = slotRun;
                p.parts << TextPart{{}, field};
                end.replacement = QStringLiteral("</%1t></%1r>").arg(w);
            }
            continue;
        }
        if (p.local != QLatin1String("fldChar"))
            continue;
        if (attribute(p.raw, w + QStringLiteral("fldCharType")) != QLatin1String("begin"))
            continue;
        // begin, instructions, separate, result, end: the runs of the
        // field's machinery go, the result's text becomes the value.
        QString instruction;
        int separate = -1, end = -1, nesting = 0;
        QList<int> machinery{i};
        for (int j = i + 1; j < count; ++j) {
            const Piece& q = pieces[size_t(j)];
            if (q.kind == Piece::Start && q.uri == WordNs && q.local == QLatin1String("fldChar")) {
                const QString type = attribute(q.raw, w + QStringLiteral("fldCharType"));
                if (type == QLatin1String("begin"))
                    ++nesting;
                else if (type == QLatin1String("separate") && nesting == 0) {
                    separate = j;
                    machinery << j;
                } else if (type == QLatin1String("end")) {
                    if (nesting == 0) {
                        end = j;
                        machinery << j;
                        break;
                    }
                    --nesting;
                }
            } else if (q.kind == Piece::Text && q.fixed && separate < 0 && nesting == 0) {
                instruction += q.text;
                machinery << j;
            }
        }
        const QString name = fieldName(instruction);
        if (name.isEmpty() || end < 0)
            continue;
        const int field = addField(name, QStringLiteral("«") + name + QStringLiteral("»"));
        const bool placed = separate >= 0 && takeResult(separate + 1, end, field);
        for (int m : machinery) {
            const int run = enclosing(m, WordNs, QStringLiteral("r"));
            if (run < 0)
                continue;
            for (int j = run; j <= pieces[size_t(run)].match; ++j)
                pieces[size_t(j)].removed = true;
        }
        if (!placed) {
            const int run = enclosing(i, WordNs, QStringLiteral("r"));
            if (run >= 0) {
                Piece& r = pieces[size_t(run)];
                r.removed = false;
                r.replacement = slotRun;
                r.parts << TextPart{{}, field};
                Piece& rend = pieces[size_t(r.match)];
                rend.removed = false;
                rend.replacement = QStringLiteral("</%1t></%1r>").arg(w);
                for (int j = run + 1; j < r.match; ++j)
                    pieces[size_t(j)].removed = true;
            }
        }
        i = end;
    }
}

void TemplateMerge::Impl::findTextFields()
{
    static const QRegularExpression marker(QStringLiteral("«([^«»]{1,100})»|<<([^<>]{1,100})>>"));
    int start = 0;
    const int count = int(pieces.size());
    while (start < count) {
        int stop = start;
        while (stop < count && !pieces[size_t(stop)].paragraphEnd)
            ++stop;
        // The paragraph's searchable text and where each character came from.
        QString text;
        QList<std::pair<int, int>> origin;  // piece, offset
        for (int i = start; i < stop; ++i) {
            const Piece& p = pieces[size_t(i)];
            if (p.kind != Piece::Text || p.fixed || p.removed)
                continue;
            for (int k = 0; k < p.text.size(); ++k) {
                text += p.text[k];
                origin << std::pair{i, k};
            }
        }
        struct Found {
            qsizetype from, to;
            int field;
        };
        QList<Found> found;
        for (QRegularExpressionMatchIterator it = marker.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = (m.captured(1).isNull() ? m.captured(2) : m.captured(1)).trimmed();
            if (name.isEmpty())
                continue;
            found << Found{m.capturedStart(), m.capturedEnd(), addField(name, m.captured(0))};
        }
        if (!found.isEmpty()) {
            // Each touched piece keeps its characters outside the fields; a
            // field's slot goes where its first character was.
            QHash<int, QList<TextPart>> parts;
            QList<int> touched;
            qsizetype pos = 0;
            auto keep = [&](qsizetype to) {
                for (; pos < to; ++pos) {
                    const auto [piece, offset] = origin[pos];
                    QList<TextPart>& list = parts[piece];
                    if (list.isEmpty() || list.back().field >= 0)
                        list << TextPart{};
                    list.back().text += pieces[size_t(piece)].text[offset];
                }
            };
            for (const Found& f : found) {
                keep(f.from);
                parts[origin[f.from].first] << TextPart{{}, f.field};
                for (qsizetype k = f.from; k < f.to; ++k)
                    touched << origin[k].first;
                pos = f.to;
            }
            keep(text.size());
            for (int piece : std::as_const(touched)) {
                Piece& p = pieces[size_t(piece)];
                p.rewritten = true;
                p.parts = parts.value(piece);
            }
        }
        start = stop + 1;
    }
}

void TemplateMerge::Impl::render(const std::vector<Piece>& part, int from, int to, int cell, QList<Segment>& out,
                                 int& line) const
{
    auto add = [&](const QString& literal, bool text) {
        if (literal.isEmpty())
            return;
        if (!out.isEmpty() && out.back().field < 0 && out.back().line == line && out.back().text == text
            && out.back().cell == cell)
            out.back().literal += literal;
        else
            out << Segment{literal, -1, cell, line, text};
    };
    auto literal = [&](const QString& markup) { add(markup, false); };
    auto text = [&](const QString& escaped) { add(escaped, true); };
    auto slot = [&](int field) {
        if (columns.value(field, -1) < 0)
            text(escape(written.value(field)));
        else
            out << Segment{{}, field, cell, line, false};
    };
    const bool docx = format == TemplateFormat::Docx;
    for (int i = from; i < to; ++i) {
        const Piece& p = part[size_t(i)];
        if (p.removed)
            continue;
        if (p.kind == Piece::Text && p.rewritten) {
            for (const TextPart& t : p.parts) {
                if (t.field >= 0)
                    slot(t.field);
                else
                    text(escape(t.text));
            }
            continue;
        }
        if (p.replacement) {
            literal(*p.replacement);
            for (const TextPart& t : p.parts)
                if (t.field >= 0)
                    slot(t.field);
            continue;
        }
        // A Word text run that will hold a value keeps its spaces.
        if (docx && p.kind == Piece::Start && p.local == QLatin1String("t") && i + 1 < to
            && part[size_t(i + 1)].rewritten && !p.raw.contains(QLatin1String("xml:space"))) {
            QString raw = p.raw;
            const qsizetype close = raw.endsWith(QLatin1String("/>")) ? raw.size() - 2 : raw.size() - 1;
            raw.insert(close, QStringLiteral(" xml:space=\"preserve\""));
            literal(raw);
            continue;
        }
        if (p.kind == Piece::Text)
            text(p.raw);
        else
            literal(p.raw);
        if (p.paragraphEnd)
            ++line;
    }
}

QString formatSuffix(TemplateFormat format)
{
    switch (format) {
    case TemplateFormat::Rtf: return QStringLiteral("rtf");
    case TemplateFormat::Docx: return QStringLiteral("docx");
    case TemplateFormat::Odt: return QStringLiteral("odt");
    }
    return {};
}

bool formatOfFile(const QString& path, const QByteArray& content, TemplateFormat& format)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("rtf") || content.startsWith("{\\rtf")) {
        format = TemplateFormat::Rtf;
        return true;
    }
    if (suffix == QLatin1String("docx")) {
        format = TemplateFormat::Docx;
        return true;
    }
    if (suffix == QLatin1String("odt")) {
        format = TemplateFormat::Odt;
        return true;
    }
    if (content.startsWith("PK")) {
        if (content.contains("word/document.xml")) {
            format = TemplateFormat::Docx;
            return true;
        }
        if (content.contains("content.xml")) {
            format = TemplateFormat::Odt;
            return true;
        }
    }
    return false;
}

TemplateMerge::TemplateMerge() : d(std::make_unique<Impl>()) {}
TemplateMerge::~TemplateMerge() = default;
TemplateMerge::TemplateMerge(TemplateMerge&&) noexcept = default;
TemplateMerge& TemplateMerge::operator=(TemplateMerge&&) noexcept = default;

TemplateMerge TemplateMerge::load(const QString& path)
{
    // A template path may come from a script or another workstation: a
    // device or a pipe under it is no document, and reading one would never
    // end (a pipe without a writer, /dev/zero) or end in nothing.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw CommunicationError(QStringLiteral("The template %1 could not be opened: it is not a file.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CommunicationError(QStringLiteral("The template %1 could not be opened: %2").arg(path, file.errorString()));
    const QByteArray content = file.readAll();
    const QString name = QFileInfo(path).fileName();
    TemplateFormat format;
    if (!formatOfFile(path, content, format))
        throw CommunicationError(QStringLiteral("%1 is no rich-text, Word or OpenDocument file.").arg(name));
    try {
        return fromContent(format, content);
    } catch (const CommunicationError& e) {
        // A user with many templates is told which one cannot be used.
        throw CommunicationError(templateNamed(e.text(), name));
    }
}

TemplateMerge TemplateMerge::fromContent(TemplateFormat format, const QByteArray& content)
{
    TemplateMerge t;
    Impl& d = *t.d;
    d.format = format;
    if (format == TemplateFormat::Rtf) {
        d.tokeniseRtf(content);
    } else {
        d.package = readPackage(content);
        d.mainPart = format == TemplateFormat::Docx ? QStringLiteral("word/document.xml") : QStringLiteral("content.xml");
        const auto main = std::find_if(d.package.cbegin(), d.package.cend(),
                                       [&](const PackageEntry& e) { return e.name == d.mainPart; });
        if (main == d.package.cend())
            throw CommunicationError(QStringLiteral("The template has no %1.").arg(d.mainPart));
        d.tokeniseXml(QString::fromUtf8(main->content));
        if (format == TemplateFormat::Docx)
            d.structureDocx();
        else
            d.structureOdt();
    }
    d.findMergeFields();
    d.findTextFields();
    if (format != TemplateFormat::Rtf) {
        static const QRegularExpression docxPart(QStringLiteral("^word/(header|footer)[0-9]*\\.xml$"));
        std::vector<Piece> main = std::move(d.pieces);
        for (const PackageEntry& e : std::as_const(d.package)) {
            if (format == TemplateFormat::Docx ? !docxPart.match(e.name).hasMatch() : e.name != QLatin1String("styles.xml"))
                continue;
            // The same field code as the main part's, on this part's pieces.
            d.pieces.clear();
            d.tokeniseXml(QString::fromUtf8(e.content));
            d.findMergeFields();
            d.findTextFields();
            d.fieldParts.push_back({e.name, std::move(d.pieces)});
        }
        d.pieces = std::move(main);
    }
    return t;
}

TemplateFormat TemplateMerge::format() const
{
    return d->format;
}

QStringList TemplateMerge::fieldNames() const
{
    QStringList out;
    for (const QString& name : d->names)
        if (!out.contains(name, Qt::CaseInsensitive))
            out << name;
    return out;
}

QStringList TemplateMerge::bind(const std::function<int(const QString& name)>& column)
{
    QStringList unknown;
    for (qsizetype i = 0; i < d->names.size(); ++i) {
        d->columns[i] = column(d->names[i]);
        if (d->columns[i] < 0 && !unknown.contains(d->names[i], Qt::CaseInsensitive))
            unknown << d->names[i];
    }
    return unknown;
}

namespace {

/// The segments [begin, end) of one line of the body.
struct LineSpan {
    int begin = 0, end = 0;
    bool hasField = false;
};

QList<LineSpan> lineSpans(const QList<Segment>& body)
{
    QList<LineSpan> spans;
    for (int i = 0; i < int(body.size()); ++i) {
        if (spans.isEmpty() || body[i].line != body[spans.back().begin].line)
            spans << LineSpan{i, i, false};
        spans.back().end = i + 1;
        spans.back().hasField = spans.back().hasField || body[i].field >= 0;
    }
    return spans;
}

/// Blanks and punctuation only: what stands between the parts of a name or
/// an address ("City, State Zip").
bool isSeparator(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace() || c.isPunct(); });
}

/// One line of a record: a line whose fields are all empty leaves out its
/// text (its markup stays, so the document keeps its shape), and a separator
/// stands only between two parts that are there, or after the last one.
/// "Dear «dear»," without a salutation and "«HCity», «HState» «HZip»"
/// without an address then leave nothing behind.
void appendLine(const QList<Segment>& body, const LineSpan& span, const QStringList& values, QString& out,
                const std::function<QString(const QString&)>& escape)
{
    auto filled = [&](int i) { return !values[i - span.begin].trimmed().isEmpty(); };
    bool any = false;
    for (int i = span.begin; i < span.end && !any; ++i)
        any = body[i].field >= 0 && filled(i);
    // Whether a field follows position i, and whether a filled one does.
    std::vector<char> fieldAfter(size_t(span.end - span.begin + 1), 0), filledAfter(fieldAfter.size(), 0);
    for (int i = span.end - 1; i >= span.begin; --i) {
        const size_t k = size_t(i - span.begin);
        fieldAfter[k] = fieldAfter[k + 1] || body[i].field >= 0;
        filledAfter[k] = filledAfter[k + 1] || (body[i].field >= 0 && filled(i));
    }
    int previousField = -1;  // position of the last field passed; -1 before the first
    for (int i = span.begin; i < span.end; ++i) {
        const Segment& s = body[i];
        if (s.field >= 0) {
            if (filled(i))
                out += escape(values[i - span.begin]);
            previousField = i;
            continue;
        }
        if (!s.text) {
            out += s.literal;
            continue;
        }
        if (!any)
            continue;
        bool keep = true;
        if (previousField >= 0 && isSeparator(s.literal)) {
            const size_t next = size_t(i - span.begin + 1);
            keep = filled(previousField) && (!fieldAfter[next] || filledAfter[next]);
        }
        if (keep)
            out += s.literal;
    }
}

} // namespace

int TemplateMerge::labelsPerPage() const
{
    return d->cells.isEmpty() ? 1 : int(d->cells.size());
}

QByteArray TemplateMerge::merge(MergeLayout layout, const QList<QStringList>& rows, const MergeProgress& progress) const
{
    if (rows.isEmpty())
        return {};
    QList<Segment> prefix, body, suffix;
    int line = 0;
    d->render(d->pieces, 0, d->bodyBegin, 0, prefix, line);
    d->render(d->pieces, d->bodyEnd, int(d->pieces.size()), 0, suffix, line);
    int perPage = 1;
    if (layout == MergeLayout::Labels && !d->cells.isEmpty()) {
        perPage = int(d->cells.size());
        const CellRange first = d->cells.front();
        int at = d->bodyBegin;
        for (int c = 0; c < perPage; ++c) {
            d->render(d->pieces, at, d->cells[c].begin, 0, body, line);
            ++line;
            d->render(d->pieces, first.begin, first.end, c, body, line);
            ++line;
            at = d->cells[c].end;
        }
        d->render(d->pieces, at, d->bodyEnd, 0, body, line);
    } else {
        d->render(d->pieces, d->bodyBegin, d->bodyEnd, 0, body, line);
    }
    const QList<LineSpan> lines = lineSpans(body);
    QStringList values;  // of one line's segments, by position in the line
    auto value = [&](const Segment& s, qsizetype page) -> QString {
        const qsizetype row = page * perPage + s.cell;
        if (row >= rows.size())
            return {};
        return rows[row].value(d->columns.value(s.field, -1));
    };
    QString out;
    auto literal = [&](const QList<Segment>& segments) {
        for (const Segment& s : segments)
            out += s.literal;
    };
    literal(prefix);
    const qsizetype pages = (rows.size() + perPage - 1) / perPage;
    qsizetype bodySize = 0;
    for (const Segment& s : std::as_const(body))
        bodySize += s.literal.size() + 16;
    out.reserve(out.size() + pages * (bodySize + d->pageBreak.size()) + 1024);
    // `unused`: a segment of a label past the last record, whose own text
    // (a sender's line, a caption) would spoil the label with it.
    auto appendLines = [&](const QList<Segment>& segments, const QList<LineSpan>& spans,
                           const std::function<QString(const Segment&)>& valueOf, QString& to,
                           const std::function<bool(const Segment&)>& unused = {}) {
        for (const LineSpan& span : spans) {
            if (!span.hasField) {
                for (int i = span.begin; i < span.end; ++i)
                    if (!segments[i].text || !unused || !unused(segments[i]))
                        to += segments[i].literal;
                continue;
            }
            values.clear();
            for (int i = span.begin; i < span.end; ++i)
                values << (segments[i].field >= 0 ? valueOf(segments[i]) : QString());
            appendLine(segments, span, values, to, [this](const QString& v) { return d->escapeValue(v); });
        }
    };
    for (qsizetype page = 0; page < pages; ++page) {
        if (page > 0)
            out += d->pageBreak;
        appendLines(body, lines, [&](const Segment& s) { return value(s, page); }, out,
                    [&](const Segment& s) { return perPage > 1 && page * perPage + s.cell >= rows.size(); });
        if (progress && (page % 50 == 49 || page + 1 == pages) && !progress(std::min<qint64>((page + 1) * perPage, rows.size()), rows.size()))
            return {};
    }
    literal(suffix);
    if (d->format == TemplateFormat::Rtf)
        return out.toLatin1();
    QList<PackageEntry> package = d->package;
    for (PackageEntry& e : package)
        if (e.name == d->mainPart)
            e.content = out.toUtf8();
    // A header or footer stands once over every page: a field in it shows
    // the value all the records share (the date, the sender) and stays
    // empty where they differ, so no letter is headed with another
    // record's name.
    auto shared = [&](const Segment& s) -> QString {
        const int column = d->columns.value(s.field, -1);
        const QString first = rows.front().value(column);
        for (const QStringList& row : rows)
            if (row.value(column) != first)
                return {};
        return first;
    };
    for (const Impl::FieldPart& part : d->fieldParts) {
        QList<Segment> segments;
        int partLine = 0;
        d->render(part.pieces, 0, int(part.pieces.size()), 0, segments, partLine);
        QString text;
        appendLines(segments, lineSpans(segments), shared, text);
        for (PackageEntry& e : package)
            if (e.name == part.name)
                e.content = text.toUtf8();
    }
    return writePackage(package);
}

QList<PackageEntry> readPackage(const QByteArray& zipContent)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zipContent.constData(), zip_uint64_t(zipContent.size()), 0, &error);
    if (!source)
        throw CommunicationError(QStringLiteral("The template could not be read."));
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw CommunicationError(QStringLiteral("The template is no document package: %1").arg(text));
    }
    QList<PackageEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<zip_stat_t> stats(size_t(std::max<zip_int64_t>(count, 0)));
    // Every part is held in memory: many parts just under the part's limit,
    // each packed to a few bytes, would take more than the computer has, so
    // the sizes are all looked at before anything is read.
    constexpr zip_uint64_t mostUnpacked = 256u * 1024u * 1024u;
    zip_uint64_t unpacked = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t& stat = stats[size_t(i)];
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) < 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE)) {
            zip_discard(archive);
            throw CommunicationError(QStringLiteral("The template's package could not be read."));
        }
        // A template is a few pages: a part claiming more is not read.
        if (stat.size > 64u * 1024u * 1024u) {
            zip_discard(archive);
            throw CommunicationError(QStringLiteral("The template's package holds a part too large to be a template."));
        }
        unpacked += stat.size;
        if (unpacked > mostUnpacked) {
            zip_discard(archive);
            throw CommunicationError(QStringLiteral("The template's package holds more than a template does."));
        }
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_stat_t& stat = stats[size_t(i)];
        PackageEntry entry;
        entry.name = QString::fromUtf8(stat.name);
        entry.stored = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_STORE;
        entry.content.resize(qsizetype(stat.size));
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        const bool read = file && zip_fread(file, entry.content.data(), stat.size) == zip_int64_t(stat.size);
        if (file)
            zip_fclose(file);
        if (!read) {
            zip_discard(archive);
            throw CommunicationError(QStringLiteral("The template's part %1 could not be read.").arg(entry.name));
        }
        entries << std::move(entry);
    }
    zip_discard(archive);
    return entries;
}

QByteArray writePackage(const QList<PackageEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target)
        throw CommunicationError(QStringLiteral("The document could not be made."));
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(target);
        throw CommunicationError(QStringLiteral("The document could not be made."));
    }
    // The mimetype of an OpenDocument comes first, uncompressed.
    QList<const PackageEntry*> ordered;
    for (const PackageEntry& e : entries)
        if (e.name == QLatin1String("mimetype"))
            ordered.prepend(&e);
        else
            ordered << &e;
    for (const PackageEntry* e : std::as_const(ordered)) {
        zip_source_t* part = zip_source_buffer(archive, e->content.constData(), zip_uint64_t(e->content.size()), 0);
        const zip_int64_t index = part ? zip_file_add(archive, e->name.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (part)
                zip_source_free(part);
            zip_discard(archive);
            zip_source_free(target);
            throw CommunicationError(QStringLiteral("The document's part %1 could not be written.").arg(e->name));
        }
        zip_set_file_compression(archive, zip_uint64_t(index), e->stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        zip_source_free(target);
        throw CommunicationError(QStringLiteral("The document could not be written."));
    }
    QByteArray out;
    zip_stat_t stat;
    if (zip_source_open(target) == 0) {
        if (zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            out.resize(qsizetype(stat.size));
            if (zip_source_read(target, out.data(), stat.size) != zip_int64_t(stat.size))
                out.clear();
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    if (out.isEmpty())
        throw CommunicationError(QStringLiteral("The document could not be written."));
    return out;
}

} // namespace tavrell::communication
