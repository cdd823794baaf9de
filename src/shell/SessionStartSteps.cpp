#include "shell/SessionStartSteps.h"

#include <algorithm>

namespace tavrell::shell {

void SessionStartSteps::add(const QString& name, int rank, Step step)
{
    remove(name);
    // Stable by rank: a step goes after every step of its rank already added.
    const auto at = std::upper_bound(m_steps.begin(), m_steps.end(), rank,
                                     [](int r, const Entry& e) { return r < e.rank; });
    m_steps.insert(at, Entry{name, rank, std::move(step)});
}

void SessionStartSteps::remove(const QString& name)
{
    m_steps.removeIf([&](const Entry& e) { return e.name == name; });
}

void SessionStartSteps::clear()
{
    m_steps.clear();
}

bool SessionStartSteps::has(const QString& name) const
{
    return std::any_of(m_steps.begin(), m_steps.end(), [&](const Entry& e) { return e.name == name; });
}

QStringList SessionStartSteps::names() const
{
    QStringList names;
    for (const Entry& e : m_steps)
        names << e.name;
    return names;
}

void SessionStartSteps::run(int fromRank, int toRank) const
{
    // A copy: a step may add or remove steps while it runs.
    const QList<Entry> steps = m_steps;
    for (const Entry& e : steps)
        if (e.rank >= fromRank && e.rank < toRank && e.step)
            e.step();
}

SessionStartSteps& sessionStartSteps()
{
    static SessionStartSteps steps;
    return steps;
}

} // namespace tavrell
