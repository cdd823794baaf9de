#pragma once

#include "reports/render/ReportPage.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QAbstractItemModel;

namespace tavrell::reports {

/// Prints the rows of any grid as a simple report through the report
/// engine: one printed line per row, the column captions first, one field
/// per column laid out from the grid's column widths (twips) with 144 twips
/// after each column. A grid wider than 11520 twips prints landscape.
///
/// One template serves one print: `grid` builds the layout, `run` hands the
/// rows (as the model shows them, in its order) to the engine and returns
/// the pages. Positions and the row counter are 32-bit: a grid wider than
/// 32767 twips or longer than 32767 rows prints whole.
class rptMSFlexTemplate {
public:
    static constexpr qint32 ColumnGap = 144;
    static constexpr qint32 PortraitWidth = 11520;  ///< 8 inches: wider prints landscape
    static const QString DocumentName;

    rptMSFlexTemplate();
    ~rptMSFlexTemplate();
    rptMSFlexTemplate(const rptMSFlexTemplate&) = delete;
    rptMSFlexTemplate& operator=(const rptMSFlexTemplate&) = delete;

    /// Keeps the model (it must outlive `run`) and lays out one field per
    /// column; `columnWidths` in twips, a column without a width (or a
    /// negative one) is 0 wide.
    void grid(const QAbstractItemModel& model, const QList<qint32>& columnWidths);

    /// The fields' left edges, in column order.
    const std::vector<qint32>& columnLefts() const { return m_lefts; }
    /// Every column with the gap after it, the last included.
    qint32 printWidth() const;
    bool landscape() const;
    /// The number of rows handed to the engine by the last `run`.
    qint32 rowsPrinted() const { return m_rowCounter; }

    /// Runs the engine over the grid's rows; false, with the reason, when it stopped.
    bool run(std::vector<ReportPage>& pages, QString* error = nullptr);

private:
    class Fields;
    std::unique_ptr<Fields> m_fields;
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    const QAbstractItemModel* m_model = nullptr;
    std::vector<qint32> m_lefts;
    qint32 m_rowCounter = 0;
};

} // namespace tavrell::reports
