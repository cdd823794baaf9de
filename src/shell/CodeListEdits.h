#pragma once

#include <QString>

namespace tavrell {
class DBase;
}
namespace tavrell::shell {

/// The writes of the code-list editor on table `choices`: one entry of one
/// list (its tag) at a time, by its code. Values are bound; the texts of
/// entries may hold apostrophes but no double quotes.

/// Whether `text` may be an entry's text: it holds no double quote.
bool choiceTextAllowed(const QString& text);

/// The singular of an editor's title: the title without its last letter,
/// "Project Class" for "Project Classes" ("Person Types" gives "Person Type").
QString choiceSingular(const QString& title);

/// What the delete question adds for the list, "" for none.
QString choiceDeleteWarning(const QString& tag);

/// Adds entry `code` with `text` (and `map`) to the list. Throws DbError.
void AddChoice(DBase& db, const QString& tag, int code, const QString& text, int map = 0);
/// Gives entry `code` of the list a new text (and `map`). Records that keep
/// the old text (contacts' person types) keep it. Throws DbError.
void RenameChoice(DBase& db, const QString& tag, int code, const QString& text, int map = 0);

/// Why an entry may not be deleted; empty when it may.
QString choiceDeleteRefusal(const QString& tag, const QString& text);
/// Deletes entry `code` (text `text`) of the list and resets every record
/// carrying it to "Unspecified", in one transaction: all of it or none.
/// Person types compare their stored text exactly, so another entry that
/// differs only in letter case keeps its contacts. Throws DbError.
void DeleteChoice(DBase& db, const QString& tag, int code, const QString& text);

} // namespace tavrell::shell
