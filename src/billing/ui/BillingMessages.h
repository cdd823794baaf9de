#pragma once

#include "billing/BillingRefusal.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Currency.h"
#include "foundation/DbError.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace tavrell {
class TypedEntries;
}
namespace tavrell::controls {
class vText;
}

namespace tavrell::billing {

/// Shows the first refusal of `typed` and sends the focus to its field, one
/// of `fields` by the caption it was read under. False when there is none.
bool refusedTyped(const TypedEntries& typed,
                  const std::initializer_list<std::pair<QString, controls::vText*>>& fields);

/// What the billing windows say when the database refused a write: that
/// another workstation is busy with the same records (a lock, after the
/// operation's retries), else the engine's own words.
QString refusedWriteText(const DbError& error);

/// Runs a read or write of a billing window. A refusal of the operation or of the
/// database is told to the user in a message box and gives nullopt, so that
/// the window stays as it was, with what the user typed. An amount that
/// would leave the range of money is refused the same way: nothing is stored.
template <class Write>
auto runOrSay(Write&& write) -> std::optional<decltype(write())>
{
    try {
        return write();
    } catch (const BillingRefusal& refusal) {
        AppMsgBox(refusal.text(), vbOKOnly | vbExclamation);
    } catch (const DbError& error) {
        AppMsgBox(refusedWriteText(error), vbOKOnly | vbExclamation);
    } catch (const AmountOutOfRange&) {
        AppMsgBox(tooLargeAnAmountText(), vbOKOnly | vbExclamation);
    }
    return std::nullopt;
}

/// As runOrSay for a write that gives nothing back; true when it ran.
bool doOrSay(const std::function<void()>& write);

/// Runs a delete of a grid's row under the wait cursor. A refusal, or the
/// database's error (`refusedWriteText`), is told and gives nullopt:
/// nothing was deleted. Else whether the row was still there.
std::optional<bool> deleteOrSay(const std::function<bool()>& remove);

} // namespace tavrell::billing
