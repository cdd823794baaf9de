// The report window's menus, toolbar and commands.
#include "foundation/Options.h"
#include "foundation/PlainTip.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportKindRules.h"
#include "reports/render/ReportRun.h"
#include "reports/render/ui/ReportOutput.h"
#include "reports/render/ui/Reports.h"
#include "reports/render/ui/TSChart.h"
#include "reports/window/ReportWindowRules.h"
#include "reports/window/ui/ReportParent.h"
#include "reports/window/ui/ReportParentContent.h"
#include "shell/ReportParameters.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace tavrell::reports {

namespace {

using shell::SetMenuItem;
namespace Key = ReportWindowKey;

// Turns a key constant into the string form used on both sides of a command: stored as an action's
// data here, and compared with the key that tbClick or toolButton receives.
QString key(const char* k)
{
    return QString::fromLatin1(k);
}

// Gives each slot from `from` to `to` an empty text and an empty key. Both ends are included, so 0
// to 2 covers three slots and 6 to 6 covers one.
void hideItems(const QList<QAction*>& items, int from, int to)
{
    for (int i = from; i <= to; ++i)
        SetMenuItem(items, i, QString(), QString());
}

// An index out of range or an empty slot is passed over, so callers can name fixed slot numbers
// without checking how many items the menu has.
void setItemEnabled(const QList<QAction*>& items, int index, bool on)
{
    if (index >= 0 && index < items.size() && items[index])
        items[index]->setEnabled(on);
}

} // namespace

// Fills the main window's action menus by slot number. EnableReportItems addresses the same slots
// by number (3, 8 and 12 of `mnMenu`, 0 to 2 of `mnSubMenu2`), so an item moved here has to be
// moved there as well. It can run again on the same menus, as tbNew does after a new run, and
// therefore sets or hides slots for both kinds of group.
void ReportParent::GoMenu(shell::ActionMenus& menus)
{
    // Kept without ownership, for EnableReportItems to reach the items later and for tbNew to fill
    // them again; StopUnload drops it.
    m_menus = &menus;
    menus.mnActions1->setTitle(QStringLiteral("&Actions"));
    menus.mnActions1->menuAction()->setVisible(true);
    hideItems(menus.mnMenu, 0, 2);
    SetMenuItem(menus.mnMenu, 3, QStringLiteral("&Change Report..."), key(Key::ChangeReport));
    SetMenuItem(menus.mnMenu, 4, QStringLiteral("-"), QString());
    SetMenuItem(menus.mnMenu, 5, QStringLiteral("&Print..."), key(Key::Print));
    hideItems(menus.mnMenu, 6, 6);
    SetMenuItem(menus.mnMenu, 7, QStringLiteral("-"), QString());
    // This heading carries no key of its own. The formats sit in `mnSubMenu`, and
    // EnableReportItems switches them together by enabling or disabling this one item.
    SetMenuItem(menus.mnMenu, 8, QStringLiteral("&Export"), QString());
    SetMenuItem(menus.mnSubMenu, 0, QStringLiteral("&Text Format"), key(Key::TextExport));
    SetMenuItem(menus.mnSubMenu, 1, QStringLiteral("&Rich-Text Format (RTF)"), key(Key::RtfExport));
    SetMenuItem(menus.mnSubMenu, 2, QStringLiteral("&Portable Document Format (PDF)"), key(Key::PdfExport));
    // Every format the toolbar's Export offers is in the menu too.
    SetMenuItem(menus.mnSubMenu, 3, QStringLiteral("&HTML Document"), key(Key::HtmlExport));
    SetMenuItem(menus.mnSubMenu, 4, QStringLiteral("&Excel Workbook (xlsx)"), key(Key::ExcelExport));
    SetMenuItem(menus.mnMenu, 9, QStringLiteral("-"), QString());
    SetMenuItem(menus.mnMenu, 10, QStringLiteral("&Graph..."), key(Key::Graph));
    SetMenuItem(menus.mnSubMenu2, 0, QStringLiteral("&New"), key(Key::NewGraph));
    SetMenuItem(menus.mnSubMenu2, 1, QStringLiteral("&Pattern Bar"), key(Key::PatternBar));
    SetMenuItem(menus.mnSubMenu2, 2, QStringLiteral("&Pa&lette Bar"), key(Key::PaletteBar));
    hideItems(menus.mnSubMenu2, 3, 5);
    hideItems(menus.mnMenu, 11, 11);
    SetMenuItem(menus.mnMenu, 12, QStringLiteral("&Format current Report"), key(Key::Format));
    hideItems(menus.mnMenu, 13, 14);

    // The second menu belongs to portfolio windows. The other branch has to hide it, because a new
    // run can move the same window from the Portfolio group to another one.
    if (isPortfolio()) {
        menus.mnActions2->setTitle(QStringLiteral("&Portfolio"));
        menus.mnActions2->menuAction()->setVisible(true);
        SetMenuItem(menus.mnMenu2, 0, QStringLiteral("&Price at Market"), key(Key::Market));
        // Pricing at market is not a command of this window.
        setItemEnabled(menus.mnMenu2, 0, false);
        SetMenuItem(menus.mnMenu2, 1, QStringLiteral("-"), QString());
        SetMenuItem(menus.mnMenu2, 2, QStringLiteral("&What-If"), key(Key::WhatIf));
        SetMenuItem(menus.mnMenu2, 3, QStringLiteral("&Remove What-If"), key(Key::NoWhatIf));
        hideItems(menus.mnMenu2, 4, 12);
    } else {
        menus.mnActions2->menuAction()->setVisible(false);
    }
    // The toolbar comes first, so that the states set next reach its new buttons. GoTB sets them
    // too, but rebuildShownToolbar returns before GoTB when this window's buttons are not on the
    // toolbar, and the menu items filled above would then keep stale states.
    rebuildShownToolbar();
    EnableReportItems(true);
}

// Builds the toolbar again only if this window's first button is still on it. That test keeps the
// window from clearing a toolbar that no longer shows its buttons.
void ReportParent::rebuildShownToolbar()
{
    // A window loaded again while it is the active one (another run, another
    // group) would keep the toolbar of its last run until activated again.
    if (!m_toolbar || m_buttons.isEmpty() || !m_buttons.front() || !m_toolbar->actions().contains(m_buttons.front()))
        return;
    QToolBar* tb = m_toolbar;
    // `actions()` returns a list of its own, so removing actions from the toolbar does not disturb
    // the loop.
    for (QAction* action : tb->actions()) {
        tb->removeAction(action);
        // Actions the toolbar owns are deleted; those with another parent are merely taken off.
        // The deletion is deferred because the command being handled may have come from one of
        // these buttons: Change Report leads through tbNew and GoMenu to this point.
        if (action->parent() == tb)
            action->deleteLater();
    }
    GoTB(tb);
}

// Adds this window's buttons to `tb` and remembers them for later state changes. With a null
// toolbar the button list stays empty, so toolButton finds nothing and setCommandEnabled has no
// effect.
void ReportParent::GoTB(QToolBar* tb)
{
    m_toolbar = tb;
    m_buttons.clear();
    if (!tb)
        return;
    // The key stored as data is what toolButton searches for. The action is created by the toolbar
    // and is its child, which is what rebuildShownToolbar checks before deleting it. `m_buttons`
    // holds guarded pointers, so a deleted button reads as null there.
    const auto add = [&](const char* k, const QString& text, const QString& tip) {
        QAction* button = tb->addAction(text);
        button->setData(key(k));
        button->setToolTip(tip);
        m_buttons << button;
        return button;
    };
    tb->addSeparator();
    add(Key::ChangeReport, QStringLiteral("Change"), QStringLiteral("Change Report"));
    QAction* exportButton = add(Key::RtfExport, QStringLiteral("Export"), QStringLiteral("Export to Rich Text File"));
    // Made once and owned by the window, so it outlives the buttons, which are created anew with
    // each toolbar.
    if (!m_exportMenu) {
        m_exportMenu = new QMenu(this);
        const std::pair<const char*, const char*> items[] = {
            {Key::TextExport, "Export to Text"},         {Key::RtfExport, "Export to Rich Text File"},
            {Key::PdfExport, "Export to PDF File"},      {Key::HtmlExport, "Export to HTML File"},
            {Key::ExcelExport, "Export to Excel File"}};
        for (const auto& [k, text] : items) {
            QAction* item = m_exportMenu->addAction(QString::fromLatin1(text));
            item->setData(key(k));
            item->setProperty("tag", key(k));
        }
    }
    exportButton->setMenu(m_exportMenu);
    // The formats in sight: an arrow beside the button opens them at once
    // (the button itself still exports rich text).
    if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(exportButton)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    add(Key::Print, QStringLiteral("Print"), QStringLiteral("Print Current Report"));
    tb->addSeparator();
    add(Key::NewGraph, QStringLiteral("Graph"), QStringLiteral("New Graph"));
    add(Key::Format, QStringLiteral("Format"), QStringLiteral("Format current report"));
    // In other groups these two buttons do not exist, and a lookup of their keys gives null.
    if (isPortfolio()) {
        tb->addSeparator();
        add(Key::WhatIf, QStringLiteral("What-If"), QStringLiteral("Add What-If Position"));
        add(Key::NoWhatIf, QStringLiteral("No What-If"), QStringLiteral("Remove All What-If Positions"));
    }
    EnableReportItems(true);
}

// Gives null for a key without a button and skips buttons already deleted with their toolbar.
QAction* ReportParent::toolButton(const QString& k) const
{
    for (const QPointer<QAction>& button : m_buttons)
        if (button && button->data().toString() == k)
            return button;
    return nullptr;
}

void ReportParent::setCommandEnabled(const char* k, bool on)
{
    if (QAction* button = toolButton(key(k)))
        button->setEnabled(on);
}

// A graph is made from the report on the current tab, so a graph tab or an empty window gives
// false here. The report must also have its `ARReport()` and be of a group and kind that allows
// charts.
bool ReportParent::canMakeGraph() const
{
    const Reports* report = currentReport();
    if (!report || !report->ARReport())
        return false;
    if (!ReportAllowsCharts(report->ReportGroup(), report->ReportType()))
        return false;
    // Without the graph editor only the default portfolio charts can be made.
    return bool(m_services.editGraph) || (isPortfolio() && HasDefaultChart(report->ReportType()));
}

// Decides for the current tab whether Format is offered; tbFormat asks again before it acts.
// Without the `formatReport` service the answer is false for graph tabs too.
bool ReportParent::canFormat() const
{
    if (!m_services.formatReport)
        return false;
    // This is -1 when the window has no tabs, so it is tested before it is used as an index into
    // `m_contents`.
    const int index = currentTab();
    // Neither a deleted report nor a graph of it has a definition left to edit.
    if (index < 0 || m_contents[size_t(index)].deleted)
        return false;
    if (const Reports* report = reportAt(index)) {
        // The definition is looked up at each call, since it can disappear while the tab is open.
        // With no `mayFormat` service, an existing definition may be formatted.
        const ReportDef* definition = definitionOf(report->ReportID());
        return definition && (!m_services.mayFormat || m_services.mayFormat(*definition));
    }
    return chartAt(index) && bool(m_services.editGraph);
}

// Sets the states of toolbar buttons and menu items from the current tab. It runs after each
// change of tab, build or menu, and works out everything afresh rather than adjusting the earlier
// states.
void ReportParent::EnableReportItems(bool bEnabled)
{
    // While tbLoad adds its reports, each AddReport would come through here. Those calls are
    // skipped, and tbLoad makes one call for the tab shown after it has cleared the flag.
    if (m_inLoad)
        return;
    Reports* report = currentReport();
    const bool allows = report && ReportAllowsCharts(report->ReportGroup(), report->ReportType());
    // `states.whatIf` must be false when there is no report: the portfolio branch below relies on
    // it before it uses `report`.
    const ReportItemStates states = ReportItemsFor(bEnabled, report != nullptr, allows);
    const bool newGraph = states.newGraph && canMakeGraph();
    if (isPortfolio()) {
        // A report built without the position engine takes no what-if positions.
        const bool whatIf = states.whatIf && report->output().canWhatIf();
        setCommandEnabled(Key::WhatIf, whatIf);
        setCommandEnabled(Key::NoWhatIf, whatIf);
    }
    setCommandEnabled(Key::NewGraph, newGraph);
    // The toolbar's Export button carries the rich-text key, so this switches the button for all
    // the formats in its menu.
    setCommandEnabled(Key::RtfExport, states.exports);
    // What this program cannot do yet is not offered.
    setCommandEnabled(Key::ChangeReport, bool(m_services.selectReports));
    setCommandEnabled(Key::Format, canFormat());
    // Null before GoMenu has run and after StopUnload; the toolbar buttons are handled without it.
    if (m_menus) {
        setItemEnabled(m_menus->mnSubMenu2, 0, newGraph);
        setItemEnabled(m_menus->mnSubMenu2, 1, states.bars);
        setItemEnabled(m_menus->mnSubMenu2, 2, states.bars);
        setItemEnabled(m_menus->mnMenu, 8, states.exports);
        setItemEnabled(m_menus->mnMenu, 3, bool(m_services.selectReports));
        setItemEnabled(m_menus->mnMenu, 12, canFormat());
    }
}

// Fills the reports menu in one of two ways: a portfolio window sorts its reports under three
// headings, another listed group uses the plain list. Each way hides the other's entries, since
// the same menus may have been filled for a different group before.
void ReportParent::GoReportsMenu(shell::ReportMenus& menus)
{
    // Stored before anything else because loadPortfolioMenus works on this member, not on the
    // argument.
    m_reportMenus = &menus;
    if (!menus.mnReports)
        return;
    menus.mnReports->setTitle(QStringLiteral("Pe&rspectives"));
    menus.mnReports->menuAction()->setVisible(true);
    const bool listed = isReportGroup(m_group) && m_group != code(ReportGroupKind::Other);
    if (listed) {
        const ReportGroupKind group = ReportGroupKind(m_group);
        if (isPortfolio()) {
            QStringList names;
            QList<qint32> ids;
            if (m_services.standards)
                m_services.standards(group, names, ids);
            loadPortfolioMenus(names, ids);
            for (QAction* slot : menus.mnShowReports)
                if (slot)
                    slot->setVisible(false);
        } else {
            if (m_services.fillReportsMenu)
                m_services.fillReportsMenu(menus, group);
            for (QMenu* head : {menus.mnRptGroup1, menus.mnRptGroup2, menus.mnRptGroup3})
                if (head)
                    head->menuAction()->setVisible(false);
        }
    }
    // The Managerial group has its list filled above, yet the menu stays disabled for it, as it
    // does for groups that are not listed.
    menus.mnReports->setEnabled(listed && m_group != code(ReportGroupKind::Managerial));
}

// `names` and `ids` run in parallel: entry i of both describes one report.
void ReportParent::loadPortfolioMenus(const QStringList& names, const QList<qint32>& ids)
{
    if (!m_reportMenus)
        return;
    shell::ReportMenus& menus = *m_reportMenus;
    QList<ReportKind> types;
    for (qint32 id : ids) {
        const ReportDef* definition = definitionOf(id);
        // A report without a definition still gets an entry, of kind -1, so that `types` keeps the
        // same length and order as `ids`.
        types << (definition ? definition->ReportType() : ReportKind{-1});
    }
    const PerspectiveMenus sorted = SortIntoPerspectives(names, ids, types);
    const QString titles[] = {QStringLiteral("Open/Closed"), QStringLiteral("Activity"), QStringLiteral("Other")};
    QMenu* heads[] = {menus.mnRptGroup1, menus.mnRptGroup2, menus.mnRptGroup3};
    // Index i ties together the title, the menu and the sorted list: 0 is Open/Closed, 1 Activity
    // and 2 Other.
    for (int i = 0; i < 3; ++i) {
        QMenu* head = heads[i];
        if (!head)
            continue;
        head->setTitle(titles[i]);
        // tbReport returns at once on this tag. An empty tag would instead be taken as the request
        // for more reports.
        head->menuAction()->setData(key(Key::PerspectiveHead));
        head->menuAction()->setVisible(true);
        // Without this, filling the menu again after a new run would add the reports a second
        // time.
        head->clear();
        for (const PerspectiveEntry& entry : sorted[size_t(i)]) {
            QAction* item = head->addAction(plainMenuText(entry.name));
            // The id travels as decimal text, which tbReport turns back into a number: report 57
            // is stored as "57", while its tab is keyed "57R".
            item->setData(QString::number(entry.id));
        }
    }
    if (menus.separator)
        menus.separator->setVisible(false);
    if (menus.moreReports)
        menus.moreReports->setVisible(false);
}

// An entry of a button's drop-down menu acts through its key alone, exactly as a button with that
// key does.
void ReportParent::tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag)
{
    (void)nIndex, (void)sTag;
    tbClick(sKey);
}

// Routes a key to its command. Export keys are recognised first, by a format number of 0 or more;
// other keys are compared one by one, and an unknown key does nothing. On a graph tab `report` is
// null, so exporting, saving and printing are skipped there.
void ReportParent::tbClick(const QString& sKey)
{
    Reports* report = currentReport();
    const int format = ExportFormatOfKey(sKey);
    if (format >= 0) {
        if (report)
            report->output().tbExport(format);
    } else if (sKey == QLatin1String(Key::WhatIf)) {
        addWhatIf();
    } else if (sKey == QLatin1String(Key::NoWhatIf)) {
        removeWhatIfs();
    } else if (sKey == QLatin1String(Key::ChangeReport)) {
        tbNew();
    } else if (sKey == QLatin1String(Key::Save)) {
        if (report)
            report->output().tbSave();
    } else if (sKey == QLatin1String(Key::Print)) {
        if (report)
            report->output().tbPrint();
    } else if (sKey == QLatin1String(Key::PrintSetup)) {
        if (report)
            report->output().tbPrintSetup();
    } else if (sKey == QLatin1String(Key::NewGraph)) {
        tbGraph();
    } else if (sKey == QLatin1String(Key::PatternBar)) {
        toggleBar(true);
    } else if (sKey == QLatin1String(Key::PaletteBar)) {
        toggleBar(false);
    } else if (sKey == QLatin1String(Key::Format)) {
        tbFormat();
    }
}

// Rebuilds the current tab only when tbWhatIf returns true. ReloadReport then records the engine's
// new what-if list for this tab. If two tabs were built on the list {4} and entry 5 is added from
// the first, the first now holds {4, 5}; the second still holds {4}, which refreshContent finds
// different when that tab is selected.
void ReportParent::addWhatIf()
{
    Reports* report = currentReport();
    if (!isPortfolio() || !report || !report->output().tbWhatIf())
        return;
    // The other tabs see the engine's new state when they are next shown.
    ReloadReport(report->ReportID());
}

// A report built without the position engine has nothing to remove and is left as it is.
void ReportParent::removeWhatIfs()
{
    Reports* report = currentReport();
    if (!isPortfolio() || !report || !report->run().engine())
        return;
    report->output().tbRemoveWhatIfs();
    ReloadReport(report->ReportID());
}

// Replaces the window's run by a newly selected one. The selection comes before anything is
// cleared, so cancelling it leaves the tabs untouched.
void ReportParent::tbNew()
{
    if (!m_services.selectReports || !isReportGroup(m_group))
        return;
    // The user's id is passed on only if the present run was made by user; otherwise the selection
    // gets -1.
    const int userId = m_params && m_params->ByUser ? m_params->UserID : -1;
    std::shared_ptr<shell::ReportParameters> chosen =
        m_services.selectReports(ReportGroupKind(m_group), this, userId);
    if (!chosen)
        return;
    // ClearOld resets `m_params`, so this copy keeps the earlier run's parameters alive for the
    // way back.
    const std::shared_ptr<shell::ReportParameters> before = m_params;
    const int beforeGroup = m_group;
    ClearOld();
    tbLoad(chosen->ReportGroup, true, QVariant::fromValue(chosen));
    // Going back means running the earlier reports again from their parameters, because ClearOld
    // has already deleted their tabs. Graph tabs do not return, as tbLoad adds reports only. If
    // there was no earlier run, the window stays empty.
    if (showsNothing() && before) {
        // The new run has said why it shows nothing; the window shows what
        // it showed before rather than stay empty.
        ClearOld();
        tbLoad(beforeGroup, true, QVariant::fromValue(before));
    }
    // The new run may belong to another group, and both menus depend on `m_group`, so they are
    // filled again after tbLoad has set it.
    if (m_menus)
        GoMenu(*m_menus);
    if (m_reportMenus)
        GoReportsMenu(*m_reportMenus);
    EnableReportItems(true);
}

// Handles both kinds of tab: a report goes to the designer, a graph to formatGraph.
void ReportParent::tbFormat()
{
    const int index = currentTab();
    // Tested ahead of canFormat, which would also refuse a missing definition but without telling
    // the user why.
    if (const Reports* shown = reportAt(index); shown && m_services.formatReport && !definitionOf(shown->ReportID())) {
        // Deleted since the run (Select Report's Delete): the command was
        // enabled while the report still existed.
        showMessage(QStringLiteral("The report could not be found. It may have been deleted."));
        // canFormat now finds no definition, so this call turns the Format command off.
        EnableReportItems(true);
        return;
    }
    if (!canFormat())
        return;
    if (Reports* report = reportAt(index)) {
        const qint32 id = report->ReportID();
        ReportDef* definition = definitionOf(id);
        // No reload is needed here: designSaved goes through the open report windows, this one
        // included, and each rebuilds its own tab of the report.
        if (definition && m_services.formatReport(*definition))
            designSaved(ReportGroupKind(m_group), id);
        return;
    }
    // Reached only with a chart on the current tab, since canFormat has refused a tab with neither
    // report nor chart.
    formatGraph(index);
}

} // namespace tavrell::reports
