// The client forms as paper: the client's block lies where a window envelope
// shows it on A4 and on Letter, and the invoice's page stays as recorded.
#include "FactoryFixtureForms.h"
#include "ReportRunFixture.h"
#include "reports/model/FactoryReports.h"
#include "reports/render/PagePainter.h"
#include "reports/render/ReportPaginator.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

constexpr double TwipsPerMm = 1440 / 25.4;

/// An area of the sheet, in twips from its top left corner.
struct SheetArea {
    const char* name;
    QRectF box;
};

// The recipient's zone of the DIN 5008 address field (form B: 20 mm from the
// left, 85 mm wide, its lower 27.3 mm from 62.7 mm to 90 mm from the top),
// and the window of a #10 envelope (4 1/2 by 1 1/8 inches, 7/8 inch from the
// left and 1/2 inch from the bottom) over a Letter sheet folded in three,
// whose top panel lies at the bottom of the envelope: 2 1/24 to 3 1/6 inches
// from the sheet's top.
const SheetArea windows[] = {
    {"the DIN 5008 address field", QRectF(20 * TwipsPerMm, 62.7 * TwipsPerMm, 85 * TwipsPerMm, 27.3 * TwipsPerMm)},
    {"the window of a #10 envelope", QRectF(0.875 * 1440, (2 + 1.0 / 24) * 1440, 4.5 * 1440, 1.125 * 1440)},
};

struct Form {
    const char* name;
    int group;
    qint32 test::FormsFixture::*item;
};

const Form forms[] = {
    {"Invoice", 10, &test::FormsFixture::invoice},
    {"Estimate", 11, &test::FormsFixture::estimate},
    {"Timesheet", 12, &test::FormsFixture::timesheet},
    {"Receipt", 13, &test::FormsFixture::sale},
    {"Retainer Receipt", 14, &test::FormsFixture::deposit},
};

constexpr int A4 = 9;
constexpr int Letter = 1;

/// A page item as the recorded list writes it: kind, box, font, alignment and text.
QString described(const PageItem& item)
{
    QString text = item.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    return QStringLiteral("%1 %2,%3 %4x%5 %6 %7%8 %9 %10")
        .arg(int(item.kind))
        .arg(item.box.left())
        .arg(item.box.top())
        .arg(item.box.width())
        .arg(item.box.height())
        .arg(item.font.name)
        .arg(item.font.size)
        .arg(item.font.bold ? QStringLiteral("b") : QString())
        .arg(item.alignment)
        .arg(text)
        .trimmed();
}

// Page 1 of the fixture's invoice on Letter, recorded under the test
// command's fonts (scripts/fonts.sh): its Arial is drawn in Liberation Sans,
// of Arial's widths and heights, so a box grows where it would in Arial.
constexpr const char* recordedInvoice = R"(
0 720,720 6000x360 Arial 14b 0 Fixture Advisers
0 720,1120 6000x480 Arial 9 0 1 Market Square\nSpringfield, IL 62701
0 7186,720 4000x240 Arial 9 1 555-0199
0 7186,980 4000x240 Arial 9 1 office@fixture.example
0 7186,1240 4000x240 Arial 9 1 www.fixture.example
1 720,2160 10466x0 Times New Roman 8 0
0 7186,2360 4000x440 Arial 18b 1 Invoice
0 7186,2900 1700x240 Arial 9b 0 Invoice No.
0 8986,2900 2200x240 Arial 9 1 1001
0 7186,3160 1700x240 Arial 9b 0 Date
0 8986,3160 2200x240 Arial 9 1 5/31/2024
0 7186,3420 1700x240 Arial 9b 0 Due Date
0 8986,3420 2200x240 Arial 9 1 6/30/2024
0 7186,3680 1700x240 Arial 9b 0 Account
0 8986,3680 2200x240 Arial 9 1 B-100
5 8986,3680 2200x240 Times New Roman 8 0 3:3
0 1440,3280 4400x200 Arial 7 0 Fixture Advisers
0 1440,3580 4400x280 Arial 10 0 Pat Client
0 1440,3880 4400x280 Arial 10 0 12 Elm Street  Suite 4
0 1440,4180 4400x280 Arial 10 0 Springfield, IL 62701
0 720,5200 1100x240 Arial 9b 0 Date
0 1920,5200 5000x240 Arial 9b 0 Description
0 7020,5200 1100x240 Arial 9b 1 Quantity
0 8220,5200 1300x240 Arial 9b 1 Rate
0 9686,5200 1500x240 Arial 9b 1 Total
1 720,5480 10466x0 Times New Roman 8 0
0 720,5590 1100x240 Arial 9 0 5/13/2024
0 1920,5590 5000x240 Arial 9 0 Plan review meeting
0 7020,5590 1100x240 Arial 9 1 2.00
0 8220,5590 1300x240 Arial 9 1 $45.00
0 9686,5590 1500x240 Arial 9 1 $90.00
0 720,5850 1100x240 Arial 9 0 5/20/2024
0 1920,5850 5000x240 Arial 9 0 Tax document preparation
0 7020,5850 1100x240 Arial 9 1 1.00
0 8220,5850 1300x240 Arial 9 1 $25.00
0 9686,5850 1500x240 Arial 9 1 $25.00
0 720,6110 1100x240 Arial 9 0 5/28/2024
0 1920,6110 5000x240 Arial 9 0 Courier
0 7020,6110 1100x240 Arial 9 1 1.00
0 8220,6110 1300x240 Arial 9 1 $8.45
0 9686,6110 1500x240 Arial 9 1 $8.45
1 7020,6410 4166x0 Times New Roman 8 0
0 7020,6480 2500x240 Arial 9 0 Subtotal
0 9686,6480 1500x240 Arial 9 1 $123.45
0 7020,6740 2500x240 Arial 9 0 Sales Tax
0 9686,6740 1500x240 Arial 9 1 $10.18
0 7020,7000 2500x240 Arial 9 0 Other Tax
0 9686,7000 1500x240 Arial 9 1 $0.00
0 7020,7260 2500x240 Arial 9b 0 Total
0 9686,7260 1500x240 Arial 9b 1 $133.63
0 7020,7640 2500x240 Arial 9 0 Previous Balance
0 9686,7640 1500x240 Arial 9 1 $250.00
0 7020,7900 2500x240 Arial 9 0 Accumulated Interest
0 9686,7900 1500x240 Arial 9 1 $0.00
0 7020,8160 2500x240 Arial 9b 0 New Balance
0 9686,8160 1500x240 Arial 9b 1 $233.63
0 720,8580 4000x240 Arial 9b 0 Account Activity
1 720,8850 10466x0 Times New Roman 8 0
0 720,8900 1100x409 Arial 9 0 5/10/2024\n5/20/2024
0 1920,8900 7000x409 Arial 9 0 Payment - Cheque 1234\nPayment from Retainer  - May
0 9686,8900 1500x409 Arial 9 1 ($100.00)\n($50.00)
1 720,14520 10466x0 Times New Roman 8 0
0 720,14580 7800x480 Arial 7 0 Payable within 30 days.
0 9120,14580 450x240 Arial 9 1 Page
0 9620,14580 400x240 Arial 9 2 1
0 10060,14580 250x240 Arial 9 2 of
0 10350,14580 400x240 Arial 9 2 1
)";

class FactoryFormsTest : public test::ReportRunFixture {
protected:
    void SetUp() override
    {
        ReportRunFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().Execute("UPDATE clients SET HAddress = '12 Elm Street', HApt = 'Suite 4', HCity = 'Springfield', "
                     "HState = 'IL', HZip = '62701' WHERE id = ?",
                     {contactPat});
        writeFactoryReports(db(), factoryReportSet());
        fixture.write(db(), contactPat);
    }

    /// The pages of a form on a paper (its code), for the fixture's document or the documents given.
    std::vector<ReportPage> pagesOf(const Form& form, int paper, QList<qint32> items = {})
    {
        if (items.isEmpty())
            items = {fixture.*form.item};
        const qint32 id = db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = ? AND RptGroup = ?"),
                                      {QString::fromLatin1(form.name), form.group})
                              .toInt();
        EXPECT_GT(id, 0) << form.name;
        db().Execute(QStringLiteral("UPDATE reports SET PaperSize = ? WHERE id = ?"), {paper, id});
        auto def = std::make_unique<ReportDef>(db());
        auto header = db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id});
        def->Load(*header);
        // The run reads the definition as stored for this paper.
        std::erase_if(definitions, [id](const std::unique_ptr<ReportDef>& d) { return d->id() == id; });
        definitions.push_back(std::move(def));
        ReportRunServices s = services();
        s.runInfo.companyName = QStringLiteral("Fixture Advisers");
        test::FormsFixture::companyTexts(s.runInfo);
        ReportRun run(s);
        EXPECT_TRUE(run.Start(form.group, id, parameters(items)));
        ReportPaginator paginator(*run.ARReport());
        paginator.setShowErrors(false);
        EXPECT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
        std::vector<ReportPage> pages = paginator.pages();
        const QString out = qEnvironmentVariable("TAVRELL_FACTORY_REPORTS_OUT");
        if (!out.isEmpty()) {
            const QString file = QDir(out).filePath(QStringLiteral("%1-%2.pdf")
                                                        .arg(QString::fromLatin1(form.name).toLower().replace(u' ', u'-'),
                                                             paper == A4 ? QStringLiteral("a4") : QStringLiteral("letter")));
            QString error;
            EXPECT_TRUE(PagePainter::writePdf(pages, file, QString::fromLatin1(form.name), &error)) << error.toStdString();
        }
        run.End();
        return pages;
    }

    test::FormsFixture fixture;
};

} // namespace

TEST_P(FactoryFormsTest, TheClientsBlockLiesInBothEnvelopeWindowsOnBothPapers)
{
    test::ScriptedMessages messages;
    const QStringList block{QStringLiteral("Pat Client"), QStringLiteral("12 Elm Street  Suite 4"),
                            QStringLiteral("Springfield, IL 62701")};
    for (const Form& form : forms) {
        for (int paper : {A4, Letter}) {
            SCOPED_TRACE(std::string(form.name) + (paper == A4 ? " on A4" : " on Letter"));
            const std::vector<ReportPage> pages = pagesOf(form, paper);
            ASSERT_FALSE(pages.empty());
            EXPECT_EQ(pages.front().paper.width, paper == A4 ? 11906 : 12240);
            QStringList found;
            for (const PageItem& item : pages.front().items) {
                // The block's lines, not the same texts in the document's body.
                if (item.kind != PageItemKind::Text || !block.contains(item.text) || found.contains(item.text))
                    continue;
                found << item.text;
                for (const SheetArea& area : windows)
                    EXPECT_TRUE(area.box.contains(QRectF(item.box))) << item.text.toStdString() << " is outside "
                                                                     << area.name;
            }
            EXPECT_EQ(found, block) << "the client's block, line by line";
        }
    }
}

// Only the invoice's account activity lists credits; every other amount a
// client reads on these forms is what was charged or received.
TEST_P(FactoryFormsTest, NoFormShowsWhatWasChargedOrReceivedAsACredit)
{
    test::ScriptedMessages messages;
    static const QRegularExpression credit(QStringLiteral("^\\(.*\\)$"));
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        for (const ReportPage& page : pagesOf(form, Letter))
            for (const PageItem& item : page.items)
                if (item.kind == PageItemKind::Text && item.text.contains(credit)) {
                    EXPECT_EQ(form.group, 10) << item.text.toStdString();
                }
    }
}

// A long invoice runs on over pages, each with the office's header and its
// page number, nothing below the bottom margin; its totals follow its last charge.
TEST_P(FactoryFormsTest, ALongInvoiceRunsOnWithItsHeaderRepeated)
{
    test::ScriptedMessages messages;
    QVariantList values;
    QStringList rows;
    for (int i = 1; i <= 70; ++i) {
        rows << QStringLiteral("(?, ?, 1, ?, 5, 1, ?, ?, 0, ?, 0)");
        values << fixture.account << fixture.invoice << QDateTime(QDate(2024, 5, 1), QTime(0, 0))
               << test::FormsFixture::money(100) << test::FormsFixture::money(100)
               << QStringLiteral("Filing %1").arg(i);
    }
    db().Execute(QStringLiteral("INSERT INTO charges (accid, iid, Type, date, userid, quantity, cost, total, "
                                "billable, descrip, ctype) VALUES ")
                     + rows.join(u','),
                 values);
    for (int paper : {A4, Letter}) {
        SCOPED_TRACE(paper == A4 ? "A4" : "Letter");
        const std::vector<ReportPage> pages = pagesOf(forms[0], paper);
        ASSERT_GE(pages.size(), 2u);
        QStringList all;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            QStringList texts;
            for (const PageItem& item : pages[p].items) {
                texts << item.text;
                EXPECT_LE(item.box.bottom(), pages[p].paper.height - pages[p].paper.bottomMargin + 1)
                    << "page " << p + 1 << ": " << item.text.toStdString();
            }
            EXPECT_EQ(texts.value(0), QStringLiteral("Fixture Advisers")) << "page " << p + 1;
            EXPECT_TRUE(texts.contains(QString::number(p + 1))) << "page " << p + 1;
            all << texts;
        }
        // The charges by date: the filings first, the courier of May 28 last.
        const qsizetype courier = all.indexOf(QStringLiteral("Courier"));
        EXPECT_GE(courier, 0);
        EXPECT_GT(all.indexOf(QStringLiteral("$193.45")), courier) << "the subtotal follows the last charge";
    }
}

// Invoices printed together each begin a sheet of their own, and only one
// with account activity lists it under its heading.
TEST_P(FactoryFormsTest, BillsPrintedTogetherEachStartAPageAndListActivityOnlyWhereThereIsSome)
{
    test::ScriptedMessages messages;
    const std::vector<ReportPage> pages = pagesOf(forms[0], A4, {fixture.earlierInvoice, fixture.invoice});
    ASSERT_EQ(pages.size(), 2u);
    QList<QStringList> texts(2);
    for (std::size_t p = 0; p < 2; ++p)
        for (const PageItem& item : pages[p].items)
            texts[qsizetype(p)] << item.text;
    EXPECT_TRUE(texts[0].contains(QStringLiteral("1000")));
    EXPECT_FALSE(texts[0].contains(QStringLiteral("1001")));
    EXPECT_FALSE(texts[0].contains(QStringLiteral("Account Activity"))) << "no activity before the first invoice";
    EXPECT_TRUE(texts[1].contains(QStringLiteral("1001")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Account Activity")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Pat Client"))) << "each sheet has its client's block";
    // Each bill is numbered on its own: the client reads "Page 1 of 1" on both.
    for (std::size_t p = 0; p < 2; ++p) {
        QStringList counters;
        for (const PageItem& item : pages[p].items)
            if (item.counter != PageCounter::None)
                counters << item.text;
        EXPECT_EQ(counters, QStringList({"1", "1"})) << "page " << p + 1;
    }
}

TEST_P(FactoryFormsTest, TheInvoicesPageIsAsRecorded)
{
    test::ScriptedMessages messages;
    const std::vector<ReportPage> pages = pagesOf(forms[0], Letter);
    ASSERT_EQ(pages.size(), 1u);
    QStringList items;
    for (const PageItem& item : pages.front().items)
        items << described(item);
    const QString out = qEnvironmentVariable("TAVRELL_FACTORY_REPORTS_OUT");
    if (!out.isEmpty()) {
        QFile list(QDir(out).filePath(QStringLiteral("invoice-items.txt")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(items.join(u'\n').toUtf8());
    }
    EXPECT_EQ(items.join(u'\n'), QString::fromUtf8(recordedInvoice).trimmed())
        << "run with TAVRELL_FACTORY_REPORTS_OUT to see the page's items";
}

TAVRELL_BOTH_ENGINES(FactoryFormsTest);
