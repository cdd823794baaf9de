#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <initializer_list>
#include <utility>

namespace tavrell {
class DBase;
}

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::performance {

/// A message a history report's selector leaves for its caller to show:
/// with the critical-stop icon when the history the report needs is
/// missing, with the OK button alone after an error.
struct SelectorMessage {
    QString text;
    bool critical = false;
};

/// The last day of `day`'s month.
QDate lastDayOfMonthOf(const QDate& day);
/// `day` when it is the last day of its month, else the last day of the
/// month before: the month end a history report reads for `day`.
QDate monthEndAtOrBefore(const QDate& day);

/// One row of table `balance` as the history reports read it.
struct BalanceRow {
    qint32 account = 0;
    QDate endDate;
    qint32 balType = 0;
    Currency cashBalance;
    Currency marketValue;
};

/// Reads the `balance` rows of `accounts` saved on one of `monthEnds` (a
/// stored time of day still matches), of `balType` alone when it is 0 or
/// more, in slices of a few hundred bound account ids, each slice ordered
/// by account, month end, series and id: so a later row of one key comes
/// after the earlier one. Hands each row to `take` in that order.
/// Throws DbError.
void readBalanceRows(DBase& db, const QList<qint32>& accounts, const QList<QDate>& monthEnds, qint32 balType,
                     const std::function<void(const BalanceRow&)>& take);

/// Runs `read` once per slice of `ids` with the slice's ids as bound values
/// and the text of their bound marks ("?,?,?").
void forAccountSlices(const QList<qint32>& ids, const std::function<void(const QString& marks, QVariantList params)>& read);

/// Writes `values` into the current row of `rc`: a value goes to every
/// column whose field part (after the first ".", or the whole name) is its
/// name exactly, letter case included, under any table alias.
void writeHistoryValues(catalog::RptContainer& rc, std::initializer_list<std::pair<const char*, Currency>> values);
/// The same for values of any kind (dates, codes, amounts).
void writeHistoryCells(catalog::RptContainer& rc, std::initializer_list<std::pair<const char*, QVariant>> values);

/// Appends `note` to the current row's "accounts.Title". A table without
/// that column gets no note, on purpose: the report chose not to show it.
void appendTitleNote(catalog::RptContainer& rc, const QString& note);

} // namespace tavrell::performance
