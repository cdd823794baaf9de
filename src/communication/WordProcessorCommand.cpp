/*
 * Looks up a word-processor command by its exact, case-sensitive name in a fixed table and hands
 * back a copy of its entry.
 */
#include "communication/WordProcessorCommand.h"

namespace tavrell::communication {

std::optional<WordProcessorCommand> findWordProcessorCommand(const QString& name)
{
    // Entries are filled by position: name, merges, list, layout. So "WordListLabelMerge" gives
    // merges true, list true and Labels.
    static const WordProcessorCommand commands[] = {
        {QStringLiteral("NewWordDocument"), false, false, MergeLayout::Document},
        {QStringLiteral("WordContactMerge"), true, false, MergeLayout::Document},
        {QStringLiteral("WordContactEnvelopeMerge"), true, false, MergeLayout::Labels},
        {QStringLiteral("WordContactLabelMerge"), true, false, MergeLayout::Envelopes},
        {QStringLiteral("WordListDocMerge"), true, true, MergeLayout::Document},
        {QStringLiteral("WordListLabelMerge"), true, true, MergeLayout::Labels},
        {QStringLiteral("WordListEnvelopeMerge"), true, true, MergeLayout::Envelopes},
        {QStringLiteral("WordOLLogon"), false, false, MergeLayout::Document},
        {QStringLiteral("WordOLLogoff"), false, false, MergeLayout::Document},
    };
    for (const WordProcessorCommand& c : commands)
        if (c.name == name)
            return c;
    // An empty optional tells an unknown name from a known command that merges nothing, such as
    // "WordOLLogon".
    return std::nullopt;
}

} // namespace tavrell::communication
