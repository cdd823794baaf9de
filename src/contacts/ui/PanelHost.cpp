/*
 * Places a panel's content on its tab page or in the snapshot window and hands contact ids on to
 * it. The commitments list exists only after make, so until then bind returns false and the other
 * calls do nothing. The files panel gets its widget ready made.
 */
#include "contacts/ui/PanelHost.h"

#include "contacts/ui/ContactCommitments.h"

#include <QWidget>

namespace tavrell::contacts {

using recordview::TabButton;

PanelHost::PanelHost(std::unique_ptr<recordview::TabPage> content, std::function<QWidget*()> snapshot,
                     std::function<void(QWidget* content)> placed)
    : m_content(std::move(content)), m_snapshot(std::move(snapshot)), m_placed(std::move(placed))
{
}

void PanelHost::make(QWidget* page)
{
    m_content->make(page);
    QWidget* made = m_content->content();
    if (!made)
        return;
    // The snapshot's windows are laid out by the view; the page's layout
    // lets go of the content as it moves.
    if (QWidget* window = m_snapshot ? m_snapshot() : nullptr) {
        made->setParent(window);
        // In Qt setParent hides the widget, so without this call the moved content would stay
        // invisible.
        made->show();
    }
    if (m_placed)
        m_placed(made);
}

void CommitmentsTab::make(QWidget* page)
{
    if (m_makeList)
        m_list = m_makeList(page);
}

bool CommitmentsTab::bind(int id)
{
    // An empty m_visible counts as permission, and id 0 never reaches the list.
    if (!m_list || id == 0 || (m_visible && !m_visible()))
        return false;
    m_list->showContact(id);
    return true;
}

void CommitmentsTab::recheck()
{
    if (m_list && (!m_visible || m_visible()))
        m_list->CheckStatus();
}

void CommitmentsTab::command(TabButton button)
{
    if (m_list)
        recordview::runRowCommand(*m_list, button);
}

QWidget* CommitmentsTab::content() const
{
    return m_list ? m_list->widget() : nullptr;
}

bool FilesTab::bind(int id)
{
    if (id == 0)
        return false;
    m_load(id);
    return true;
}

} // namespace tavrell::contacts
