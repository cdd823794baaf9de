#pragma once

#include <QDialog>
#include <optional>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tavrell {
class ChoiceCache;
class DBase;
} // namespace tavrell

namespace tavrell::shell {

/// The help context of the code-list window.
inline constexpr int CodeListsHelpContext = 903;

/// The code-list editor: the entries of one list of `choices` (a tag), with
/// New, Edit and Delete. Every change is written at once, in a transaction
/// of its own, and stamps the set-up change so that open views refill their
/// boxes; deleting an entry resets the records carrying it to "Unspecified".
/// Closing reloads the list into the session's cache when anything changed
/// (and tells `codeListChanged`), so the opener can refill its box from it.
///
/// The same window picks one entry (`ShowForm` with `selectOnly`): set
/// `DefaultIndex` to the code to preselect, show it, then read `bOKd` and
/// `selectedCode()`. OK and a double click confirm; Cancel and Esc do not.
///
/// The program offers the editor from the "Edit Choices..." entry of a
/// code-list box to users with "Modify Setup Configuration"; every change
/// asks that right again itself.
class frmChoices : public QDialog {
    Q_OBJECT
public:
    frmChoices(DBase& db, ChoiceCache& cache, QWidget* parent = nullptr);

    /// Opens the window on the list `category` under the title `caption`,
    /// modally, as the editor or, with `selectOnly`, as the picker; returns
    /// when it was closed.
    void ShowForm(const QString& caption, const QString& category, bool selectOnly = false);

    /// The code to select first in picker mode; -1 (the default) the first entry.
    int DefaultIndex = -1;
    /// Whether the picker was confirmed.
    bool bOKd = false;
    /// The code of the selected entry; nothing when none is selected.
    std::optional<int> selectedCode() const;

    /// Adds an entry with the text (and `Map`); false when refused (nothing written).
    bool addEntry(const QString& text, int map = 0);
    /// Gives the selected entry a new text (and `Map`); false when refused.
    bool editEntry(const QString& text, int map = 0);
    /// Deletes the selected entry after the question; false when refused or declined.
    bool deleteEntry();

    bool changed() const { return m_changed; }
    bool selectOnly() const { return m_selectOnly; }

    QListWidget* lstCodes = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdClose = nullptr;

public slots:
    void reject() override;

private:
    struct Entry {
        QString text;
        int map = 0;
    };
    void newClicked();
    void editClicked();
    void confirm();
    void doubleClicked();
    /// Asks for an entry in the entry dialog (its name, and the list's
    /// type, category or code); nothing when cancelled.
    std::optional<Entry> askEntry(const QString& title, const QString& name, int map);
    bool allowed();
    /// Refuses, with a message, `text` beside the list's entries other than
    /// `self` (the entry renamed; none for a new one).
    bool refusedBeside(const QString& text, const QListWidgetItem* self);
    void enableButtons();
    void fillList();
    /// After a write: the stamp, and the cache as the list's rule asks.
    void written();

    DBase& m_db;
    ChoiceCache& m_cache;
    QString m_category;
    int m_nextCode = 1;
    bool m_changed = false;
    bool m_selectOnly = false;
};

} // namespace tavrell::shell
