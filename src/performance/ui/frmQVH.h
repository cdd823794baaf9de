#pragma once

#include "performance/GroupComposite.h"
#include "performance/ManagerialCriteria.h"

#include <QDateTime>
#include <QDialog>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace tavrell {
class ChoiceCache;
class DBase;
}
namespace tavrell::controls {
class LUText;
class vText;
}

namespace tavrell::performance {

/// The criteria dialog of the managerial reports: one page per report kind
/// (block trading 101, cross reference 106, holdings 107, group composite
/// 111), Continue and Cancel. The caller shows the page of its kind, reads
/// `bCanceled` and, when it is false, the page's criteria as a plain value
/// (`compositeCriteria()` and its siblings), then drops the dialog.
///
/// Enter presses Continue, which checks the page first; Esc, Cancel and the
/// close box cancel.
class frmQVH : public QDialog {
    Q_OBJECT
public:
    frmQVH(DBase& db, ChoiceCache& choices, QWidget* parent = nullptr);

    /// Prepares the page of `kind` and shows the dialog modally, returning
    /// when it is hidden. A kind without a page returns at once, accepted.
    void ShowForm(int nReportTypeIn);
    /// The first half of ShowForm: sets the caption and the page of `kind`.
    /// Answers false (and `bCanceled` false) for a kind without a page.
    bool PreparePage(int kind);

    /// True until Continue accepts the page.
    bool bCanceled = true;

    /// The cut-off of the holdings page: the date given, or now less the span.
    QDateTime GetHoldingsDate() const;
    /// Enables the date of the holdings page (true) or its span (false).
    void SwitchHoldings(bool bEnabled);

    CompositeCriteria compositeCriteria() const;
    BlockTradeCriteria blockTradeCriteria() const;
    CrossReferenceCriteria crossReferenceCriteria() const;
    HoldingsCriteria holdingsCriteria() const { return {GetHoldingsDate()}; }

    /// The moment the holdings span counts back from; now unless set.
    void setNow(const QDateTime& now) { m_now = now; }

    // Block trading.
    QGroupBox* frameBlockTrading;
    controls::LUText* txtSymbol;
    QLineEdit* txtProductType;
    QLineEdit* txtClass;
    QLineEdit* txtIndCat;
    controls::vText* txtPrice;
    controls::vText* txtCommission;
    controls::vText* txtLotSize;
    QCheckBox* chkRoundingShares;
    controls::vText* txtPercentage;
    std::array<QRadioButton*, 4> optPercentage;
    std::array<QRadioButton*, 3> optShow;
    // Cross reference.
    QWidget* frameXRef;
    QTabWidget* tabXRef;
    QListWidget* lstProducts;
    QPushButton* cmdAddProduct;
    QPushButton* cmdRemove;
    QComboBox* cmbIndustryCode;
    QComboBox* cmbAssetClass;
    QComboBox* cmbProductType;
    std::array<QRadioButton*, 4> optHowHeld;
    // Holdings.
    QGroupBox* frameHoldings;
    std::array<QRadioButton*, 2> optHoldings;
    controls::vText* txtHeld;
    std::array<QRadioButton*, 3> optHeld;
    controls::vText* txtAcquired;
    // Group composite.
    QGroupBox* frameGroupPerf;
    controls::vText* txtExcludeBelow;
    controls::vText* txtExcludeAbove;
    QCheckBox* chkActScreening;

    QPushButton* cmdContinue;
    QPushButton* cmdCancel;

private:
    void buildBlockTrading();
    void buildCrossReference();
    void buildHoldings();
    void buildGroupComposite();
    void continuePage();
    void addProducts();
    void removeProducts();
    void switchCrossReferenceTab(int tab);
    void showProductInfo(int productId);

    DBase& m_db;
    ChoiceCache& m_choices;
    int m_kind = 0;
    QDateTime m_now;
};

/// Asks the group composite's criteria through page 111 of the dialog, the
/// wait cursor off while it shows; nullopt when the user cancelled.
std::optional<CompositeCriteria> askCompositeCriteria(DBase& db, ChoiceCache& choices, QWidget* parent = nullptr);
/// The same for block trading (page 101).
std::optional<BlockTradeCriteria> askBlockTradeCriteria(DBase& db, ChoiceCache& choices, QWidget* parent = nullptr);
/// The same for the cross reference screening (page 106).
std::optional<CrossReferenceCriteria> askCrossReferenceCriteria(DBase& db, ChoiceCache& choices,
                                                                QWidget* parent = nullptr);
/// The same for the holdings acquired (page 107).
std::optional<HoldingsCriteria> askHoldingsCriteria(DBase& db, ChoiceCache& choices, QWidget* parent = nullptr);

} // namespace tavrell::performance
