/*
 * Forwards the requests of validated fields to the choice picker, file dialog and document opener,
 * keeping no state between calls.
 */
#include "controls/ui/ProgramFieldPickers.h"

#include "controls/ui/frmUDFSelection.h"
#include "foundation/DocumentOpener.h"
#include "foundation/ui/FileDialogs.h"

namespace tavrell::controls {

std::optional<QString> ProgramFieldPickers::pickChoices(QWidget* parent, const QStringList& choices,
                                                        const QString& selected, bool singleOnly)
{
    return PickUdfChoices(parent, choices, selected, singleOnly);
}

QString ProgramFieldPickers::browseForFile(QWidget* parent)
{
    return BrowseForFile(QString(), QStringLiteral("All Files (*.*)|*.*"), true, parent);
}

// The parent goes unused, since `OpenStoredDocument` is given only the path.
void ProgramFieldPickers::openDocument(QWidget*, const QString& path)
{
    OpenStoredDocument(path);
}

} // namespace tavrell::controls
