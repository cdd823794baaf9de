#pragma once

#include "shell/ui/frmChild.h"
#include "shell/ui/frmMain.h"
#include "ShellTestViews.h"

#include <QApplication>
#include <QMdiArea>
#include <QTabBar>

namespace tavrell::test {

/// The main window in multiple-window mode, large, for a user with every
/// right: `open` opens an area and answers its window.
struct MultipleWindowMain {
    MultipleWindowMain(DBase& db, OptionsStore& options, int userId = 1) : main(db, options)
    {
        session.id = userId;
        for (int right = 0; right < 200; ++right)
            session.rights.insert(right);
        main.MainStartSession(session);
        main.resize(1400, 1000);
        main.show();
        main.tabWindow()->setCurrentIndex(1);
        QApplication::processEvents();
    }
    bool multiple() const { return main.windowMode() == shell::WindowMode::Multiple; }
    shell::frmChild* open(ViewKind kind)
    {
        main.openArea(kind);
        return qobject_cast<shell::frmChild*>(main.mdiArea()->currentSubWindow());
    }

    FakeSession session;
    shell::frmMain main;
};

} // namespace tavrell::test
