#pragma once

#include <QString>

namespace tavrell::communication {

/// The private folder of one program run where merged documents and the
/// merge exchange files go: made new, owner-only (0700), inside a parent
/// folder that is owner-only too, so that no other user of the computer can
/// read what is merged or plant a file the program then reads.
class MergeFolder {
public:
    /// Makes a new folder of this run under `parent` (empty: the user's
    /// application data folder, "Merges"); empty folders of earlier runs
    /// are removed. Throws CommunicationError.
    static MergeFolder create(const QString& parent = {});

    const QString& path() const { return m_path; }
    /// `name` inside the folder; a name with a folder part is refused
    /// (CommunicationError), so no path from a command leaves the folder.
    QString file(const QString& name) const;
    /// A name not yet used in the folder, from `stem` and `suffix` ("Letter", "docx").
    QString freshFile(const QString& stem, const QString& suffix) const;

private:
    QString m_path;
};

/// A file name not yet used in `folder`, from `stem`, the time and `suffix`
/// ("Letter 2026-12-19 143000.docx"); a stem too long for a file name with
/// them is shortened.
QString freshFileIn(const QString& folder, const QString& stem, const QString& suffix);

} // namespace tavrell::communication
