#pragma once

#include "billing/BillingCodes.h"
#include "foundation/Currency.h"
#include "foundation/Visibility.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "support/DbFixture.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <functional>

namespace tavrell::test {

/// An amount written as text, "1234.56".
inline Currency moneyText(const char* amount)
{
    return *Currency::parse(QString::fromLatin1(amount));
}

/// The logged-on user of the billing suites: user 5, with both rights to
/// modify billing codes and budgets, seeing the records of user 5.
class BillingAccess : public shell::RecordAccess {
public:
    int user = 5;
    QSet<int> rights{rightIndex(Right::ModifyBillingCodes), rightIndex(Right::ModifyBudgets)};
    Visibility seen = Visibility::owners({5});
    /// Names of employees; others are "Employee <id>".
    QHash<int, QString> names;
    int userId() const override { return user; }
    bool hasRight(Right right) const override { return rights.contains(rightIndex(right)); }
    Visibility visibility() const override { return seen; }
    QString employeeName(int id) const override
    {
        if (id == 0)
            return QStringLiteral("All Users");
        return names.value(id, QStringLiteral("Employee %1").arg(id));
    }
};

/// What became of two workstations saving at the same moment.
struct RaceOutcome {
    int saved = 0;
    int refused = 0;  ///< BillingRefusal
    int failed = 0;   ///< no connection, or DbError
};

/// Runs `save` on two connections of their own (busy timeout 10 s, user 5),
/// started together.
RaceOutcome raceTwoWorkstations(ConnectionSettings settings, const std::function<void(DBase&)>& save);

/// Billing rows written with bound values, for the billing suites.
class BillingTest : public DbTest {
protected:
    static Currency money(const char* amount) { return moneyText(amount); }
    static QVariant bound(Currency c) { return QVariant::fromValue(c); }

    /// A contact of `owner` and a billing account of it; returns the account.
    int account(int owner = 5, const QString& number = QStringLiteral("B-1"));
    int contactOf(int account);
    int invoiceRow(int account, InvoiceType type, Currency total, const QDate& date = QDate(2026, 3, 1));
    int fundsRow(int account, billing::FundsType type, Currency amount);
    int charge(int account, billing::ChargeType type, Currency total, const QDate& date,
               billing::BillableStatus billable = billing::BillableStatus::Billable, int invoice = 0, int user = 5);
    int billingCode(const QString& code, billing::ChargeType type = billing::ChargeType::Hour, int user = 0,
                    int account = 0);
    Currency column(const QString& table, const QString& column, int id);
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"), const QVariantList& params = {});
};

} // namespace tavrell::test
