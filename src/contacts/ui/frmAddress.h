#pragma once

#include "contacts/ClientRec.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tavrell {
class DBase;
}

namespace tavrell::contacts {

/// The address dialog: the home, office and other address of one contact,
/// a tab each. Fill completes the city, state, zip and country of the tab
/// shown from the zip-code defaults, through the zip-code dialog when there
/// are several candidates or none. The dialog writes nothing to the contact:
/// the caller fills it with `setAddress`, runs it and, when `bCanceled` is
/// false and `bAddressChanged` true, reads the addresses back.
class frmAddress : public QDialog {
    Q_OBJECT
public:
    explicit frmAddress(DBase& db, QWidget* parent = nullptr);

    /// True unless OK ended the dialog (the close box is a cancel too).
    bool bCanceled = true;
    /// Set by a change of any field after the dialog was first shown.
    bool bAddressChanged = false;
    /// The tab to open on and, after OK, the tab shown (an `AddressKind`).
    int nActiveTab = 0;

    void setAddress(AddressKind kind, const ContactAddress& address);
    ContactAddress address(AddressKind kind) const;
    /// Locks every field and Fill: the user may not change the address.
    void setLocked(bool locked);

    /// Runs Fill on the tab shown.
    void fill();

    struct Tab {
        QLineEdit* txtAddress = nullptr;
        QLineEdit* txtApt = nullptr;
        QLineEdit* txtCity = nullptr;
        QLineEdit* txtState = nullptr;
        QLineEdit* txtZip = nullptr;
        QLineEdit* txtCountry = nullptr;
    };
    std::array<Tab, AddressKindCount> tabs;
    QTabWidget* SSTab1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdFill = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fieldChanged();
    void zipChanged(int tab);
    void tabChosen(int index);
    void confirm();
    /// Copies a chosen place into the tab shown.
    void takePlace(const QString& zip, const QString& city, const QString& state, const QString& country);
    void focusFirstLine();

    DBase& m_db;
    bool m_loading = true;
    bool m_closing = false;
};

} // namespace tavrell::contacts
