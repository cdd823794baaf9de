#pragma once

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "trading/PortfolioCodes.h"

#include "controls/ui/UDF.h"
#include "controls/ui/vText.h"
#include "foundation/ui/FlexGrid.h"
#include "support/CodeListEditing.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace tavrell::test {

/// Presses Tab in a text box as a user does: true when the focus left the
/// box and nothing was typed into it.
inline bool tabLeaves(QPlainTextEdit& box)
{
    box.setFocus();
    if (box.window()->focusWidget() != &box)
        return false;
    const QString before = box.toPlainText();
    QTest::keyClick(&box, Qt::Key_Tab);
    return box.window()->focusWidget() != &box && box.toPlainText() == before;
}

/// Types `value` into the first field of a user-field grid as a user does
/// (a click on its row, the keys, Tab to leave it, which writes it).
inline void typeFirstUserFieldValue(controls::UDF& fields, const QString& value)
{
    FlexGrid* grid = fields.gridUDF();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 2)).center());
    QTest::keyClicks(fields.txtEdit()->field(), value);
    QTest::keyClick(fields.txtEdit()->field(), Qt::Key_Tab);
}

/// The product types, ratings and objectives the records tests use, one
/// product type per layout class.
struct RecordsCodes {
    static constexpr int Stock = 3, Preferred = 4, Bond = 5, Option = 6, Fund = 7, Mortgage = 8, Uit = 9,
                         MoneyMarket = 10, Other = 11;
    static constexpr int RatingA = 6, RatingC = 7, RatingNone = 8, Rating2 = 3, Objective = 4, Sector = 2;

    static void add(DBase& db)
    {
        using trading::SecurityType;
        const struct { const char* tag; const char* text; int idx; int map; } rows[] = {
            {"prodtypes", "Stocks", Stock, int(SecurityType::CommonStock)},
            {"prodtypes", "Preferreds", Preferred, int(SecurityType::PreferredStock)},
            {"prodtypes", "Bonds", Bond, int(SecurityType::CorporateBond)},
            {"prodtypes", "Options", Option, int(SecurityType::Option)},
            {"prodtypes", "Funds", Fund, int(SecurityType::MutualFund)},
            {"prodtypes", "Mortgages", Mortgage, int(SecurityType::Mortgage)},
            {"prodtypes", "Trusts", Uit, int(SecurityType::UIT)},
            {"prodtypes", "Money Market", MoneyMarket, int(SecurityType::MoneyMarket)},
            {"prodtypes", "Coins", Other, int(SecurityType::Coins)},
            {"rating1", "AAA", RatingA, 1},
            {"rating1", "BBB", RatingC, 3},
            {"rating1", "Not Rated", RatingNone, 0},
            {"rating2", "Good", Rating2, 0},
            {"invobj", "Growth", Objective, 0},
            {"indsecs", "Energy", Sector, 10000},
        };
        for (const auto& r : rows)
            db.Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)",
                       {QString::fromLatin1(r.tag), QString::fromLatin1(r.text), r.idx, r.map});
    }
};

inline QDateTime recordsDay(int month, int day, int year = 2024)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0));
}

} // namespace tavrell::test
