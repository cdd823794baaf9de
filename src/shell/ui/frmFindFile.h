#pragma once

#include "controls/RecordPicker.h"
#include "shell/FindSearch.h"

#include <QDialog>
#include <functional>
#include <QList>
#include <QSet>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTimer;

namespace tavrell {
class ChoiceCache;
class DBase;
class OptionsStore;
}
namespace tavrell::shell {

class RecentLists;
class RecordAccess;

/// What the Find dialog works with: the session's database, options, recent
/// lists, code lists and the logged-on user's access.
struct FindContext {
    DBase& db;
    OptionsStore& options;
    RecentLists& recent;
    ChoiceCache& choices;
    const RecordAccess& access;
    QString projectTerm = QStringLiteral("Project");
    /// The project statuses, in their order, for the projects' filter.
    QStringList projectStatuses;
    /// Shows a contact's business card (the Card button); the program installs the card.
    std::function<void(int contactId)> showCard;
};

/// The modal dialog in which the user finds one record (or several, where
/// the caller allows it) of one record kind. It searches one pause after the
/// last keystroke, in the column chosen under "Search By", narrowed by the
/// kind's filter and by what the user may see; its second tab lists the
/// kind's recent records. Only `PickRecord` creates it: set the public data,
/// `load()`, show it modally, read the results.
class frmFindFile : public QDialog {
    Q_OBJECT
public:
    explicit frmFindFile(FindContext context, QWidget* parent = nullptr);
    ~frmFindFile() override;

    bool bCanceled = true;
    bool bIsNew = false;
    RecordKind nType = RecordKind::Contact;
    bool bShowNew = false;
    bool bMultiSelect = false;
    int nNumSelected = 0;
    bool bAllowCreateNew = false;
    /// What the search box holds when the dialog opens (the text typed in a
    /// lookup field); searched for at once.
    QString sSearchText;
    /// The "Search By" entry a caller asks for; -1 the one the user chose last.
    int nSearchBy = -1;
    /// A single found record deleted or hidden since the search is refused
    /// (`PickRequest::refuseUnavailable`).
    bool bRefuseUnavailable = false;

    /// Sets the dialog up for `nType` and its remembered criteria.
    void load();

    QList<int> GetIDs() const { return m_ids; }
    QStringList GetNames() const { return m_names; }
    /// Takes the current choice; hides the dialog when `bHide` and the choice was taken.
    bool OkMe(bool bHide);
    /// Makes row n current; in the multiple-choice list it is then the only chosen row.
    void SetListIndex(int n);
    void HideShowFilter(bool bShow);
    /// The rows of the last search.
    const QList<FoundRow>& foundRows() const { return m_found; }

    // The controls, for the tests that drive the dialog.
    QLineEdit* txtSearchString = nullptr;
    QComboBox* cmbSearchType = nullptr;
    QComboBox* cmbFilter = nullptr;
    QLabel* lblFilter = nullptr;
    QGroupBox* frameFilter = nullptr;
    QListWidget* lstFound = nullptr;       ///< single choice
    QListWidget* lstFoundMulti = nullptr;  ///< extended multiple choice
    QListWidget* lstRecent = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdCard = nullptr;
    QTimer* Timer1 = nullptr;  ///< the pause after typing
    QTimer* Timer2 = nullptr;  ///< closes the dialog after a double click

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QListWidget* activeList() const;
    QListWidget* visibleList() const;
    void searchTextChanged();
    void restartTimer();
    void runSearch();
    void runPendingSearch();
    void clearFound();
    void fitCriteria();
    void enableChoice(bool enable);
    /// Whether the list on screen holds a record to choose: the recent list's
    /// current row, or a found row still selected.
    bool hasChoice() const;
    /// Whether a record chosen is refused: gone or hidden since it was
    /// listed (told once, its row taken out of the list) or not to be read
    /// (the error told).
    bool refusedAsGone(const QList<int>& ids, bool recent);
    /// Takes the found rows of records known gone out of the lists, so that
    /// they cannot be chosen again; the other rows keep their choice.
    void dropFound(const QSet<int>& goneIds);
    /// The same for the current entry of the Recent tab.
    void dropRecent();
    void tabChanged(int index);
    void fillRecent();
    void doubleClicked(QListWidgetItem* item);
    void newClicked();
    void cancelClicked();
    void cardClicked();

    FindContext m_ctx;
    QList<FoundRow> m_found;
    QList<int> m_ids;
    QStringList m_names;
    bool m_loading = false;
    bool m_noChange = false;
    bool m_recentFilled = false;
    bool m_activated = false;
    QString m_prefix; ///< the account prefix the box started with, if any
    bool m_loadAll = true;
};

/// Runs one Find dialog over `owner` and hands back the chosen records:
/// 1 records chosen (or one created with New where `bAllowCreateNew`),
/// 0 New pressed where the caller starts the record itself, -1 cancelled.
int PickRecord(const controls::PickRequest& request, QList<int>& ids, QStringList& names, int& count);

/// The session's database, options, recent lists, code lists and access;
/// throws DbError when no user is logged on.
FindContext sessionFindContext();

/// With a context of the caller's own (tests).
int PickRecord(const FindContext& context, const controls::PickRequest& request, QList<int>& ids, QStringList& names,
               int& count);

} // namespace tavrell::shell
