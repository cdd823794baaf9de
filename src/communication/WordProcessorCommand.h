#pragma once

#include "communication/TemplateMerge.h"

#include <QString>
#include <optional>

namespace tavrell::communication {

/// A command `RunWPCommand` takes: whether it merges, whether from a list,
/// and the layout it merges in. The two contact commands are crossed as
/// every caller uses them: "WordContactEnvelopeMerge" makes labels and
/// "WordContactLabelMerge" envelopes.
struct WordProcessorCommand {
    QString name;
    bool merges = false;
    bool list = false;
    MergeLayout layout = MergeLayout::Document;
};

/// The command of that exact name; nothing for any other name.
std::optional<WordProcessorCommand> findWordProcessorCommand(const QString& name);

} // namespace tavrell::communication
