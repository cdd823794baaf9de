#pragma once

#include <QLineEdit>
#include <QPoint>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <utility>

class QAbstractItemView;

namespace tavrell::test {

/// Shows `window` and makes it the active window, as a user meets it.
/// False when the window system did not activate it; tests assert on it.
bool showActive(QWidget* window);

/// The tool tip a user reads with the pointer at `point` of `view`'s
/// viewport; empty when none shows.
QString toolTipAt(QAbstractItemView* view, const QPoint& point);

/// A window holding the field under test above a plain line edit that takes
/// the focus away from it, shown and active. A widget fixture derives from
/// it and calls `open` in SetUp (with the field's arguments before its
/// parent) and `close` in TearDown.
template <class Field>
class FocusForm {
protected:
    template <class... Args>
    bool open(Args&&... args)
    {
        form = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form.get());
        field = new Field(std::forward<Args>(args)..., form.get());
        other = new QLineEdit(form.get());
        layout->addWidget(field);
        layout->addWidget(other);
        return showActive(form.get());
    }
    void close()
    {
        form.reset();
        field = nullptr;
        other = nullptr;
    }

    std::unique_ptr<QWidget> form;
    Field* field = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace tavrell::test
