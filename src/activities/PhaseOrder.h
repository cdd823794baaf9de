#pragma once

#include "activities/ReminderRec.h"

#include <QList>
#include <QString>

namespace tavrell::activities {

/// Where a list of activities is shown, which decides the parent column of
/// the phase tree: a project's plan follows projpar, a list's plan listpar.
enum class WhereFrom : int { Ordinary = 0, Project = 1, MarketingList = 2 };

/// Activities arranged as a plan: each phase followed at once by its own
/// items and sub-phases, each group in input order, with every row's depth.
struct PhaseOrdering {
    QList<ReminderRec> items;
    QList<int> levels;  ///< one per item: 0 top level, 1 in a top-level phase, ...
};

/// Arranges `items` (in load order: day, time, id) depth first. An item whose
/// parent is not a phase among `items` stands at the top level, so nothing
/// loaded is left out; a chain of parents that loops is broken where the
/// walk meets it again. The result holds exactly the input's records.
PhaseOrdering OrderByPhase(WhereFrom whereFrom, const QList<ReminderRec>& items);

/// The text with two blanks in front for each level.
QString IndentText(const QString& text, int level);

} // namespace tavrell::activities
