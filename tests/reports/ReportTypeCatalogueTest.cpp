#include "foundation/DBase.h"
#include "reports/model/PaperSizes.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportTypeCatalogue.h"
#include "reports/render/ActiveReport1.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

QList<int> codesOf(ReportGroupKind group)
{
    QList<int> codes;
    for (const ReportTypeEntry& e : reportTypesOf(group))
        codes << code(e.kind);
    return codes;
}

} // namespace

TEST(ReportTypeCatalogue, EachGroupListsItsTypesInItsOwnOrder)
{
    struct Case {
        ReportGroupKind group;
        int count;
        QList<int> firstCodes;
        const char* firstName;
    };
    const Case cases[] = {
        {ReportGroupKind::Internal, 0, {}, ""},
        {ReportGroupKind::Contact, 3, {0, 1, 2}, "Contact Information"},
        {ReportGroupKind::Project, 4, {10, 11, 13, 12}, "Project"},
        {ReportGroupKind::Billing, 16, {7, 8, 25, 26, 44}, "Billing Account Information"},
        {ReportGroupKind::Other, 4, {23, 22, 45, 34}, "Employee Income Allocation"},
        {ReportGroupKind::Account, 4, {15, 17, 19, 18}, "Account Information"},
        {ReportGroupKind::Portfolio, 32, {3, 4, 50, 49, 57, 51, 52}, "Open Positions"},
        {ReportGroupKind::Product, 3, {14, 20, 21}, "Product Information"},
        {ReportGroupKind::ToDo, 1, {32}, "To-Do List"},
        {ReportGroupKind::Daily, 1, {33}, "Daily Schedule"},
        {ReportGroupKind::Invoice, 1, {27}, "Invoice"},
        {ReportGroupKind::Estimate, 1, {30}, "Estimate"},
        {ReportGroupKind::TimeSheet, 1, {29}, "Timesheet"},
        {ReportGroupKind::Receipt, 1, {28}, "Receipt"},
        {ReportGroupKind::RetainerReceipt, 1, {31}, "Retainer Receipt"},
        {ReportGroupKind::Managerial, 12, {106, 100, 101, 102, 103, 104, 105, 107, 108, 109, 110, 111},
         "Cross Reference Screening"},
        {ReportGroupKind::TradeBlotter, 1, {60}, "Trade Blotter"},
    };
    for (const Case& k : cases) {
        const QList<ReportTypeEntry> types = reportTypesOf(k.group);
        EXPECT_EQ(types.size(), k.count) << "group " << code(k.group);
        EXPECT_EQ(codesOf(k.group).mid(0, k.firstCodes.size()), k.firstCodes) << "group " << code(k.group);
        if (!types.isEmpty()) {
            EXPECT_EQ(types.first().name, QString::fromLatin1(k.firstName)) << "group " << code(k.group);
        }
    }
    EXPECT_EQ(reportTypeCatalogue().size(), 86);
}

TEST(ReportTypeCatalogue, EveryCodeOnceExceptThoseNoGroupOffers)
{
    QSet<int> seen;
    for (const ReportTypeEntry& e : reportTypeCatalogue()) {
        EXPECT_FALSE(seen.contains(code(e.kind))) << "code " << code(e.kind) << " twice";
        seen.insert(code(e.kind));
    }
    for (int c = 0; c <= 111; ++c) {
        const bool offered = !(c == 5 || c == 9 || c == 16 || c == 24 || c == 39 || (c >= 79 && c <= 99));
        EXPECT_EQ(seen.contains(c), offered) << "code " << c;
    }
}

TEST(ReportTypeCatalogue, NamesAndTheTypeAListShowsForAStoredType)
{
    struct Case {
        ReportGroupKind group;
        int stored;
        const char* name;
        int shown;
    };
    const Case cases[] = {
        {ReportGroupKind::Project, 11, "Project Plan", 11},
        {ReportGroupKind::Project, 13, "Related Contacts", 13},
        {ReportGroupKind::Account, 19, "Related Contacts", 19},
        {ReportGroupKind::Account, 16, "", 15},
        {ReportGroupKind::Portfolio, 62, "Open Positions with Amoritzation", 62},
        {ReportGroupKind::Managerial, 104, "Cash Flow Exceeding Threshold of 10%", 104},
        {ReportGroupKind::Internal, 7, "", 7},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(reportTypeName(k.group, ReportKind{k.stored}), QString::fromLatin1(k.name)) << k.stored;
        EXPECT_EQ(code(shownReportType(k.group, ReportKind{k.stored})), k.shown) << k.stored;
    }
}

TEST(PaperSizes, TheListAndThePagesOfItsCodes)
{
    const QStringList names = paperSizeNames();
    ASSERT_EQ(names.size(), 42);
    EXPECT_EQ(names.first(), QStringLiteral("Default"));
    EXPECT_EQ(names[9], QStringLiteral("A4"));
    EXPECT_EQ(names.last(), QStringLiteral("Legal German Fanfold"));
    struct Case {
        int code;
        std::optional<QPageSize::PageSizeId> id;
        qint32 width;
        qint32 height;
    };
    const Case cases[] = {
        {0, std::nullopt, 0, 0},
        {1, QPageSize::Letter, 12240, 15840},
        {5, QPageSize::Legal, 12240, 20160},
        {9, QPageSize::A4, 11906, 16838},
        {11, QPageSize::A5, 8391, 11906},
        {41, QPageSize::FanFoldGermanLegal, 12240, 18720},
        {42, std::nullopt, 0, 0},
        {-1, std::nullopt, 0, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(paperPageSize(k.code), k.id) << "code " << k.code;
        const std::optional<PaperTwips> twips = paperTwips(k.code);
        EXPECT_EQ(twips.has_value(), k.id.has_value()) << "code " << k.code;
        if (twips) {
            EXPECT_EQ(twips->width, k.width) << "code " << k.code;
            EXPECT_EQ(twips->height, k.height) << "code " << k.code;
        }
    }
}

TEST(PaperSizes, TheRunLaysAPageOutOnItsPaperInBothOrientations)
{
    DBase db;
    struct Case {
        const char* name;
        int paper;
        int orientation;
        qint32 width;
        qint32 printWidth;
    };
    // Side margins of 0.75 inch each (1080 twips), as a new report has.
    const Case cases[] = {
        {"Letter portrait", 1, 1, 12240, 10080},
        {"Letter landscape", 1, 2, 15840, 13680},
        {"A4 portrait", 9, 1, 11906, 9746},
        {"A4 landscape", 9, 2, 16838, 14678},
        {"the printer's paper as Letter", 0, 1, 12240, 10080},
    };
    for (const Case& k : cases) {
        ReportDef def(db);
        def.LeftMargin = 0.75;
        def.RightMargin = 0.75;
        def.TopMargin = 1;
        def.BottomMargin = 1;
        def.PaperSize = k.paper;
        def.Orientation = k.orientation;
        const PageSetup page = pageSetupOf(def);
        EXPECT_EQ(page.width, k.width) << k.name;
        EXPECT_EQ(page.printWidth(), k.printWidth) << k.name;
    }
}
