#pragma once

#include "reports/model/ReportControl.h"
#include "reports/model/ReportKinds.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace tavrell {
class Session;
}

namespace tavrell::reports {

class ReportDef;
class ReportGroups;

/// One control placed on the canvas: its stored settings and whether it is
/// still shown. A deleted control is hidden, not removed, and is not stored.
struct PlacedControl {
    ReportControl settings;
    bool visible = true;
};

/// What the document asks beside the database: the session's report groups
/// (where a stored definition goes), the session (rights 74 and 75, the
/// current user) and the report properties dialog.
struct DesignServices {
    ReportGroups* groups = nullptr;
    const Session* session = nullptr;
    /// Edits the definition's properties; false when the user cancelled.
    /// `isNew` is true for a report that was never stored.
    std::function<bool(ReportDef& definition, bool isNew)> reportProperties;
};

/// The document side of the report designer: the definition being edited
/// and the controls placed on it, from `NewReport` or `EditReport` until
/// `tbClose` or `ClearDesigner`.
///
/// The document never edits a definition that others read: `EditReport`
/// takes a copy of the definition cached in the report groups, and only a
/// save that the database accepted hands the stored state back to the
/// group (`ReportGroup::Store`). Changes the user discards at "Save
/// Changes?" therefore never reach a report run.
///
/// A save checks the user's right in the operation: storing over a
/// personal report needs right 74, over a global one 75; a user without it
/// may only save a copy as a personal report. The whole save is one
/// transaction (`ReportDef::Save`); a save the database refused was shown
/// under "Error Saving" and leaves the document changed, its group as it was.
class DesignDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignDocument(DesignServices services, QObject* parent = nullptr);
    ~DesignDocument() override;

    /// Starts a new report of `group`: "Untitled", five sections of 940
    /// twips, margins 1 inch top and bottom and 0.75 inch left and right,
    /// portrait, owned by the current user (the office, for a user who may
    /// only make global reports); then asks the report properties. True
    /// when they were accepted, with the chosen type in `type`; the new
    /// report then counts as changed.
    bool NewReport(ReportKind& type, ReportGroupKind group);
    /// Edits a copy of `stored` with its sections, sort levels and placed
    /// controls. False (shown to the user) when the stored rows cannot be
    /// read; the document is then empty.
    bool EditReport(const ReportDef& stored);
    /// Stores the definition with the shown controls: as a new report when
    /// it never was, else over the stored one. Asks the report properties
    /// first for a report titled exactly "Untitled" or with `saveAs`. False
    /// when they were cancelled, the user lacks the right or the database
    /// refused; nothing is then stored and the document stays changed.
    bool tbSave(bool saveAs = false);
    /// Stores a copy of the definition, with the controls, as a new report;
    /// the document goes on editing the copy even when it was not stored.
    bool tbSaveAs();
    /// Asks "Save Changes?" when there are unsaved changes; true when the
    /// document may close (it is then cleared).
    bool tbClose();
    /// Drops the definition, the controls and the field maps.
    void ClearDesigner();

    /// The edited definition; null before a load and after a close.
    ReportDef* rpt() const { return m_rpt.get(); }
    QList<PlacedControl>& controls() { return m_controls; }
    const QList<PlacedControl>& controls() const { return m_controls; }
    /// Places a new control; it is shown and the document changed. Returns its index.
    int addControl(const ReportControl& control);
    /// Hides a control: it stays in the list, is not stored, and its index
    /// is never given to another control.
    void hideControl(int index);
    /// The controls a save stores, in canvas order.
    QList<ReportControl> storedControls() const;
    /// The edited report in its text form (`ReportDefinitionText`), as a
    /// save would store it: the sections named and sized as the canvas lays
    /// them out, the shown controls. Empty without a report.
    QString exportText();

    /// Marks the document changed, unless it is loading.
    void markChanged();
    bool isChanged() const { return m_changed; }
    bool isLoading() const { return m_loading; }
    bool isNewReport() const { return m_newReport; }
    /// Whether the user may store over this definition.
    bool canSave() const { return m_canSave; }
    const DesignServices& services() const { return m_services; }

    QString ReportName() const;
    void setReportName(const QString& name);
    ReportGroupKind ReportGroup() const;
    void setReportGroup(ReportGroupKind group);

signals:
    void SaveEnabled(bool enabled);
    void ChartsAllowed(bool enabled);
    void ReportSaved();
    void ReportNameChanged(const QString& name);
    /// A definition was laid onto the document (its sections are set): the
    /// canvas builds its bands.
    void Loaded();
    /// The document was cleared.
    void Cleared();

private:
    void adopt(std::unique_ptr<ReportDef> definition);
    bool mayStore();
    void prepareSections();
    bool storeInGroup();

    DesignServices m_services;
    std::unique_ptr<ReportDef> m_rpt;
    QList<PlacedControl> m_controls;
    bool m_newReport = false;
    bool m_changed = false;
    bool m_loading = false;
    bool m_canSave = false;
};

} // namespace tavrell::reports
