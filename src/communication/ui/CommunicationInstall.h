#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::communication {

class DocumentMerges;

/// Wires the document link into the program: the record views' merges
/// (`shell::documentLink`), the File menu's Documents entry (a new letter),
/// the Tools command "MergeFields" and, at the session's start, the merge
/// command server.
void installCommunication(shell::ProgramContext& program);

/// The session's document link, made at its first use after the logon;
/// null when it could not be made (its folder), which was said.
DocumentMerges* sessionDocumentMerges();

} // namespace tavrell::communication
