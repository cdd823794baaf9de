#pragma once

#include "communication/DocumentMerge.h"

#include <QString>
#include <functional>

namespace tavrell::communication {

/// The answer to one merge command.
struct CommandAnswer {
    bool accepted = false;
    QString data;   ///< what "GetPath" answers: the merge folder
    QString error;  ///< why a command was refused; empty for an unknown verb
};

/// The commands merge templates send back to the program
/// (`TemplateDDECommand`): "Correspondence", "SelectOwners", "SelectField",
/// "SelectList", "AddCorrespondence", "GetPath", "MergeComplete" and
/// "BuildDataSource", compared exactly, case included. Every file they read
/// or write lies in the session's private folder under its fixed name; the
/// command text and the files' contents are untrusted: they never name a
/// path, a table or an SQL text that is used as it stands.
class MergeCommands {
public:
    MergeCommands(const MergeEnvironment& env, MergeState& state);

    /// Called after "Correspondence" and "AddCorrespondence": an open contact view refreshes.
    std::function<void()> correspondenceChanged;

    /// Runs one command: a verb, optionally a blank and an argument.
    CommandAnswer DoDDECommand(const QString& command);

    /// The catalogue files tsff0.tmp, tsff1.tmp ... of the catalogues the user may use.
    void WriteFieldMapFiles();
    /// tslf.tmp: the lists of `userId` (names, list types, ids) the user may see, by name; no product lists.
    void WriteListsFile(int userId);
    /// tsow.tmp: the users whose records the user may see, the user first.
    void WriteOwnersFile();
    /// Reads the request in tswds.tmp and writes the merge data there.
    /// `numberFlag` reads the request's list flag as a number, else as a
    /// Boolean; `useStoredIds` merges the stored merge ids. Throws
    /// CommunicationError for a request outside the catalogue, DbError.
    void BuildMergeDataSource(bool numberFlag, bool useStoredIds);
    /// Reads and deletes tscorr.tmp and writes a history row per contact of
    /// the data built last; returns their ids, joined by commas.
    QString LogMergeCorrespondence();

    /// The folder the templates read from and write to.
    QString path() const { return m_env.folder.path(); }

private:
    QString file(const QString& name) const { return m_env.folder.file(name); }
    QString readFile(const QString& name) const;

    const MergeEnvironment& m_env;
    MergeState& m_state;
};

} // namespace tavrell::communication
