#pragma once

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
constexpr bool isPickableKind(int kind) { return kind >= 0 && kind <= 4; }
/// True for the kinds kept in table files.
constexpr bool isFileKind(int kind) { return kind >= 1 && kind <= 3; }

} // namespace tavrell
