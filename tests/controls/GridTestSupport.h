/*
 * Sets up and tears down the state that tests of a record grid share: a default locale, a
 * change-stamp object and a grid widget built on both the database and the stamps. After SetUp a
 * test adds history rows, may configure the grid's columns with configureHistory, and reads the
 * model back as cell texts and row keys. The grid holds a reference-based tie to the stamps, so
 * the two are created and released in opposite orders.
 */
#pragma once

#include "controls/ui/genGrid.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/ChangeStamps.h"
#include "support/DbFixture.h"
#include "support/QtPrinters.h"

#include <QLocale>
#include <QTableView>
#include <memory>

namespace tavrell::test {

namespace GridColumnType = controls::GridColumnType;
namespace GridAlignment = controls::GridAlignment;
using controls::GridSortKind;

/// A record grid on a fresh office database, shown offscreen, with the
/// regional settings of the United States.
class GridTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_locale = QLocale();
        // Set before the grid is built, because a QLocale made earlier keeps the settings it was
        // made with.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        stamps = std::make_unique<ChangeStamps>(db());
        grid = std::make_unique<controls::genGrid>(db(), *stamps);
        // No user is logged on: the grids show every row unless a test restricts them.
        grid->model()->setVisibility(Visibility::everyone());
        grid->resize(640, 400);
        grid->show();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp returned early; the pointers are then null and reset does
        // nothing. The grid goes before the stamps it was given, and both before the base takes
        // down the database.
        grid.reset();
        stamps.reset();
        QLocale::setDefault(m_locale);
        DbTest::TearDown();
    }

    /// The contact history grid as the contact view sets it up.
    void configureHistory(int batchSize = 25)
    {
        // A batchSize of 0 or less turns batches off. Counting the AddCol calls from 0, sortColumn
        // 2 is theday.
        grid->InitGrid({.stamps = ChangeKind::ContactHistory, .table = "history", .ownerColumn = "client_id", .canNew = true, .canEdit = true, .canDelete = true, .useExtra = true, .extraCaption = "&Open Attachment", .sortColumn = 2, .preSort = true, .batches = batchSize > 0, .batchSize = batchSize});
        grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
        grid->AddCol({.header = "Type", .column = "type", .width = 450, .type = GridColumnType::ActivityIcon,
                      .sort = GridSortKind::RowData});
        grid->AddCol({.header = "When", .column = "theday", .width = 975, .type = GridColumnType::Date,
                      .sort = GridSortKind::Date});
        grid->AddCol({.header = "Who", .column = "userid", .width = 975, .type = GridColumnType::Employee});
        grid->AddCol({.header = "Attachment", .column = "attach", .width = 2500, .type = GridColumnType::FileName,
                      .extra = true});
        grid->AddCol({.header = "Project/What", .column = "thetext", .width = 100000,
                      .type = GridColumnType::HistoryText});
        grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
        grid->setAddedSortColumns("thetime");
        // Counted the same way, 5 is thetext and 4 is attach, so inserting a column before them
        // means changing these numbers.
        grid->TextTipColumn = 5;
        grid->MultiLineCol = 5;
        grid->CondensedCol = 4;
    }

    // Returns the new row's key. An empty attach or pertains is stored as NULL, and each row gets
    // 9:00 as its thetime, so rows of one day tie on it.
    int addHistory(int contact, const QString& text, const QDate& day, const QString& attach = {},
                   const QString& pertains = {})
    {
        return int(db().insertReturningKey(
            "INSERT INTO history (client_id, thetext, type, theday, thetime, userid, attach, pertains)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {contact, text, 1, QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(9, 0)), 0,
             attach.isEmpty() ? QVariant() : QVariant(attach), pertains.isEmpty() ? QVariant() : QVariant(pertains)}));
    }

    /// `count` history rows of contact 42, one a day back from 2026-06-30.
    QList<int> addHistoryRows(int count)
    {
        QList<int> ids;
        // The ids run from newest to oldest: a count of 3 gives "Note 0" on June 30 to "Note 2" on
        // June 28.
        for (int i = 0; i < count; ++i)
            ids << addHistory(42, QStringLiteral("Note %1").arg(i), QDate(2026, 6, 30).addDays(-i));
        return ids;
    }

    QString cell(int row, int column) const { return grid->model()->cellText(row, column); }
    QStringList keys() const
    {
        QStringList k;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            k << grid->model()->key(r);
        return k;
    }

    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<controls::genGrid> grid;

private:
    QLocale m_locale;
};

} // namespace tavrell::test
