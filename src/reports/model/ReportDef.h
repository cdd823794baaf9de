#pragma once

#include "catalog/RptContainer.h"
#include "foundation/Schema.h"
#include "reports/model/ReportControl.h"
#include "reports/model/ReportFont.h"
#include "reports/model/ReportKinds.h"
#include "reports/model/ReportSection.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace tavrell {
class DBase;
class RecSet;
} // namespace tavrell

namespace tavrell::reports {

/// One report definition in memory: the header of a `reports` row, the
/// report's sections and sort levels, and the stored control rows, which a
/// reader walks one at a time.
///
/// A reader calls `Load` with a cursor on the header row, then `StartLoad`
/// (which rebuilds sections and sort levels from the stored rows and returns
/// the number of controls), then for each control `GetControl` or
/// `GetControlProperty` followed by `NextControl`, then `LoadDone`. The
/// control rows are read once, in one query, and kept until the next save;
/// no statement stays open between calls.
///
/// `Save` writes header, sections, sort levels and controls in one
/// transaction and replaces every stored row of the report; an existing
/// report is saved with the change check, so a save over another
/// workstation's newer save asks first. `Delete` removes the report in one
/// transaction.
///
/// `Load`, `StartLoad`, `NextControl`, `GetControl`, `GetControlProperty`,
/// `Delete` and `Sections` throw: DbError when the database fails,
/// ReportError (whose text names the report) for stored text that breaks the
/// format or a section or row the definition does not have.
class ReportDef : public QObject {
    Q_OBJECT
public:
    explicit ReportDef(DBase& db, QObject* parent = nullptr);
    ~ReportDef() override;

    // Public data, kept as the header row's columns say.
    QList<catalog::SortDescriptor> SortFields;          ///< levels 1 to 3 in order; a level without a field is blank
    ReportFont WhatIfFont;
    ReportFont NonStreetFont;
    ReportFont CurrentPriceFont;
    qint32 WhatIfColor = 0;
    qint32 NonStreetColor = 0;
    qint32 CurrentPriceColor = 0;
    PortfolioDisplayKind PortfolioDisplay = PortfolioDisplayKind::AggregatesByProduct;
    double TopMargin = 0;                      ///< inches
    double BottomMargin = 0;
    double LeftMargin = 0;
    double RightMargin = 0;
    qint32 Orientation = 0;                    ///< 1 portrait, 2 landscape
    qint32 PaperSize = 0;                      ///< 0 the printer's default, else a paper size code
    QString Description;
    QString Comments;
    QString Author;
    bool IsNew = false;                        ///< in memory only

    /// Copies the header from the cursor's current `reports` row and keeps it
    /// as the version the user started from, for the change check of a later
    /// save. Reads no sections or sort levels. Throws ReportError for an
    /// unreadable font text, DbError when a column is missing.
    void Load(const RecSet& header);

    /// Stores the definition: as a new report when `isNew` (the id becomes
    /// the one the insert returned, without `Change`), else over report
    /// `id()`. Controls are stored in list order. Every stored row of the
    /// report is replaced, whoever wrote it, and all of it lands or none.
    /// Failures are shown under "Error Saving"; a save the user declines
    /// after "Changes Detected", or of a report another user deleted, writes
    /// nothing. Returns true when the definition was stored.
    bool Save(bool isNew, const QList<ReportControl>& controls);

    /// Reads the stored rows (once; later calls reuse them until a save),
    /// rebuilds sections and sort levels, positions on the first control
    /// row and returns the number of control rows. Without rows it returns
    /// 0 and leaves the sections as they are and `SortFields` empty.
    int StartLoad();
    /// Moves to the next control row, past section and sort rows.
    void NextControl();
    /// Fills `control` from the current control row.
    void GetControl(ReportControl& control) const;
    /// One property of the current control row by name, without regard to
    /// case: "Text", "DataDesc", the chart names and "Data" by the row's
    /// kind, any other name the column of that name (a Null read as "", 0
    /// or false by the column's type).
    QVariant GetControlProperty(const QString& strProp) const;
    /// Called by a reader after its last control.
    void LoadDone() {}

    /// Removes the section at a 0-based index; later sections move down and
    /// are renumbered. Raises no `Change`.
    void DeleteSection(int index);
    /// Inserts `sect` at `index` (later sections move up and are renumbered),
    /// or appends it when `index` is -1, which then receives the position
    /// used. Raises `Change`.
    void AddSection(const ReportSection& sect, int& index);
    /// The section at a 0-based index; ReportError outside the sections.
    ReportSection& Sections(int index);
    const ReportSection& Sections(int index) const;

    /// Removes the report's rows and header in one transaction, without asking.
    void Delete();

    /// Makes this definition a copy of `source` for a save-as: sort levels
    /// (without custom sort), sections (each append raises `Change`), header
    /// data, margins, fonts and colours. The id and the stored rows stay;
    /// the designer saves the copy as a new report with its controls.
    void Copy(const ReportDef& source);

    /// A copy to edit apart from this one: every member, the stored rows
    /// read so far and the version loaded (so that the copy's save makes
    /// the same change check). Changes to the copy leave this definition as
    /// it is; `TakeStored` brings a stored copy back.
    std::unique_ptr<ReportDef> EditCopy() const;
    /// Becomes the state of `stored`, an edit copy of this definition that
    /// has been saved, keeping this object for those that hold it: header,
    /// sections, sort levels and the version the next save compares with.
    /// The stored rows are read again by the next `StartLoad`. Raises `Change`.
    void TakeStored(const ReportDef& stored);

    QString Name() const { return m_name; }
    void setName(const QString& name);
    qint32 id() const { return m_id; }
    void setId(qint32 id);
    /// The owner as decimal text; 0 is a shared report.
    QString UserID() const { return QString::number(m_userId); }
    /// Sets the owner from decimal text; ReportError for text that is no number.
    void setUserID(const QString& userId);
    qint32 ownerId() const { return m_userId; }
    int NumSections() const { return m_sectionCount; }
    ReportKind ReportType() const { return m_reportType; }
    void setReportType(ReportKind type);
    ReportGroupKind ReportGroup() const { return m_reportGroup; }
    void setReportGroup(ReportGroupKind group);

signals:
    /// Name, id, owner, type or group set, or a section added.
    void Change();

private:
    struct StoredRow {
        QVariantList values;  ///< by column of `rptcntls`, as stored (Null kept)
    };

    QString reportLabel() const;
    QString deletedText() const;
    void readHeader();
    void assignFrom(const ReportDef& source);
    /// The header's values of `source`, what a save-as and an edit copy both
    /// take: name, owner, kind and group, page, description, colours and fonts.
    void copyHeader(const ReportDef& source);
    QVariant column(const StoredRow& row, int column) const;
    QVariant column(const StoredRow& row, const QString& name) const;
    const StoredRow& current() const;
    void skipNonControls();
    void readRows();
    void writeHeader(RecSet& header) const;
    QList<QVariantList> buildRows(qint32 reportId, const QList<ReportControl>& controls) const;
    void replaceRows(qint32 reportId, const QList<QVariantList>& rows);
    void keepLoadedHeader(const RecSet& header);

    DBase& m_db;
    QString m_name;
    qint32 m_id = 0;
    qint32 m_userId = 0;
    int m_sectionCount = 0;
    QList<ReportSection> m_sections;
    ReportKind m_reportType{};
    ReportGroupKind m_reportGroup = ReportGroupKind::Internal;

    std::vector<StoredRow> m_rows;
    QList<ColumnType> m_columnTypes;          ///< of the stored rows' columns, by position
    QHash<QString, int> m_columnIndex;        ///< lower-case column name -> position
    std::vector<int> m_at;                    ///< the written columns' positions among the stored ones
    bool m_rowsRead = false;
    int m_current = 0;
    QHash<QString, QVariant> m_loadedHeader;  ///< lower-case column -> value as loaded
};

} // namespace tavrell::reports
