#include "shell/ui/ViewRegistry.h"

#include "shell/ui/ChildView.h"

namespace tavrell::shell {

ViewRegistry& ViewRegistry::instance()
{
    static ViewRegistry registry;
    return registry;
}

void ViewRegistry::add(ViewKind kind, Factory factory)
{
    m_factories.insert(int(kind), std::move(factory));
}

void ViewRegistry::remove(ViewKind kind)
{
    m_factories.remove(int(kind));
}

bool ViewRegistry::has(ViewKind kind) const
{
    return m_factories.contains(int(kind));
}

ChildView* ViewRegistry::create(ViewKind kind, QWidget* parent) const
{
    const auto it = m_factories.constFind(int(kind));
    if (it == m_factories.constEnd() || !*it)
        return nullptr;
    return (*it)(parent);
}

} // namespace tavrell::shell
