#pragma once

#include "contacts/ui/frmLoadedList.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "records/ui/RecordCommands.h"
#include "shell/ui/ChildView.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace tavrell::test {

/// The program's side of the shared record commands as the view tests hand
/// it: a list dialog answering with a set list, a membership dialog and a
/// report window that record what they were asked, and scripts by index.
struct RecordCommandFakes {
    struct ReportCall {
        int group = 0;
        qint32 reportId = 0;  ///< 0 for the report selection
        QStringList names;
        QList<int> ids;
    };

    int listToPick = 0;
    QString listNameToPick;
    QList<std::pair<int, QString>> membershipShown;
    QList<shell::AutoScript> scripts;
    /// Whether the program has a report window.
    bool reportWindow = false;
    QList<ReportCall> reportCalls;
    int reportMenuFills = 0;

    records::RecordCommandHooks hooks(DBase& db, ChangeStamps& stamps,
                                      std::function<QList<contacts::ListModeMember>(int listId)> members)
    {
        records::RecordCommandHooks h;
        h.pickList = [this](int& listId, QString& name, QWidget*) {
            listId = listToPick;
            name = listNameToPick;
            return listToPick != 0;
        };
        h.listMembers = std::move(members);
        h.listMembership = [this](int id, const QString& name, QWidget*) { membershipShown.append({id, name}); };
        h.makeNavigator = [&db, &stamps](QWidget* owner) { return new contacts::frmLoadedList(db, stamps, owner); };
        h.autoScript = [this](int index) -> std::optional<shell::AutoScript> {
            if (index < 0 || index >= scripts.size())
                return std::nullopt;
            return scripts[index];
        };
        h.reportsAvailable = [this] { return reportWindow; };
        h.fillReportsMenu = [this](shell::ReportMenus& menus, int group) {
            ++reportMenuFills;
            menus.mnReports->menuAction()->setVisible(true);
            shell::SetMenuItem(menus.mnShowReports, 0, QStringLiteral("Report of group %1").arg(group),
                               QStringLiteral("12"));
            menus.separator->setVisible(true);
            menus.moreReports->setVisible(true);
        };
        h.runReport = [this](int group, qint32 reportId, const QStringList& names, const QList<int>& ids) {
            reportCalls.append({group, reportId, names, ids});
        };
        h.selectReports = [this](int group, const QStringList& names, const QList<int>& ids, QWidget*) {
            reportCalls.append({group, 0, names, ids});
        };
        return h;
    }

    /// A script of the given step codes, each step's instructions naming its code.
    static shell::AutoScript script(const QList<int>& codes)
    {
        shell::AutoScript s;
        s.id = 1;
        s.Title = QStringLiteral("Walk");
        for (int code : codes) {
            shell::AutoStep step;
            step.activity = code;
            step.InStruc = QStringLiteral("Step %1").arg(code);
            s.steps.append(step);
        }
        return s;
    }
};

/// The action of `bar` with command key `key`; null when it has none.
inline QAction* toolbarAction(const QList<QAction*>& actions, const char* key)
{
    for (QAction* a : actions)
        if (a->data().toString() == QLatin1String(key))
            return a;
    return nullptr;
}

} // namespace tavrell::test
