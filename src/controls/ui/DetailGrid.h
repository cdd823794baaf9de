#pragma once

namespace tavrell::controls {

/// What the grids on the record views' tabs share, so that a view drives
/// each grid the same way. A grid keeps the members that do not apply to it.
class DetailGrid {
public:
    virtual ~DetailGrid() = default;
    virtual void Add() = 0;
    virtual void Edit() = 0;
    virtual void Delete() = 0;
    /// Reloads when the change stamp of the grid's data has moved.
    virtual void CheckStatus() = 0;
    virtual void Clear() {}
    virtual void ClearSelected() {}
    virtual void ReFill(bool requery, bool getAll) { (void)requery, (void)getAll; }
    virtual void AddCaptions() {}
    virtual bool Enabled() const { return true; }
    virtual void setEnabled(bool enabled) { (void)enabled; }
    virtual bool HasAccess() const { return true; }
    virtual int HelpContextIDKelv() const { return 0; }
    virtual void setHelpContextIDKelv(int id) { (void)id; }
    virtual bool Condensed() const { return false; }
    virtual void setCondensed(bool condensed) { (void)condensed; }
    /// Pops up the grid's item menu (for a host's menu button).
    virtual void ShowMenu() {}
};

} // namespace tavrell::controls
