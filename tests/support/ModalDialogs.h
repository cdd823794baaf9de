#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace tavrell::test {

// Runs `act` on the modal dialog of type T as soon as it is up. A step that
// never comes closes whatever dialog waits, so a failing test cannot hang.
template <typename T>
inline void whenModal(std::function<void(T*)> act, int tries = 500)
{
    QTimer::singleShot(10, [act, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<T*>(modal)) {
            act(dialog);
        } else if (tries > 0) {
            whenModal<T>(act, tries - 1);
        } else {
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
            if (modal)
                modal->close();
        }
    });
}

/// Cancels the file dialog that the next call puts up.
inline void cancelNextFileDialog()
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                d->reject();
                timer->deleteLater();
                return;
            }
        }
    });
    timer->start(20);
}

} // namespace tavrell::test
