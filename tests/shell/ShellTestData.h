#pragma once

#include "foundation/DBase.h"
#include "shell/RecordAccess.h"
#include "support/ModalDialogs.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QApplication>
#include <QWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace tavrell {
class Session;
}
namespace tavrell::shell {
}

namespace tavrell::test {

/// A logged-on user for record code: the visible employees (the first is the
/// user), the rights held and the employees' names. The filter and the
/// names are the session's own, over a session of these employees.
class TestAccess : public shell::RecordAccess {
public:
    int user = 5;
    QList<int> visible{5};
    QSet<int> rights;
    bool allClients = false;   ///< right 76: no filter at all
    QHash<int, QString> names;

    int userId() const override { return user; }
    bool hasRight(Right right) const override { return rights.contains(rightIndex(right)); }
    Visibility visibility() const override;
    QString employeeName(int userId) const override;
    Session session() const;
};

/// Rows of the office tables, written with bound values.
struct OfficeRows {
    DBase& db;
    int contact(const QString& name, const QString& surname, const QString& company = {}, int userid = 5,
                const QString& persType = QStringLiteral("Prospect"));
    int file(int intype, const QString& accnum, const QString& title, int ownerId, const QString& status = {},
             qint64 balanceUnits = 0);
    int product(const QString& symbol, const QString& secname, const QString& cusip = {});
    void choice(const QString& tag, const QString& text, int idx, int map = 0);
};

} // namespace tavrell::test
