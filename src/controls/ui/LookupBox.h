#pragma once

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
};

/// The kinds of lookup the dialogs ask for.
enum class LookupKind : int { Contact = 0, Employee = 5 };

/// Makes a lookup box of `kind` as a child of `parent`; for employees with
/// entries for every user (id 0) and for none (id -1).
using LookupBoxFactory = std::function<std::unique_ptr<LookupBox>(LookupKind kind, QWidget* parent)>;

} // namespace tavrell::controls
