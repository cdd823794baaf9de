#pragma once

#include "foundation/Kinds.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

namespace tavrell::controls {

/// What the message and flag dialogs need of the program's lookup field:
/// a widget that names one record or employee by id. The program supplies
/// the real lookup field through a `LookupBoxFactory`.
class LookupBox {
public:
    virtual ~LookupBox() = default;
    virtual QWidget* widget() = 0;
    /// The chosen id: for employees 0 means every user and -1 none chosen.
    virtual int id() const = 0;
    virtual void setId(int id) = 0;
    /// An employee box lists only the users in `userIds` (besides every user
    /// and none): the list it was made with can be older than the office's.
    virtual void keepEmployees(const QSet<int>& userIds) = 0;
};

/// What a lookup field names: a record of the first five record kinds (the
/// same numbers as `RecordKind`) or an employee. The number is kept in a
/// form's design settings ("nLookupType").
enum class LookupKind : int { Contact = 0, Project = 1, Account = 2, BillingAccount = 3, Product = 4, Employee = 5 };

/// The record kind a lookup of records names; only for kinds other than Employee.
constexpr RecordKind recordKindOf(LookupKind kind) { return RecordKind(int(kind)); }

/// Makes a lookup box of `kind` as a child of `parent`; for employees with
/// entries for every user (id 0) and for none (id -1).
using LookupBoxFactory = std::function<std::unique_ptr<LookupBox>(LookupKind kind, QWidget* parent)>;

} // namespace tavrell::controls
