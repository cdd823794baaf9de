#pragma once

#include "trading/TradeBlotterFilter.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

class QGroupBox;
class QPushButton;

namespace tavrell {
class ChangeStamps;
class DBase;
}
namespace tavrell::shell {
class RecordAccess;
}
namespace tavrell::controls {
class genGrid;
class LUText;
class vText;
} // namespace tavrell::controls

namespace tavrell::trading {

class frmTradeBlotter;

/// How the blotter prints: whether the program has a report window at all
/// (the Print button is shown only then), the Trade Blotter group's default
/// reports for the items (the number run; 0 when the group has none), and
/// the report selection on that group with the window as the one asking.
struct TradeBlotterPrinting {
    std::function<bool()> available;
    std::function<int(const QStringList& names, const QList<int>& ids)> printDefaults;
    std::function<void(frmTradeBlotter& window)> openSelection;

    /// The program's: the report runs and the window dispatcher.
    static TradeBlotterPrinting program();
};

/// "Trade Blotter": the trades of every account the user may see, narrowed
/// by an account, a product and a period, from which the user edits or
/// deletes a trade (through the grid, whose operations check the user's
/// right to the trade's account) or prints the list.
///
/// The list stays empty until "&Display Trades"; asking for all accounts is
/// confirmed first. The grid reads its rows in batches, so the first rows
/// of a long list show at once. The controls are public for the tests, by
/// the names the window carries.
class frmTradeBlotter : public QDialog {
    Q_OBJECT
public:
    frmTradeBlotter(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps, QWidget* parent = nullptr,
                    TradeBlotterPrinting printing = TradeBlotterPrinting::program(),
                    const QDate& today = QDate::currentDate());
    ~frmTradeBlotter() override;

    /// What the four filter fields hold; a date that is not valid is left out.
    TradeBlotterFilter enteredFilter() const;
    /// The filter of the list shown (empty before the first Display Trades).
    const TradeBlotterFilter& shownFilter() const { return m_shown; }

    void displayTrades();
    void editTrade();
    void deleteTrade();
    void print();

    /// The report items of the last print, for the report selection.
    int GetReportIDs(QStringList& names, QList<int>& ids) const;

    QGroupBox* fraFilters;
    controls::LUText* txtAccount;
    controls::LUText* txtProduct;
    controls::vText* txtStartDate;
    controls::vText* txtEndDate;
    QPushButton* cmdRun;
    QPushButton* cmdEdit;
    QPushButton* cmdDelete;
    QPushButton* cmdPrint;
    QPushButton* cmdClose;
    controls::genGrid* gridTrades;

    QStringList asNames;
    QList<int> alIDs;

private:
    /// Refuses, with its message and the focus on the start date, a period the date fields reverse.
    bool refusedReversedPeriod();
    /// After a load: no trade chosen, the one at `current` current where still listed.
    void afterReload(const QString& current);
    void showCount();
    /// Widens the window, up to its screen, until every column is in sight,
    /// as long as the user has not sized it.
    void widenToColumns();

    const shell::RecordAccess& m_access;
    TradeBlotterPrinting m_printing;
    TradeBlotterFilter m_shown;
    int m_widenedTo = 0;
    bool m_widenQueued = false;
};

/// Opens the blotter over the main window, application-modal, for the
/// session's user; it deletes itself when closed.
frmTradeBlotter* ShowTradeBlotter(DBase& db, QWidget* mainWindow);

} // namespace tavrell::trading
