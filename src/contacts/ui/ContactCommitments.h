#pragma once

#include "controls/ui/DetailGrid.h"

#include <functional>

class QWidget;

namespace tavrell::contacts {

/// The list of a contact's commitments on the contact view's commitments
/// panel, as the view drives it. The program hands the view a maker of it
/// (`ContactsServices::makeCommitments`); the list itself belongs to the
/// schedule, which the view does not know.
class ContactCommitments : public controls::DetailGrid {
public:
    /// The list's widget, placed on the panel by the view.
    virtual QWidget* widget() = 0;
    /// Lists the commitments of contact `id` (-1: none) and fills the list.
    virtual void showContact(int id) = 0;

    /// How many rows the list reads at a time as the user scrolls.
    virtual void setBatchSize(int rows) = 0;

    /// Called after a command of the list wrote a contact-history entry;
    /// the view refreshes its history panel on it.
    std::function<void()> historyChanged;
    /// Called after a command of the list added, changed or deleted a
    /// commitment; the view shows the next commitment's day on the panel.
    std::function<void()> commitmentsChanged;
    /// Called when the selection or the user's access changed: whether the
    /// user may add commitments, and whether one is selected.
    std::function<void(bool access, bool selected)> validChanged;
};

} // namespace tavrell::contacts
