#pragma once

// The kinds every layer names: records, areas of the program and stamped
// changes. Their numbers are stored (recent lists, options, change stamps)
// and so fixed.

namespace tavrell {

/// The codes by which the whole system names the kinds of records. Rows of
/// `files` carry codes 1 to 3 in their column `intype`.
enum class RecordKind : int {
    Contact = 0,         ///< table clients
    Project = 1,         ///< table files, intype 1
    Account = 2,         ///< table files, intype 2: investment accounts
    BillingAccount = 3,  ///< table files, intype 3
    Product = 4,         ///< table products
    Document = 6,        ///< table reflib: library documents
};

/// True for the kinds the Find dialog and the recent lists know, 0 to 4.
constexpr bool isPickableKind(RecordKind kind) { return int(kind) >= 0 && int(kind) <= 4; }
/// True for the kinds kept in table files.
constexpr bool isFileKind(RecordKind kind) { return int(kind) >= 1 && int(kind) <= 3; }

/// The areas of the program. A kind is also the index of its File-menu item
/// and of its left-toolbar button, so the numbers are fixed.
enum class ViewKind : int {
    None = -1,  ///< names no area
    Home = 0,
    Contacts = 1,
    Planner = 2,
    Accounts = 3,
    Billing = 4,
    Projects = 5,
    Documents = 6,
    Lists = 7,
    Products = 8,
    Reports = 9,
    WebBrowser = 10,
    Separator = 102,
    Exit = 103,
};

/// The kinds of data whose changes are stamped, so that open views know when
/// to reload.
enum class ChangeKind : int {
    Schedule = 0,
    Billing = 1,
    Projects = 2,
    ContactHistory = 3,
    Contacts = 4,
    ContactUserFields = 5,
    Lists = 6,
    ListUserFields = 7,
    Unused = 8,
    Accounts = 9,
    Products = 10,
    Setup = 11,
};

} // namespace tavrell
