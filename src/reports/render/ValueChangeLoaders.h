#pragma once

#include "foundation/Visibility.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tavrell {
class ChoiceCache;
class DBase;
}
namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::reports {

class ReportFieldMaps;

/// The report kinds made from the saved month-end history by the
/// value-change and significant-flow operations: "Account Value Changes,
/// Point to Point" (100), "Cash, External Flows" (103) and "Cash Flow
/// Exceeding Threshold of 10%" (104).
bool isValueChangeKind(int kind);

/// What a value-change report reads.
struct ValueChangeRequest {
    DBase* db = nullptr;
    const ReportFieldMaps* maps = nullptr;
    /// Product types for the engine; null: the engine's own read.
    const ChoiceCache* choices = nullptr;
    Visibility visibility;
    QList<qint32> accounts; ///< empty: every investment account the user may see
    QDate start;            ///< null when blank
    QDate end;
};

/// What a value-change report hands back to its run.
struct ValueChangeResult {
    /// The month ends the report covers; kinds 100 and 103 print them as
    /// the report's period.
    QDate start;
    QDate end;
    /// Whether the run's dates become those month ends.
    bool datesWritten = false;
    /// What to show the user, and whether with the critical-stop icon.
    QString message;
    bool critical = false;
};

/// Fills `rc` for value-change report `kind`: the engine's light set-up over
/// the request's accounts and period, the selector, then its rows with the
/// contact and account columns of the catalogue's "clients" and "accounts"
/// maps. An account list the set-up cannot load gives no rows and no
/// message. Throws DbError and CatalogError from the row writing.
ValueChangeResult LoadValueChangeData(int kind, catalog::RptContainer& rc, const ValueChangeRequest& request);

} // namespace tavrell::reports
