#include "shell/ui/frmSetFlag.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/RowHolds.h"
#include "foundation/ui/FileDialogs.h"
#include "shell/HistoryItems.h"
#include "shell/ui/EmployeeBoxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrell::shell {

frmSetFlag::frmSetFlag(DBase& db, const controls::LookupBoxFactory& lookupBox, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_db(db)
{
    setWindowTitle(QStringLiteral("Set Flag"));
    auto* frame = new QGroupBox;
    m_document = new QRadioButton(QStringLiteral("Document"));
    m_document->setChecked(true);
    m_path = new QLineEdit;
    m_browse = new QPushButton(QStringLiteral(".."));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path);
    pathRow->addWidget(m_browse);
    m_noDocument = new QRadioButton(QStringLiteral("No Document (Label or Envelope Only)"));
    if (lookupBox)
        m_employee = lookupBox(controls::LookupKind::Employee, frame);
    m_instructions = new QPlainTextEdit;
    m_instructions->setTabChangesFocus(true);
    auto* form = new QFormLayout(frame);
    form->addRow(m_document);
    form->addRow(pathRow);
    form->addRow(m_noDocument);
    if (m_employee)
        form->addRow(QStringLiteral("Have Printed By"), m_employee->widget());
    form->addRow(QStringLiteral("Instructions"), m_instructions);

    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(frame);
    main->addLayout(buttons);
    // The lookup box is made first, inside the frame: left to creation order,
    // Tab went from it up to "Document" and never reached the instructions.
    QList<QWidget*> order{m_document, m_path, m_browse, m_noDocument};
    if (m_employee)
        order << m_employee->widget();
    order << m_instructions << m_ok << m_cancel;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    browseForFile = [](QWidget* owner) {
        return BrowseForFile(QString(), dialogFilter(QStringLiteral("All Files|*.*")), true, owner);
    };
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString path = browseForFile(this);
        if (!path.isEmpty())
            m_path->setText(path);
    });
    connect(m_ok, &QPushButton::clicked, this, &frmSetFlag::ok);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmSetFlag::~frmSetFlag() = default;

void frmSetFlag::LoadForm()
{
    setWindowTitle(QStringLiteral("Set Flag for ") + theName);
    if (m_employee) {
        // The box was filled from the users seen at logon: a flag for one
        // deleted since would be listed under nobody and never printed.
        try {
            m_employee->keepEmployees(EmployeesNow(m_db));
        } catch (const DbError&) {
            // Left as it is: the box then offers what it was made with.
        }
    }
}

void frmSetFlag::ok()
{
    PrintFlag flag;
    flag.userId = m_employee ? m_employee->id() : 0;
    flag.contactId = theID;
    flag.withDocument = m_document->isChecked();
    flag.document = m_path->text();
    flag.instructions = m_instructions->toPlainText();
    const auto* employeeBox = m_employee ? m_employee->widget()->findChild<QComboBox*>() : nullptr;
    const QString chosen = employeeBox ? employeeBox->currentText() : QString();
    const QString refusal = CheckPrintFlag(flag);
    if (!refusal.isEmpty()) {
        AppMsgBox(refusal, vbOKOnly);
        // The box the refusal is about: the document first, then the employee.
        const bool documentMissing = flag.withDocument && flag.document.trimmed().isEmpty();
        QWidget* box = documentMissing || !m_employee ? m_browse : m_employee->widget();
        box->setFocus();
        return;
    }
    HourglassOn();
    int saved = 0;
    try {
        saved = SavePrintFlag(m_db, flag);
        if (saved == 0)
            m_employee->keepEmployees(EmployeesNow(m_db));
    } catch (const ContactGone&) {
        // Deleted at another workstation while the dialog was open: nobody to flag.
        HourglassOff();
        AppMsgBox(contactGoneText(), vbOKOnly | vbExclamation);
        reject();
        return;
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
        return;
    }
    HourglassOff();
    if (saved == 0) {
        // Deleted in the administration program since the box was filled:
        // the dialog stays open, the instructions kept, for another one.
        AppMsgBox(deletedEmployeeText(chosen), vbExclamation);
        m_employee->widget()->setFocus();
        return;
    }
    accept();
}

void SetPrintFlag(DBase& db, const controls::LookupBoxFactory& lookupBox, int contactId, const QString& contactName,
                  QWidget* owner)
{
    frmSetFlag dialog(db, lookupBox, owner);
    dialog.theID = contactId;
    dialog.theName = contactName;
    dialog.LoadForm();
    dialog.exec();
}

} // namespace tavrell::shell
