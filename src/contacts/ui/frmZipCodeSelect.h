#pragma once

#include "contacts/ZipCodes.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavrell {
class DBase;
}

namespace tavrell::contacts {

/// The zip-code dialog: lists the zip-code defaults meeting a search in zip
/// order, read 41 at a time as the user scrolls, and lets the user choose
/// one, or add, edit and delete rows in the panel on its right. Additions,
/// edits and deletions are written at once and stay whatever the outcome.
///
/// The address dialog calls `Init_ZipList` first (when it lists exactly one
/// row, that row is already the choice), `InitForAdding` when the list came
/// back empty, shows the dialog modally, and then reads `bCancel` and the
/// four values.
class frmZipCodeSelect : public QDialog {
    Q_OBJECT
public:
    explicit frmZipCodeSelect(DBase& db, QWidget* parent = nullptr);

    /// Fills the list with the first batch of the rows meeting `seed` (all
    /// rows when it is empty); returns the number of entries listed (0 to
    /// 41). One entry is taken as the choice at once. A failed read shows
    /// its reason and lists nothing.
    int Init_ZipList(const ZipCondition& seed);
    /// Puts the values, trimmed, into the panel's boxes: the list was empty,
    /// and a row saved from the panel now closes the dialog as the choice.
    void InitForAdding(const QString& city, const QString& state, const QString& zip, const QString& country);

    QString szZipCode, szCity, szState, szCountry;
    /// True unless a row was chosen, or added in adding mode.
    bool bCancel = true;

    bool panelOpen() const;
    const ZipCodeList& list() const { return m_list; }

    QListWidget* lstZipCode = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QGroupBox* fraPanel = nullptr;
    QLineEdit* txtFillZip = nullptr;
    QLineEdit* txtFillCity = nullptr;
    QLineEdit* txtFillState = nullptr;
    QLineEdit* txtFillCountry = nullptr;
    QPushButton* cmdPanelOK = nullptr;
    QPushButton* cmdPanelCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class PanelMode { None, Add, Edit };
    /// What the columns of a zip code's row hold.
    static constexpr int ZipLength = 20;
    static constexpr int PlaceLength = 40;

    /// Tells of the panel's first value longer than its column, the focus
    /// in its box: true when one is.
    bool refuseTooLong();

    void choose();
    void addRow();
    void editRow();
    void deleteRow();
    void savePanel();
    void setPanel(PanelMode mode);
    void scrolled();
    /// Lists the rows of `m_list` from `from` on.
    void showRows(int from);
    /// Reads the next batch into the list, keeping the top entry shown.
    void readMore();
    int topIndex() const;
    void setTopIndex(int index);
    int selectedId() const;
    ZipRow panelValues() const;
    void takeChoice(const ZipRow& row);
    /// Reads the row `id` as stored now into `row` (nullopt: deleted since it
    /// was listed); false, the failure told, when the read failed.
    bool readStored(int id, std::optional<ZipRow>& row);

    DBase& m_db;
    ZipCodeList m_list;
    PanelMode m_panel = PanelMode::None;
    int m_editedId = 0;
    bool m_adding = false;
    bool m_scrolling = false;
    bool m_shownOnce = false;
};

} // namespace tavrell::contacts
