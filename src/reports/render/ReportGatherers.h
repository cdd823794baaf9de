#pragma once

#include "foundation/Visibility.h"

#include <QHash>
#include <QString>
#include <functional>

namespace tavrell {
class DBase;
}
namespace tavrell::catalog {
class RptContainer;
}
namespace tavrell::positions {
class GetPortData;
}
namespace tavrell::shell {
struct ReportParameters;
}

namespace tavrell::reports {

class ReportDef;
class ReportFieldMaps;

/// What a gatherer of a report kind served above the report run works
/// with: the run's database and catalogue, the definition, the result table
/// to fill (its columns laid out, no rows), the run's parameters (the dates
/// the report shows are written back there) and the report window's
/// position engine.
struct ReportGathering {
    DBase& db;
    const ReportFieldMaps& maps;
    const ReportDef& definition;
    catalog::RptContainer& data;
    shell::ReportParameters& parameters;
    /// Whose records the user may see.
    const Visibility& visibility;
    /// The engine with the light set-up (the report's accounts and period),
    /// made at the first call of a run and kept for its reloads; null when
    /// no account of the report could be loaded for its period, which the
    /// report's note then says.
    std::function<positions::GetPortData*()> lightEngine;
    /// The engine with the full set-up of the report's accounts and period
    /// (products, prices, splits, cash), made at the first call of a run and
    /// kept for its reloads; null when the set-up failed, which the user was
    /// told and the report's note then says.
    std::function<positions::GetPortData*()> fullEngine;
    /// Asks the investment objective of a model report, the first account's
    /// preselected; -1 when the user cancels or nobody can be asked.
    std::function<int()> investmentObjective;
    /// Notes why the report shows no rows.
    std::function<void(const QString& reason)> noRows;
};

/// Fills `gathering.data`; false stops the run (the user cancelled), so that
/// the caller drops the report. Throws what its reads throw (DbError,
/// CatalogError), which ends the run with the error's message.
using ReportGatherer = std::function<bool(ReportGathering& gathering)>;

/// The report kinds whose data a subsystem above the report run gathers
/// (portfolio analysis), each with its gatherer: a table each such
/// subsystem adds its kinds to at start-up.
class ReportGatherers {
public:
    /// Serves `kind` with `gatherer`, in place of one it had.
    void add(int kind, ReportGatherer gatherer) { m_byKind.insert(kind, std::move(gatherer)); }
    /// The gatherer of `kind`; null when the table has none.
    const ReportGatherer* find(int kind) const
    {
        const auto it = m_byKind.constFind(kind);
        return it == m_byKind.cend() ? nullptr : &*it;
    }
    bool isEmpty() const { return m_byKind.isEmpty(); }

private:
    QHash<int, ReportGatherer> m_byKind;
};

} // namespace tavrell::reports
