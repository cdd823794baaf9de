#pragma once

#include "activities/ui/Tasks.h"
#include "contacts/ui/ContactCommitments.h"

#include <memory>

namespace tavrell::activities {

/// The contact view's commitments: a task list of the contact's activities,
/// all types and priorities, in batches of 15 rows. The list's widget
/// belongs to `parent`.
std::unique_ptr<contacts::ContactCommitments> makeContactTasks(TasksServices services, QWidget* parent);

} // namespace tavrell::activities
