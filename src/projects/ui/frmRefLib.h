#pragma once

#include "projects/LibraryStore.h"

#include <QDialog>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrell {
class RecSet;
}
namespace tavrell::controls {
class LUText;
}
namespace tavrell::projects {

/// What the library window works with; tests hand their own.
struct LibraryServices {
    std::shared_ptr<LibraryStore> store;
    /// The Save As dialog proposing a name; empty when cancelled.
    std::function<QString(const QString& proposed, QWidget* owner)> askSaveFileName;
    /// The file-open dialog; empty when cancelled.
    std::function<QString(QWidget* owner)> browseForFile;
    /// What a copy does once saved: 0 nothing, 1 open it, 2 ask.
    std::function<int()> copyOpens;
    std::function<void(const QString& path)> openDocument;
    /// The splitter's place, kept per user.
    std::function<int()> splitterPlace;
    std::function<void(int)> saveSplitterPlace;
    /// The record properties of an entry's row ("Checked Out by:"). Unset:
    /// Properties is not offered.
    std::function<void(RecSet& row, QWidget* owner)> properties;
    /// An entry was filed under another project: the projects views reload
    /// their library tab.
    std::function<void()> projectsChanged;
    /// An entry was deleted, and with it its library-list memberships: the
    /// lists views reload their totals.
    std::function<void()> listsChanged;
};

/// "Get Copy": asks where to save a read-only copy of the entry's document
/// (proposing its name), writes it with its history row through the store,
/// which checks "View", then opens it as the user's option says (0 nothing,
/// 1 open, 2 ask "Open Copy?"). False when cancelled or refused (said).
bool GetDocCopy(const LibraryServices& services, int entryId, const QString& docTitle, QWidget* owner);

/// The three small dialogs of the library window: the check-in comment,
/// the choice of a new item or book, and the permissions of a document by
/// employee.
class frmCheckIn : public QDialog {
    Q_OBJECT
public:
    enum Mode { CheckIn = 0, Permissions = 1, NewEntry = 2 };
    explicit frmCheckIn(QWidget* owner = nullptr);

    void setFormType(int mode);
    QString Comments() const;
    void setComments(const QString& comments);
    bool KeepCheckedOut() const;
    void setKeepCheckedOut(bool keep);
    /// 0 "New Library Item", 1 "New Library Book".
    int ItemType() const;
    bool Cancelled = true;

    /// Prepares the permissions of the entry's document: the boxes of the
    /// employee shown (the owner's all ticked and fixed) are written when
    /// another employee is chosen and on OK, each through the store, which
    /// checks "Change Permissions" itself.
    void LoadPermissions(LibraryStore& store, const LibraryEntry& entry);
    controls::LUText* employee() const { return m_employee; }
    QCheckBox* permissionBox(int index) const { return m_boxes.at(size_t(index)); }

private:
    void employeeChosen();
    /// Writes the boxes for the employee shown; false when refused (said).
    bool storeBoxes();
    void okClicked();

    int m_mode = CheckIn;
    QWidget* m_checkInFrame;
    QWidget* m_newItemFrame;
    QWidget* m_permissionsFrame;
    QPlainTextEdit* m_comments;
    QCheckBox* m_keep;
    QRadioButton* m_item;
    QRadioButton* m_book;
    controls::LUText* m_employee = nullptr;
    std::array<QCheckBox*, 4> m_boxes{};
    LibraryStore* m_store = nullptr;
    LibraryEntry m_entry;
    int m_shownEmployee = 0;
    bool m_settingMode = false;
};

/// The history of a stored document, oldest first.
class frmDocumentHistory : public QDialog {
    Q_OBJECT
public:
    frmDocumentHistory(const QList<DocHistoryRow>& rows, const QString& docName,
                       const std::function<QString(int)>& userName, QWidget* owner = nullptr);
};

/// "Document/Reference Library": the tree of books and items, the shown
/// entry's details and the document commands. The buttons follow the
/// user's permission bits; the store checks them again in each operation.
class frmRefLib : public QWidget {
    Q_OBJECT
public:
    explicit frmRefLib(LibraryServices services, QWidget* parent = nullptr);
    ~frmRefLib() override;

    /// Writes the shown entry's name and description back when changed.
    /// False when the pane was kept instead (an empty name, refused with a
    /// message and the focus in the name field): the caller stays on the entry.
    bool CheckSave();
    /// The shown entry's name or description was edited and not written yet.
    bool holdsUnsavedEdits() const { return m_paneChanged && m_shown.has_value(); }
    /// Reads the tree again, keeping the shown entry when it is still there.
    void reload();

    QTreeWidget* tree() const { return m_tree; }
    controls::LUText* employeeField() const { return m_owner; }
    controls::LUText* projectField() const { return m_project; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showEntry(QTreeWidgetItem* node);
    /// The document buttons and the related project of the entry shown.
    void setDocumentButtons();
    /// The document buttons alone, by the user's bits and the check-out.
    void setCommandButtons();
    /// Takes over the check-out of the entry shown as the database holds
    /// it now, leaving the pane's edits alone.
    void refreshCheckOut();
    /// After Check Out, Check In or Release: the projects are stamped when
    /// the entry is filed under one.
    void checkOutChanged();
    void readShownAgain(int id);
    void addNew();
    void deleteEntry();
    void addOrGetCopy();
    void checkOut();
    void checkIn();
    void releaseDocument();
    void showHistory();
    void showPermissions();
    void showProperties();
    void moveDropped(int itemId, int bookId);
    int shownId() const;
    bool report(const LibraryResult& result);

    LibraryServices m_services;
    std::optional<LibraryEntry> m_shown;
    bool m_filling = false;
    bool m_paneChanged = false;
    /// What was typed for a check-in that did not go through (the file
    /// missing or unreadable, the database refusing), offered again at the
    /// next Check In of the same entry.
    struct {
        int entryId = 0;
        QString comments;
        bool keep = false;
    } m_refusedCheckIn;
    QSplitter* m_splitter;
    QTreeWidget* m_tree;
    QLineEdit* m_name;
    controls::LUText* m_owner;
    QLabel* m_projectLabel;
    controls::LUText* m_project;
    QLineEdit* m_documentName;
    QTextEdit* m_description;
    QPushButton* m_new;
    QPushButton* m_delete;
    QPushButton* m_addGet;
    QPushButton* m_checkOut;
    QPushButton* m_checkIn;
    QPushButton* m_release;
    QPushButton* m_history;
    QPushButton* m_permissions;
    QPushButton* m_properties;
};

} // namespace tavrell::projects
