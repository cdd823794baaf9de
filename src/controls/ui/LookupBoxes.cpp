/*
 * Wraps `LUText` fields as `LookupBox`es; the factory keeps `db` by reference, so the database
 * must outlive it and the fields.
 */
#include "controls/ui/LookupBoxes.h"

#include "controls/ui/LUText.h"

namespace tavrell::controls {

namespace {

class LUTextBox : public LookupBox {
public:
    LUTextBox(DBase& db, LookupKind kind, QWidget* parent) : m_field(new LUText(db, parent))
    {
        if (kind == LookupKind::Employee) {
            // The setters only store these flags, so they are set before the drop-down is loaded.
            m_field->setIncludeAll(1);
            m_field->setIncludeNone(1);
        }
        m_field->setLookuptype(kind);
        if (kind == LookupKind::Employee) {
            m_field->LoadEmployeeCombo();
            // A new field's id is 0, which for employees would mean every user.
            m_field->setId(-1);
        }
    }
    QWidget* widget() override { return m_field; }
    int id() const override { return m_field->id(); }
    void setId(int id) override { m_field->setId(id); }
    void keepEmployees(const QSet<int>& userIds) override
    {
        if (m_field->lookuptype() == LookupKind::Employee)
            m_field->KeepEmployees(userIds);
    }

private:
    // Belongs to its Qt parent; destroying this adapter does not delete the widget.
    LUText* m_field;
};

} // namespace

LookupBoxFactory luTextLookupBoxes(DBase& db)
{
    return [&db](LookupKind kind, QWidget* parent) -> std::unique_ptr<LookupBox> {
        return std::make_unique<LUTextBox>(db, kind, parent);
    };
}

} // namespace tavrell::controls
