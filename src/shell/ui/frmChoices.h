#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace tavrell {
class ChoiceCache;
class DBase;
} // namespace tavrell

namespace tavrell::shell {

/// The code-list editor: the entries of one list of `choices` (a tag), with
/// New, Edit and Delete. Every change is written at once; deleting an entry
/// resets the records carrying it to "Unspecified". Closing reloads the
/// list into the session's cache when anything changed, so the opener can
/// refill its box from the cache.
///
/// The program offers it from the "Edit Choices..." entry of a code-list box
/// to users with "Modify Setup Configuration"; every change asks that right
/// again itself.
class frmChoices : public QDialog {
    Q_OBJECT
public:
    frmChoices(DBase& db, ChoiceCache& cache, QWidget* parent = nullptr);

    /// Opens the editor on the list `category` under the title `caption`,
    /// modally; returns when it was closed.
    void ShowForm(const QString& caption, const QString& category);

    /// Adds an entry with the text; false when refused (nothing written).
    bool addEntry(const QString& text);
    /// Gives the selected entry a new text; false when refused.
    bool editEntry(const QString& text);
    /// Deletes the selected entry after the question; false when refused or declined.
    bool deleteEntry();

    bool changed() const { return m_changed; }

    QListWidget* lstCodes = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdClose = nullptr;

public slots:
    void reject() override;

private:
    void newClicked();
    void editClicked();
    /// Asks for an entry's name in the entry dialog; empty when cancelled.
    QString askName(const QString& title, const QString& preset);
    bool allowed();
    void enableButtons();

    DBase& m_db;
    ChoiceCache& m_cache;
    QString m_category;
    int m_nextCode = 1;
    bool m_changed = false;
};

} // namespace tavrell::shell
