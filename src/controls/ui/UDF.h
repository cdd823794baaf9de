#pragma once

#include "controls/UDFMaster.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace tavrell {
class DBase;
class FlexGrid;
class RecSet;
class Session;
}
namespace tavrell::controls {

class frmUDF;
class vText;

/// The grid that shows and edits the user-defined field values of one
/// record: one row per field visible to the record's owner, its description
/// and its value, edited in place in a validated field. A value is written
/// as soon as its cell is left; fields are created, changed and removed
/// through the field editor, by the record's owner only.
///
/// Host protocol: set `ParentTable`, `HasAccess` and the help id once; for
/// each record shown, `RefillStruct` when the definitions changed, then
/// `setCurrentUserId` (the record's owner), then `setId`.
class UDF : public QWidget, public UdfFieldGrid {
    Q_OBJECT
public:
    UDF(UDFMaster& master, DBase& db, const Session& session, QWidget* parent = nullptr);
    ~UDF() override;

    void Add();
    void Edit();
    void Delete();

    QString ParentTable() const { return m_parentTable; }
    /// Only the six value tables; sets the widths of the description and value columns.
    void setParentTable(const QString& table);
    int id() const { return m_id; }
    /// Saves the pending edit of the previous record, then shows this one's values.
    void setId(int id);
    UDFMaster& Master() const { return m_master; }
    int CurrentUserId() const { return m_currentUserId; }
    void setCurrentUserId(int userId);
    /// The user whose personal fields the record's stored values fill: its
    /// owner as stored, -1 (the default) for the user whose fields are shown.
    /// While another owner is chosen and not saved yet, his personal fields
    /// show and take no value: their cells hold the stored owner's. Read at
    /// the next `setId`.
    void setValuesOwner(int userId) { m_valuesOwner = userId; }
    void RefillValues();
    void FillUDFValues();
    void SavePrevSel();
    void Clear();
    FlexGrid& GetGrid();
    bool Enabled() const;
    void setEnabled(bool enabled);
    void RefillStruct();
    void AddCaptions();
    void CheckStatus();
    bool HasAccess() const { return m_hasAccess; }
    void setHasAccess(bool access);
    void setHelpContextIDKelv(int id);
    bool Condensed() const { return m_condensed; }
    void setCondensed(bool condensed);
    void ShowMenu();
    bool CanAdd() const { return m_canAdd; }

    // UdfFieldGrid
    void setFieldRows(const QList<UdfGridRow>& rows) override;

    /// Shows the field editor modally and returns its result; tests replace it.
    std::function<int(frmUDF&)> runEditor;

    FlexGrid* gridUDF() const { return m_grid; }
    vText* txtEdit() const { return m_edit; }
    QMenu* mnMenu() const { return m_menu; }
    QAction* mnNew() const { return m_new; }
    QAction* mnProperties() const { return m_properties; }
    QAction* mnRemove() const { return m_remove; }
    int EditRow() const { return m_editRow; }

signals:
    void Valid(bool bvalid, bool bAdd);
    void Changed();
    /// A value of the record was written (never a definition): for the host
    /// to stamp, so that its other windows of the record read the values again.
    void ValueSaved();
    void UdfGotFocus();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Runs `step`; a database error it throws is shown, and false returned.
    bool shown(const std::function<void()>& step);
    void loadValues();
    void rowSelected(int row);
    void selectRow(int row);
    void placeEditBox(int row);
    void hideEdit();
    void menuState(bool valid);
    bool allRowsFit() const;
    QString shownValue(const QVariant& stored, const UdfDefinition& d) const;
    int contactTables() const;

    UDFMaster& m_master;
    DBase& m_db;
    const Session& m_session;
    FlexGrid* m_grid;
    vText* m_edit;
    QMenu* m_menu;
    QAction* m_new;
    QAction* m_properties;
    QAction* m_remove;
    QString m_parentTable;
    int m_id = 0;
    int m_currentUserId = -1;
    int m_valuesOwner = -1;
    bool m_hasAccess = true;
    bool m_condensed = false;
    bool m_canAdd = false;
    bool m_busy = false;
    int m_editRow = -1;
    std::unique_ptr<RecSet> m_valueRow;

    /// Whether the field in UdfBuffer is a personal field of an owner chosen
    /// but not saved yet (see setValuesOwner).
    bool heldForAnotherOwner() const;
};

} // namespace tavrell::controls
