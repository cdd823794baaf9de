#pragma once

#include "catalog/ListQuery.h"

namespace tavrell {

class Session;

/// Whose lists and records the logged-on user of `session` may see: the
/// employees among its visible users, and the right to see every contact
/// and non-contact.
ListViewer ListViewerOf(const Session& session);

} // namespace tavrell
