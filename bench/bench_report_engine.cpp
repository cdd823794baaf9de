// The report engine on the seeded office's contacts: 5,000 rows in three
// group levels (employee, person type, individual or company), about ninety
// pages. Measures the layout with a PDF written to a file (goal: under 500
// ms a hundred pages), the PDF of the laid-out pages alone beside the same
// texts drawn plainly into a PDF, the first page in the viewer, and as
// yardstick one pass that formats every cell of the same container, the
// least any renderer does. Reports built from stored
// definitions: the build of a definition of 300 controls (goal: under 30 ms)
// and the filling of a hundred pages of twenty controls a detail (goal: under
// 2 s). The same hundred pages exported to a workbook and to HTML (goal:
// each under 2 s), beside the plain-text export of the same pages.
#include "BenchMain.h"
#include "OfficeData.h"

#include "catalog/RptContainer.h"
#include "foundation/Currency.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportDef.h"
#include "reports/render/ActiveReport1.h"
#include "reports/render/PagePainter.h"
#include "reports/render/ReportExport.h"
#include "reports/render/ReportLayout.h"
#include "reports/render/ReportPaginator.h"
#include "reports/render/ui/ReportViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

constexpr int Rows = 5000;

// Tells the report engine the type and format of each column it asks for. The keys are written as
// alias, dot, name and must match the names under which `Office` fills its container; `c.id` is in
// the container but has no entry, since no report here shows it.
class ContactFields : public ReportFieldSource {
public:
    ContactFields()
    {
        m_fields.insert(QStringLiteral("c.userid"), {FieldType::Number, 0});
        m_fields.insert(QStringLiteral("c.PersType"), {FieldType::Text});
        m_fields.insert(QStringLiteral("c.kind"), {FieldType::Text});
        m_fields.insert(QStringLiteral("c.Name"), {FieldType::Text, -1, true, 0});
        m_fields.insert(QStringLiteral("c.Field1"), {FieldType::Text});
        m_fields.insert(QStringLiteral("c.PHome"), {FieldType::Text});
        m_fields.insert(QStringLiteral("c.fee"), {FieldType::Currency, 2});
        m_fields.insert(QStringLiteral("reportfields.ReportTitle"), {FieldType::Text});
        m_fields.insert(QStringLiteral("reportfields.PageNumber"), {29});
        m_fields.insert(QStringLiteral("reportfields.PageCount"), {29});
    }
    std::optional<ReportFieldInfo> field(const QString& alias, const QString& name) const override
    {
        // The engine passes alias and name apart, so `c` and `fee` are joined to `c.fee` for the
        // lookup. An unknown column gives an empty optional, not a default type.
        const auto it = m_fields.constFind(alias + u'.' + name);
        return it == m_fields.constEnd() ? std::nullopt : std::optional<ReportFieldInfo>(*it);
    }
    QList<ReportFieldColumn> reportFields() const override
    {
        // Lists the columns that belong to the report itself and not to a contact. The type codes
        // repeat those in the constructor and have to be changed together with them.
        return {{QStringLiteral("reportfields.ReportTitle"), 0}, {QStringLiteral("reportfields.PageNumber"), 29},
                {QStringLiteral("reportfields.PageCount"), 29}};
    }
    // No column here has a text or picture that stands for its value, so both lookups answer with
    // nothing.
    QString codeText(const QString&, const QString&, const QVariant&) const override { return {}; }
    QImage codeImage(const QString&, const QString&, int) const override { return {}; }

private:
    QHash<QString, ReportFieldInfo> m_fields;
};

/// The office, its contacts read into a sorted container once.
struct Office {
    // Columns are declared first, then the rows are added, then the sort fields are named and
    // applied. The benchmarks all share the finished container, so none of this is repeated for
    // each of them.
    Office()
    {
        bench::OfficeData::createOffice(db, dir.filePath(QStringLiteral("office.db")));
        bench::OfficeData().addContacts(db, Rows);
        // The order of these names fixes the indexes used by `setCols` below and by the type list
        // in the yardstick that formats every cell. A column put in the middle shifts both.
        for (const char* column : {"c.userid", "c.PersType", "c.kind", "c.Name", "c.Field1", "c.PHome", "c.fee", "c.id"})
            data.AddField(QString::fromLatin1(column));
        // The query's order is not the container's: `Field1` is value 2 but goes to column 4,
        // `PHome` is value 4 but goes to column 5, and `id` feeds both the fee and column 7.
        db.readRows(QStringLiteral("SELECT userid, PersType, Field1, Name, PHome, id FROM clients"), {},
                    [this](QSqlQuery& q) {
                      while (q.next()) {
                        data.AddNew();
                        const QString company = q.value(2).toString();
                        data.setCols(0, q.value(0));
                        data.setCols(1, q.value(1));
                        // This column is not stored in the office. It is derived from the company
                        // name, to give the report its third group level.
                        data.setCols(2, company.isEmpty() ? QStringLiteral("Individual") : QStringLiteral("Company"));
                        data.setCols(3, q.value(3));
                        data.setCols(4, company);
                        data.setCols(5, q.value(4));
                        // A made-up fee that depends on the id alone, so equal ids give equal
                        // totals in each run. Id 1 gives a raw 12,345; at id 4,051 the product
                        // 50,009,595 passes the limit for the first time and wraps to 9,595. The
                        // 64-bit product cannot overflow for such ids.
                        data.setCols(6, QVariant::fromValue(Currency::fromRaw(q.value(5).toLongLong() * 12345 % 50000000)));
                        data.setCols(7, q.value(5));
                      }
                    });
        // The first three sort fields are the report's group levels, outermost first, so the rows
        // of a group stand together. The name then orders the contacts within the innermost group.
        // A change of the levels in `ContactReport` needs the same change here.
        data.AddSortField(QStringLiteral("c.userid"), FieldType::Number);
        data.AddSortField(QStringLiteral("c.PersType"), FieldType::Text);
        data.AddSortField(QStringLiteral("c.kind"), FieldType::Text);
        data.AddSortField(QStringLiteral("c.Name"), FieldType::Text);
        data.Sort();
    }
    // Declared before `db` so that it is destroyed after it: the directory can only be cleared
    // once the database file in it is closed.
    QTemporaryDir dir;
    DBase db;
    catalog::RptContainer data;
};

// Built at the first call, which the benchmarks make before their timed loop. The container's
// current row is shared along with the data, so whoever walks it has to begin with `MoveFirst`.
Office& office()
{
    static Office o;
    return o;
}

/// The report: title, page header, three group levels with totals, the detail, page numbers.
struct ContactReport {
    // The report is given the addresses of `definition` and of the container. A `ContactReport`
    // must therefore stay where it was built, neither copied nor moved, and the container has to
    // outlive it.
    explicit ContactReport(catalog::RptContainer& data)
    {
        definition.setName(QStringLiteral("Contacts by employee"));
        report.SourceReport = &definition;
        report.ReportData = &data;
        auto section = [this](const QString& name, qint32 height) {
            report.AddSection(name);
            report.SetSectionHeight(name, height);
        };
        // Two steps make a field: the control is placed in its section with its box, and a second
        // entry then binds the section and control name to a column. Both must use the same name,
        // and the section has to exist already because its pointer is followed unchecked.
        auto field = [this](const QString& section, const QString& name, const QString& column, int left, int width,
                            bool bold = false, bool reportField = false) {
            EngineControl c;
            c.Name = name;
            c.box = QRect(left, 0, width, 200);
            c.DataField = column;
            c.CanGrow = true;
            c.Font.bold = bold;
            report.section(section)->addControl(c);
            report.AddControl({.section = section, .control = name, .field = column, .reportField = reportField});
        };
        // Like `field`, but the column does not exist beforehand: `AddSummaryControl` returns the
        // name of the one that will hold the formula's result, and the control is bound to that as
        // calculated. The box matches that of `txtFee` in the detail, so totals stand under the
        // fees they add up.
        auto summary = [this](const QString& section, const QString& name, const QString& formula) {
            EngineControl c;
            c.Name = name;
            c.box = QRect(7000, 0, 1800, 200);
            c.Alignment = 1;
            EngineControl& placed = report.section(section)->addControl(c);
            const QString column = report.AddSummaryControl(section, formula, placed, true, FieldType::Currency);
            report.AddControl({.section = section, .control = name, .field = column, .calculated = true});
        };
        section(QStringLiteral("ReportHeader"), 500);
        field(QStringLiteral("ReportHeader"), QStringLiteral("txtTitle"), QStringLiteral("reportfields.ReportTitle"), 0, 6000, true,
              true);
        section(QStringLiteral("PageHeader"), 300);
        const QStringList groups = {QStringLiteral("c.userid"), QStringLiteral("c.PersType"), QStringLiteral("c.kind")};
        const int heights[] = {300, 250, 250};
        // Levels count from 1 in the section names but from 0 in the lists, hence `level - 1`.
        // Level 2, for example, makes GroupHeader2 and GroupFooter2 on `c.PersType`, each 250
        // high, with the heading indented by 400.
        for (int level = 1; level <= 3; ++level) {
            const QString header = QStringLiteral("GroupHeader%1").arg(level);
            const QString footer = QStringLiteral("GroupFooter%1").arg(level);
            section(header, heights[level - 1]);
            section(footer, heights[level - 1]);
            // This entry shows nothing: it names the column whose value forms the group. The
            // visible heading is the separate `txtGroup` control below.
            report.AddControl({.section = header, .control = header, .field = groups[level - 1], .displayed = false,
                               .groupField = true});
            report.section(header)->GrpKeepTogether = 1;
            field(header, QStringLiteral("txtGroup%1").arg(level), groups[level - 1], 200 * level, 3000, true);
            // For level 2 the formula becomes `SUM({c.fee},{c.PersType})`: the column to add up,
            // then the column of the group. The report footer's formula leaves out the second part
            // and so covers all rows.
            summary(footer, QStringLiteral("sumGroup%1").arg(level),
                    QStringLiteral("SUM({c.fee},{%1})").arg(groups[level - 1]));
        }
        section(QStringLiteral("Detail"), 200);
        // The four boxes leave a gap of 100 between neighbours: the name ends at 3,400 and the
        // company starts at 3,500, the company ends at 5,500 and the phone starts at 5,600, the
        // phone ends at 6,900 and the fee starts at 7,000.
        field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("c.Name"), 800, 2600);
        field(QStringLiteral("Detail"), QStringLiteral("txtCompany"), QStringLiteral("c.Field1"), 3500, 2000);
        field(QStringLiteral("Detail"), QStringLiteral("txtPhone"), QStringLiteral("c.PHome"), 5600, 1300);
        field(QStringLiteral("Detail"), QStringLiteral("txtFee"), QStringLiteral("c.fee"), 7000, 1800);
        summary(QStringLiteral("ReportFooter"), QStringLiteral("sumAll"), QStringLiteral("SUM({c.fee})"));
        // The page number comes from the control's counter and not from a column, so it gets no
        // `AddControl` entry.
        EngineControl page;
        page.Name = QStringLiteral("txtPage");
        page.box = QRect(7000, 0, 1800, 200);
        page.counter = PageCounter::PageNumber;
        report.section(Section::PageFooter).addControl(page);
        report.SetSectionHeight(QStringLiteral("PageFooter"), 250);
    }
    // The order of these members matters: `report` is built with `fields` and points to
    // `definition`, which in turn is built with `db`. The database is never opened, as the
    // definition is only named here and neither loaded nor saved.
    ContactFields fields;
    DBase db;
    ReportDef definition{db};
    ActiveReport1 report{fields};
};

// Each iteration covers the whole way: the report is built, laid out to the last page and written
// as a PDF. The error text is shown as the reason when one of the steps fails.
void BM_ReportLayoutAndPdf(benchmark::State& state)
{
    Office& o = office();
    QTemporaryDir dir;
    size_t pages = 0;
    size_t items = 0;
    for (auto _ : state) {
        ContactReport r(o.data);
        ReportPaginator paginator(r.report);
        if (!paginator.runToEnd()) {
            state.SkipWithError(paginator.errorText().toStdString().c_str());
            return;
        }
        QString error;
        if (!PagePainter::writePdf(paginator.pages(), dir.filePath(QStringLiteral("contacts.pdf")), QString(), &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        pages = paginator.pages().size();
        // Set back in each iteration, so the counter holds the items of one run and not the sum of
        // all three.
        items = 0;
        for (const ReportPage& page : paginator.pages())
            items += page.items.size();
    }
    state.counters["rows"] = Rows;
    state.counters["pages"] = double(pages);
    state.counters["items"] = double(items);
    // The size of the item records of all pages together. What the items keep on the heap, such as
    // their texts, is not in it.
    state.counters["pageKB"] = double(items * sizeof(PageItem)) / 1024;
}
BENCHMARK(BM_ReportLayoutAndPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same work as in `BM_ReportLayoutAndPdf` without the writing, so the difference between the
// two is the cost of the PDF.
void BM_ReportLayoutOnly(benchmark::State& state)
{
    Office& o = office();
    for (auto _ : state) {
        ContactReport r(o.data);
        ReportPaginator paginator(r.report);
        paginator.runToEnd();
        benchmark::DoNotOptimize(paginator.pages().size());
    }
}
BENCHMARK(BM_ReportLayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The report's pages, laid out once.
const std::vector<ReportPage>& laidOutPages()
{
    // The lambda runs once, at the first call. It returns a copy of the pages, because the
    // paginator and the report they came from are destroyed when it ends.
    static const std::vector<ReportPage> pages = [] {
        ContactReport r(office().data);
        ReportPaginator paginator(r.report);
        paginator.runToEnd();
        return paginator.pages();
    }();
    return pages;
}

void BM_PagesToPdf(benchmark::State& state)
{
    // Fetched before the loop, so the layout that the first call may cause is not timed.
    const std::vector<ReportPage>& pages = laidOutPages();
    QTemporaryDir dir;
    for (auto _ : state) {
        QString error;
        if (!PagePainter::writePdf(pages, dir.filePath(QStringLiteral("contacts.pdf")), QString(), &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.counters["pages"] = double(pages.size());
    // Every iteration writes to the same path, so this is the size of the last file. It has to be
    // read before `dir` is destroyed and takes the file with it.
    state.counters["fileKB"] = double(QFileInfo(dir.filePath(QStringLiteral("contacts.pdf"))).size()) / 1024;
}
BENCHMARK(BM_PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The least a PDF of these pages costs: each text of each page drawn at its
// place in one font and colour, without boxes, alignment or clipping.
void BM_Yardstick_SameTextsToPdf(benchmark::State& state)
{
    const std::vector<ReportPage>& pages = laidOutPages();
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("texts.pdf")));
        // At 1,440 units to the inch the item boxes can be used as coordinates without scaling.
        // The font's 160 pixels are then a ninth of an inch, which is 8 points.
        writer.setResolution(1440);
        QPainter painter(&writer);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(160);
        painter.setFont(font);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // A new `QPdfWriter` already stands on its first page. Calling `newPage` before page 0
            // as well would put a blank sheet in front.
            if (i > 0)
                writer.newPage();
            // `drawText` takes the baseline as its position, not the top edge. The 160 added to
            // the box's top is the font size; without it the text would stand above its box.
            for (const PageItem& item : pages[i].items)
                if (item.kind == PageItemKind::Text && !item.text.isEmpty())
                    painter.drawText(QPointF(item.box.left(), item.box.top() + 160), item.text);
        }
        // Ending the painter completes the document, so this belongs to the timed work and comes
        // before the writer is destroyed.
        painter.end();
    }
    state.counters["pages"] = double(pages.size());
}
BENCHMARK(BM_Yardstick_SameTextsToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportViewerFirstPage(benchmark::State& state)
{
    Office& o = office();
    for (auto _ : state) {
        ContactReport r(o.data);
        ReportViewer viewer;
        viewer.resize(1000, 800);
        viewer.show();
        QApplication::processEvents();
        // The clock starts only after the empty window has been shown and its events handled, so
        // the figure is the wait for the page and not for the window.
        QElapsedTimer clock;
        clock.start();
        bool shown = false;
        // Connected before `setReport`, so that the signal cannot be missed however early the
        // first page is ready.
        QObject::connect(&viewer, &ReportViewer::firstPageShown, [&shown] { shown = true; });
        viewer.setReport(std::make_unique<ReportPaginator>(r.report));
        while (!shown)
            QApplication::processEvents();
        // `repaint` paints at once, where `update` would only ask for it, so the drawing of the
        // page is inside the measured time.
        viewer.pageView()->repaint();
        // The library expects seconds: 45,000,000 ns are passed as 0.045. The benchmark has to be
        // registered with `UseManualTime` for this value to count.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // The viewer's paginator works on `r.report`, so it is let go while that report still
        // exists. This comes after the time was set and is not counted.
        viewer.setReport(nullptr);
    }
}
BENCHMARK(BM_ReportViewerFirstPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// ---- reports built from stored definitions --------------------------------

ReportControl placed(ReportControlKind kind, int section, const QString& data, const QString& desc, int left, int width)
{
    ReportControl c;
    c.Name = QStringLiteral("c");
    c.ControlType = kind;
    c.ContainerIndex = section;
    c.Data = data;
    c.DataDesc = desc;
    c.RelLeft = left;
    c.Width = width;
    c.Height = 200;
    c.BackColor = 16777215;
    c.FontName = QStringLiteral("Arial");
    c.FontSize = 8;
    return c;
}

ReportSection stored(const char* name, qint32 height, const QString& data = QStringLiteral("Section"),
                     const QString& desc = {})
{
    ReportSection s;
    s.Name = QString::fromLatin1(name);
    s.Height = height;
    s.Data = data;
    s.DataDesc = desc;
    s.BackColor = 16777215;
    return s;
}

/// An office with two stored definitions: one of 300 controls over every
/// section, and one whose detail shows twenty controls.
struct StoredReports {
    // Saves both definitions over the same seven sections. No contacts are added to this office:
    // the rows come later from `office()`, through `layoutOverOffice`.
    StoredReports()
    {
        bench::OfficeData::createOffice(db, dir.filePath(QStringLiteral("office.db")));
        db.setCurrentUserId(1);
        // Only the group header carries a column as its data, which makes `c.userid` the single
        // group level. The others keep the default text.
        const QList<ReportSection> sections = {
            stored("ReportHeader", 500), stored("PageHeader", 300),
            stored("GroupHeader1", 300, QStringLiteral("c.userid"), QStringLiteral("Employee")), stored("Detail", 280),
            stored("GroupFooter1", 300), stored("ReportFooter", 300), stored("PageFooter", 250)};
        const QStringList columns = {QStringLiteral("c.Name"), QStringLiteral("c.Field1"), QStringLiteral("c.PHome"),
                                     QStringLiteral("c.fee"), QStringLiteral("c.PersType")};
        const QStringList descriptions = {QStringLiteral("Name"), QStringLiteral("Company"), QStringLiteral("Phone"),
                                          QStringLiteral("Fee"), QStringLiteral("Type")};

        QList<ReportControl> large;
        // Index 50 goes to section 1 at left 1,750: 50 modulo 7 and 50 divided by 7, times 250.
        // Widths of 240 keep the controls of a section side by side without overlap. The kind
        // repeats after 6 and the section after 7, which have no common factor, so each kind turns
        // up in every section.
        for (int i = 0; i < 300; ++i) {
            const int section = i % 7;
            const int left = (i / 7) * 250;
            switch (i % 6) {
            case 0: large << placed(ReportControlKind::Label, section, QStringLiteral("Label %1").arg(i), {}, left, 240); break;
            case 1:
            case 2: large << placed(ReportControlKind::DataField, section, columns[i % 5], descriptions[i % 5], left, 240); break;
            case 3: large << placed(ReportControlKind::Summary, section, QStringLiteral("SUM({c.fee},{c.userid})"),
                                    QStringLiteral("Fee total"), left, 240); break;
            case 4: large << placed(ReportControlKind::Line, section, {}, {}, left, 240); break;
            // The formula refers to other controls by their description in brackets. `Fee total`
            // is the description given to the summaries in case 3 and `Fee` that of the `c.fee`
            // field, so a renamed description has to be changed here too.
            default: large << placed(ReportControlKind::MathResult, section, QStringLiteral("(Fee total) / (Fee)* 100"),
                                     {}, left, 240); break;
            }
        }
        largeId = save(QStringLiteral("Three hundred controls"), sections, large);

        // The first five controls lie outside the detail, in sections 0, 2, 4, 5 and 6. That
        // leaves section 3 to the twenty added below.
        QList<ReportControl> wide = {placed(ReportControlKind::ReportField, 0, QStringLiteral("ReportTitle"), QStringLiteral("Title"), 0, 6000),
                                     placed(ReportControlKind::DataField, 2, QStringLiteral("c.userid"), QStringLiteral("Employee"), 0, 2000),
                                     placed(ReportControlKind::Summary, 4, QStringLiteral("SUM({c.fee},{c.userid})"), QStringLiteral("Fee total"), 8000, 1500),
                                     placed(ReportControlKind::Summary, 5, QStringLiteral("SUM({c.fee})"), QStringLiteral("All fees"), 8000, 1500),
                                     placed(ReportControlKind::ReportField, 6, QStringLiteral("PageNumber"), QStringLiteral("Page"), 0, 1000)};
        // In every five controls three are plain fields, one is a percentage and one a
        // calculation, which makes 12, 4 and 4. They stand 500 apart and end at 9,980.
        for (int i = 0; i < 20; ++i) {
            const int left = i * 500;
            if (i % 5 == 3)
                wide << placed(ReportControlKind::Summary, 3, QStringLiteral("PERCENT({c.fee})"), QStringLiteral("Share"), left, 480);
            else if (i % 5 == 4)
                wide << placed(ReportControlKind::MathResult, 3, QStringLiteral("(Fee) + (Fee)"), {}, left, 480);
            else
                wide << placed(ReportControlKind::DataField, 3, columns[i % 5], descriptions[i % 5], left, 480);
        }
        wideId = save(QStringLiteral("Twenty controls a detail"), sections, wide);
    }

    // Only the id survives this call. The benchmarks load the definition from the database again,
    // so they measure a stored one and not the object built here.
    qint32 save(const QString& name, const QList<ReportSection>& sections, const QList<ReportControl>& controls)
    {
        ReportDef def(db);
        def.setName(name);
        def.setUserID(QStringLiteral("1"));
        def.setReportType(ReportKind{1});
        def.setReportGroup(ReportGroupKind::Internal);
        def.TopMargin = def.BottomMargin = def.LeftMargin = def.RightMargin = 0.5;
        for (const ReportSection& s : sections) {
            int at = -1;
            def.AddSection(s, at);
        }
        def.Save(true, controls);
        return def.id();
    }

    // `Load` fills the definition from its row in `reports`, and only then can `StartLoad` find
    // the controls that belong to it.
    std::unique_ptr<ReportDef> load(qint32 id)
    {
        auto def = std::make_unique<ReportDef>(db);
        auto header = db.OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id});
        def->Load(*header);
        def->StartLoad();  // reads the rows once; a run reuses them
        return def;
    }

    QTemporaryDir dir;
    DBase db;
    qint32 largeId = 0;
    qint32 wideId = 0;
};

StoredReports& storedReports()
{
    static StoredReports reports;
    return reports;
}

// The definition is loaded once, before the loop, and each iteration builds a new report from it.
// No contacts are copied in, so the figure is that of the build alone.
void BM_BuildLayoutOf300Controls(benchmark::State& state)
{
    StoredReports& stored = storedReports();
    auto def = stored.load(stored.largeId);
    ContactFields fields;
    int controls = 0;
    for (auto _ : state) {
        ActiveReport1 report(fields);
        report.SourceReport = def.get();
        auto data = BuildReportLayout(*def, report);
        // Counted in the sections of the built report and not taken from the definition, so the
        // counter shows how many controls were really placed.
        controls = 0;
        for (int i = 0; i < SectionCount; ++i)
            controls += int(report.section(i).controls().size());
        benchmark::DoNotOptimize(data.get());
    }
    state.counters["controls"] = controls;
}
BENCHMARK(BM_BuildLayoutOf300Controls)->Unit(benchmark::kMillisecond);

/// Lays `def` out into `report` and gives it the office's contacts as its rows.
std::shared_ptr<catalog::RptContainer> layoutOverOffice(ReportDef& def, ActiveReport1& report)
{
    Office& o = office();
    auto data = BuildReportLayout(def, report);
    // The columns of the contacts have to be there before the first row is copied, as `CopyData`
    // only brings over the values of the current row.
    data->CopyFields(o.data);
    for (o.data.MoveFirst(); !o.data.eof(); o.data.MoveNext()) {
        data->AddNew();
        data->CopyData(o.data);
    }
    // Adding rows leaves the container on the last one, so it is set back to the first before the
    // layout reads it. The office's own container stays at its end, and its next user starts again
    // with `MoveFirst`.
    data->MoveFirst();
    return data;
}

void BM_FillHundredPagesFromADefinition(benchmark::State& state)
{
    StoredReports& stored = storedReports();
    auto def = stored.load(stored.wideId);
    ContactFields fields;
    size_t pages = 0;
    for (auto _ : state) {
        // Building the report and copying 5,000 rows are left out of the time; what remains is the
        // paginator's run over them. A new report is made for each iteration, so no run starts
        // from what an earlier one left behind.
        state.PauseTiming();
        ActiveReport1 report(fields);
        report.SourceReport = def.get();
        auto data = layoutOverOffice(*def, report);
        state.ResumeTiming();
        ReportPaginator paginator(report);
        paginator.setShowErrors(false);
        if (!paginator.runToEnd()) {
            state.SkipWithError(paginator.errorText().toStdString().c_str());
            return;
        }
        pages = paginator.pages().size();
    }
    state.counters["pages"] = double(pages);
    state.counters["rows"] = Rows;
}
BENCHMARK(BM_FillHundredPagesFromADefinition)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The hundred pages of the stored definition, laid out once for the exports.
const std::vector<ReportPage>& hundredPages()
{
    // Runs once, at the first export. The definition, report and rows are gone when the lambda
    // returns, so the pages have to stand on their own from then on.
    static const std::vector<ReportPage> pages = [] {
        StoredReports& stored = storedReports();
        auto def = stored.load(stored.wideId);
        ContactFields fields;
        ActiveReport1 report(fields);
        report.SourceReport = def.get();
        auto data = layoutOverOffice(*def, report);
        ReportPaginator paginator(report);
        paginator.setShowErrors(false);
        paginator.runToEnd();
        return paginator.takePages();
    }();
    return pages;
}

// The common body of the three export benchmarks, which differ only in format and file name, so
// their figures can be compared directly. The pages are fetched before the loop, which keeps their
// layout out of the first export's time.
void exportHundredPages(benchmark::State& state, ReportExportFormat format, const QString& name)
{
    const std::vector<ReportPage>& pages = hundredPages();
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    for (auto _ : state) {
        QString error;
        if (!ExportReport(pages, format, path, QStringLiteral("Hundred pages"), &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.counters["pages"] = double(pages.size());
    // The size of the file left by the last iteration, as each one writes to the same path.
    state.counters["fileKB"] = double(QFileInfo(path).size()) / 1024;
}

void BM_ExportHundredPagesToWorkbook(benchmark::State& state)
{
    exportHundredPages(state, ReportExportFormat::Excel, QStringLiteral("report.xlsx"));
}
BENCHMARK(BM_ExportHundredPagesToWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportHundredPagesToHtml(benchmark::State& state)
{
    exportHundredPages(state, ReportExportFormat::Html, QStringLiteral("report.html"));
}
BENCHMARK(BM_ExportHundredPagesToHtml)->Unit(benchmark::kMillisecond)->Iterations(3);

// Yardstick of the exports: the same pages as plain text, the least an export writes.
void BM_Yardstick_ExportHundredPagesToText(benchmark::State& state)
{
    exportHundredPages(state, ReportExportFormat::Text, QStringLiteral("report.txt"));
}
BENCHMARK(BM_Yardstick_ExportHundredPagesToText)->Unit(benchmark::kMillisecond)->Iterations(3);

// Yardstick: format every cell of the container once.
void BM_Yardstick_FormatEveryCell(benchmark::State& state)
{
    Office& o = office();
    // One type for each container column, in the order in which `Office` declares them: the
    // employee number, five texts, the fee and the id. The loop below uses the column index on
    // both.
    const FieldTypeCode types[] = {FieldType::Number, 0, 0, 0, 0, 0, FieldType::Currency, FieldType::Number};
    for (auto _ : state) {
        qsizetype length = 0;
        // Each pass leaves the container at its end, so the next has to start with `MoveFirst` or
        // it would format nothing. One pass covers 5,000 rows of 8 columns, 40,000 cells.
        for (o.data.MoveFirst(); !o.data.eof(); o.data.MoveNext())
            for (int c = 0; c < o.data.FieldCount(); ++c)
                length += FormatFieldValue(o.data.Cols(c), types[c], 2, true).size();
        // The summed length makes every formatted text count towards a result that is used, so the
        // compiler cannot drop the formatting.
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_Yardstick_FormatEveryCell)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // The viewer is a widget and the PDFs draw text with fonts, so a full `QApplication` is
    // needed. The shared offices are built on first use inside the benchmarks.
    return tavrell::bench::runBenchmarks<QApplication>(argc, argv);
}
