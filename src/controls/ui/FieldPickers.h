#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace tavrell::controls {

/// The pickers a validated field opens that live elsewhere in the program:
/// the choice picker of choice fields, and the file dialog and document
/// opener of file fields. The program installs one; without it those picker
/// buttons do nothing (the field still takes typed text).
class FieldPickers {
public:
    virtual ~FieldPickers() = default;
    /// Shows the choice picker with `choices`, the entries of `selected`
    /// ticked; nullopt when cancelled, else the chosen entries joined by ", ".
    virtual std::optional<QString> pickChoices(QWidget* parent, const QStringList& choices, const QString& selected,
                                               bool singleOnly) = 0;
    /// The file-open dialog for an existing file of any kind; "" when cancelled.
    virtual QString browseForFile(QWidget* parent) = 0;
    /// Opens the document with the program the desktop associates with it.
    virtual void openDocument(QWidget* parent, const QString& path) = 0;
};

/// Installs `pickers` (not owned); nullptr removes them.
void setFieldPickers(FieldPickers* pickers);
FieldPickers* fieldPickers();

} // namespace tavrell::controls
