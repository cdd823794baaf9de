/*
 * Stands in for a logged-on session and for a record view, so that code hosting views can be
 * tested without real ones. A test sets the public fields, lets the host run, and then reads `log`
 * or `refused` to see what was called and in which order. Views put themselves into a shared list
 * when built, which lets a test reach a view that the host created through a factory. That list
 * and the loadsShowNothing flag are static and so are shared by the tests of one program.
 */
#pragma once

#include "foundation/DbError.h"
#include "shell/ShellSession.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/ShownRecord.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QToolBar>
#include <QStringList>
#include <QWidget>

#include "support/QtPrinters.h"

namespace tavrell::test {

/// A session with the rights a test gives it.
class FakeSession : public shell::ShellSession {
public:
    int id = 1;
    QDateTime logon;
    QSet<int> rights;
    bool replica = false;
    // Mutable because showNoAccess, which fills it, is const.
    mutable QList<int> refused;  ///< rights reported missing, in order

    int userId() const override { return id; }
    QDateTime logonTime() const override { return logon; }
    bool hasRight(Right right) const override { return rights.contains(rightIndex(right)); }
    void showNoAccess(Right right) const override { refused << rightIndex(right); }
    bool isReplicaDatabase() const override { return replica; }
};

/// A view that records every call of the host, in order, in `log`
/// ("GoMenu", "tbLoad 0", "Find 0 in-load", ...), and refuses to close while
/// `refuseUnload` is set.
class TestView : public QWidget, public shell::ChildView, public shell::RecordView, public shell::CurrentRecordSource {
public:
    // Appends to the end, which keeps the shared list in order of creation.
    explicit TestView(int kind, QWidget* parent) : QWidget(parent), kind(kind) { views() << this; }
    // Leaves the shared list, so it holds no pointer to a destroyed view.
    ~TestView() override { views().removeAll(this); }

    /// Every test view alive, oldest first.
    static QList<TestView*>& views()
    {
        static QList<TestView*> all;
        return all;
    }

    int kind;
    QStringList log;
    // Makes StopUnload return 1, the answer that keeps the view open.
    bool refuseUnload = false;
    bool unsaved = false;   ///< the view holds edits not saved
    // Makes StopUnload throw. It wins over `refuseUnload`, because the throw comes before the
    // return.
    bool failUnload = false;
    bool nothingShown = false; ///< a report window whose runs showed nothing

    /// While set, every view loaded shows nothing, as a report window whose runs were refused.
    static bool& loadsShowNothing()
    {
        // Keeps its value until it is set again, so a test that turns it on has to turn it off for
        // the tests that follow.
        static bool refused = false;
        return refused;
    }
    QVariant lastParam1;
    std::optional<shell::ShownRecord> shown;  ///< the record the view tells it shows

    std::optional<shell::ShownRecord> currentRecord() const override { return shown; }

    QWidget* widget() override { return this; }
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override
    {
        log << QStringLiteral("tbLoad %1").arg(lGoToid);
        lastParam1 = Param1;
        // Overwrites the field on each load, so a test that wants a different value for one view
        // sets it after tbLoad.
        nothingShown = loadsShowNothing();
        (void)Param;
    }
    void GoMenu(shell::ActionMenus& menus) override
    {
        log << QStringLiteral("GoMenu");
        menus.mnActions1->setTitle(QStringLiteral("&Test"));
        menus.mnActions1->menuAction()->setVisible(true);
        // The caption is for the user, while the data holds the key that identifies the command.
        menus.mnMenu[0]->setText(QStringLiteral("&New Test"));
        menus.mnMenu[0]->setData(QStringLiteral("New"));
        menus.mnMenu[0]->setVisible(true);
    }
    void GoReportsMenu(shell::ReportMenus&) override { log << QStringLiteral("GoReportsMenu"); }
    void GoTB(QToolBar* tb) override
    {
        log << QStringLiteral("GoTB");
        tb->addAction(QStringLiteral("Save"))->setData(QStringLiteral("Save"));
        QAction* print = tb->addAction(QStringLiteral("Print"));
        print->setData(QStringLiteral("Print"));
        auto* menu = new QMenu(tb);
        // The menu's parent is the toolbar, not the action. Without this link, a menu whose action
        // was deleted would stay until the toolbar itself goes.
        connect(print, &QObject::destroyed, menu, &QObject::deleteLater);
        menu->addAction(QStringLiteral("Labels"))->setData(QStringLiteral("Labels"));
        QAction* envelopes = menu->addAction(QStringLiteral("Envelopes"));
        envelopes->setData(QStringLiteral("Env"));
        // Gives this entry a tag beside its key; "Labels" has none, so both kinds of menu entry
        // occur.
        envelopes->setProperty("tag", QStringLiteral("big"));
        print->setMenu(menu);
    }
    void tbActivate() override { log << QStringLiteral("tbActivate"); }
    void tbDeActivate() override { log << QStringLiteral("tbDeActivate"); }
    void tbClick(const QString& sKey) override
    {
        // Logged before the throw, so a failing click still shows in the log.
        log << QStringLiteral("tbClick ") + sKey;
        if (sKey == QLatin1String("Fail"))
            throw DbError(DbError::Kind::Busy, QStringLiteral("The record is locked by another workstation."));
    }
    void tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag) override
    {
        // Passing both texts in one arg call fills them in a single pass, so a percent sign in the
        // key is not taken for a place marker. Index 2, key "Env" and tag "big" give "menu 2 Env
        // big".
        log << QStringLiteral("menu %1 %2 %3").arg(nIndex).arg(sKey, sTag);
    }
    void Find(int lID, bool bInLoad, std::optional<bool> bShowNew, bool bForceNew, int lOwnerID) override
    {
        // Parts that do not apply add nothing. Id 7 while loading, with owner 3 and the other
        // arguments unset, gives "Find 7 in-load owner 3"; an owner of 0 is left out.
        log << QStringLiteral("Find %1%2%3%4%5")
                   .arg(lID)
                   .arg(bInLoad ? " in-load" : "")
                   .arg(bShowNew ? " show-new" : "")
                   .arg(bForceNew ? " force-new" : "")
                   .arg(lOwnerID ? QStringLiteral(" owner %1").arg(lOwnerID) : QString());
    }
    int StopUnload() override
    {
        // Logged first, so the attempt is recorded whether the view then agrees, refuses or
        // throws.
        log << QStringLiteral("StopUnload");
        if (failUnload)
            throw DbError(DbError::Kind::Busy, QStringLiteral("The record could not be saved."));
        return refuseUnload ? 1 : 0;
    }
    bool hasAutomation() const override { return true; }
    void RunAuto(int nIndex, bool bReset) override
    {
        log << QStringLiteral("RunAuto %1%2").arg(nIndex).arg(bReset ? " reset" : "");
    }
    void ClearOld() override { log << QStringLiteral("ClearOld"); }
    bool showsNothing() const override { return nothingShown; }
    bool hasUnsavedChanges() const override { return unsaved; }
    void refreshRecord() override { log << QStringLiteral("refreshRecord"); }
    // The same object serves as the record view, so calls made through either interface share one
    // log.
    shell::RecordView* recordView() override { return this; }

    void LoadList(int lListID, int nListType, int nBuitinList, const QString& sNameofList, int Filter) override
    {
        log << QStringLiteral("LoadList %1 %2 %3 %4 %5").arg(lListID).arg(nListType).arg(nBuitinList).arg(sNameofList).arg(Filter);
    }
    // The empty methods from here on write nothing to the log, so a test cannot tell from it that
    // they were called.
    void StopListMode() override {}
    void GotoRecordinScroll(int, int) override {}
    void Resetlists() override {}
    // Reports success without a log entry and leaves `unsaved` as it was; a test that needs the
    // flag cleared does so itself.
    bool tbSave(bool) override { return true; }
    void tbNew() override {}
    void tbDelete() override {}
    void tbList() override {}
    void tbProperties() override {}
};

} // namespace tavrell::test
