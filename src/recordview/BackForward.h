#pragma once

#include <QList>
#include <QString>

namespace tavrell::recordview {

/// One record a view has shown: its id, its name as it was shown then (a
/// later rename does not change it) and, in list mode, the list member's id.
struct HistoryEntry {
    int id = 0;
    QString name;
    int listMemberId = 0;
};

/// The Back and Forward history of a record view: every record found, in
/// the order found, with the position of the one shown. Stepping moves the
/// position and never adds; a record found after stepping back is appended
/// at the end, so the entries that lay ahead stay and join the Back list.
/// Entries are never removed one by one or merged: the same record may
/// stand any number of times. Count and position are full-size integers,
/// so a long session never wraps them.
class BackForwardHistory {
public:
    /// How many entries each drop-down list shows at most.
    static constexpr qsizetype ListLength = 16;

    /// Appends an entry and makes it the current one.
    void add(int id, const QString& name, int listMemberId = 0);
    /// Empties the history (count 0, position 0).
    void clear();

    qsizetype count() const { return m_entries.size(); }
    /// The current entry, 0-based; 0 for an empty history.
    qsizetype position() const { return m_position; }
    const HistoryEntry& entry(qsizetype index) const { return m_entries.at(index); }
    const HistoryEntry& current() const { return m_entries.at(m_position); }

    /// Back needs two entries and a current one after the first.
    bool canGoBack() const { return count() >= 2 && m_position > 0; }
    /// Forward needs two entries and a current one before the last.
    bool canGoForward() const { return count() >= 2 && m_position < count() - 1; }

    /// Makes entry `index` current; false (nothing changes) outside the history.
    bool moveTo(qsizetype index);

    /// The indexes of the Back list: up to 16 entries before the current
    /// one, the nearest first.
    QList<qsizetype> backList() const;
    /// The indexes of the Forward list: up to 16 entries after the current
    /// one, the nearest first.
    QList<qsizetype> forwardList() const;

private:
    QList<HistoryEntry> m_entries;
    qsizetype m_position = 0;
};

} // namespace tavrell::recordview
