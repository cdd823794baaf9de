#pragma once

#include "controls/ui/GridEditors.h"
#include "shell/ChangeCheck.h"

#include "records/ui/ShownNumbers.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QWidget;

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::controls {
class vText;
}
namespace tavrell::records {

/// The small dialog of the product view's price and split histories: one
/// price row (theType 0) or one split row (theType 1) of the caller's
/// cursor. A new row starts on today with price 0 and factor 1, or ratio 0
/// (which OK refuses until a ratio is entered), basis factor 1, no decimals and
/// rounding. OK refuses what cannot be stored
/// (`checkPriceRow`, `checkSplitRow`) and a second price of a day, then
/// writes: a price through the cursor (an existing row through the change
/// check), a split with the product's flag and lots (`SaveSplitRow`).
/// A failed write shows the engine's reason and keeps the dialog open.
class frmEditSplitPrice : public QDialog {
    Q_OBJECT
public:
    explicit frmEditSplitPrice(DBase& db, QWidget* parent = nullptr);

    /// Shows the dialog modally; `bCanceled` tells what happened after it.
    void ShowForm(RecSet& rsIn, bool bNew, int theType);
    /// True unless the row was written or the change check closed the dialog.
    bool bCanceled = true;

    controls::vText* txtDate = nullptr;
    controls::vText* txtPrice = nullptr;
    controls::vText* txtFactor = nullptr;
    controls::vText* txtRatio = nullptr;
    controls::vText* txtBasisFactor = nullptr;
    QCheckBox* chkRounding = nullptr;
    controls::vText* txtDecimals = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QWidget* framePrice = nullptr;
    QWidget* framesplit = nullptr;

private:
    void prepare(RecSet& rs, bool isNew, int theType);
    void confirm();
    void focusOn(int field);
    QString typedDecimals() const;

    DBase& m_db;
    RecSet* m_rs = nullptr;
    bool m_new = false;
    int m_type = 0;
    shell::RecordSnapshot m_snapshot;
    // A ratio written back at the boxes' eight places replayed the lots of
    // every account with a ratio nobody entered.
    ShownNumbers m_numbers;
    // The box shows whole places, and its check on leaving rounded a typed
    // "2.5" to "3", which was then written as if entered.
    QString m_typedDecimals;
};

/// The editor the price and split grids open (registered for "price" and "split").
class PriceSplitEditor : public controls::GridRowEditor {
public:
    explicit PriceSplitEditor(DBase& db) : m_db(db) {}
    bool ShowForm(const controls::GridEditRequest& request) override;
    /// A split goes with the product's flag and lots (`DeleteSplitRow`).
    void DeleteRow(RecSet& rs) override;

private:
    DBase& m_db;
};

} // namespace tavrell::records
