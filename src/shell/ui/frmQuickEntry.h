#pragma once

#include "foundation/Kinds.h"
#include "shell/SessionDefaults.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QWidget;

namespace tavrell::shell {

struct FindContext;

/// The small form that creates a contact or a product (`nType`)
/// from a few fields, as the Find dialog's New button does it where the
/// caller allows. After it hides, `id` is the new record's id (0 when the
/// user cancelled) and `sName` the contact's name as typed or the symbol.
class frmQuickEntry : public QDialog {
    Q_OBJECT
public:
    frmQuickEntry(const FindContext& context, const SessionDefaults& defaults, QWidget* parent = nullptr);

    RecordKind nType = RecordKind::Contact;
    QString sDefault;
    int id = 0;
    QString sName;

    void load();

    QLineEdit* txtName = nullptr;
    QLineEdit* txtCompany = nullptr;
    QComboBox* cmbPersonTypes = nullptr;
    QLineEdit* txtSymbol = nullptr;
    QComboBox* cmbProductTypes = nullptr;
    QComboBox* cmbAssetClass = nullptr;

private:
    void ok();
    int addContact();
    int addProduct();
    QString typedName() const;
    QString typedSymbol() const;

    const FindContext& m_ctx;
    SessionDefaults m_defaults;
    QWidget* m_contactFrame = nullptr;
    QWidget* m_productFrame = nullptr;
};

/// Shows the quick-entry form for a contact or a product with `sDefault` in its name
/// or symbol box; returns the new record's id (0 when none was created) and
/// its name or symbol in `sName`.
int QuickEntry(const FindContext& context, RecordKind kind, const QString& sDefault, QString& sName,
               QWidget* owner = nullptr);

} // namespace tavrell::shell
