#pragma once

#include "foundation/Kinds.h"

#include <QList>
#include <QString>
#include <array>

namespace tavrell {
class OptionsStore;
}
namespace tavrell::shell {


/// One entry of a recent list; id 0 marks an empty entry.
struct RecentEntry {
    int id = 0;
    QString name;
    bool isEmpty() const { return id == 0; }
    bool operator==(const RecentEntry&) const = default;
};

/// The twenty records of each kind that the user picked or saved most
/// recently, the most recent first. Kept in memory for the session, read from
/// and written to the user's own rows of the options store.
class RecentLists {
public:
    static constexpr int ListCount = 6;   ///< lists of record kinds 0 to 5 are stored
    static constexpr int Entries = 20;

    /// Puts the record first; an entry already holding the id moves up under the new name.
    void AddToRecent(int id, const QString& name, RecordKind kind);
    /// Empties every entry of the kind that holds the id; no entry moves.
    void RemoveFromRecent(int id, RecordKind kind);
    void LoadRecentLists(const OptionsStore& options);
    /// Writes every list; with bClear, every entry empty. False when a value could not be stored.
    bool SaveRecentLists(OptionsStore& options, bool bClear) const;

    /// The kind's 20 entries, empty ones in their places.
    const std::array<RecentEntry, Entries>& list(RecordKind kind) const;

private:
    std::array<std::array<RecentEntry, Entries>, ListCount> m_lists{};
};

/// The session's recent lists.
RecentLists& sessionRecentLists();

} // namespace tavrell::shell
