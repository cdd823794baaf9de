/*
 * Builds a small report in memory and drives the paginator over it, so engine tests need neither a
 * stored definition nor a database query. Columns are fixed at construction, and row() then
 * appends records to them. Sections must be added before anything is placed in them, because the
 * control helpers dereference the section they look up by name. run() obtains a paginator whose
 * observer fills the trace, then keeps the error text and the pages, which count() and texts()
 * read back.
 */
#include "TinyReport.h"

#include "reports/model/ReportError.h"

namespace tavrell::test {

using namespace reports;

TinyFields::TinyFields()
{
    fields.insert(QStringLiteral("t.g1"), {FieldType::Text});
    fields.insert(QStringLiteral("t.g2"), {FieldType::Text});
    fields.insert(QStringLiteral("t.g3"), {FieldType::Text});
    fields.insert(QStringLiteral("t.name"), {FieldType::Text});
    fields.insert(QStringLiteral("t.note"), {FieldType::Text});
    fields.insert(QStringLiteral("t.amount"), {FieldType::Currency, 2});
    fields.insert(QStringLiteral("t.code"), {FieldType::ListCode});
    fields.insert(QStringLiteral("t.id"), {FieldType::Number, 0});
    fields.insert(QStringLiteral("t.link"), {FieldType::Text, -1, true, 7});
    // Report fields join the same map, so field() resolves "rf" names by the same lookup as table
    // columns. Within a constructor the virtual call reaches this class's own list.
    for (const ReportFieldColumn& f : reportFields())
        fields.insert(f.column, {f.type});
}

std::optional<ReportFieldInfo> TinyFields::field(const QString& alias, const QString& name) const
{
    // Keys are the full column names, so alias "t" and name "amount" find "t.amount". An unknown
    // pair gives no value, not a default field.
    const auto it = fields.constFind(alias + u'.' + name);
    if (it == fields.constEnd())
        return std::nullopt;
    return *it;
}

QList<ReportFieldColumn> TinyFields::reportFields() const
{
    return {
        {QStringLiteral("rf.ReportTitle"), 0},  {QStringLiteral("rf.ReportingDate"), 0},
        {QStringLiteral("rf.PageNumber"), 29},  {QStringLiteral("rf.PageCount"), 29},
        {QStringLiteral("rf.Signature"), 31},   {QStringLiteral("rf.Disclaimer"), 31},
        {QStringLiteral("rf.CompanyName"), 31}, {QStringLiteral("rf.PrintDate"), 3},
    };
}

QString TinyFields::codeText(const QString&, const QString&, const QVariant& code) const
{
    // Text that isn't a number converts to 0 and so falls outside 1 to 3, giving a null string, as
    // does code 4. Code 2 gives "code 2".
    const int value = code.toInt();
    return value >= 1 && value <= 3 ? QStringLiteral("code %1").arg(value) : QString();
}

QImage TinyFields::codeImage(const QString&, const QString& name, int position) const
{
    throw ReportError(QStringLiteral("%1 has no picture %2.").arg(name).arg(position));
}

TinyReport::TinyReport(const QStringList& columns)
{
    for (const QString& column : columns)
        data.AddField(column);
    def.setName(QStringLiteral("Tiny"));
    // The run-time report holds the addresses of this object's own members, so a copied or moved
    // TinyReport would still point into the old one.
    report.SourceReport = &def;
    report.ReportData = &data;
    // A fixed clock keeps output that depends on the run time the same on every run.
    report.runInfo.now = QDateTime(QDate(2026, 3, 2), QTime(14, 5));
}

void TinyReport::row(const QVariantList& values)
{
    // Values go into the new record by position, in the order of the constructor's columns. A
    // shorter list leaves the remaining columns untouched.
    data.AddNew();
    for (int i = 0; i < values.size(); ++i)
        data.setCols(i, values[i]);
}

void TinyReport::section(const QString& name, qint32 height)
{
    report.AddSection(name);
    report.SetSectionHeight(name, height);
    ReportSection s;
    s.Name = name;
    s.Height = height;
    int index = -1;
    def.AddSection(s, index);
}

void TinyReport::group(int level, const QString& column, qint32 height)
{
    const QString header = QStringLiteral("GroupHeader%1").arg(level);
    section(header, height);
    section(QStringLiteral("GroupFooter%1").arg(level), height);
    // The grouping descriptor takes the header's name as its control name and isn't displayed.
    // Level 1 over "t.g1" gives "GroupHeader1" as both section and control.
    report.AddControl({.section = header, .control = header, .field = column, .displayed = false, .groupField = true});
    report.section(header)->GrpKeepTogether = 1;
}

EngineControl& TinyReport::field(const QString& section, const QString& name, const QString& column, const QRect& box)
{
    EngineControl control;
    control.Name = name;
    control.box = box;
    control.DataField = column;
    control.CanGrow = true;
    // The control needs two entries under one name: the box placed in the section, and the
    // descriptor that ties it to its column. The caller gets the placed control, so it can still
    // be adjusted before the run.
    EngineControl& placed = report.section(section)->addControl(control);
    report.AddControl({.section = section, .control = name, .field = column});
    return placed;
}

EngineControl& TinyReport::label(const QString& section, const QString& name, const QString& text, const QRect& box)
{
    EngineControl control;
    control.Name = name;
    control.kind = EngineControlKind::Label;
    control.box = box;
    // A label carries its text itself and has no column, so no descriptor is registered.
    control.DataValue = text;
    return report.section(section)->addControl(control);
}

EngineControl& TinyReport::summary(const QString& section, const QString& name, const QString& formula, const QRect& box)
{
    EngineControl control;
    control.Name = name;
    control.box = box;
    control.Alignment = 1;
    EngineControl& placed = report.section(section)->addControl(control);
    // The summary is registered on the control already placed in the section. The column name it
    // returns then binds the descriptor, so these steps can't be reordered.
    const QString column = report.AddSummaryControl(section, formula, placed, true, FieldType::Currency);
    report.AddControl({.section = section, .control = name, .field = column, .calculated = true});
    return placed;
}

EngineControl& TinyReport::reportField(const QString& section, const QString& name, const QString& column,
                                       const QRect& box)
{
    EngineControl control;
    control.Name = name;
    control.box = box;
    // Only the two page fields set a counter, matched by the end of the name. Others, such as
    // "rf.ReportTitle", keep the control's default.
    if (column.endsWith(QStringLiteral("PageNumber")))
        control.counter = PageCounter::PageNumber;
    if (column.endsWith(QStringLiteral("PageCount")))
        control.counter = PageCounter::PageCount;
    EngineControl& placed = report.section(section)->addControl(control);
    report.AddControl({.section = section, .control = name, .field = column, .reportField = true});
    return placed;
}

std::unique_ptr<ReportPaginator> TinyReport::paginator()
{
    auto paginator = std::make_unique<ReportPaginator>(report);
    // The observer captures this object, so the paginator must not outlive it. Events add to the
    // trace without clearing it, so a second run's events follow the first's.
    paginator->setEventObserver([this](int section, ReportEvent event, int row) {
        const char* kind = event == ReportEvent::Format ? "F" : event == ReportEvent::BeforePrint ? "B" : "A";
        trace << QStringLiteral("%1 %2 %3").arg(QLatin1String(kind), sectionNames()[size_t(section)]).arg(row);
    });
    return paginator;
}

bool TinyReport::run()
{
    auto p = paginator();
    const bool ok = p->runToEnd();
    // Error text and pages are taken whether or not the run succeeded, so a test can inspect what
    // a failed run left.
    error = p->errorText();
    pages = p->takePages();
    return ok;
}

int TinyReport::count(const QString& prefix) const
{
    // The added space ends the section name, so "F GroupHeader1" doesn't also count events of
    // "GroupHeader10".
    int n = 0;
    for (const QString& event : trace)
        if (event.startsWith(prefix + u' '))
            ++n;
    return n;
}

QStringList TinyReport::texts() const
{
    QStringList result;
    for (const ReportPage& page : pages)
        for (const PageItem& item : page.items)
            if (item.kind == PageItemKind::Text)
                result << item.text;
    return result;
}

} // namespace tavrell::test
