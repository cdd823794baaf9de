#pragma once

#include "foundation/Kinds.h"

#include <QVariant>

namespace tavrell {
class ChangeStamps;
}
namespace tavrell::recordview {

/// Keeps the change stamp of one kind of record as a view last saw it, so
/// that the view reads again only what another window or workstation
/// changed meanwhile (on activation, when a tab is shown again).
class StampWatcher {
public:
    /// Takes the stamp as it is now.
    StampWatcher(ChangeStamps& stamps, ChangeKind kind);

    /// True, once, when the stamp moved since it was last seen; it is seen now.
    bool moved();
    /// The view itself changed records of this kind: the stamp is moved for
    /// every other view and seen by this one.
    void stampOwnChange();
    /// Takes the stamp as it is now (a writer stamped it for the view).
    void note();

    ChangeKind kind() const { return m_kind; }

private:
    ChangeStamps& m_stamps;
    ChangeKind m_kind;
    QVariant m_seen;
};

} // namespace tavrell::recordview
