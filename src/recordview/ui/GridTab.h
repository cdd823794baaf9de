#pragma once

#include "foundation/Visibility.h"
#include "recordview/ui/RecordTabs.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavrell {
class ChangeStamps;
class DBase;
}
namespace tavrell::controls {
class genGrid;
}
namespace tavrell::recordview {

/// How a record view wants one of its grid tabs: the grid's set-up (table,
/// owner column, columns: the view's existing set-up function) and what is
/// asked again each time the grid is bound.
struct GridTabSetUp {
    /// The grid's object name (the name the view's tests and help know it by).
    QString name;
    /// Lays the grid out: `InitGrid`, its columns, captions of its extras.
    std::function<void(controls::genGrid& grid)> setUp;
    /// The help topic; 0 leaves the set-up's.
    int helpContext = 0;
    /// Whether the user may change the rows, asked when made and at each
    /// bind; unset: the grid keeps what its set-up gave it.
    std::function<bool()> access;
    /// The rows the user may see, handed to the grid at each bind; unset or
    /// nullopt: the set-up's.
    std::function<std::optional<Visibility>()> visibility;
    /// The view's connections to the grid made (Valid, the extras, Changed).
    std::function<void(controls::genGrid& grid)> made;
    /// What `TabButton::Extra2` does on this tab; unset: nothing.
    std::function<void(controls::genGrid& grid)> extra2;
    /// What a record not saved yet (id 0) does to the grid.
    enum class NoRecord {
        Clear,  ///< emptied, the tab left unbound
        Keep,   ///< left as it is, unbound
        Bind,   ///< handed owner 0 like any record
    } withoutRecord = NoRecord::Clear;
};

/// A tab holding one record grid (`genGrid`) of the rows owned by the record
/// shown: New, Edit, Delete and Extra are the grid's Add, Edit, Delete and
/// Extra.
class GridTab : public TabPage {
public:
    GridTab(DBase& db, ChangeStamps& stamps, GridTabSetUp setUp);

    /// The grid, once made.
    controls::genGrid* grid() const { return m_grid; }

    void make(QWidget* page) override;
    bool bind(int id) override;
    void recheck() override;
    void command(TabButton button) override;
    QWidget* content() const override;

protected:
    /// Hands the grid record `id`'s rows (a kind that keeps something of the
    /// grid across a bind overrides it).
    virtual void setOwner(int id);

private:
    DBase& m_db;
    ChangeStamps& m_stamps;
    GridTabSetUp m_setUp;
    controls::genGrid* m_grid = nullptr;
};

} // namespace tavrell::recordview
