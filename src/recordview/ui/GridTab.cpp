/*
 * Builds one grid on a tab page from the callbacks of its set-up and feeds it the id of the record
 * shown. `make` has to run first: until then `bind`, `recheck` and `command` find no grid and do
 * nothing. Each bind asks again for access and visibility before it hands over the owner.
 */
#include "recordview/ui/GridTab.h"

#include "controls/ui/genGrid.h"
#include "foundation/Visibility.h"

#include <QLayout>

namespace tavrell::recordview {

GridTab::GridTab(DBase& db, ChangeStamps& stamps, GridTabSetUp setUp)
    : m_db(db), m_stamps(stamps), m_setUp(std::move(setUp))
{
}

void GridTab::make(QWidget* page)
{
    auto* grid = new controls::genGrid(m_db, m_stamps, page);
    grid->setObjectName(m_setUp.name);
    // A record view's buttons lie below its tabs, not in the grid's foot.
    grid->setFootRoom(0);
    // The set-up runs first, so the help topic and access given below override its own.
    if (m_setUp.setUp)
        m_setUp.setUp(*grid);
    if (m_setUp.helpContext != 0)
        grid->setHelpContextIDKelv(m_setUp.helpContext);
    if (m_setUp.access)
        grid->setHasAccess(m_setUp.access());
    grid->AddCaptions();
    // Set before `made` runs, so that code called from there already reaches the grid through
    // `grid()`.
    m_grid = grid;
    if (m_setUp.made)
        m_setUp.made(*grid);
    page->layout()->addWidget(grid);
    grid->show();
}

bool GridTab::bind(int id)
{
    if (!m_grid)
        return false;
    // For id 0, Clear and Keep both return false; Bind falls through, sets owner 0 and returns
    // true.
    if (id == 0 && m_setUp.withoutRecord != GridTabSetUp::NoRecord::Bind) {
        if (m_setUp.withoutRecord == GridTabSetUp::NoRecord::Clear)
            m_grid->Clear();
        return false;
    }
    if (m_setUp.access)
        m_grid->setHasAccess(m_setUp.access());
    if (m_setUp.visibility)
        if (const std::optional<Visibility> visibility = m_setUp.visibility())
            m_grid->model()->setVisibility(*visibility);
    setOwner(id);
    return true;
}

void GridTab::setOwner(int id)
{
    m_grid->SetOwnerid(id);
}

void GridTab::recheck()
{
    if (m_grid)
        m_grid->CheckStatus();
}

void GridTab::command(TabButton button)
{
    if (!m_grid || runRowCommand(*m_grid, button))
        return;
    switch (button) {
    case TabButton::Extra:
        m_grid->Extra();
        break;
    case TabButton::Extra2:
        if (m_setUp.extra2)
            m_setUp.extra2(*m_grid);
        break;
    default:
        break;
    }
}

QWidget* GridTab::content() const
{
    return m_grid;
}

} // namespace tavrell::recordview
