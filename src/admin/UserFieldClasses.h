#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tavrell {
class DBase;
}

namespace tavrell::admin {

/// A value table whose slots the User Fields tab gives their classes.
struct UserFieldTable {
    QString caption;  ///< as the drop-down offers it
    QString table;    ///< the value table (`udfs.Parent`)
};

/// The five value tables, in the order of the drop-down: personal and
/// financial contacts, lists, projects, accounts. Product fields are not
/// offered.
QList<UserFieldTable> userFieldTables();

/// One slot of a value table: its shared `udfs` row (userid 0).
struct UserFieldSlot {
    QString col;
    QString description;  ///< empty for a free slot
    int udfClass = 1;     ///< `UdfClass`: 0 A, 1 B, 2 C (personal)
};

/// "A", "B" or "C" as the list shows a class; anything but 0 and 2 shows as "B".
QString udfClassLetter(int udfClass);

/// The value table and column of one of the five tables as the schema
/// spells them, or a DbError: the names go into SQL text, so only those pass.
std::pair<QString, QString> checkedUserFieldSlot(DBase& db, const QString& table, const QString& col);

/// The slots of `table` (one of `userFieldTables`) in the order they were
/// made. Throws DbError.
QList<UserFieldSlot> loadUserFieldSlots(DBase& db, const QString& table);

/// The stored class of the slot; nothing when the slot has no shared row.
/// Throws DbError.
std::optional<int> storedUserFieldClass(DBase& db, const QString& table, const QString& col);

/// Writes `udfClass` into the slot's shared row. When `clearPersonal` is set
/// (a personal field becoming one shared field), also removes every user's
/// personal definition of the slot and empties the slot's column in the
/// value table, so that no user's own values show under the shared field:
/// all of it in one transaction. A slot on which no one has a personal
/// field and a description (a shared field made C) holds the shared
/// field's values: its column is left as it is. `table` must be one of `userFieldTables`
/// and `col` a column of it. Writes nothing unless `administratorId` is
/// still an administrator (throws AdministratorRefused). With `asRead`, the
/// class the caller read (and asked about): a slot whose stored class is no
/// longer that, or that is gone, is left as it is and false returned, so a
/// question answered over a class another administrator has changed since
/// clears nothing entered under the new one. Throws DbError.
bool writeUserFieldClass(DBase& db, const QString& table, const QString& col, int udfClass, bool clearPersonal,
                         int administratorId, std::optional<int> asRead = std::nullopt);

} // namespace tavrell::admin
