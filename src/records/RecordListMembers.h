#pragma once

#include "recordview/ListMode.h"

#include <QList>

namespace tavrell {
class DBase;
class Visibility;
} // namespace tavrell

namespace tavrell::records {

/// The files of kind `intype` (1 projects, 2 investment accounts) of list
/// `listId` whose client the user may see, by name/number: the file's id,
/// its number, and its id as the list member. Other members are left out.
QList<recordview::ListModeMember> LoadFileListMembers(DBase& db, int listId, int intype, const Visibility& visibility);

/// The investment accounts of list `listId` whose client the user may see,
/// by account number: the account's id, its number, and its id as the list
/// member. Members that are no investment accounts are left out.
QList<recordview::ListModeMember> LoadAccountListMembers(DBase& db, int listId, const Visibility& visibility);

/// The products of list `listId`, by symbol: the product's id, its symbol,
/// and its id as the list member. Products belong to no one: all are shown.
QList<recordview::ListModeMember> LoadProductListMembers(DBase& db, int listId);

} // namespace tavrell::records
