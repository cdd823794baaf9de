#pragma once

#include "shell/BusinessCard.h"

#include <QDialog>
#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace tavrell {
class DBase;
}
namespace tavrell::shell {


/// A contact shown as a small business card: name, person type, company,
/// home address and four telephone or e-mail lines, with a "Call/Email..."
/// menu of every entry the contact has.
class frmBusinessCard : public QDialog {
    Q_OBJECT
public:
    explicit frmBusinessCard(QWidget* parent = nullptr);

    int ClientID = 0;
    QString sSalute;

    /// Fills the card; hides the call button when `hideCall`.
    void fill(const BusinessCardData& card, bool hideCall);

    QLabel* lblName = nullptr;
    QLabel* lblPersonType = nullptr;
    QLabel* lblCompany = nullptr;
    QLabel* lblAddress = nullptr;
    QLabel* lblClose = nullptr; ///< " X" at the top right: a click closes the card
    std::array<QLabel*, 4> lblPhone{};
    QMenu* mnPopup = nullptr;
    std::array<QAction*, 8> mnMenu{};
    QPushButton* cmdCall = nullptr;
    QPushButton* cmdDone = nullptr;

    /// Dials a number for the card's contact; without one the desktop's
    /// handler of tel: links is asked.
    static void setDialer(std::function<void(const QString& person, const QString& number)> dialer);
    /// Sends e-mail to an address of the card's contact, so that the mail is
    /// logged in the contact's history; without one the desktop's handler of
    /// mailto: links is asked and nothing is logged.
    static void setMailer(std::function<void(const QString& address, int contactId, const QString& salute)> mailer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void menuChosen(int index);
    /// Shortens the lines too wide for the screen the card opens on.
    void fitToScreen();

    QString m_name; ///< whole, as the dialler is given it
    /// The entries as read: the menu shows them with their ampersands doubled.
    std::array<QString, 8> m_entries;
};

/// Reads the contact and shows its card modally; "Error finding contact."
/// when there is no such contact. The Find dialog hides the call button.
void ShowBusinessCard(int contactId, bool hideCall, QWidget* owner = nullptr);
void ShowBusinessCard(DBase& db, int contactId, bool hideCall, QWidget* owner = nullptr);

} // namespace tavrell::shell
