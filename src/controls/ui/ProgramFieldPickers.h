#pragma once

#include "controls/ui/FieldPickers.h"

namespace tavrell::controls {

/// The pickers the program installs for validated fields: the choice
/// picker `frmUDFSelection`, the file-open dialog and the document opener.
class ProgramFieldPickers : public FieldPickers {
public:
    std::optional<QString> pickChoices(QWidget* parent, const QStringList& choices, const QString& selected,
                                       bool singleOnly) override;
    QString browseForFile(QWidget* parent) override;
    void openDocument(QWidget* parent, const QString& path) override;
};

} // namespace tavrell::controls
