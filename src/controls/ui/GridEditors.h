#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace tavrell {
class RecSet;
}
namespace tavrell::controls {


/// What a record grid hands the dialog that edits one of its rows.
struct GridEditRequest {
    RecSet& rs;          ///< positioned on the row; a new row is started with AddNew
    bool isNew = false;
    /// For related people, the kind of record they relate to: 2 an
    /// investment account, 1 a project.
    int ownerKind = 0;
    QWidget* parent = nullptr;
    /// Set by an editor whose save found the row changed or deleted by
    /// another user and wrote nothing: the grid reads its rows again, so
    /// that it shows what is stored rather than the row as it was.
    bool* changedElsewhere = nullptr;
};

/// An editing dialog of another subsystem, as the record grids open it.
class GridRowEditor {
public:
    virtual ~GridRowEditor() = default;
    /// Shows the dialog modally on the cursor's current row (calling `Edit`
    /// for an existing row). True when the user confirmed and the row was
    /// written (`Update`); false when cancelled, the row or edit still pending.
    virtual bool ShowForm(const GridEditRequest& request) = 0;
    /// Deletes the cursor's current row, the grid having asked; an editor
    /// whose rows carry other rows with them (a split and its lots) does it
    /// in one transaction. Throws DbError.
    virtual void DeleteRow(RecSet& rs);
};

using GridEditorFactory = std::function<std::unique_ptr<GridRowEditor>()>;

/// The editing dialog of a table's grid rows (price, split, trans, charges,
/// history, reldocs, relpple). Each subsystem registers its dialog when it is
/// built; a grid whose table has none offers New and Edit without effect.
void registerGridEditor(const QString& table, GridEditorFactory factory);
/// The registered factory; empty when the table has none.
GridEditorFactory gridEditor(const QString& table);

} // namespace tavrell::controls
