#pragma once

#include "reports/designer/PageSetup.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrell::reports {

/// "Page Setup": a report's four margins in inches, its orientation (with a
/// picture of it) and its paper. The margins are checked at OK in the order
/// top, bottom, left, right: the first that is no number above 0 and below
/// 100, or that leaves less than an inch of the page to print on, shows
/// "Invalid margin value" and takes the focus. The paper is chosen from a
/// list (0 "Default" keeps the printer's paper); it takes no typing.
class frmRptPageSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmRptPageSetup(QWidget* parent = nullptr);

    void setMargins(const design::Margins& margins);
    /// The margins checked at OK.
    design::Margins margins() const { return m_margins; }
    /// The position in the paper list; -1 selects nothing.
    void setPaperSize(int code);
    int PaperSize() const;
    /// 2 chooses "Landscape", anything else "Portrait".
    void setPaperOrientation(int orientation);
    int PaperOrientation() const;
    bool Cancel() const { return m_cancel; }

    QLineEdit* Text1[4] = {};
    QComboBox* cmbPaperSize = nullptr;
    QRadioButton* optPortrait = nullptr;
    QRadioButton* optLandscape = nullptr;
    QLabel* imgOrientation = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    static constexpr int HelpContext = 1136;

private:
    void showOrientation();
    void accept() override;

    design::Margins m_margins{};
    bool m_cancel = true;
};

} // namespace tavrell::reports
