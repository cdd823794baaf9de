#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <utility>

namespace tavrell {

class DBase;
class RecSet;

/// The options store: every setting of a user, and the few shared by the
/// whole office (userid 0), in table `options`, one row per user and section
/// with 25 text values. The user's and the shared rows are read at logon;
/// values are read from that copy. The shared values another workstation may
/// change (rates, titles) are read again where they are put to use, one row
/// in one read (`reloadRow`): when System Setup or a product window opens, a
/// portfolio calculation starts, a margin rate is looked up.
///
/// A write goes straight to the database as one insert-or-update of the
/// values it names, so a row another workstation (or another session of the
/// same user) added meanwhile is updated instead of refusing the write: the
/// last writer wins and values of other tags in the row stay as they are.
/// Inside an open transaction each write runs in its own savepoint, so a
/// refused write leaves the caller's transaction usable.
///
/// A reader says by its `shared` flag which row it means: a value missing in
/// the user's row is not taken from the shared row, nor the other way round.
class OptionsStore {
public:
    explicit OptionsStore(DBase& db);
    ~OptionsStore();

    /// Opens the cursor over `userId`'s rows and the shared rows.
    void LoadOptions(int userId);
    bool isLoaded() const { return m_loaded; }
    /// Reads the row of `section` (the user's, or the shared one) again into
    /// the copy, in one read: what another workstation stored since the
    /// session began, a row gone included. Nothing when the store is not
    /// loaded. Throws DbError; the copy is then as it was.
    void reloadRow(const QString& section, bool shared = false);
    /// `reloadRow` for a reader that can go on with what the session read
    /// before: false, the copy as it was, when the row cannot be read.
    bool refreshRow(const QString& section, bool shared = false);
    void close();

    /// The stored text, or `defaultValue` when there is no row, no value, or "".
    QVariant GetOption(int tag, const QString& section, const QVariant& defaultValue = {}, bool shared = false) const;
    /// Writes value<tag> of the row, adding the row first. A tag outside 1..25
    /// is refused with a message. Returns false when nothing was stored; a
    /// write the database refuses (a full disk, a lost connection) is told
    /// the user once, and again only after a later write has succeeded, so
    /// callers need not report it.
    bool SaveOption(int tag, const QString& section, const QVariant& value, bool shared = false);
    /// Writes several values of one row in one statement: all of them are
    /// stored or none. Tags outside 1..25 are refused as by SaveOption.
    bool SaveOptions(const QString& section, const QList<std::pair<int, QVariant>>& values, bool shared = false);

    int userId() const { return m_userId; }
    DBase& database() const { return m_db; }

private:
    using Row = std::array<QString, 25>;
    QString rowKey(const QString& section, bool shared) const;
    static Row readRow(const RecSet& rs);

    DBase& m_db;
    QHash<QString, Row> m_rows;   // by rowKey
    bool m_loaded = false;
    bool m_failureTold = false;
    int m_userId = 0;
};

/// The session's store: LoadOptions opens it on the session's database.
OptionsStore& sessionOptions();
void LoadOptions(int userId);
QVariant GetOption(int tag, const QString& section, const QVariant& defaultValue = {}, bool shared = false);
bool SaveOption(int tag, const QString& section, const QVariant& value, bool shared = false);

} // namespace tavrell
