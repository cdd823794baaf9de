#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <memory>

class QPrinter;

namespace tavrell::shell {

/// The parameters of one report run: which reports run over which items
/// (names and record ids), for which employee, over which period, and how
/// they are printed. The code that starts a run fills one; the report
/// window keeps it for all its reports, and the engine may overwrite the
/// dates, `DataObj`, `ReportPrinter` and `PrintCancelled` while it runs.
///
/// A blank `StartDate` (a null date time, or the zero date of older data:
/// midnight of 30 December 1899) means from inception, without a lower bound.
class ReportParameters {
public:
    QDateTime StartDate;     ///< first day of the period; null when blank
    QDateTime EndDate;       ///< last day of the period; null when none
    int PeriodType = 0;      ///< the ReportPeriodKind the dates were made from
    QVariant DataObj;        ///< the data shared by every report of one window; empty until the first fills it
    int ReportGroup = 0;     ///< the ReportGroupKind of the run
    bool ByUser = false;     ///< no items chosen: the run selects its records through UserID
    int UserID = 0;          ///< the employee the run is made for
    bool PrintOnly = false;  ///< print without preview
    bool Aggregate = false;  ///< one report over all chosen items
    int CurrentNumber = 0;   ///< the number of the window being opened, 0 first
    std::shared_ptr<QPrinter> ReportPrinter;  ///< the printer window 0 of a print-only run chose
    bool PrintCancelled = false;              ///< window 0's printer choice was cancelled

    /// Fills both lists with the chosen items and returns their number.
    int GetItems(QStringList& asNames, QList<int>& alIDs) const;
    /// Stores the items; the ids decide how many pairs there are.
    void SetItems(const QStringList& asNames, const QList<int>& alIDs);
    /// Fills the list with the ids of the reports to run and returns their number.
    int GetReportIDs(QList<int>& alIDs) const;
    void SetReportIDs(const QList<int>& alIDs);

    /// Whether a start date counts as blank: null, or the zero date.
    static bool isBlankStart(const QDateTime& start);

private:
    QStringList m_names;
    QList<int> m_ids;
    QList<int> m_reportIds;
};

} // namespace tavrell::shell

Q_DECLARE_METATYPE(std::shared_ptr<tavrell::shell::ReportParameters>)
