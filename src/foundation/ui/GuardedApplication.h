#pragma once

#include <QApplication>
#include <exception>

namespace tavrell {

/// The application object of the programs: an error that a slot, an event
/// handler or a report run throws and nothing catches on its way (an amount
/// out of range, a database error outside the save paths) ends in notify(),
/// which tells the user in words and keeps the program running, instead of
/// letting it end the program.
///
/// It rolls nothing back itself: the unwinding has already dropped every
/// transaction the error passed (`DBase::Transaction` rolls back in its
/// destructor) by the time the user is told. The wait cursor is turned off.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    /// Delivers `event` to `receiver` as `application` does, and tells the
    /// user of an error it throws instead of passing it on; false then. The
    /// program's notify() is this; tests deliver through it.
    static bool notifyGuarded(QApplication& application, QObject* receiver, QEvent* event);

    /// What the user is told of an error that reached the event loop.
    static QString uncaughtErrorText(const std::exception& error);
};

} // namespace tavrell
