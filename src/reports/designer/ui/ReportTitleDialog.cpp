/*
 * Lets the user edit a report's title and choose its type in a small modal dialog. The constructor
 * fills the type list once, according to the user's rights; edit then loads a definition, runs the
 * dialog and writes back only what changed. OK follows the title field through updateOk, so an
 * accepted title is never blank.
 */
#include "reports/designer/ui/ReportTitleDialog.h"

#include "reports/model/ReportDef.h"
#include "reports/model/ReportTypeMaps.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tavrell::reports {

namespace {

// Inclusive upper end of the type numbers the constructor tries; a type above it is not listed
// until a stored report brings it in.
constexpr int HighestReportType = 111;

} // namespace

ReportTitleDialog::ReportTitleDialog(const ReportRights& rights, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Report Properties"));
    auto* form = new QFormLayout(this);
    txtTitle = new QLineEdit(this);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setMaxLength(255);
    cmbType = new QComboBox(this);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    for (int type = 0; type <= HighestReportType; ++type) {
        const QStringList maps = ReportTypeMapKeys(ReportKind{type});
        // Types without field tables are left out as well as those the rights forbid. The number
        // is kept as item data, because after skipping, the row index no longer equals the type.
        if (maps.isEmpty() || !CanUseReportType(ReportKind{type}, rights))
            continue;
        cmbType->addItem(QStringLiteral("%1 (%2)").arg(type).arg(maps.join(QStringLiteral(", "))), type);
    }
    form->addRow(QStringLiteral("&Title:"), txtTitle);
    form->addRow(QStringLiteral("Report &type:"), cmbType);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(txtTitle, &QLineEdit::textChanged, this, &ReportTitleDialog::updateOk);
    resize(480, sizeHint().height());
}

void ReportTitleDialog::updateOk()
{
    // Trimmed here as in edit, so a title of blanks alone keeps OK disabled.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!txtTitle->text().trimmed().isEmpty());
}

bool ReportTitleDialog::edit(ReportDef& definition)
{
    txtTitle->setText(definition.Name());
    const int type = code(definition.ReportType());
    int at = cmbType->findData(type);
    if (at < 0) {
        // A stored report keeps its type even when it is not offered for new ones.
        cmbType->insertItem(0, QString::number(type), type);
        at = 0;
    }
    cmbType->setCurrentIndex(at);
    // Called directly because setText emits no textChanged when the text stays the same, for
    // instance an empty name in a fresh field.
    updateOk();
    txtTitle->selectAll();
    txtTitle->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    const QString title = txtTitle->text().trimmed();
    // The setters run only on a real difference, so pressing OK without a change leaves the
    // definition untouched.
    if (title != definition.Name())
        definition.setName(title);
    const ReportKind chosen{cmbType->currentData().toInt()};
    if (chosen != definition.ReportType())
        definition.setReportType(chosen);
    return true;
}

} // namespace tavrell::reports
