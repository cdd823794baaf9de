#pragma once

#include "catalog/RptContainer.h"
#include "reports/model/ReportControl.h"
#include "reports/model/ReportFont.h"
#include "reports/model/ReportKinds.h"
#include "reports/model/ReportSection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavrell::reports {

class ReportDef;

/// A whole report definition as plain values: the header of a `reports` row
/// under its column names, the sections, the sort levels and the placed
/// controls, in the order the stored rows keep them. It is what the text
/// form of a report (`ReportDefinitionText`), the layout generator and the
/// factory set deal in; `ReportDef` is the live object the designer and the
/// runs work on, and `definitionOf` and `applyDefinition` pass between them.
struct ReportDefinition {
    QString Name;
    QString Description;
    QString Comments;
    QString Author;
    qint32 UserID = 0;                 ///< 0 a shared report
    ReportKind RptType{};
    ReportGroupKind RptGroup = ReportGroupKind::Internal;
    double TopMargin = 0;              ///< inches
    double BottomMargin = 0;
    double LeftMargin = 0;
    double RightMargin = 0;
    qint32 PageOrientation = 1;        ///< 1 portrait, 2 landscape
    qint32 PaperSize = 0;              ///< 0 the printer's paper
    PortfolioDisplayKind PortfolioParams = PortfolioDisplayKind::AggregatesByProduct;
    ReportFont WhatIfFont;
    qint32 WhatIfColor = 0;
    ReportFont CurrentPriceFont;
    qint32 CurrentPriceColor = 0;
    ReportFont NonStreetFont;
    qint32 NonStreetColor = 0;
    QList<ReportSection> sections;     ///< `Number` equal to the position
    QList<catalog::SortDescriptor> sortLevels;  ///< levels 1 to 3; a blank level has no field
    QList<ReportControl> controls;     ///< in stored order
    /// A factory report that is one of its group's defaults (in no stored row of the report).
    bool isDefault = false;

    /// The index of the section named `name` (the engine name), -1 for none.
    int sectionIndex(const QString& name) const;

    friend bool operator==(const ReportDefinition& a, const ReportDefinition& b);
};

/// The definition a loaded `ReportDef` holds: its header, and its sections,
/// sort levels and controls as its stored rows give them (`StartLoad`,
/// `GetControl`). Control names are not read back. Throws what `StartLoad`
/// and `GetControl` throw.
ReportDefinition definitionOf(ReportDef& def);
/// The definition of a report being edited: the header, sections and sort
/// levels of `def` as they stand, with `controls` as the edited copy holds them.
ReportDefinition definitionOf(const ReportDef& def, const QList<ReportControl>& controls);

/// Makes `def` hold the header, sections and sort levels of `definition`
/// (its sections replaced); its controls are `definition.controls`, handed to
/// `ReportDef::Save`.
void applyDefinition(const ReportDefinition& definition, ReportDef& def);

/// The columns of a `rptcntls` row as a save writes them, in order (the key is the database's).
const QStringList& reportRowColumns();
/// The columns of a `reports` header row as a save writes them, in order.
const QStringList& reportHeaderColumns();

/// Who wrote rows, and when: the audit columns of every row written.
struct RowStamp {
    QDateTime when = QDateTime::currentDateTime();
    QVariant user;  ///< the users id; Null for none
};

/// The stored rows of a report `reportId`, over `reportRowColumns()`: one
/// row per section by number, one per sort level with a field by level, one
/// per control in order, each kind's values in the columns the format gives
/// it. Throws ReportError for a sort level beyond the third that has a field
/// (it could never be read back).
QList<QVariantList> reportRows(qint32 reportId, const QList<ReportSection>& sections,
                               const QList<catalog::SortDescriptor>& levels, const QList<ReportControl>& controls,
                               const RowStamp& stamp);
/// The values of the header row of `definition`, over `reportHeaderColumns()`.
QVariantList reportHeaderValues(const ReportDefinition& definition, const RowStamp& stamp);

} // namespace tavrell::reports
