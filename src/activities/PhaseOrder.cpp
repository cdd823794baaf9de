#include "activities/PhaseOrder.h"

#include <QHash>
#include <vector>

namespace tavrell::activities {

PhaseOrdering OrderByPhase(WhereFrom whereFrom, const QList<ReminderRec>& items)
{
    const int count = int(items.size());
    auto parentOf = [whereFrom](const ReminderRec& rec) {
        return whereFrom == WhereFrom::MarketingList ? rec.listpar : rec.projpar;
    };

    // The loaded phases by id (the first row wins should an id repeat).
    QHash<int, int> phaseAt;
    for (int i = 0; i < count; ++i)
        if (items[i].isphase > 0 && items[i].id != 0 && !phaseAt.contains(items[i].id))
            phaseAt.insert(items[i].id, i);

    // Children of each loaded phase in input order; everything else is a root.
    std::vector<std::vector<int>> children(count);
    std::vector<int> roots;
    for (int i = 0; i < count; ++i) {
        const int parent = parentOf(items[i]);
        const auto it = phaseAt.constFind(parent);
        if (parent == 0 || it == phaseAt.cend() || it.value() == i)
            roots.push_back(i);
        else
            children[it.value()].push_back(i);
    }

    PhaseOrdering out;
    out.items.reserve(count);
    out.levels.reserve(count);
    std::vector<bool> placed(count, false);
    // An explicit stack, so that a deep plan cannot exhaust the call stack.
    struct Frame { int node; int level; };
    std::vector<Frame> stack;
    auto walk = [&](int root) {
        stack.push_back({root, 0});
        while (!stack.empty()) {
            const Frame f = stack.back();
            stack.pop_back();
            if (placed[f.node])
                continue;
            placed[f.node] = true;
            out.items.append(items[f.node]);
            out.levels.append(f.level);
            const std::vector<int>& kids = children[f.node];
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                if (!placed[*it])
                    stack.push_back({*it, f.level + 1});
        }
    };
    for (int root : roots)
        walk(root);
    // Phases whose parent chain loops are reached from no root: each starts
    // at the top level where the input first names it.
    for (int i = 0; i < count; ++i)
        if (!placed[i])
            walk(i);
    return out;
}

QString IndentText(const QString& text, int level)
{
    return level > 0 ? QString(2 * level, u' ') + text : text;
}

} // namespace tavrell::activities
