/*
 * Shows a record's user-defined fields in a tab, passing the grid the owner, access and record id
 * that the set-up's callbacks and `bind` supply. `make` creates the grid; before that, `bind`
 * reports unbound and `recheck` and `command` do nothing.
 */
#include "recordview/ui/UserFieldsTab.h"

#include "controls/ui/UDF.h"
#include "foundation/Session.h"
#include "foundation/ui/FlexGrid.h"

#include <QLayout>

namespace tavrell::recordview {

UserFieldsTab::UserFieldsTab(controls::UDFMaster& master, DBase& db, const Session& session, UserFieldsTabSetUp setUp)
    : m_master(master), m_db(db), m_session(session), m_setUp(std::move(setUp))
{
}

void UserFieldsTab::make(QWidget* page)
{
    auto* fields = new controls::UDF(m_master, m_db, m_session, page);
    fields->setObjectName(m_setUp.name);
    fields->setParentTable(m_setUp.table);
    // A record view's buttons lie below its tabs, not in the list's foot.
    fields->gridUDF()->setFootRoom(0);
    if (m_setUp.access)
        fields->setHasAccess(m_setUp.access());
    if (m_setUp.helpContext != 0)
        fields->setHelpContextIDKelv(m_setUp.helpContext);
    fields->AddCaptions();
    m_fields = fields;
    // `m_fields` is already set, so the hook can also reach the grid through `fields()`.
    if (m_setUp.made)
        m_setUp.made(*fields);
    // The page must have its layout before `make` runs.
    page->layout()->addWidget(fields);
    fields->show();
}

bool UserFieldsTab::bind(int id)
{
    if (!m_fields)
        return false;
    // Asked even for id 0, so the callback can refuse an unsaved record too; without one, the
    // session's user owns the fields.
    const std::optional<int> owner = m_setUp.owner ? m_setUp.owner(id) : std::optional<int>(m_session.userId());
    if (!owner)
        return false;
    if (id == 0) {
        if (m_setUp.clearWithoutRecord)
            m_fields->Clear();
        // Staying unbound makes the next showing call `bind` again instead of `recheck`.
        return false;
    }
    if (m_setUp.access)
        m_fields->setHasAccess(m_setUp.access());
    if (m_staleDefinitions) {
        m_fields->RefillStruct();
        // Cleared only after the refill returns: if it throws, the next bind tries again.
        m_staleDefinitions = false;
    }
    m_fields->setCurrentUserId(*owner);
    // With owner 5 chosen but 3 stored, the grid gets 5 as current user and 3 as the values'
    // owner.
    m_fields->setValuesOwner(m_setUp.storedOwner ? m_setUp.storedOwner(id) : *owner);
    m_fields->setId(id);
    return true;
}

void UserFieldsTab::recheck()
{
    if (m_fields)
        m_fields->CheckStatus();
}

void UserFieldsTab::command(TabButton button)
{
    if (!m_fields)
        return;
    switch (button) {
    case TabButton::New:
        m_fields->Add();
        break;
    case TabButton::Edit:
        m_fields->Edit();
        break;
    case TabButton::Delete:
        m_fields->Delete();
        break;
    default:
        break;
    }
}

QWidget* UserFieldsTab::content() const
{
    return m_fields;
}

} // namespace tavrell::recordview
