#pragma once

#include "reports/model/ReportKindRules.h"
#include "reports/model/ReportKinds.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;

namespace tavrell::reports {

class ReportDef;

/// "Report Properties" in its small form: the report's title and its type
/// (each type offered with the field tables it reads). The definition is
/// changed only when the user presses OK with a title.
class ReportTitleDialog : public QDialog {
    Q_OBJECT
public:
    /// `rights` limit the offered types to those the user may run.
    ReportTitleDialog(const ReportRights& rights, QWidget* parent = nullptr);

    /// Shows the dialog for `definition`; true, with the definition's title
    /// and type set, when it was accepted.
    bool edit(ReportDef& definition);

    QLineEdit* txtTitle = nullptr;
    QComboBox* cmbType = nullptr;
    QDialogButtonBox* buttons = nullptr;

private:
    void updateOk();
};

} // namespace tavrell::reports
