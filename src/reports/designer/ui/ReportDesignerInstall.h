#pragma once

#include "reports/designer/DesignDocument.h"

class QWidget;

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::reports {

/// The designer services of the program's session: its report groups, the
/// session and the report title dialog, owned by `owner`.
DesignServices programDesignServices(QWidget* owner);

/// Offers the report designer to the report selection (New and Edit) and
/// to the report window ("Format current Report").
void installReportDesigner(shell::ProgramContext& program);

} // namespace tavrell::reports
