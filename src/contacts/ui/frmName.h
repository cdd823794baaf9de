#pragma once

#include "contacts/PersonName.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrell::contacts {

/// The name dialog of the contact view: whether the contact is a person or
/// something else, and for a person the title, first, middle and last name
/// and the suffix; the salutation of letters for both. Leaving the last name
/// with an empty salutation proposes one. The caller fills it with
/// `setParts`, runs it, and reads `parts()` when `bCanceled` is false; the
/// dialog itself writes nothing.
class frmName : public QDialog {
    Q_OBJECT
public:
    explicit frmName(QWidget* parent = nullptr);

    /// True unless the dialog was closed with OK.
    bool bCanceled = true;

    void setParts(const NameParts& parts);
    /// The parts as the user left them; the title and the suffix cut to ten
    /// characters by OK.
    NameParts parts() const;

    QRadioButton* optPerson = nullptr;
    QRadioButton* optOther = nullptr;
    QComboBox* txtTitle = nullptr;
    QLineEdit* txtFirst = nullptr;
    QLineEdit* txtMiddle = nullptr;
    QLineEdit* txtLast = nullptr;
    QComboBox* txtSuffix = nullptr;
    QLineEdit* txtDear = nullptr;
    QLabel* lblLast = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typeChosen();
    void lastLeft();
    void accepted();

    QList<QWidget*> m_personOnly;
};

} // namespace tavrell::contacts
