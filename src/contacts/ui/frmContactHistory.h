#pragma once

#include "controls/ui/GridEditors.h"
#include "foundation/ui/CodeListBox.h"
#include "shell/ChangeCheck.h"
#include "shell/HistoryItems.h"

#include <QDate>
#include <QDialog>
#include <QVariant>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrell {
class ChoiceCache;
class DBase;
class RecSet;
} // namespace tavrell

namespace tavrell::controls {
class LUText;
class vText;
} // namespace tavrell::controls

namespace tavrell::contacts {

/// A new activity asked for from a history entry ("Remind...") or by an
/// automation step: for the contact, of a type and with a text, and from an
/// automation step on a given day.
struct HistoryReminder {
    int contactId = 0;
    int type = 0;
    QString text;
    QDate day;  ///< invalid: the editor's own default day
};

/// What the history dialog works with, so that tests can hand it their own.
struct HistoryDialogContext {
    DBase& db;
    ChoiceCache& choices;
    /// The history type of a new entry (the user's default; 1, Phone, unless set).
    int defaultHistoryType = 1;
    /// Opens the activity editor on a new activity; true when it was saved.
    /// Unset: the program has no activities, and no Remind button shows.
    std::function<bool(const HistoryReminder& reminder, QWidget* owner)> remind;
};

/// How the caller opens the dialog on its row.
struct HistoryDialogRequest {
    /// The row to edit, or a new row added by the caller (its owner set).
    RecSet* rs = nullptr;
    bool bNew = false;
    shell::HistoryRowKind mode = shell::HistoryRowKind::History;
    /// For related people: 1 a project's (relation codes "projrelations"),
    /// anything else an account's or a contact's ("accountrelations").
    int nTheInType = 0;
    /// A new row keeps the type and text the caller wrote.
    bool bByPassDefaults = false;
    /// A new history entry: its minutes (-1 leaves them), time and day
    /// (Null: now, today).
    int nNumMinutes = -1;
    QVariant StartTime;
    QVariant vDate;
    /// A related person who is related to a contact (not to a record).
    bool bRelContacts = false;
};

/// The dialog of one row of a contact's history (mode 0), of a related
/// document (1) or of a related person (2). It writes the row itself on OK:
/// a new row by its cursor's insert, an existing one through the change
/// check, with no lock held while the dialog is open. A write that fails
/// shows its own reason and keeps the dialog open. `bCanceled` is the
/// outcome: false only when the row was written.
class frmContactHistory : public QDialog {
    Q_OBJECT
public:
    explicit frmContactHistory(HistoryDialogContext context, QWidget* parent = nullptr);

    /// Prepares the dialog on the request's row and shows it modally.
    /// Returns true when the row was written.
    bool ShowForm(const HistoryDialogRequest& request);

    bool bCanceled = true;
    /// The save found the row changed or deleted by another user and the
    /// user kept theirs: nothing was written (`bCanceled` is true).
    bool bChangedElsewhere = false;
    bool RelateContacts = false;

    controls::vText* txtDate = nullptr;
    controls::vText* txtTime = nullptr;
    controls::vText* txtDuration = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* cmbPertains = nullptr;
    controls::LUText* txtEmployee = nullptr;
    QGroupBox* fraRelation = nullptr;
    CodeListBox* cmbRelation = nullptr;
    QLabel* lblAttachment = nullptr;
    controls::LUText* txtContact = nullptr;
    QPlainTextEdit* txtTheText = nullptr;
    QLineEdit* txtAttachment = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdRemind = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void prepare(const HistoryDialogRequest& request);
    void layOut();
    void fillRelations();
    void browse();
    void remind();
    void confirm();
    bool validate();
    void writeColumns(RecSet& rs);
    QString textColumn() const;

    HistoryDialogContext m_context;
    RecSet* m_rs = nullptr;
    shell::HistoryRowKind m_mode = shell::HistoryRowKind::History;
    int m_inType = 0;
    bool m_new = false;
    shell::RecordSnapshot m_snapshot;
    bool m_loading = false;
    QWidget* m_historyBlock = nullptr;
    QWidget* m_attachmentRow = nullptr;
};

/// The history dialog as the record grids (history, related documents and
/// people) and `AddHistoryItem` open it.
class ContactHistoryEditor final : public controls::GridRowEditor, public shell::HistoryEditor {
public:
    explicit ContactHistoryEditor(std::function<HistoryDialogContext()> context) : m_context(std::move(context)) {}
    bool ShowForm(const controls::GridEditRequest& request) override;
    bool ShowForm(int nTheInType, RecSet& rs, shell::HistoryRowKind rowKind) override;

private:
    std::function<HistoryDialogContext()> m_context;
};

} // namespace tavrell::contacts
