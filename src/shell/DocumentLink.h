#pragma once

#include <QString>
#include <functional>

namespace tavrell::shell {

/// How the record views reach the program's document link (letters,
/// labels and envelopes merged from templates) without naming the
/// subsystem that provides it. An entry left empty means the program has
/// no document link: the views then offer no merges.
struct DocumentLink {
    /// Runs a word-processor command ("WordContactMerge", "WordListLabelMerge",
    /// "NewWordDocument" ...) for record or list `id` (-1: the stored merge
    /// ids) of `kind` (the record kind, or for list merges the list type),
    /// from the template `path` (empty: the user chooses) and, for list
    /// merges, the member statuses as a comma list (empty: all). Returns
    /// what the command returns: for the contact merges the ids of the
    /// history rows written, as a comma list; for the list merges the path
    /// of the merged document, empty when none was made.
    std::function<QString(const QString& command, qint32 id, int kind, const QString& path, const QString& status)>
        runWPCommand;
    /// The definitions of a user-field table changed ("clntudf", "acctudf"
    /// ...): the merge fields offered are taken again.
    std::function<void(const QString& table)> userFieldsChanged;

    /// Whether merges can be offered.
    bool available() const { return bool(runWPCommand); }
};

/// The program's document link.
DocumentLink& documentLink();

/// "UDFRefresh": tells the document link that the definitions of a
/// user-field table changed; nothing without a link.
void UDFRefresh(const QString& table);

} // namespace tavrell::shell
