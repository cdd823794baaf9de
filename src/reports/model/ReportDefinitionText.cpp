/*
 * Turns a report definition into an indented, line-based text and reads such a text back. Writing
 * puts out the header block, then the sections, the sort levels that have a field, and the
 * controls; a block opens with a flush-left line and its "Key: value" lines are indented below it.
 * Reading goes through the lines once with the current block as its state, and sets the controls'
 * section references aside until the whole text has been seen. Header, section and sort keys are
 * spelled out in both directions and must be kept in step by hand, while control keys come from
 * one table that both directions share. Values go through paired helpers, a free function that
 * formats and a Reader method that parses, and Reader also carries the line number its errors
 * name.
 */
#include "reports/model/ReportDefinitionText.h"

#include "reports/model/ReportError.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <functional>
#include <optional>

namespace tavrell::reports {

namespace {

using Kind = ReportControlKind;

// Pairs a control kind with the word that follows "control" in the text. kindName and kindOf
// search the same table, so the two directions cannot disagree on a word.
struct KindName {
    Kind kind;
    const char* name;
};
// These words are part of the text format: renaming one makes texts that already use it fail in
// kindOf.
constexpr KindName ControlKindNames[] = {
    {Kind::Label, "label"},     {Kind::Picture, "picture"}, {Kind::DataField, "field"},    {Kind::Chart, "chart"},
    {Kind::Summary, "summary"}, {Kind::ReportField, "reportfield"}, {Kind::Line, "line"}, {Kind::MathResult, "math"},
};

// The position is the meaning: the entry at index i stands for chart kind code i + 1, so "Line" is
// 1 and "Columns" is 14. Reordering the list would silently change the kind that existing texts
// give. The bounds 14 in chartKind and Reader::chartKind must follow the length of this list.
constexpr const char* ChartKindNames[] = {"Line", "Horizontal Bar", "Fit To Curve", "Markers", "Pie",
                                          "Area", "Pareto", "Scatter", "Hi-Low", "Surface",
                                          "Polar", "Cubes", "Doughnut", "Columns"};

// Indexed by the stored alignment value itself: 0 left, 1 right, 2 center.
constexpr const char* AlignmentNames[] = {"left", "right", "center"};

// ---- values ---------------------------------------------------------------

QString escaped(const QString& value)
{
    // One pass over the characters, so a backslash that an escape adds is not escaped again. Line
    // breaks must go because a value has to fit on one line of the text. A quote is escaped
    // wherever it stands, which leaves a bare quote at the start free to mean that the whole value
    // is wrapped.
    QString out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        if (ch == u'\\')
            out += QStringLiteral("\\\\");
        else if (ch == u'\r')
            out += QStringLiteral("\\r");
        else if (ch == u'\n')
            out += QStringLiteral("\\n");
        else if (ch == u'\t')
            out += QStringLiteral("\\t");
        else if (ch == u'"')
            out += QStringLiteral("\\\"");
        else
            out += ch;
    }
    // The reader trims lines and values, so white space at either end would be lost without the
    // quotes. The value " a" is written with quotes around it, while "a b" stays bare.
    if (!out.isEmpty() && (out.front().isSpace() || out.back().isSpace()))
        return u'"' + out + u'"';
    return out;
}

QString number(double value)
{
    // The shortest digits that read back as the same double, so 0.1 is written as 0.1 and a margin
    // does not drift over repeated writing and reading.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString flag(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// Colours are kept with red in the low byte; the text shows them as people write them.
QString colour(qint32 value)
{
    // A value outside the 24 bits of a colour does not fit #RRGGBB. It is written as a plain
    // decimal number, which Reader::colour takes back through integer.
    if (value < 0 || value > 0xFFFFFF)
        return QString::number(value);
    // Worked example: 0xFF8000 gives red 00, green 80 and blue FF, written as #0080FF.
    const int red = value & 0xFF, green = (value >> 8) & 0xFF, blue = (value >> 16) & 0xFF;
    return QStringLiteral("#%1%2%3")
        .arg(red, 2, 16, QChar(u'0'))
        .arg(green, 2, 16, QChar(u'0'))
        .arg(blue, 2, 16, QChar(u'0'))
        .toUpper();
}

QString alignment(qint32 value)
{
    // A value with no name is written as its number, so it survives a round trip instead of being
    // forced to one of the three.
    return value >= 0 && value <= 2 ? QString::fromLatin1(AlignmentNames[value]) : QString::number(value);
}

QString chartKind(ReportChartKind kind)
{
    const int c = code(kind);
    // Codes start at 1 and the array at 0, hence the shift. A code outside 1 to 14 is written as
    // digits.
    return c >= 1 && c <= 14 ? QString::fromLatin1(ChartKindNames[c - 1]) : QString::number(c);
}

/// Reads the values of one text, each failure a ReportError at its line.
class Reader {
public:
    Reader(const QString& source) : m_source(source) {}

    // Being noreturn matters to the callers: yesNo, for one, ends in a call to fail with no return
    // after it.
    [[noreturn]] void fail(const QString& what) const
    {
        // The three texts go in with one arg call, so a percent sign followed by a digit in the
        // source name or the message is not taken for a place marker.
        throw ReportError(QStringLiteral("%1, line %2: %3").arg(m_source, QString::number(m_line), what));
    }
    // Sets the line that later failures name. It has to be called before a line's values are
    // parsed, and again when a value from an earlier line is looked at later.
    void at(int line) { m_line = line; }

    QString text(const QString& raw) const
    {
        QString value = raw;
        // Undoes escaped: the wrapping quotes come off first, then the escapes are resolved. Only
        // a bare quote at the start means wrapping, since escaped writes a quote that belongs to
        // the value with a backslash before it.
        if (value.startsWith(u'"')) {
            // Counts the backslashes directly before the last character to tell whether the last
            // quote closes the value or is itself escaped. An odd count means escaped: "a\" has
            // one and is refused, "a\\" has two and holds a followed by one backslash.
            int backslashes = 0;
            for (qsizetype i = value.size() - 2; i > 0 && value[i] == u'\\'; --i)
                ++backslashes;
            if (value.size() < 2 || !value.endsWith(u'"') || backslashes % 2 != 0)
                fail(QStringLiteral("the quoted value %1 has no closing quote.").arg(raw));
            value = value.mid(1, value.size() - 2);
        }
        QString out;
        out.reserve(value.size());
        for (int i = 0; i < value.size(); ++i) {
            if (value[i] != u'\\') {
                out += value[i];
                continue;
            }
            // Steps onto the character after the backslash; the loop's own increment then moves
            // past it, so the second of two backslashes does not start a new escape.
            if (++i >= value.size())
                fail(QStringLiteral("the value %1 ends in a lone backslash.").arg(raw));
            switch (value[i].unicode()) {
            case '\\': out += u'\\'; break;
            case 'r': out += u'\r'; break;
            case 'n': out += u'\n'; break;
            case 't': out += u'\t'; break;
            case '"': out += u'"'; break;
            default: fail(QStringLiteral("\\%1 in %2 is not a known escape.").arg(value[i]).arg(raw));
            }
        }
        return out;
    }
    qint32 integer(const QString& raw) const
    {
        bool ok = false;
        // An empty value, a fraction and a number too large for 32 bits all leave ok false and are
        // refused.
        const qint32 v = raw.toInt(&ok);
        if (!ok)
            fail(QStringLiteral("%1 is not a whole number.").arg(raw));
        return v;
    }
    double real(const QString& raw) const
    {
        bool ok = false;
        const double v = raw.toDouble(&ok);
        // The number reader also takes "nan" and "inf", which no margin or
        // font size can be and which the two engines would store differently.
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("%1 is not a number.").arg(raw));
        return v;
    }
    bool yesNo(const QString& raw) const
    {
        if (raw.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0)
            return true;
        if (raw.compare(QStringLiteral("no"), Qt::CaseInsensitive) == 0)
            return false;
        fail(QStringLiteral("%1 is neither yes nor no.").arg(raw));
    }
    qint32 colour(const QString& raw) const
    {
        // Without a leading # the value is a plain decimal number, the form the writer uses for
        // values outside the 24-bit range.
        if (!raw.startsWith(u'#'))
            return integer(raw);
        bool ok = false;
        const uint rgb = raw.mid(1).toUInt(&ok, 16);
        // Exactly seven characters are asked for, so the short form #FFF is refused and not read
        // as a small number.
        if (!ok || raw.size() != 7)
            fail(QStringLiteral("%1 is not a colour (#RRGGBB).").arg(raw));
        // Swaps the outer bytes back and leaves green in the middle: #0080FF is read as 0x0080FF
        // and becomes 0xFF8000.
        return qint32(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    qint32 alignment(const QString& raw) const
    {
        for (int i = 0; i < 3; ++i)
            if (raw.compare(QLatin1String(AlignmentNames[i]), Qt::CaseInsensitive) == 0)
                return i;
        // Anything but the three names must be a number, which is kept as it is. A misspelt name
        // therefore fails as "not a whole number".
        return integer(raw);
    }
    ReportChartKind chartKind(const QString& raw) const
    {
        // The inverse of the free chartKind: the match at index i gives code i + 1, and text that
        // matches no name is tried as a number.
        for (int i = 0; i < 14; ++i)
            if (raw.compare(QLatin1String(ChartKindNames[i]), Qt::CaseInsensitive) == 0)
                return ReportChartKind{i + 1};
        return ReportChartKind{integer(raw)};
    }
    void font(const QString& raw, ReportFont& font, qint32& colour) const
    {
        // The text carries font and colour together, so one key fills two fields of the
        // definition. The escapes are resolved before the font text is taken apart.
        if (!ReportFont::fromText(text(raw), font, colour))
            fail(QStringLiteral("%1 is not a font text (name,size,style bits,colour).").arg(raw));
    }

private:
    QString m_source;
    int m_line = 0;
};

// ---- the keys of each block -------------------------------------------------

/// One key of a control: which kinds have it, how its value is written and read.
struct ControlKey {
    // Matched without regard to case when reading, but written in exactly this spelling.
    const char* key;
    // Asked by both directions: the writer skips a key its kind does not have, and the reader
    // refuses it with an error.
    bool (*has)(Kind kind);
    std::function<QString(const ReportControl&)> write;
    // Runs when the control's ControlType is already set, so a reader may depend on the kind, as
    // that of "Data" does.
    std::function<void(ReportControl&, const QString&, const Reader&)> read;
    bool always = false;  ///< written even when it has the new control's value
};

// These predicates fill the `has` column of the key table. Changing one changes both what is
// written for a kind and what is accepted, so texts that carry a key the kind has lost stop
// reading.
bool anyKind(Kind) { return true; }
bool notChart(Kind k) { return k != Kind::Chart; }
bool chartOnly(Kind k) { return k == Kind::Chart; }
bool textKind(Kind k) { return k == Kind::Label || k == Kind::MathResult; }
bool dataKind(Kind k)
{
    // Together with textKind this covers every named kind but Line, and the two do not overlap: a
    // control has "Text" or "Data", not both. Both keys fill the same field, Data.
    return k == Kind::Picture || k == Kind::DataField || k == Kind::ReportField || k == Kind::Summary || k == Kind::Chart;
}
bool describedKind(Kind k)
{
    // Picture is left out although it has "Data", because its DataDesc is set from Data when that
    // is read.
    return k == Kind::DataField || k == Kind::ReportField || k == Kind::Summary || k == Kind::Chart;
}

// The four macros build the plain entries, where one member goes through one pair of helpers. Keys
// that need a check or touch two members are written out in full in the table. The macros are
// undefined again right after it.
#define TEXT_KEY(name, member, has)                                                                            \
    ControlKey{name, has, [](const ReportControl& c) { return escaped(c.member); },                            \
               [](ReportControl& c, const QString& v, const Reader& r) { c.member = r.text(v); }}
#define INT_KEY(name, member, has)                                                                             \
    ControlKey{name, has, [](const ReportControl& c) { return QString::number(c.member); },                    \
               [](ReportControl& c, const QString& v, const Reader& r) { c.member = r.integer(v); }}
#define FLAG_KEY(name, member, has)                                                                            \
    ControlKey{name, has, [](const ReportControl& c) { return flag(c.member); },                               \
               [](ReportControl& c, const QString& v, const Reader& r) { c.member = r.yesNo(v); }}
#define COLOUR_KEY(name, member, has)                                                                          \
    ControlKey{name, has, [](const ReportControl& c) { return colour(c.member); },                             \
               [](ReportControl& c, const QString& v, const Reader& r) { c.member = r.colour(v); }}

const QList<ControlKey>& controlKeys()
{
    // Built once, on the first call, and shared from then on. The order of the entries is the
    // order in which a control's keys are written; reading accepts them in any order.
    static const QList<ControlKey> keys = {
        // "Section" is written and read by the block itself (by name or number).
        ControlKey{"Box", anyKind,
                   [](const ReportControl& c) {
                       return QStringLiteral("%1 %2 %3 %4").arg(c.RelLeft).arg(c.RelTop).arg(c.Width).arg(c.Height);
                   },
                   [](ReportControl& c, const QString& v, const Reader& r) {
                       // Repeated spaces between the numbers are skipped, but there must be
                       // exactly four numbers. "100 200 1440 240" gives left 100, top 200, width
                       // 1440 and height 240.
                       const QStringList parts = v.split(u' ', Qt::SkipEmptyParts);
                       if (parts.size() != 4)
                           r.fail(QStringLiteral("Box takes left, top, width and height in twips: %1").arg(v));
                       c.RelLeft = r.integer(parts[0]);
                       c.RelTop = r.integer(parts[1]);
                       c.Width = r.integer(parts[2]);
                       c.Height = r.integer(parts[3]);
                   },
                   true},
        ControlKey{"Text", textKind, [](const ReportControl& c) { return escaped(c.Data); },
                   [](ReportControl& c, const QString& v, const Reader& r) { c.Data = c.DataDesc = r.text(v); }},
        ControlKey{"Data", dataKind, [](const ReportControl& c) { return escaped(c.Data); },
                   [](ReportControl& c, const QString& v, const Reader& r) {
                       c.Data = r.text(v);
                       // A picture has no DataDesc key, so its description follows its data here.
                       // For the field kinds the colon is looked for in the unescaped value;
                       // summaries and charts may hold one.
                       if (c.ControlType == Kind::Picture)
                           c.DataDesc = c.Data;
                       else if ((c.ControlType == Kind::DataField || c.ControlType == Kind::ReportField)
                                && c.Data.contains(u':'))
                           r.fail(QStringLiteral("a field's Data cannot hold a colon: %1").arg(v));
                   }},
        ControlKey{"DataDesc", describedKind, [](const ReportControl& c) { return escaped(c.DataDesc); },
                   [](ReportControl& c, const QString& v, const Reader& r) { c.DataDesc = r.text(v); }},
        TEXT_KEY("ChartGroup", ChartGroup, chartOnly),
        ControlKey{"ChartType", chartOnly, [](const ReportControl& c) { return chartKind(c.ChartType); },
                   [](ReportControl& c, const QString& v, const Reader& r) { c.ChartType = r.chartKind(v); }},
        INT_KEY("CompanionSection", CompanionSection, chartOnly),
        ControlKey{"Divisor", chartOnly, [](const ReportControl& c) { return QString::number(c.ChartDivisor); },
                   [](ReportControl& c, const QString& v, const Reader& r) {
                       c.ChartDivisor = r.integer(v);
                       if (c.ChartDivisor < 1)
                           r.fail(QStringLiteral("a chart's Divisor is a whole number from 1: %1").arg(v));
                   }},
        TEXT_KEY("SeriesLabel", SeriesLabel, chartOnly),
        ControlKey{"Series", chartOnly, [](const ReportControl& c) { return escaped(chartSeriesLines(c.ChartSeries)); },
                   [](ReportControl& c, const QString& v, const Reader& r) {
                       // The series are several lines held in one value: escaped turns their line
                       // breaks into \n on writing, and r.text restores them before they are split
                       // up again.
                       c.ChartSeries = readChartSeriesLines(r.text(v));
                   }},
        FLAG_KEY("ThreeD", ThreeD, chartOnly),
        FLAG_KEY("ShowLegend", ShowLegend, chartOnly),
        FLAG_KEY("ShowDescriptions", ShowDescriptions, chartOnly),
        FLAG_KEY("VGrid", VGrid, chartOnly),
        FLAG_KEY("HGrid", HGrid, chartOnly),
        TEXT_KEY("FontName", FontName, notChart),
        ControlKey{"FontSize", notChart, [](const ReportControl& c) { return number(c.FontSize); },
                   [](ReportControl& c, const QString& v, const Reader& r) { c.FontSize = r.real(v); }},
        FLAG_KEY("Bold", BOLD, notChart),
        FLAG_KEY("Italics", Italics, notChart),
        FLAG_KEY("Underline", Underline, notChart),
        FLAG_KEY("Strikethrough", Strikethrough, notChart),
        ControlKey{"Alignment", notChart, [](const ReportControl& c) { return alignment(c.Alignment); },
                   [](ReportControl& c, const QString& v, const Reader& r) { c.Alignment = r.alignment(v); }},
        COLOUR_KEY("FontColor", FontColor, notChart),
        COLOUR_KEY("BackColor", BackColor, anyKind),
        COLOUR_KEY("BorderColor", BorderColor, anyKind),
        INT_KEY("TopBorderstyle", TopBorder, notChart),
        INT_KEY("BottomBorderstyle", BottomBorder, notChart),
        INT_KEY("LeftBorderstyle", LeftBorder, notChart),
        INT_KEY("RightBorderstyle", RightBorder, notChart),
        FLAG_KEY("Shadow", Shadow, notChart),
    };
    return keys;
}

#undef TEXT_KEY
#undef INT_KEY
#undef FLAG_KEY
#undef COLOUR_KEY

const ControlKey* controlKey(const QString& key)
{
    // The result points into the static list, so it stays valid after the call.
    for (const ControlKey& k : controlKeys())
        if (key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString kindName(Kind kind)
{
    for (const KindName& k : ControlKindNames)
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    return QString::number(code(kind));
}

std::optional<Kind> kindOf(const QString& name)
{
    // Case does not matter, but only the words of the table count: a number gives nullopt, which
    // read reports as an error.
    for (const KindName& k : ControlKindNames)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.kind;
    return std::nullopt;
}

/// How a control names its section: by name when that name is the section's alone.
QString sectionReference(const ReportDefinition& d, qint32 index)
{
    // An index that points at no section is kept as a number, so the reader gets the same index
    // back.
    if (index < 0 || index >= d.sections.size())
        return QString::number(index);
    const QString& name = d.sections[index].Name;
    // The reader finds a name through sectionIndex, so the name is used only if that search leads
    // back to this very section. With two sections of one name, the one not found is referred to
    // by number.
    if (name.isEmpty() || d.sectionIndex(name) != index)
        return QString::number(index);
    // A later section with the same name makes the name ambiguous even for the section that is
    // found first, so both are then given by number.
    for (int i = index + 1; i < d.sections.size(); ++i)
        if (d.sections[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return QString::number(index);
    // The reader tries a reference as a number first. If section 3 were called "1", writing its
    // name would place the control in section 1, so its index 3 is written.
    bool isNumber = false;
    name.toInt(&isNumber);
    return isNumber ? QString::number(index) : escaped(name);
}

void line(QString& out, const char* key, const QString& value)
{
    // The indent is part of the format: the reader takes a line that starts with a non-space as
    // the start of a block. An empty value leaves just "Key:" with no trailing space.
    out += QStringLiteral("    ") + QLatin1String(key) + QStringLiteral(":");
    if (!value.isEmpty())
        out += u' ' + value;
    out += u'\n';
}

} // namespace

QString ReportDefinitionText::write(const ReportDefinition& d)
{
    QString out;
    out += QStringLiteral("report\n");
    line(out, "Name", escaped(d.Name));
    line(out, "Description", escaped(d.Description));
    line(out, "Comments", escaped(d.Comments));
    line(out, "Author", escaped(d.Author));
    line(out, "UserID", QString::number(d.UserID));
    line(out, "RptGroup", QString::number(code(d.RptGroup)));
    line(out, "RptType", QString::number(code(d.RptType)));
    line(out, "TopMargin", number(d.TopMargin));
    line(out, "BottomMargin", number(d.BottomMargin));
    line(out, "LeftMargin", number(d.LeftMargin));
    line(out, "RightMargin", number(d.RightMargin));
    line(out, "PageOrientation", QString::number(d.PageOrientation));
    line(out, "PaperSize", QString::number(d.PaperSize));
    line(out, "PortfolioParams", QString::number(code(d.PortfolioParams)));
    // Font and colour go into one value, which Reader::font splits again.
    line(out, "WhatIfFont", escaped(d.WhatIfFont.toText(d.WhatIfColor)));
    line(out, "CurrentPriceFont", escaped(d.CurrentPriceFont.toText(d.CurrentPriceColor)));
    line(out, "NonStreetFont", escaped(d.NonStreetFont.toText(d.NonStreetColor)));
    if (d.isDefault)
        line(out, "Default", flag(true));

    // The section's Number is not written. The reader numbers sections in the order they appear,
    // so the order of the blocks carries it.
    for (const ReportSection& s : d.sections) {
        out += QStringLiteral("\nsection ") + escaped(s.Name) + u'\n';
        line(out, "Height", QString::number(s.Height));
        line(out, "Top", QString::number(s.Top));
        line(out, "Data", escaped(s.Data));
        line(out, "DataDesc", escaped(s.DataDesc));
        line(out, "BackColor", colour(s.BackColor));
        line(out, "CanShrink", flag(s.CanShrink));
        line(out, "KeepTogether", flag(s.KeepTogether));
        // Written only when set: texts from before the option read and write as they were.
        if (s.NewPage)
            line(out, "NewPage", flag(true));
        if (s.OnlyWithData)
            line(out, "OnlyWithData", flag(true));
    }
    for (int i = 0; i < d.sortLevels.size(); ++i) {
        const catalog::SortDescriptor& s = d.sortLevels[i];
        // A blank level is skipped but the numbering is not closed up. With fields in levels 1 and
        // 3 the text has "sort 1" and "sort 3", and the reader puts the blank level 2 back.
        if (s.SortField.isEmpty())
            continue;
        out += QStringLiteral("\nsort %1\n").arg(i + 1);
        line(out, "SortField", escaped(s.SortField));
        line(out, "SortType", QString::number(s.SortType));
        line(out, "SortDirection", s.SortDirection ? QStringLiteral("ascending") : QStringLiteral("descending"));
    }
    for (const ReportControl& c : d.controls) {
        out += QStringLiteral("\ncontrol ") + kindName(c.ControlType) + u'\n';
        line(out, "Section", sectionReference(d, c.ContainerIndex));
        // A new control of the same kind gives the values that need not be written. The reader
        // starts from the same state, so a key left out comes back with the same value. A changed
        // default in ReportControl therefore changes what existing texts mean wherever they leave
        // the key out.
        ReportControl fresh;
        fresh.ControlType = c.ControlType;
        for (const ControlKey& k : controlKeys()) {
            if (!k.has(c.ControlType))
                continue;
            const QString value = k.write(c);
            // The comparison is between the written forms, so it works alike for every key without
            // knowing the member's type.
            if (k.always || value != k.write(fresh))
                line(out, k.key, value);
        }
    }
    return out;
}

ReportDefinition ReportDefinitionText::read(const QString& text, const QString& source)
{
    Reader r(source);
    ReportDefinition d;
    enum class Block { None, Header, Section, Sort, Control };
    Block block = Block::None;
    bool headerSeen = false;
    int sortLevel = 0;
    // Controls name their section by name or number, once every section is known.
    struct SectionRef {
        // The control's index in d.controls, held instead of a pointer because the list still
        // grows while references are collected.
        int control;
        QString name;
        int line;
    };
    QList<SectionRef> references;
    // Keys seen so far in the current block, in lower case because keys match without regard to
    // case. Cleared whenever a block begins.
    QSet<QString> keysOfBlock;

    const QStringList lines = text.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        r.at(n + 1);
        QString raw = lines[n];
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const QString trimmed = raw.trimmed();
        // Blank lines and lines whose first visible character is # are skipped, indented or not. A
        // colour such as "BackColor: #FF0000" is not affected, as its line starts with the key.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;

        // The indent alone decides between a block line and a key line. The block words must be in
        // lower case, unlike the keys.
        if (!raw.front().isSpace()) {
            // A block begins.
            keysOfBlock.clear();
            const int space = trimmed.indexOf(u' ');
            const QString word = space < 0 ? trimmed : trimmed.left(space);
            const QString rest = space < 0 ? QString() : trimmed.mid(space + 1).trimmed();
            if (word == QLatin1String("report")) {
                if (headerSeen)
                    r.fail(QStringLiteral("a second report block."));
                headerSeen = true;
                block = Block::Header;
            } else if (word == QLatin1String("section")) {
                ReportSection s;
                s.Name = r.text(rest);
                // Taken before the section is appended, so the first gets 0 and Number stays equal
                // to the position.
                s.Number = int(d.sections.size());
                d.sections << s;
                block = Block::Section;
            } else if (word == QLatin1String("sort")) {
                sortLevel = r.integer(rest);
                if (sortLevel < 1 || sortLevel > 3)
                    r.fail(QStringLiteral("sort levels run from 1 to 3, not %1.").arg(rest));
                // Fills up with blank levels, so sort blocks may come in any order and leave gaps.
                // "sort 3" on its own makes three levels, and a later "sort 1" finds its level
                // still blank and fills it.
                while (d.sortLevels.size() < sortLevel)
                    d.sortLevels.append(catalog::SortDescriptor{});
                if (!d.sortLevels[sortLevel - 1].SortField.isEmpty())
                    r.fail(QStringLiteral("sort level %1 is given twice.").arg(sortLevel));
                block = Block::Sort;
            } else if (word == QLatin1String("control")) {
                const std::optional<Kind> kind = kindOf(rest);
                if (!kind)
                    r.fail(QStringLiteral("%1 is not a kind of control.").arg(rest));
                ReportControl c;
                c.ControlType = *kind;
                d.controls << c;
                block = Block::Control;
            } else {
                r.fail(QStringLiteral("%1 is not a block (report, section, sort or control).").arg(word));
            }
            continue;
        }

        if (block == Block::None)
            r.fail(QStringLiteral("a value outside any block."));
        // Only the first colon separates, so a value may hold more: "DataDesc: a:b" has the value
        // a:b. A colon in first place means there is no key and is refused.
        const int colon = trimmed.indexOf(u':');
        if (colon <= 0)
            r.fail(QStringLiteral("\"%1\" is not \"Key: value\".").arg(trimmed));
        const QString key = trimmed.left(colon).trimmed();
        const QString value = trimmed.mid(colon + 1).trimmed();
        if (keysOfBlock.contains(key.toLower()))
            r.fail(QStringLiteral("%1 is given twice.").arg(key));
        keysOfBlock.insert(key.toLower());
        const auto is = [&key](const char* name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };

        switch (block) {
        case Block::Header:
            if (is("Name")) d.Name = r.text(value);
            else if (is("Description")) d.Description = r.text(value);
            else if (is("Comments")) d.Comments = r.text(value);
            else if (is("Author")) d.Author = r.text(value);
            else if (is("UserID")) d.UserID = r.integer(value);
            else if (is("RptGroup")) d.RptGroup = ReportGroupKind{r.integer(value)};
            else if (is("RptType")) d.RptType = ReportKind{r.integer(value)};
            else if (is("TopMargin")) d.TopMargin = r.real(value);
            else if (is("BottomMargin")) d.BottomMargin = r.real(value);
            else if (is("LeftMargin")) d.LeftMargin = r.real(value);
            else if (is("RightMargin")) d.RightMargin = r.real(value);
            else if (is("PageOrientation")) d.PageOrientation = r.integer(value);
            else if (is("PaperSize")) d.PaperSize = r.integer(value);
            else if (is("PortfolioParams")) d.PortfolioParams = PortfolioDisplayKind{r.integer(value)};
            else if (is("WhatIfFont")) r.font(value, d.WhatIfFont, d.WhatIfColor);
            else if (is("CurrentPriceFont")) r.font(value, d.CurrentPriceFont, d.CurrentPriceColor);
            else if (is("NonStreetFont")) r.font(value, d.NonStreetFont, d.NonStreetColor);
            else if (is("Default")) d.isDefault = r.yesNo(value);
            else r.fail(QStringLiteral("a report has no %1.").arg(key));
            break;
        case Block::Section: {
            // Safe to take the last one: this block state is set only after a section has been
            // appended.
            ReportSection& s = d.sections.back();
            if (is("Height")) s.Height = r.integer(value);
            else if (is("Top")) s.Top = r.integer(value);
            else if (is("Data")) {
                s.Data = r.text(value);
                if (s.Data.contains(u':'))
                    r.fail(QStringLiteral("a section's Data cannot hold a colon: %1").arg(value));
            }
            else if (is("DataDesc")) s.DataDesc = r.text(value);
            else if (is("BackColor")) s.BackColor = r.colour(value);
            else if (is("CanShrink")) s.CanShrink = r.yesNo(value);
            else if (is("KeepTogether")) s.KeepTogether = r.yesNo(value);
            else if (is("NewPage")) s.NewPage = r.yesNo(value);
            else if (is("OnlyWithData")) s.OnlyWithData = r.yesNo(value);
            else r.fail(QStringLiteral("a section has no %1.").arg(key));
            break;
        }
        case Block::Sort: {
            catalog::SortDescriptor& s = d.sortLevels[sortLevel - 1];
            if (is("SortField")) s.SortField = r.text(value);
            else if (is("SortType")) s.SortType = r.integer(value);
            else if (is("SortDirection")) {
                if (value.compare(QStringLiteral("ascending"), Qt::CaseInsensitive) == 0)
                    s.SortDirection = true;
                else if (value.compare(QStringLiteral("descending"), Qt::CaseInsensitive) == 0)
                    s.SortDirection = false;
                else
                    r.fail(QStringLiteral("%1 is neither ascending nor descending.").arg(value));
            } else {
                r.fail(QStringLiteral("a sort level has no %1.").arg(key));
            }
            break;
        }
        case Block::Control: {
            ReportControl& c = d.controls.back();
            if (is("Section")) {
                // Kept for later because a control may come before its section in the text. The
                // line number goes along so that an unknown section is still reported where it was
                // named. The check for repeated keys allows one such entry per control.
                references.append(SectionRef{int(d.controls.size() - 1), r.text(value), n + 1});
                break;
            }
            const ControlKey* k = controlKey(key);
            if (!k)
                r.fail(QStringLiteral("a control has no %1.").arg(key));
            if (!k->has(c.ControlType))
                r.fail(QStringLiteral("a %1 control has no %2.").arg(kindName(c.ControlType), key));
            k->read(c, value, r);
            break;
        }
        case Block::None:
            break;
        }
    }
    // What fails from here on concerns the text as a whole, so the errors name its last line.
    r.at(int(lines.size()));
    if (!headerSeen)
        r.fail(QStringLiteral("the text has no report block."));
    // Only the last level is checked. Blank levels before it may be the filling for a gap, but the
    // last one exists because a sort block asked for it, so a blank there means that block gave no
    // SortField.
    for (int i = 0; i < d.sortLevels.size(); ++i)
        if (d.sortLevels[i].SortField.isEmpty() && i == d.sortLevels.size() - 1)
            r.fail(QStringLiteral("sort level %1 has no SortField.").arg(i + 1));
    QList<bool> placed(d.controls.size(), false);
    for (const SectionRef& ref : references) {
        r.at(ref.line);
        bool isNumber = false;
        // Number first, then name, the order sectionReference relies on. A number is taken as it
        // stands, even beyond the last section, since that is how the writer keeps such an index.
        int index = ref.name.toInt(&isNumber);
        if (!isNumber) {
            index = d.sectionIndex(ref.name);
            if (index < 0)
                r.fail(QStringLiteral("the report has no section %1.").arg(ref.name));
        }
        d.controls[ref.control].ContainerIndex = index;
        placed[ref.control] = true;
    }
    // A control without a Section line would silently keep the default ContainerIndex, so it is
    // refused. The message counts controls from 1 and has no line number, as there is no line to
    // point to.
    for (int i = 0; i < placed.size(); ++i)
        if (!placed[i])
            throw ReportError(QStringLiteral("%1: control %2 (%3) names no Section.")
                                  .arg(source, QString::number(i + 1), kindName(d.controls[i].ControlType)));
    return d;
}

} // namespace tavrell::reports
