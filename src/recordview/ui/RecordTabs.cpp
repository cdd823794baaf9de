#include "recordview/ui/RecordTabs.h"

#include "controls/ui/DetailGrid.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"

#include <QTabBar>
#include <QTabWidget>
#include <vector>

namespace tavrell::recordview {

bool runRowCommand(controls::DetailGrid& list, TabButton button)
{
    switch (button) {
    case TabButton::New:
        list.Add();
        return true;
    case TabButton::Edit:
        list.Edit();
        return true;
    case TabButton::Delete:
        list.Delete();
        return true;
    default:
        return false;
    }
}

RecordTabs::RecordTabs(QTabWidget* tabs, QObject* parent) : QObject(parent), m_tabs(tabs)
{
    connect(tabs, &QTabWidget::currentChanged, this, &RecordTabs::tabChanged);
}

RecordTabs::~RecordTabs() = default;

void RecordTabs::add(int id, QWidget* page, const QString& caption, std::unique_ptr<TabPage> content, Reshow reshow)
{
    Entry& e = m_entries[id];
    e.page = page;
    e.content = std::move(content);
    e.reshow = reshow;
    // The first tab added becomes the shown one without being made: the view
    // is still being built; it makes or binds its first tab itself.
    m_adding = true;
    m_tabs->addTab(page, caption);
    m_adding = false;
    m_shown = current();
}

int RecordTabs::idAt(int index) const
{
    const QWidget* p = index >= 0 ? m_tabs->widget(index) : nullptr;
    if (!p)
        return -1;
    for (const auto& [id, e] : m_entries)
        if (e.page == p)
            return id;
    return -1;
}

int RecordTabs::current() const
{
    return idAt(m_tabs->currentIndex());
}

int RecordTabs::indexOf(int id) const
{
    const auto it = m_entries.find(id);
    return it != m_entries.end() ? m_tabs->indexOf(it->second.page) : -1;
}

bool RecordTabs::offers(int id) const
{
    const int index = indexOf(id);
    return index >= 0 && m_tabs->isTabVisible(index) && m_tabs->isTabEnabled(index);
}

void RecordTabs::show(int id)
{
    const int index = indexOf(id);
    if (index >= 0 && m_tabs->isTabVisible(index))
        m_tabs->setCurrentIndex(index);
}

QWidget* RecordTabs::page(int id) const
{
    const auto it = m_entries.find(id);
    return it != m_entries.end() ? it->second.page : nullptr;
}

TabPage* RecordTabs::content(int id) const
{
    const auto it = m_entries.find(id);
    return it != m_entries.end() ? it->second.content.get() : nullptr;
}

RecordTabs::Entry* RecordTabs::entry(int id)
{
    const auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.content ? &it->second : nullptr;
}

TabPage* RecordTabs::make(int id)
{
    Entry* e = entry(id);
    if (!e)
        return nullptr;
    if (!e->made) {
        // Marked first: a content that fails half-way is not made twice.
        e->made = true;
        try {
            e->content->make(e->page);
        } catch (const DbError& error) {
            report(error);
        }
        followTabBar(e->page);
    }
    return e->content.get();
}

void RecordTabs::followTabBar(QWidget* page)
{
    // Made after the view's boxes and the buttons below the tabs, the
    // content's widgets came last in the window's Tab order: the keyboard
    // went from the tab bar to the buttons and never into the tab's grid.
    if (!page || page->window() != m_tabs->window())
        return; // a content shown in a window of its own keeps that one's order
    QList<QWidget*> made;
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !made.contains(w))
            made << w;
    QWidget* previous = m_tabs->tabBar();
    for (QWidget* w : made) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

bool RecordTabs::bound(int id) const
{
    const auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.bound;
}

void RecordTabs::unbind(int id)
{
    if (Entry* e = entry(id))
        e->bound = false;
}

void RecordTabs::unbindAll()
{
    for (auto& [id, e] : m_entries)
        e.bound = false;
}

void RecordTabs::showRecord(int id)
{
    m_record = id;
    unbindAll();
    shown(id);
}

void RecordTabs::refresh()
{
    shown(record());
}

void RecordTabs::tabChanged(int index)
{
    const int id = idAt(index);
    if (id < 0 || m_adding)
        return;
    const int previous = m_shown;
    m_shown = id;
    if (changing)
        changing(previous, id);
    // The hook may have moved the strip on (that tab was then shown already).
    if (m_tabs->currentIndex() == index)
        shown(record(), true);
}

void RecordTabs::shown(int recordId, bool chosen)
{
    if (!m_showAll) {
        showTab(current(), recordId, chosen);
        return;
    }
    std::vector<int> ids;
    for (const auto& [id, e] : m_entries)
        ids.push_back(id);
    for (const int id : ids)
        showTab(id, recordId, false);
}

void RecordTabs::showTab(int tab, int recordId, bool chosen)
{
    Entry* e = entry(tab);
    if (!e)
        return;
    TabPage* content = make(tab);
    if (!content)
        return;
    const bool reread = e->reshow == Reshow::Rebind || (chosen && e->reshow == Reshow::RebindWhenChosen);
    try {
        if (e->bound && !reread) {
            content->recheck();
            return;
        }
        e->bound = false;
        e->bound = content->bind(recordId);
    } catch (const DbError& error) {
        e->bound = false;
        report(error);
    }
}

void RecordTabs::click(TabButton button)
{
    bool& busy = m_busy[size_t(button)];
    if (busy)
        return;
    Entry* e = entry(current());
    if (!e || !e->made)
        return;
    // Set back however the command ends: an error other than the database's
    // passes on to the application, which tells it, and the button must run
    // again afterwards.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running(busy);
    try {
        e->content->command(button);
    } catch (const DbError& error) {
        report(error);
    }
}

void RecordTabs::report(const DbError& error) const
{
    if (showError)
        showError(error);
    else
        AppMsgBox(error.text(), vbOKOnly | vbExclamation);
}

} // namespace tavrell::recordview
