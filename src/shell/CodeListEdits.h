#pragma once

#include <QString>
#include <QStringList>
#include <functional>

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

/// The longest text an entry of list `tag` may have: what the records that
/// store an entry's text keep (a contact's person type, a project's type of
/// the "projsubtypes" list: 50), else what `choices` keeps (255). A longer
/// person type was stored in the list and carried to the contacts, whose
/// every later save then refused it as too large for PersType.
int choiceTextLimit(const QString& tag);

/// What the delete question adds for the list, "" for none.
QString choiceDeleteWarning(const QString& tag);

/// Adds an entry with `text` (and `map`) to the list and returns its code:
/// `lowestCode` (what the editor's cache expects next) or, when the table
/// already holds that code or a higher one (another workstation added
/// meanwhile), one above the highest stored. The code is taken inside the
/// insert's transaction, and the unique index on (tag, idx) refuses a code
/// given twice; a collision with a workstation adding at the same moment
/// is tried again. Throws DbError.
[[nodiscard]] int AddChoice(DBase& db, const QString& tag, int lowestCode, const QString& text, int map = 0);
/// Gives entry `code` of the list a new text (and `map`). The lists whose
/// records store the entry's text (contacts' person types, projects' types
/// of the "projsubtypes" list) carry the new text to every record that held
/// the old one (compared exactly, as the delete does), in the same
/// transaction; so do the users' default person types of new contacts
/// (options "Defaults" 10). False, and nothing written, when the list holds
/// no entry of that code (deleted at another workstation). Throws DbError.
bool RenameChoice(DBase& db, const QString& tag, int code, const QString& text, int map = 0);

/// Why `text` may not be a new entry of list `tag`, or the new text of an
/// entry, beside `others` (the texts of the list's other entries); empty
/// when it may. A person type may not repeat another in any letter case:
/// records and the delete tell the types apart by their exact text, but the
/// required "Client" is refused deletion in any case, so a "client" beside
/// it could never be deleted.
QString choiceEntryRefusal(const QString& tag, const QString& text, const QStringList& others);
/// Why an entry may not be deleted; empty when it may. The person type
/// "Client" is required, in whatever letter case it is stored.
QString choiceDeleteRefusal(const QString& tag, const QString& text);
/// Why the entry stored as `former` may not be renamed `text`; empty when it
/// may. The person type "Client" keeps its name: the contacts' rights tell
/// clients by it, and a rename carried to them made every client a non-client.
QString choiceRenameRefusal(const QString& tag, const QString& former, const QString& text);
/// Deletes entry `code` (text `text`) of the list and resets every record
/// carrying it to "Unspecified", in one transaction: all of it or none.
/// Person types compare their stored text exactly, so another entry that
/// differs only in letter case keeps its contacts. Throws DbError.
void DeleteChoice(DBase& db, const QString& tag, int code, const QString& text);

/// What the entry dialog of a list asks besides the name, and how the
/// entry's `Map` and text come from it. Lists without a rule ask only the
/// name and store `Map` 0.
struct CodeListEntryRule {
    enum class Second {
        None,
        Choice,  ///< a fixed choice; `Map` is its position from 1 ("Type Of", "Category")
        Code,    ///< a five-digit code; `Map` is its number ("Code")
    };
    Second second = Second::None;
    QString label;
    QStringList choices;        ///< for Choice, in `Map` order
    bool suffix = false;        ///< the choice or code ends the text: "Growth (A)", "Tech (12000)"
    bool reloadAfterWrite = false;  ///< the cache is read again after each write (its `Map` is used at once)
    bool refillAfterWrite = false;  ///< ... and the editor's list refilled from it (outline order)
};
/// The rule of a list; set-up registers the rules of the lists that have one.
void setCodeListEntryRule(const QString& tag, CodeListEntryRule rule);
CodeListEntryRule codeListEntryRule(const QString& tag);

/// Told after the editor changed a list and reloaded it into the cache, so
/// that what else keeps the list's values (the data dictionary) follows.
/// The program's set-up sets it; unset, nothing more happens.
void setCodeListChangedHandler(std::function<void(const QString& tag)> handler);
void codeListChanged(const QString& tag);

} // namespace tavrell::shell
