#pragma once

#include "reports/model/ReportFont.h"

#include <optional>

class QWidget;

namespace tavrell::reports {

/// Shows the font dialog on `start` (`fallbackSize` points when it has no
/// size) and returns the chosen font, or nothing when the user cancelled.
/// The dialog opens on the face the report is drawn in here, and a face
/// left as it was keeps the name the report stores.
std::optional<ReportFont> PickReportFont(const ReportFont& start, double fallbackSize, QWidget* parent = nullptr);

} // namespace tavrell::reports
