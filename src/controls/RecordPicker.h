#pragma once

#include "foundation/Kinds.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace tavrell::controls {

/// What the Find dialog is asked to pick.
struct PickRequest {
    RecordKind kind = RecordKind::Contact;
    bool showNew = false;         ///< offer New
    bool multiSelect = false;
    bool allowCreateNew = false;  ///< New makes the record through quick entry
    QWidget* owner = nullptr;     ///< modal over the active window when null
    QString searchText;           ///< starts the search; quick entry's default name
    /// The "Search By" entry to search by, unfiltered; -1 the entry and the
    /// filter the user chose last.
    int searchBy = -1;
    /// A found record deleted or hidden since the search is refused in the
    /// dialog, as a recent one is, for the user to choose another: for a
    /// caller that keeps what it is handed (a lookup field) rather than
    /// opening it in a view that refuses it.
    bool refuseUnavailable = false;
};

/// The Find dialog and quick entry as lookup fields use them. The program
/// installs the implementation of the Find dialog; without one, lookup
/// fields open no picker and offer no quick entry.
class RecordPicker {
public:
    virtual ~RecordPicker() = default;
    /// Shows the Find dialog. 1 with the chosen records' ids and names
    /// (entry 0 the first); 0 with a typed name in names[0] when a new record
    /// was asked for and `allowCreateNew` is false; -1 when cancelled.
    virtual int PickRecord(const PickRequest& request, QList<int>& ids, QStringList& names) = 0;
    /// Quick entry of a contact or product with a default name; the new
    /// record's id, 0 when cancelled.
    virtual int QuickEntry(RecordKind kind, const QString& defaultName, QString& nameEntered) = 0;
};

/// Installs `picker` (not owned); nullptr removes it.
void setRecordPicker(RecordPicker* picker);
RecordPicker* recordPicker();

} // namespace tavrell::controls
