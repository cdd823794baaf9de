#pragma once

#include <QObject>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <map>
#include <memory>

class QTabWidget;

namespace tavrell {
class DbError;
}
namespace tavrell::controls {
class DetailGrid;
}
namespace tavrell::recordview {

/// The buttons below a record view's tabs, by what they ask of the tab
/// shown; a view shows and captions them per tab.
enum class TabButton : int { New, Edit, Delete, Extra, Extra2, Print, SelectReports };
inline constexpr int TabButtonCount = 7;

/// Runs New, Edit or Delete on a tab's list (its Add, Edit and Delete);
/// false for another button, which the tab's kind answers itself.
bool runRowCommand(controls::DetailGrid& list, TabButton button);

/// The content of one tab: made the first time its tab is shown, bound to
/// the record shown when its tab is shown, asked to look at its change stamp
/// when shown again. A kind of content (a grid, the user fields, the plan
/// ...) is one class that every view having it uses.
class TabPage {
public:
    virtual ~TabPage() = default;
    /// Makes the content into `page` (its layout holds it); called once.
    virtual void make(QWidget* page) = 0;
    /// Shows the rows of record `id` (0: a record not saved yet). False when
    /// the tab is left unbound (nothing to show yet, or the user was sent to
    /// another tab): it is bound again when next shown.
    virtual bool bind(int id) = 0;
    /// Reads the rows again when the change stamp they follow moved.
    virtual void recheck() = 0;
    /// A button below the tabs was clicked while this tab is shown.
    virtual void command(TabButton button) { (void)button; }
    /// The content's widget, once made (for enabling it); null before.
    virtual QWidget* content() const = 0;
};

/// The tabs of a record view by their ids (a view's typed ids are kept in
/// `TypedRecordTabs`; a tab's id need not be its index, a view may leave
/// tabs out). It makes a tab's content when the tab is first shown (or asked
/// for with `make`), binds it to the record shown when it is shown, and only
/// has it look at its change stamp when it is shown again while still bound;
/// showing another record unbinds every tab and binds the shown one. The
/// buttons below the tabs reach the shown tab's content, a click while the
/// same button's command still runs being ignored.
class RecordTabs : public QObject {
    Q_OBJECT
public:
    /// How a bound tab answers being shown again.
    enum class Reshow {
        Recheck,           ///< look at its change stamp (`TabPage::recheck`)
        Rebind,            ///< read again (another workstation may have written meanwhile)
        RebindWhenChosen,  ///< read again when the user chooses it; `refresh` only rechecks
    };

    explicit RecordTabs(QTabWidget* tabs, QObject* parent = nullptr);
    ~RecordTabs() override;

    /// Adds `page` to the strip as tab `id` under `caption`, with its content
    /// (none for a tab whose fields are kept with the record's header).
    void add(int id, QWidget* page, const QString& caption, std::unique_ptr<TabPage> content,
             Reshow reshow = Reshow::Recheck);

    /// Called when the shown tab changed, before its content is made and bound
    /// (the view sets up its buttons there); `previous` is -1 at the first.
    std::function<void(int previous, int current)> changing;
    /// The record a tab shown by the user is bound to; unset: the one last
    /// given to `showRecord`. A view whose record changes before it tells
    /// the tabs (and moves the strip meanwhile) hands its id here.
    std::function<int()> shownRecord;
    /// Shows a database error met while making, binding or rechecking.
    std::function<void(const DbError& error)> showError;

    /// The id of the tab shown; -1 for none.
    int current() const;
    /// Shows the tab `id` when the strip has it and it is visible.
    void show(int id);
    /// Whether the strip has tab `id` and lets the user choose it (visible
    /// and enabled).
    bool offers(int id) const;
    /// The strip's index of tab `id`; -1 when the view left it out.
    int indexOf(int id) const;
    QWidget* page(int id) const;
    /// The content added for tab `id` (made or not); null for none.
    TabPage* content(int id) const;
    /// The content of tab `id`, made now when it was not yet.
    TabPage* make(int id);
    /// Whether tab `id`'s content shows the record shown.
    bool bound(int id) const;
    /// The record the tabs show.
    int record() const { return shownRecord ? shownRecord() : m_record; }

    /// Record `id` is shown (0: a new one not saved yet), or a new record was
    /// saved: every tab is unbound, the shown one bound at once.
    void showRecord(int id);
    /// The view was shown again: the shown tab is made, bound when it is not,
    /// else asked to look at its stamp (or read again, by its `Reshow`).
    void refresh();
    /// Whether every tab counts as shown (a presentation showing every
    /// page at once): `showRecord` and `refresh` then make and bind or
    /// recheck them all, in the order of their ids.
    void setShowAll(bool all) { m_showAll = all; }
    /// Tab `id` is read again when next shown.
    void unbind(int id);
    void unbindAll();
    /// Runs `button` on the shown tab's content.
    void click(TabButton button);

private:
    struct Entry {
        QWidget* page = nullptr;
        std::unique_ptr<TabPage> content;
        Reshow reshow = Reshow::Recheck;
        bool made = false;
        bool bound = false;
    };
    void tabChanged(int index);
    /// Makes the tabs shown and binds them to `recordId` (or rechecks them);
    /// `chosen` when the user chose the tab.
    void shown(int recordId, bool chosen = false);
    void showTab(int tab, int recordId, bool chosen);
    int idAt(int index) const;
    Entry* entry(int id);
    void report(const DbError& error) const;
    /// Puts the widgets a content made on `page` right after the tab bar in
    /// the window's Tab order, before the buttons below the tabs.
    void followTabBar(QWidget* page);

    QTabWidget* m_tabs;
    std::map<int, Entry> m_entries;
    std::array<bool, TabButtonCount> m_busy{};
    int m_shown = -1;
    int m_record = 0;
    bool m_adding = false;
    bool m_showAll = false;
};

/// `RecordTabs` under a view's own enumeration of its tabs (the tab's number
/// in the strip, the number a script's "Change Folder" step stores).
template <typename Id>
class TypedRecordTabs {
public:
    TypedRecordTabs(QTabWidget* tabs, QObject* parent) : m_tabs(new RecordTabs(tabs, parent)) {}

    RecordTabs& tabs() const { return *m_tabs; }
    void add(Id id, QWidget* page, const QString& caption, std::unique_ptr<TabPage> content = {},
             RecordTabs::Reshow reshow = RecordTabs::Reshow::Recheck)
    {
        m_tabs->add(int(id), page, caption, std::move(content), reshow);
    }
    /// `RecordTabs::changing` under the view's ids (no previous tab at the first).
    void onChanging(std::function<void(std::optional<Id> previous, Id current)> changing)
    {
        m_tabs->changing = [changing = std::move(changing)](int previous, int current) {
            changing(previous < 0 ? std::nullopt : std::optional<Id>(Id(previous)), Id(current));
        };
    }
    /// The tab shown; `fallback` when none is.
    Id current(Id fallback) const
    {
        const int id = m_tabs->current();
        return id < 0 ? fallback : Id(id);
    }
    int indexOf(Id id) const { return m_tabs->indexOf(int(id)); }
    void show(Id id) { m_tabs->show(int(id)); }
    QWidget* page(Id id) const { return m_tabs->page(int(id)); }
    TabPage* make(Id id) { return m_tabs->make(int(id)); }
    bool bound(Id id) const { return m_tabs->bound(int(id)); }
    void unbind(Id id) { m_tabs->unbind(int(id)); }
    /// The content of tab `id` as its kind; null for a tab without one or of another kind.
    template <class Kind>
    Kind* content(Id id) const
    {
        return dynamic_cast<Kind*>(m_tabs->content(int(id)));
    }

private:
    RecordTabs* m_tabs;
};

} // namespace tavrell::recordview
