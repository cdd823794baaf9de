#pragma once

#include "lists/ListCatalogue.h"

#include <QString>

class QWidget;

namespace tavrell::lists {

/// What reaches out from a marketing list to its members: the document,
/// label and envelope merges ("DocMerge", "LabelMerge", "EnvMerge"), e-mail
/// ("Email"), calling the list ("CallList") and loading it into its record
/// view ("LoadList"). The lists view offers a command only while the
/// program's outreach runs it, so that no item ends in nothing.
class ListOutreach {
public:
    virtual ~ListOutreach() = default;
    /// Whether the program runs the command of `key` now.
    virtual bool offers(const QString& key) const = 0;
    /// Runs the command of `key` on `list` for its members of the statuses
    /// in `statusMask` (bit i for status i; 255 for all).
    virtual void run(const QString& key, const ListEntry& list, int statusMask, QWidget* owner) = 0;
};

} // namespace tavrell::lists
