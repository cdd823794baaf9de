/*
 * Keeps a fixed-size list of recent records per kind in memory, loads the lists from the options
 * store and writes them back on request. Adding and removing change only memory, so changes last
 * past the session only once `SaveRecentLists` has run.
 */
#include "shell/RecentLists.h"

#include "foundation/DBase.h"
#include "foundation/OptionCatalogue.h"
#include "foundation/Options.h"

namespace tavrell::shell {

namespace {

bool validKind(RecordKind kind)
{
    // Guards the array index: kinds outside 0 to 5 have no list.
    return int(kind) >= 0 && int(kind) < RecentLists::ListCount;
}

} // namespace

void RecentLists::AddToRecent(int id, const QString& name, RecordKind kind)
{
    if (!validKind(kind))
        return;
    auto& list = m_lists[static_cast<size_t>(kind)];
    // Builds the new order in a second array: adding 3 to 5, 8, 3 gives 3, 5, 8. A new id in a
    // full list pushes out the last entry.
    std::array<RecentEntry, Entries> next{};
    next[0] = {id, name};
    size_t n = 1;
    for (const RecentEntry& e : list) {
        if (n >= Entries)
            break;
        if (e.id == id && id != 0)
            continue;
        next[n++] = e;
    }
    list = next;
}

void RecentLists::RemoveFromRecent(int id, RecordKind kind)
{
    if (!validKind(kind))
        return;
    for (RecentEntry& e : m_lists[static_cast<size_t>(kind)])
        if (e.id == id)
            e = RecentEntry();
}

void RecentLists::LoadRecentLists(const OptionsStore& options)
{
    for (int k = 0; k < ListCount; ++k) {
        for (int n = 1; n <= Entries; ++n) {
            RecentEntry& e = m_lists[static_cast<size_t>(k)][static_cast<size_t>(n - 1)];
            bool ok = false;
            // Option numbers run from 1, array places from 0. An id that is missing, unreadable or
            // 0 empties the entry, whatever name is stored.
            const int id = options.GetOption(n, OptionSection::recentId(k), 0).toString().trimmed().toInt(&ok);
            if (ok && id != 0)
                e = {id, options.GetOption(n, OptionSection::recentName(k), QString()).toString()};
            else
                e = RecentEntry();
        }
    }
}

bool RecentLists::SaveRecentLists(OptionsStore& options, bool bClear) const
{
    // One transaction makes the writes one write to disk; each section is one
    // statement in its own savepoint, so a section that could not be written
    // keeps its old stored text and the others stand.
    DBase::Transaction tx(options.database());
    bool ok = true;
    for (int k = 0; k < ListCount; ++k) {
        QList<std::pair<int, QVariant>> ids;
        QList<std::pair<int, QVariant>> names;
        for (int n = 1; n <= Entries; ++n) {
            const RecentEntry& e = m_lists[static_cast<size_t>(k)][static_cast<size_t>(n - 1)];
            // An empty entry is saved as "0" and a cleared one as empty text; both load as empty.
            ids.append({n, bClear ? QString() : QString::number(e.id)});
            names.append({n, bClear ? QString() : e.name});
        }
        // `&=` does not short-circuit, so later sections are still written after one fails.
        ok &= options.SaveOptions(OptionSection::recentId(k), ids);
        ok &= options.SaveOptions(OptionSection::recentName(k), names);
    }
    tx.commit();
    return ok;
}

const std::array<RecentEntry, RecentLists::Entries>& RecentLists::list(RecordKind kind) const
{
    static const std::array<RecentEntry, Entries> none{};
    return validKind(kind) ? m_lists[static_cast<size_t>(kind)] : none;
}

RecentLists& sessionRecentLists()
{
    static RecentLists lists;
    return lists;
}

} // namespace tavrell::shell
