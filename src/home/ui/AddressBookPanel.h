#pragma once

#include "foundation/Kinds.h"

#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

class QAction;
class QButtonGroup;
class QComboBox;
class QStandardItemModel;
class QTableView;
class QToolBar;
class QToolButton;

namespace tavrell {
class ChangeStamps;
class DBase;
class Session;
} // namespace tavrell

namespace tavrell::home {

/// The help page of the home view and its lists.
inline constexpr int HomeHelpContext = 164;

/// What the address book works with.
struct AddressBookServices {
    DBase& db;
    const Session& session;
    QString projectTerm = QStringLiteral("Project");
    /// Whether an area can be opened in this program; unset: every one.
    std::function<bool(ViewKind)> canOpen;
    /// Opens record `id` in area `kind`.
    std::function<void(ViewKind kind, int id)> open;
    /// Shows a contact's business card; unset: none is shown.
    std::function<void(int contactId, QWidget* owner)> businessCard;
    /// The "t" key: the home page's today list rebuilt.
    std::function<void()> rebuildToday;
    /// The program's change stamps; unset: the list is read only when a tab
    /// or kind is chosen.
    ChangeStamps* stamps = nullptr;
};

/// The address book of the home page's " Files" panel: the kinds of record
/// the user may open (`cmbAddrBook`), the records of the chosen kind under a
/// letter tab (`gridAddrBook`, the tabs `tbAddrBook` below it) and the
/// buttons Card and Go To (`tbGoto`). Enter and a double click open the
/// record in its area; the right button shows a contact's business card.
class AddressBookPanel : public QWidget {
    Q_OBJECT
public:
    AddressBookPanel(AddressBookServices services, QWidget* parent = nullptr);

    /// Lists the kinds the user's rights and the program offer, and fills
    /// letter tab "a" when `fillFirstTab` (the "Options" 14 default).
    void load(bool fillFirstTab);
    /// Lists the records of the chosen kind for letter tab `tab` ("*", "a" ... "0").
    void fillAddressBook(const QString& tab);
    /// Lists the letter tab last filled again (nothing before the first).
    void rereadAddressBook();
    /// Lists the shown tab again when records of the chosen kind were
    /// added, changed or deleted since it was filled (the home view's
    /// activation), the selected record kept selected.
    void refreshIfChanged();
    /// Opens the selected record in its area.
    void openAddressRecord();
    /// The business card of the selected contact.
    void DoBusinessCard();
    /// The record kind chosen; -1 when none.
    int addressKind() const;

    QComboBox* cmbAddrBook = nullptr;
    QToolBar* tbGoto = nullptr;
    QTableView* gridAddrBook = nullptr;
    QWidget* tbAddrBook = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPanel();
    void addressKindChanged();
    void addressKeyReleased(int key);
    void dropIfGone(int id, int row);
    /// The tab button of `caption`.
    QToolButton* tabButton(const QString& caption) const;

    AddressBookServices m_services;
    QStandardItemModel* m_addrModel = nullptr;
    QButtonGroup* m_tabs = nullptr;
    QAction* m_cardButton = nullptr;
    QAction* m_personButton = nullptr;
    QString m_tab;              ///< the letter tab last filled; empty: none yet
    QVariant m_filledStamp;     ///< the chosen kind's change stamp when the list was filled
    bool m_showTabs = false;
    bool m_loading = false;
};

} // namespace tavrell::home
