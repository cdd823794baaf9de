#pragma once

#include <QHash>
#include <functional>

class QWidget;

namespace tavrell::shell {

class ChildView;

/// The views of the areas, by ViewKind. Each subsystem that builds a view
/// adds its factory; an area without one has no File-menu item and no
/// toolbar button, and the dispatcher opens nothing for it.
class ViewRegistry {
public:
    /// Makes the view, its widget a child of `parent`.
    using Factory = std::function<ChildView*(QWidget* parent)>;

    static ViewRegistry& instance();

    void add(int kind, Factory factory);
    void remove(int kind);
    bool has(int kind) const;
    /// The new view, or nullptr when no view of that kind is built.
    ChildView* create(int kind, QWidget* parent) const;

private:
    QHash<int, Factory> m_factories;
};

} // namespace tavrell::shell
