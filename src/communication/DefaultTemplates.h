#pragma once

#include "communication/TemplateMerge.h"

#include <QByteArray>
#include <QString>

namespace tavrell::communication {

/// The templates the program ships: a letter, a sheet of 30 address labels
/// (three across, ten down) and a No. 10 envelope, each in RTF, DOCX and ODT.
QByteArray defaultTemplate(MergeLayout layout, TemplateFormat format);

/// The template set of the user's "Options" value 1: 0 RTF, 2 ODT, any other DOCX.
TemplateFormat templateFormatOfOption(int wordProcessor);

/// The file name of a shipped template ("Letter.docx").
QString defaultTemplateName(MergeLayout layout, TemplateFormat format);

/// The shipped template in `folder`, written there when it is missing (an
/// existing file, which the user may have changed, is kept). Throws CommunicationError.
QString placeDefaultTemplate(const QString& folder, MergeLayout layout, TemplateFormat format);

} // namespace tavrell::communication
