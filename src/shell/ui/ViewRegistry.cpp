/*
 * Keeps one registry for the whole program, a hash from kind to factory, which create() uses to
 * build a view.
 */
#include "shell/ui/ViewRegistry.h"

#include "shell/ui/ChildView.h"

namespace tavrell::shell {

ViewRegistry& ViewRegistry::instance()
{
    static ViewRegistry registry;
    return registry;
}

void ViewRegistry::add(int kind, Factory factory)
{
    // Adding a kind that is already there replaces its factory.
    m_factories.insert(kind, std::move(factory));
}

void ViewRegistry::remove(int kind)
{
    m_factories.remove(kind);
}

bool ViewRegistry::has(int kind) const
{
    return m_factories.contains(kind);
}

ChildView* ViewRegistry::create(int kind, QWidget* parent) const
{
    const auto it = m_factories.constFind(kind);
    // Calling an empty std::function would throw, so one gives nullptr like an unknown kind.
    if (it == m_factories.constEnd() || !*it)
        return nullptr;
    return (*it)(parent);
}

} // namespace tavrell
