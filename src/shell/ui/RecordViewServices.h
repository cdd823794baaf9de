#pragma once

#include "shell/ui/RecordViewParts.h"

#include <QString>
#include <functional>

class QWidget;

namespace tavrell {
class ChangeStamps;
class ChoiceCache;
class DBase;
class RecSet;
class Session;
} // namespace tavrell
namespace tavrell::controls {
class UDFMaster;
}
namespace tavrell::shell {

class RecentLists;
class RecordAccess;
struct OpenRequest;

/// What every record view works with: the session's database, change
/// stamps, recent lists, access, code lists and user-field definitions, and
/// the program's shared dialogs. Each view's own services add what only it
/// needs; tests hand in their own.
struct RecordViewServices {
    DBase& db;
    ChangeStamps& stamps;
    RecentLists& recent;
    /// Who is logged on, the rights they hold and whose records they see:
    /// every check of the view asks this.
    const RecordAccess& access;
    /// The session the user-field grids and editors work with.
    const Session& session;
    ChoiceCache& choices;
    controls::UDFMaster& udfMaster;
    NoAccessHook showNoAccess;
    /// The record properties of the cursor's row.
    std::function<void(RecSet& row, QWidget* owner)> properties;
    /// Opens an area (the window dispatcher, which checks the user's right to it).
    std::function<void(const OpenRequest& request)> openWindow;
    /// Shows a contact's business card. Unset: not offered.
    std::function<void(int contactId, QWidget* owner)> businessCard;
    /// Flags a contact for a document, envelope or label to print later.
    /// Unset: "Flag" is not offered.
    std::function<void(int contactId, const QString& name, QWidget* owner)> setPrintFlag;
    /// The definitions of the record's user fields changed (the data
    /// dictionary rebuilds its map of them).
    std::function<void()> userFieldsChanged;

    /// Whether the logged-on user holds `right` (asks `access`).
    bool hasRight(Right right) const;
    /// Tells the user that `right` is missing (`showNoAccess`); nothing for no right named.
    void refuse(std::optional<Right> right) const;
    /// Whether the user holds `right`; without it they are told (`refuse`).
    bool requireRight(Right right) const;
};

/// The logged-on session's, for a view made on `db`: its properties dialog
/// titled `recordTitle`; the view's install adds the rest. Throws DbError
/// when no user is logged on.
RecordViewServices sessionRecordViewServices(DBase& db, const QString& recordTitle);

} // namespace tavrell::shell
