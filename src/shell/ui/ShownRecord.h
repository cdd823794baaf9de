#pragma once

#include "foundation/Kinds.h"

#include <optional>

class QObject;

namespace tavrell::shell {

/// A stored record as a view shows it: its kind and id.
struct ShownRecord {
    RecordKind kind = RecordKind::Contact;
    int id = 0;
};

/// What a view that shows one stored record at a time tells the program
/// about it, so that a command from outside the view (the Tools menu's
/// activity editor) can start from that record. A view offers it by
/// deriving from this class besides `ChildView`.
class CurrentRecordSource {
public:
    virtual ~CurrentRecordSource() = default;
    /// The stored record shown; nothing while the view shows none (nothing
    /// loaded, or a new record not saved yet).
    virtual std::optional<ShownRecord> currentRecord() const = 0;
};

/// The record the active view of the main window `mainWindow` shows;
/// nothing when `mainWindow` is no main window, no view is active, or the
/// active view offers no record.
std::optional<ShownRecord> activeRecord(const QObject* mainWindow);

} // namespace tavrell::shell
