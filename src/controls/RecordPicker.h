#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrell::controls {

/// The Find dialog and quick entry as lookup fields use them. The program
/// installs the implementation of the Find dialog; without one, lookup
/// fields open no picker and offer no quick entry.
class RecordPicker {
public:
    virtual ~RecordPicker() = default;
    /// Shows the Find dialog for a RecordKind. 1 with the chosen records'
    /// ids and names (entry 0 the first); 0 with a typed name in names[0]
    /// when a new record was asked for and `createNew` is false; -1 when
    /// cancelled. With `createNew`, a new record is made through quick entry.
    /// `searchText` (what the user typed in the field) starts the search and
    /// is quick entry's default name.
    virtual int PickRecord(QList<int>& ids, QStringList& names, int recordKind, bool offerNew, bool multiple,
                           bool createNew, const QString& searchText) = 0;
    /// Quick entry of a contact (kind 0) or product (kind 4) with a default
    /// name; the new record's id, 0 when cancelled.
    virtual int QuickEntry(int recordKind, const QString& defaultName, QString& nameEntered) = 0;
};

/// Installs `picker` (not owned); nullptr removes it.
void setRecordPicker(RecordPicker* picker);
RecordPicker* recordPicker();

} // namespace tavrell::controls
