#pragma once

#include "recordview/ui/RecordTabs.h"

#include <functional>
#include <memory>

namespace tavrell::contacts {

class ContactCommitments;

/// A panel of the contact view: its content lives on its tab's page in the
/// folder presentation and in the snapshot window in the other one. The
/// host makes the content (any tab kind) on the page and, while the
/// snapshot is shown, moves it to the window; binding, rechecking and the
/// buttons are the content's.
class PanelHost : public recordview::TabPage {
public:
    /// `snapshot` is the snapshot window while it is shown, else null;
    /// `placed` runs after the content found its home.
    PanelHost(std::unique_ptr<recordview::TabPage> content, std::function<QWidget*()> snapshot,
              std::function<void(QWidget* content)> placed = {});

    recordview::TabPage* panel() const { return m_content.get(); }

    void make(QWidget* page) override;
    bool bind(int id) override { return m_content->bind(id); }
    void recheck() override { m_content->recheck(); }
    void command(recordview::TabButton button) override { m_content->command(button); }
    QWidget* content() const override { return m_content->content(); }

private:
    std::unique_ptr<recordview::TabPage> m_content;
    std::function<QWidget*()> m_snapshot;
    std::function<void(QWidget* content)> m_placed;
};

/// The commitments panel: the contact's commitments in the schedule's list,
/// which the view makes (`makeList`: the list, set up, placed in `parent`)
/// and owns; read only for a user allowed to see them (`visible`).
class CommitmentsTab : public recordview::TabPage {
public:
    CommitmentsTab(std::function<ContactCommitments*(QWidget* parent)> makeList, std::function<bool()> visible)
        : m_makeList(std::move(makeList)), m_visible(std::move(visible))
    {
    }

    void make(QWidget* page) override;
    bool bind(int id) override;
    void recheck() override;
    void command(recordview::TabButton button) override;
    QWidget* content() const override;

private:
    std::function<ContactCommitments*(QWidget* parent)> m_makeList;
    std::function<bool()> m_visible;
    ContactCommitments* m_list = nullptr;
};

/// The files panel: the contact's accounts, projects, billing accounts and
/// related contacts with the comments, made with the view; the view reads
/// them (`load`), checks the selection's commands (`check`) and runs the
/// buttons on them (`run`).
class FilesTab : public recordview::TabPage {
public:
    FilesTab(QWidget* list, std::function<void(int id)> load, std::function<void()> check,
             std::function<void(recordview::TabButton button)> run)
        : m_list(list), m_load(std::move(load)), m_check(std::move(check)), m_run(std::move(run))
    {
    }

    void make(QWidget*) override {}
    bool bind(int id) override;
    void recheck() override { m_check(); }
    void command(recordview::TabButton button) override { m_run(button); }
    QWidget* content() const override { return m_list; }

private:
    QWidget* m_list;
    std::function<void(int id)> m_load;
    std::function<void()> m_check;
    std::function<void(recordview::TabButton button)> m_run;
};

} // namespace tavrell::contacts
