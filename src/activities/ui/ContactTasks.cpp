/*
 * Adapts the task list to the interface through which the contact view drives its commitments.
 * Calls go straight on to one Tasks widget, and that widget's signals come back through the
 * interface's callbacks.
 */
#include "activities/ui/ContactTasks.h"

namespace tavrell::activities {

namespace {

/// The task list as the contact view drives it.
class ContactTasks final : public contacts::ContactCommitments {
public:
    ContactTasks(TasksServices services, QWidget* parent) : m_tasks(new Tasks(std::move(services), parent))
    {
        m_tasks->setBatchSize(15);
        // The connection lives as long as the list, while the lambda uses this adapter: the
        // adapter must still exist whenever the list emits.
        QObject::connect(m_tasks, &Tasks::ChangedHistory, m_tasks, [this] {
            // Tested at each signal, so the host may set or replace the callback after
            // construction; calling an empty std::function would throw.
            if (historyChanged)
                historyChanged();
        });
        QObject::connect(m_tasks, &Tasks::Changed, m_tasks, [this] {
            if (commitmentsChanged)
                commitmentsChanged();
        });
        // The interface takes access and selection alone; the other three values of the signal are
        // dropped.
        QObject::connect(m_tasks, &Tasks::Valid, m_tasks, [this](bool access, bool selected, int, int, bool) {
            if (validChanged)
                validChanged(access, selected);
        });
    }

    QWidget* widget() override { return m_tasks; }
    void showContact(int id) override
    {
        // The person has to be set before the refill, or the query would still run for the contact
        // shown before.
        m_tasks->setPerson(id);
        m_tasks->ReFill(true);
    }
    void Add() override { m_tasks->Add(); }
    void Edit() override { m_tasks->Edit(); }
    void Delete() override { m_tasks->Delete(); }
    void CheckStatus() override { m_tasks->CheckStatus(); }
    void ShowMenu() override { m_tasks->ShowMenu(); }
    void setBatchSize(int rows) override { m_tasks->setBatchSize(rows); }
    void Clear() override { m_tasks->Clear(); }
    void ClearSelected() override { m_tasks->ClearSelected(); }
    void ReFill(bool requery, bool getAll) override { m_tasks->ReFill(requery, getAll); }
    void AddCaptions() override { m_tasks->AddCaptions(); }
    bool Enabled() const override { return m_tasks->Enabled(); }
    void setEnabled(bool enabled) override { m_tasks->setEnabled(enabled); }
    bool HasAccess() const override { return m_tasks->HasAccess(); }
    int HelpContextIDKelv() const override { return m_tasks->HelpContextIDKelv(); }
    void setHelpContextIDKelv(int id) override { m_tasks->setHelpContextIDKelv(id); }
    bool Condensed() const override { return m_tasks->Condensed(); }
    void setCondensed(bool condensed) override { m_tasks->setCondensed(condensed); }

private:
    Tasks* m_tasks; // owned by its parent widget
};

} // namespace

std::unique_ptr<contacts::ContactCommitments> makeContactTasks(TasksServices services, QWidget* parent)
{
    return std::make_unique<ContactTasks>(std::move(services), parent);
}

} // namespace tavrell::activities
