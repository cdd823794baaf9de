#pragma once

#include "projects/LibraryStore.h"

#include <QDialog>
#include <QWidget>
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
};

/// The check-in comment and the choice of a new item or book, as small
/// dialogs of the library window.
class frmCheckIn : public QDialog {
    Q_OBJECT
public:
    enum Mode { CheckIn = 0, NewEntry = 2 };
    explicit frmCheckIn(QWidget* owner = nullptr);

    void setFormType(int mode);
    QString Comments() const;
    bool KeepCheckedOut() const;
    void setKeepCheckedOut(bool keep);
    /// 0 "New Library Item", 1 "New Library Book".
    int ItemType() const;
    bool Cancelled = true;

private:
    QWidget* m_checkInFrame;
    QWidget* m_newItemFrame;
    QPlainTextEdit* m_comments;
    QCheckBox* m_keep;
    QRadioButton* m_item;
    QRadioButton* m_book;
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
    void CheckSave();
    /// Reads the tree again, keeping the shown entry when it is still there.
    void reload();

    QTreeWidget* tree() const { return m_tree; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showEntry(QTreeWidgetItem* node);
    void setDocumentButtons();
    void addNew();
    void deleteEntry();
    void addOrGetCopy();
    void checkOut();
    void checkIn();
    void releaseDocument();
    void showHistory();
    void moveDropped(int itemId, int bookId);
    int shownId() const;
    bool report(const LibraryResult& result);

    LibraryServices m_services;
    std::optional<LibraryEntry> m_shown;
    bool m_filling = false;
    bool m_paneChanged = false;
    QSplitter* m_splitter;
    QTreeWidget* m_tree;
    QLineEdit* m_name;
    QLabel* m_owner;
    QLineEdit* m_documentName;
    QTextEdit* m_description;
    QPushButton* m_new;
    QPushButton* m_delete;
    QPushButton* m_addGet;
    QPushButton* m_checkOut;
    QPushButton* m_checkIn;
    QPushButton* m_release;
    QPushButton* m_history;
};

} // namespace tavrell::projects
