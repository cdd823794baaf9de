/*
 * Maps lower-cased table names to editor factories, so registration and lookup ignore case;
 * registering an empty factory removes the table's entry.
 */
#include "controls/ui/GridEditors.h"

#include "foundation/RecSet.h"

#include <QHash>

namespace tavrell::controls {

void GridRowEditor::DeleteRow(RecSet& rs)
{
    rs.Delete();
}

namespace {
QHash<QString, GridEditorFactory>& editors()
{
    // Built on first use, so it is ready even for registrations made during static initialisation.
    static QHash<QString, GridEditorFactory> map;
    return map;
}
} // namespace

void registerGridEditor(const QString& table, GridEditorFactory factory)
{
    if (factory)
        editors().insert(table.toLower(), std::move(factory));
    else
        editors().remove(table.toLower());
}

GridEditorFactory gridEditor(const QString& table)
{
    return editors().value(table.toLower());
}

} // namespace tavrell::controls
