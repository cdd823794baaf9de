#pragma once

#include "controls/ui/LookupBox.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tavrell {
class DBase;
}
namespace tavrell::shell {


/// Puts a flag on a contact: a document (or only an envelope or label) to
/// be printed for the contact later by a chosen employee.
class frmSetFlag : public QDialog {
    Q_OBJECT
public:
    frmSetFlag(DBase& db, const controls::LookupBoxFactory& lookupBox, QWidget* parent = nullptr);
    ~frmSetFlag() override;

    int theID = 0;
    QString theName;

    /// Caption "Set Flag for " and the contact's name.
    void LoadForm();
    /// Picks the document; tests replace it.
    std::function<QString(QWidget*)> browseForFile;

    QRadioButton* optDocument() const { return m_document; }
    QRadioButton* optNoDocument() const { return m_noDocument; }
    QLineEdit* txtDocument() const { return m_path; }
    QPushButton* cmdDocument() const { return m_browse; }
    controls::LookupBox* txtEmployee() const { return m_employee.get(); }
    QPlainTextEdit* txtInstructions() const { return m_instructions; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

private:
    void ok();

    DBase& m_db;
    QRadioButton* m_document;
    QRadioButton* m_noDocument;
    QLineEdit* m_path;
    QPushButton* m_browse;
    std::unique_ptr<controls::LookupBox> m_employee;
    QPlainTextEdit* m_instructions;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

/// Shows the flag dialog for a contact; the record views' "Flagged" command.
void SetPrintFlag(DBase& db, const controls::LookupBoxFactory& lookupBox, int contactId, const QString& contactName,
                  QWidget* owner = nullptr);

} // namespace tavrell::shell
