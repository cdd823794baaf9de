// The check every factory report passes: its text loads, it names only
// fields its type offers, it runs on the fixture office to at least one page
// whose texts lie within the printable width of A4 and Letter without
// overlapping, and its PDF shows its title, its headings and its values.
//
// A new factory report is one row of `factoryChecks()`. A generated report's
// row holds the description it is generated from; run the check with
// TAVRELL_FACTORY_REPORTS_OUT set to a folder to have its text (and every
// report's PDF) written there, and copy the text into src/reports/factory.
#include "ReportRunFixture.h"
#include "catalog/DataField.h"
#include "catalog/FieldMap.h"
#include "reports/model/FactoryReports.h"
#include "reports/model/ReportDefinitionText.h"
#include "reports/model/ReportLayoutGenerator.h"
#include "reports/model/ReportTypeMaps.h"
#include "reports/render/PagePainter.h"
#include "reports/render/ReportPaginator.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

/// The fixture records a run is for.
enum class CheckItems { Contacts };

struct FactoryCheck {
    const char* file;                   ///< under src/reports/factory
    CheckItems items;
    QStringList shows;                  ///< values its PDF holds beside title and headings
    std::optional<LayoutRequest> layout; ///< a generated report's description
};

LayoutColumn column(const char* field, qint32 width = 0, const char* heading = nullptr)
{
    return {.field = QString::fromLatin1(field), .width = width,
            .heading = heading ? QString::fromUtf8(heading) : QString()};
}

LayoutRequest layout(ReportGroupKind group, int type, const char* title, const char* description)
{
    LayoutRequest r;
    r.group = group;
    r.type = ReportKind{type};
    r.title = QString::fromUtf8(title);
    r.description = QString::fromUtf8(description);
    return r;
}

QList<FactoryCheck> factoryChecks()
{
    QList<FactoryCheck> checks;

    LayoutRequest directory = layout(ReportGroupKind::Contact, 0, "Contact Directory",
                                     "Names, companies, addresses, phones and e-mail of the contacts, by last name");
    directory.sortFields = {QStringLiteral("clientswithaddresses.Surname"), QStringLiteral("clientswithaddresses.FirstNme")};
    directory.columns = {column("clientswithaddresses.Name", 0, "Name"), column("clientswithaddresses.Field1", 1800),
                         column("clientswithaddresses.addresscombo", 0, "Address"),
                         column("clientswithaddresses.citystatezip", 2200, "City, State Zip"),
                         column("clientswithaddresses.PHome", 1400, "Home Phone"),
                         column("clientswithaddresses.POffice", 1400, "Office Phone"),
                         column("clientswithaddresses.EMail", 2300)};
    directory.showPeriod = false;
    directory.isDefault = true;
    checks.append({"contact/contact-directory.report", CheckItems::Contacts,
                   {"Pat Client", "Acme Advisers", "12 Elm Street", "Springfield, IL 62701",
                    "555-0100", "pat@example.com", "Sam Client"},
                   directory});

    LayoutRequest history = layout(ReportGroupKind::Contact, 1, "Contact History",
                                   "The history of each contact: date, type, text and employee");
    history.groupFields = {QStringLiteral("clients.Name")};
    history.sortFields = {QStringLiteral("history.theDay"), QStringLiteral("history.theTime")};
    history.columns = {column("history.theDay"), column("history.theTime"), column("history.Type"),
                       column("history.theText"), column("history.userid", 1800)};
    checks.append({"contact/contact-history.report", CheckItems::Contacts,
                   {"Pat Client", "Called about the review", "3/4/2024", "Pat", "Sam Client", "Sent the statement"},
                   history});

    LayoutRequest commitments = layout(ReportGroupKind::Contact, 2, "Contact Commitments",
                                       "The open commitments of each contact: date, time, type, text, priority and "
                                       "percent completed");
    commitments.groupFields = {QStringLiteral("clients.Name")};
    commitments.sortFields = {QStringLiteral("reminder.StartD"), QStringLiteral("reminder.StartT")};
    commitments.columns = {column("reminder.StartD"), column("reminder.StartT"), column("reminder.Type"),
                           column("reminder.theText"), column("reminder.Priority", 900),
                           column("reminder.status", 0, "Completed")};
    checks.append({"contact/contact-commitments.report", CheckItems::Contacts,
                   {"Pat Client", "Prepare the annual review", "5/6/2024", "09:00 AM", "Top", "50.00", "Sam Client", "High"}, commitments});
    return checks;
}

/// Every "alias.field" a definition names, with where it stands.
QList<std::pair<QString, QString>> namedFields(const ReportDefinition& d)
{
    QList<std::pair<QString, QString>> named;
    static const QRegularExpression braced(QStringLiteral("\\{([^}]+)\\}"));
    for (const ReportSection& s : d.sections)
        if (s.Name.contains(QStringLiteral("Header")) && !s.DataDesc.isEmpty())
            named.append({s.Data, s.Name});
    for (const catalog::SortDescriptor& s : d.sortLevels)
        if (!s.SortField.isEmpty())
            named.append({s.SortField, QStringLiteral("a sort level")});
    for (const ReportControl& c : d.controls) {
        const QString where = QStringLiteral("a control of ") + d.sections.value(c.ContainerIndex).Name;
        switch (c.ControlType) {
        case ReportControlKind::DataField:
            named.append({c.Data, where});
            break;
        case ReportControlKind::ReportField:
            named.append({QStringLiteral("reportfields.") + c.Data, where});
            break;
        case ReportControlKind::Summary:
        case ReportControlKind::Chart:
            for (const QRegularExpressionMatch& m : braced.globalMatch(c.Data))
                named.append({m.captured(1), where});
            if (c.ControlType == ReportControlKind::Chart && !c.ChartGroup.isEmpty())
                named.append({c.ChartGroup, where});
            break;
        default:
            break;
        }
    }
    return named;
}

bool textOverlaps(const PageItem& a, const PageItem& b)
{
    return a.box.left() < b.box.left() + b.box.width() && b.box.left() < a.box.left() + a.box.width()
        && a.box.top() < b.box.top() + b.box.height() && b.box.top() < a.box.top() + a.box.height();
}

QString pdfText(const QString& pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000))
        return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

class FactoryReportsCheck : public test::ReportRunFixture {
protected:
    void SetUp() override
    {
        ReportRunFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().Execute("UPDATE clients SET Surname = 'Client', FirstNme = 'Pat', Field1 = 'Acme Advisers', "
                     "HAddress = '12 Elm Street', HApt = 'Suite 4', HCity = 'Springfield', HState = 'IL', "
                     "HZip = '62701', PHome = '555-0100', POffice = '555-0101', EMail = 'pat@example.com' WHERE id = ?",
                     {contactPat});
        db().Execute("UPDATE clients SET Surname = 'Client', FirstNme = 'Sam', HCity = 'Dayton', HState = 'OH', "
                     "HZip = '45402', EMail = 'sam@example.com' WHERE id = ?",
                     {contactSam});
        const auto history = [&](qint32 contact, const QDate& day, const char* text, int type) {
            db().Execute("INSERT INTO history (client_id, theText, Type, theDay, theTime, duration, userid) "
                         "VALUES (?, ?, ?, ?, ?, 15, 7)",
                         {contact, QString::fromUtf8(text), type, QDateTime(day, QTime(0, 0)),
                          QDateTime(QDate(1899, 12, 30), QTime(10, 30))});
        };
        history(contactPat, QDate(2024, 3, 4), "Called about the review", 1);
        history(contactPat, QDate(2024, 3, 9), "Met at the office to go through the plan", 6);
        history(contactSam, QDate(2024, 4, 1), "Sent the statement", 2);
        const auto commitment = [&](qint32 contact, const QDate& day, const char* text, int priority, int status) {
            db().Execute("INSERT INTO reminder (client_id, theText, StartD, StartT, Type, Priority, status, userid) "
                         "VALUES (?, ?, ?, ?, 5, ?, ?, 7)",
                         {contact, QString::fromUtf8(text), QDateTime(day, QTime(0, 0)),
                          QDateTime(QDate(1899, 12, 30), QTime(9, 0)), priority, status});
        };
        commitment(contactPat, QDate(2024, 5, 6), "Prepare the annual review", 1, 50);
        commitment(contactSam, QDate(2024, 5, 7), "Call back about the transfer", 2, 0);
        commitment(contactSam, QDate(2024, 5, 8), "Done already", 2, 100);
    }

    QList<int> itemsFor(CheckItems items) const
    {
        switch (items) {
        case CheckItems::Contacts:
            return {contactPat, contactSam};
        }
        return {};
    }
};

} // namespace

TEST_P(FactoryReportsCheck, EveryFactoryReportRunsAndPrintsWithinThePage)
{
    test::ScriptedMessages messages;
    const FactoryReportSet& set = factoryReportSet();
    writeFactoryReports(db(), set);
    const QString out = qEnvironmentVariable("TAVRELL_FACTORY_REPORTS_OUT");
    const bool havePdfText = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    QTemporaryDir dir;

    for (const FactoryCheck& check : factoryChecks()) {
        const QString file = QString::fromLatin1(check.file);
        SCOPED_TRACE(check.file);
        // The text loads (the set read it).
        const auto at = std::find_if(set.files.cbegin(), set.files.cend(),
                                     [&](const QString& path) { return path.endsWith(u'/' + file); });
        const ReportDefinition* found = at == set.files.cend() ? nullptr : &set.reports[int(at - set.files.cbegin())];
        if (check.layout) {
            const QString generated = ReportDefinitionText::write(GenerateReportLayout(*check.layout, maps));
            if (!out.isEmpty()) {
                QDir(out).mkpath(QFileInfo(file).path());
                QFile written(QDir(out).filePath(file));
                ASSERT_TRUE(written.open(QIODevice::WriteOnly));
                written.write(generated.toUtf8());
            }
            EXPECT_TRUE(found && ReportDefinitionText::write(*found) == generated)
                << "the text differs from what its description generates; run with TAVRELL_FACTORY_REPORTS_OUT";
        }
        ASSERT_TRUE(found) << "the factory set has no " << check.file;
        const ReportDefinition& d = *found;

        // Every field it names is one of its type's.
        const QStringList offered = ReportTypeMapKeys(d.RptType);
        for (const auto& [field, where] : namedFields(d)) {
            const QString alias = field.section(u'.', 0, 0);
            const QString name = field.section(u'.', 1);
            const bool ofType = alias == QLatin1String("reportfields")
                                || offered.contains(alias, Qt::CaseInsensitive);
            const catalog::FieldMap* map = maps.map(alias);
            EXPECT_TRUE(ofType && map && map->GetField(name)) << field.toStdString() << " of " << where.toStdString();
        }

        // It runs to at least one page, leaving nothing out.
        const qint32 id = db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = ? AND RptGroup = ?"),
                                      {d.Name, code(d.RptGroup)})
                              .toInt();
        ASSERT_GT(id, 0) << "a new office holds the report";
        auto def = std::make_unique<ReportDef>(db());
        auto header = db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id});
        def->Load(*header);
        definitions.push_back(std::move(def));
        ReportRunServices s = services();
        s.runInfo.companyName = QStringLiteral("Fixture Advisers");
        ReportRun run(s);
        ASSERT_TRUE(run.Start(code(d.RptGroup), id, parameters(itemsFor(check.items))));
        ReportPaginator paginator(*run.ARReport());
        paginator.setShowErrors(false);
        ASSERT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
        EXPECT_TRUE(run.ARReport()->notes().isEmpty()) << run.ARReport()->notes().join(u'\n').toStdString();
        const std::vector<ReportPage>& pages = paginator.pages();
        ASSERT_GE(pages.size(), 1u);

        // Within the printable width of A4 and Letter, no two texts of a line overlapping.
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const PageSetup& paper = pages[p].paper;
            const qint32 width = paper.width > paper.height ? GeneratedPage::LandscapeWidth : GeneratedPage::PortraitWidth;
            std::vector<const PageItem*> texts;
            for (const PageItem& item : pages[p].items)
                if (item.kind == PageItemKind::Text && !item.text.trimmed().isEmpty())
                    texts.push_back(&item);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const PageItem& a = *texts[i];
                EXPECT_GE(a.box.left(), paper.leftMargin) << "page " << p + 1 << ": " << a.text.toStdString();
                EXPECT_LE(a.box.left() + a.box.width(), paper.leftMargin + width)
                    << "page " << p + 1 << ": " << a.text.toStdString() << " reaches beyond the printable width";
                for (std::size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(textOverlaps(a, *texts[j]))
                        << "page " << p + 1 << ": " << a.text.toStdString() << " overlaps " << texts[j]->text.toStdString();
            }
        }

        // Its PDF shows its title, headings and values.
        const QString pdf = out.isEmpty() ? dir.filePath(QStringLiteral("report.pdf"))
                                          : QDir(out).filePath(file + QStringLiteral(".pdf"));
        QString error;
        ASSERT_TRUE(PagePainter::writePdf(pages, pdf, d.Name, &error)) << error.toStdString();
        if (!havePdfText)
            continue;
        const QString text = pdfText(pdf);
        const QRegularExpression pageOfPages(QStringLiteral("Page\\s+1\\s+of\\s+%1").arg(pages.size()));
        EXPECT_TRUE(text.contains(pageOfPages)) << "\"Page 1 of n\" is not in\n" << text.toStdString();
        QStringList expected{d.Name, QStringLiteral("Fixture Advisers")};
        for (const ReportControl& c : d.controls)
            if (c.ControlType == ReportControlKind::Label && d.sections.value(c.ContainerIndex).Name == QLatin1String("PageHeader"))
                expected << c.Data;
        expected += check.shows;
        for (const QString& e : expected)
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << " is not in\n" << text.toStdString();
        run.End();
    }
}

TAVRELL_BOTH_ENGINES(FactoryReportsCheck);
