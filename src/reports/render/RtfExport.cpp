#include "reports/render/ReportExport.h"

#include <QHash>
#include <QStringList>
#include <cmath>

namespace tavrell::reports {

namespace {

/// Text as RTF: the control characters escaped, line breaks as \line, and
/// every character beyond ASCII as \u with its UTF-16 unit (signed, as RTF reads it).
QString rtfEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += u'\\';
            out += c;
        } else if (u == u'\n') {
            out += QStringLiteral("\\line ");
        } else if (u == u'\t') {
            out += QStringLiteral("\\tab ");
        } else if (u == u'\r') {
            continue;
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += c;
        } else {
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
    return out;
}

/// The fonts and colours of the pages, numbered as the RTF tables list them.
struct RtfTables {
    QStringList fonts;
    QList<qint32> colors;
    QHash<QString, int> fontIndex;
    QHash<qint32, int> colorIndex;

    int font(const QString& name)
    {
        const auto it = fontIndex.constFind(name);
        if (it != fontIndex.constEnd())
            return *it;
        fontIndex.insert(name, int(fonts.size()));
        fonts << name;
        return int(fonts.size()) - 1;
    }
    int color(qint32 rgb)
    {
        const auto it = colorIndex.constFind(rgb);
        if (it != colorIndex.constEnd())
            return *it;
        colors << rgb;
        colorIndex.insert(rgb, int(colors.size()));  // \cf0 is the automatic colour
        return int(colors.size());
    }
};

} // namespace

QByteArray reportRtf(const std::vector<ReportPage>& pages, const QString& title)
{
    RtfTables tables;
    QString body;
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0)
            body += QStringLiteral("\\pard\\plain\\page\n");
        for (const PageItem& item : pages[p].items) {
            if (item.kind != PageItemKind::Text || item.text.isEmpty())
                continue;
            body += QStringLiteral("{\\pard\\pvpg\\phpg\\posx%1\\posy%2\\absw%3\\absh-%4\\f%5\\fs%6\\cf%7")
                        .arg(item.box.left())
                        .arg(item.box.top())
                        .arg(std::max(1, item.box.width()))
                        .arg(std::max(1, item.box.height()))
                        .arg(tables.font(item.font.name))
                        .arg(std::max(2, int(std::lround(item.font.size * 2))))
                        .arg(tables.color(item.color));
            if (item.font.bold)
                body += QStringLiteral("\\b");
            if (item.font.italic)
                body += QStringLiteral("\\i");
            if (item.font.underline)
                body += QStringLiteral("\\ul");
            if (item.font.strikethrough)
                body += QStringLiteral("\\strike");
            if (item.alignment == 1)
                body += QStringLiteral("\\qr");
            else if (item.alignment == 2)
                body += QStringLiteral("\\qc");
            body += u' ' + rtfEscaped(item.text) + QStringLiteral("\\par}\n");
        }
    }
    if (tables.fonts.isEmpty())
        tables.font(QStringLiteral("Times New Roman"));

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (qsizetype i = 0; i < tables.fonts.size(); ++i)
        out += QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(rtfEscaped(tables.fonts[i]).remove(u';'));
    out += QStringLiteral("}\n{\\colortbl;");
    for (const qint32 rgb : tables.colors)
        out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(rgb & 0xFF).arg((rgb >> 8) & 0xFF).arg((rgb >> 16) & 0xFF);
    out += QStringLiteral("}\n{\\info{\\title %1}}\n").arg(rtfEscaped(title));
    const PageSetup paper = pages.empty() ? PageSetup() : pages.front().paper;
    out += QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6%7\n")
               .arg(paper.width)
               .arg(paper.height)
               .arg(paper.leftMargin)
               .arg(paper.rightMargin)
               .arg(paper.topMargin)
               .arg(paper.bottomMargin)
               .arg(paper.width > paper.height ? QStringLiteral("\\landscape") : QString());
    out += body;
    out += QStringLiteral("}\n");
    // Every character beyond ASCII is escaped above: the file is plain ASCII.
    return out.toLatin1();
}

} // namespace tavrell::reports
