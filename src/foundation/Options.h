#pragma once

#include <QString>
#include <QVariant>
#include <memory>

namespace tavrell {

class DBase;
class RecSet;

/// The options store: every setting of a user, and the few shared by the
/// whole office (userid 0), in table `options`, one row per user and section
/// with 25 text values. One cursor over the user's and the shared rows is
/// kept for the session; values are read from it and written through it.
///
/// A reader says by its `shared` flag which row it means: a value missing in
/// the user's row is not taken from the shared row, nor the other way round.
class OptionsStore {
public:
    explicit OptionsStore(DBase& db);
    ~OptionsStore();

    /// Opens the cursor over `userId`'s rows and the shared rows.
    void LoadOptions(int userId);
    bool isLoaded() const { return m_cursor != nullptr; }
    void close();

    /// The stored text, or `defaultValue` when there is no row, no value, or "".
    QVariant GetOption(int tag, const QString& section, const QVariant& defaultValue = {}, bool shared = false) const;
    /// Writes value<tag> of the row, adding the row first. A tag outside 1..25
    /// is refused with a message. Returns false when nothing was stored.
    bool SaveOption(int tag, const QString& section, const QVariant& value, bool shared = false);

    int userId() const { return m_userId; }
    DBase& database() const { return m_db; }

private:
    bool findRow(const QString& section, bool shared) const;

    DBase& m_db;
    std::unique_ptr<RecSet> m_cursor;
    int m_userId = 0;
};

/// The session's store: LoadOptions opens it on the session's database.
OptionsStore& sessionOptions();
void LoadOptions(int userId);
QVariant GetOption(int tag, const QString& section, const QVariant& defaultValue = {}, bool shared = false);
bool SaveOption(int tag, const QString& section, const QVariant& value, bool shared = false);

} // namespace tavrell
