/*
 * Serves option values from an in-memory copy and writes changes through to the `options` table.
 * LoadOptions must run first: until then reads give the caller's default and writes are refused.
 * GetOption looks only at the copy, while SaveOptions writes the database first and changes the
 * copy only once that has succeeded, so the two stay in step. Loading, reading and saving find a
 * row through the same rowKey. The free functions at the end forward to one store for the whole
 * process.
 */
#include "foundation/Options.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

#include <QStringList>

namespace tavrell {

namespace {

QString valueColumn(int tag)
{
    // Tag 7 gives "value7". The result goes into the SQL text as a column name, which cannot be
    // bound as a parameter, so SaveOptions checks the tag's range before calling this.
    return QStringLiteral("value%1").arg(tag);
}

bool tagInRange(int tag)
{
    return tag >= 1 && tag <= 25;
}

} // namespace

OptionsStore::Row OptionsStore::readRow(const RecSet& rs)
{
    Row row;
    // Tags count from 1 and the array from 0: value1 lands in row[0], value25 in row[24]. A NULL
    // column becomes an empty string, which GetOption treats as no value.
    for (int tag = 1; tag <= 25; ++tag)
        row[size_t(tag - 1)] = rs.Cols(valueColumn(tag)).toString();
    return row;
}

OptionsStore::OptionsStore(DBase& db) : m_db(db) {}

OptionsStore::~OptionsStore() = default;

// For user 42, "Dialer" gives "42/dialer", and the shared row gives "0/dialer".
QString OptionsStore::rowKey(const QString& section, bool shared) const
{
    // Sections compare without regard to case, as the database does.
    return QString::number(shared ? 0 : m_userId) + u'/' + section.toLower();
}

void OptionsStore::LoadOptions(int userId)
{
    // Set before the loop, since rowKey builds the user's keys from it.
    m_userId = userId;
    m_rows.clear();
    auto rs = m_db.OpenRecordset(QStringLiteral("SELECT * FROM options WHERE userid = ? OR userid = 0"), {userId});
    for (; !rs->eof(); rs->MoveNext()) {
        const bool shared = rs->Cols(QStringLiteral("userid")).toInt() == 0;
        m_rows.insert(rowKey(rs->Cols(QStringLiteral("section")).toString(), shared), readRow(*rs));
    }
    m_loaded = true;
}

void OptionsStore::reloadRow(const QString& section, bool shared)
{
    if (!m_loaded)
        return;
    auto rs = m_db.OpenRecordset(QStringLiteral("SELECT * FROM options WHERE userid = ? AND section = ?"),
                                 {shared ? 0 : m_userId, section});
    if (rs->eof()) {
        // With the entry gone, GetOption falls back to the caller's default for the whole section.
        m_rows.remove(rowKey(section, shared));
        return;
    }
    m_rows.insert(rowKey(section, shared), readRow(*rs));
}

bool OptionsStore::refreshRow(const QString& section, bool shared)
{
    // Only DbError becomes false. True also covers a row that no longer exists and a store that is
    // not loaded, where reloadRow does nothing.
    try {
        reloadRow(section, shared);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void OptionsStore::close()
{
    // The user id stays, but reads give defaults and saves are refused until LoadOptions runs
    // again.
    m_rows.clear();
    m_loaded = false;
}

QVariant OptionsStore::GetOption(int tag, const QString& section, const QVariant& defaultValue, bool shared) const
{
    if (!m_loaded || !tagInRange(tag))
        return defaultValue;
    const auto it = m_rows.constFind(rowKey(section, shared));
    if (it == m_rows.constEnd())
        return defaultValue;
    const QString& v = (*it)[size_t(tag - 1)];
    // Saving an empty text therefore brings the default back for that tag.
    if (v.isEmpty())
        return defaultValue;
    return v;
}

bool OptionsStore::SaveOption(int tag, const QString& section, const QVariant& value, bool shared)
{
    return SaveOptions(section, {{tag, value}}, shared);
}

bool OptionsStore::SaveOptions(const QString& section, const QList<std::pair<int, QVariant>>& values, bool shared)
{
    // Every tag is checked before any SQL is built, so one bad tag among good ones stores nothing.
    for (const auto& [tag, value] : values) {
        if (!tagInRange(tag)) {
            AppMsgBox(QStringLiteral("Error in saving options.  Option tag out of bounds."), vbOKOnly);
            return false;
        }
    }
    if (!m_loaded || values.isEmpty())
        return false;

    QStringList columns{QStringLiteral("userid"), QStringLiteral("section")};
    QStringList holders{QStringLiteral("?"), QStringLiteral("?")};
    QStringList updates;
    QVariantList params{shared ? 0 : m_userId, section};
    // The lists grow in step, and params must keep the order of columns. Tags 3 and 5 give the
    // columns "userid, section, value3, value5", four placeholders, and the updates "value3 =
    // excluded.value3, value5 = excluded.value5"; `excluded` is the row offered for insertion, so
    // each value is bound only once.
    for (const auto& [tag, value] : values) {
        const QString column = valueColumn(tag);
        columns << column;
        holders << QStringLiteral("?");
        updates << column + QStringLiteral(" = excluded.") + column;
        params << m_db.dialect().toStorage(value.toString(), ColumnType::Memo);
    }
    const QString sql = QStringLiteral("INSERT INTO options (%1) VALUES (%2) ON CONFLICT (userid, section) DO UPDATE SET %3")
                            .arg(columns.join(QStringLiteral(", ")), holders.join(QStringLiteral(", ")),
                                 updates.join(QStringLiteral(", ")));
    try {
        if (m_db.transactionDepth() > 0) {
            // On PostgreSQL a refused statement spoils the whole transaction;
            // the savepoint keeps the caller's other writes.
            DBase::Transaction savepoint(m_db);
            m_db.Execute(sql, params);
            savepoint.commit();
        } else {
            m_db.Execute(sql, params);
        }
    } catch (const DbError& e) {
        // A full disk, a locked database or a lost connection: the values are
        // not stored, and the user hears of it once, not once per value.
        if (!m_failureTold) {
            m_failureTold = true;
            AppMsgBox(QStringLiteral("Your settings could not be saved.\n\n%1").arg(e.text()),
                      vbOKOnly | vbExclamation);
        }
        return false;
    }
    m_failureTold = false;
    // A section without a row yet gets one of 25 empty strings here, so its other tags still read
    // as defaults.
    Row& row = m_rows[rowKey(section, shared)];
    for (const auto& [tag, value] : values)
        row[size_t(tag - 1)] = value.toString();
    return true;
}

OptionsStore& sessionOptions()
{
    // Built on the first call and bound from then on to the database that DBase::Current() gives
    // at that moment.
    static OptionsStore store(DBase::Current());
    return store;
}

void LoadOptions(int userId)
{
    sessionOptions().LoadOptions(userId);
}

QVariant GetOption(int tag, const QString& section, const QVariant& defaultValue, bool shared)
{
    return sessionOptions().GetOption(tag, section, defaultValue, shared);
}

bool SaveOption(int tag, const QString& section, const QVariant& value, bool shared)
{
    return sessionOptions().SaveOption(tag, section, value, shared);
}

} // namespace tavrell
