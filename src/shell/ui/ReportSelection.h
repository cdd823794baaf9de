#pragma once

#include "foundation/Kinds.h"

#include <QList>
#include <QStringList>

class QObject;

namespace tavrell::shell {

struct ReportMenus;

/// The way every view's "&More Reports..." asks for a report run: the
/// report selection opens on `group` with the records the view offers
/// (its `GetReportIDs` when it answers, else `names` and `ids`), and the
/// chosen run opens the report window or prints. False when nothing ran or
/// the program has no report selection.
bool SelectReportsFor(int group, QObject* view, const QStringList& names = {}, const QList<int>& ids = {});
/// The same for one record of a view, named by its kind: the contact's
/// name, the account, billing account or project number, the product
/// symbol, as the user may see it. A record id 0 offers no items.
bool SelectReportsForRecord(int group, QObject* view, RecordKind kind, int id);

/// Whether report runs can be asked for: the program has the report
/// window and the report selection.
bool ReportsAvailable();
/// Whether the logged-on user is offered report runs: they are available
/// and the user holds the Reports right. As the File menu hides an area the
/// user has no right to, the views' Reports menus and report commands show
/// only then (without a logged-on user, as when nothing is checked, they show).
bool ReportsOffered();
/// A view without its own report list offers only "&More Reports..." in
/// its Reports menu (enabled with `enabled`); without reports the menu is hidden.
void OfferMoreReports(ReportMenus& menus, bool enabled);

} // namespace tavrell::shell
