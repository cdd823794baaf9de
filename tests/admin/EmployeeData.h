/*
 * Seeds one employee's data with plain SQL inserts and hands back the keys that tests look the
 * rows up by. The inserts run from parent to child: the contact first, then its files, then the
 * rows that hang on each file, because later statements bind keys returned by earlier ones. Rows
 * without a key in the result are found through their parent, their owner or the tag.
 */
#pragma once

#include "foundation/DBase.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace tavrell::test {

/// The rows an employee owns across the office, one of each kind the delete
/// of an employee reaches: a contact with its three files (project,
/// investment account, billing account) and their rows, a list, a report,
/// a library document, his activity, settings and links.
struct EmployeeRows {
    int contact = 0, project = 0, account = 0, billing = 0;
    int list = 0, report = 0, document = 0, activity = 0, invoice = 0, charge = 0, trade = 0, history = 0;
};

// The tag goes into names, numbers and text, so that two employees seeded in one database can be
// told apart: the tag Bob gives the project number Bob-P and the invoice number Bob-1.
inline EmployeeRows seedEmployeeData(DBase& db, int owner, const QString& tag)
{
    const auto insert = [&db](const char* sql, const QVariantList& values) {
        return int(db.insertReturningKey(QString::fromLatin1(sql), values));
    };
    EmployeeRows r;
    r.contact = insert("INSERT INTO clients (Name, Surname, userid) VALUES (?, ?, ?)", {tag + " contact", tag, owner});
    // The two value rows share the contact's key as their id.
    db.Execute("INSERT INTO clntudf (id, udf1) VALUES (?, ?)", {r.contact, tag});
    db.Execute("INSERT INTO clntudf2 (id, udf1) VALUES (?, ?)", {r.contact, tag});
    const char* file = "INSERT INTO files (intype, accnum, title, ownerid, userid) VALUES (?, ?, ?, ?, ?)";
    // The files hang on the contact through ownerid and name the employee only in userid, so a new
    // owner of the contact has them without a change to their rows.
    r.project = insert(file, {1, tag + "-P", tag + " project", r.contact, owner});
    r.account = insert(file, {2, tag + "-A", tag + " account", r.contact, owner});
    r.billing = insert(file, {3, tag + "-B", tag + " billing", r.contact, owner});
    db.Execute("INSERT INTO projudf (id, udf1) VALUES (?, ?)", {r.project, tag});
    db.Execute("INSERT INTO acctudf (id, udf1) VALUES (?, ?)", {r.account, tag});
    db.Execute("INSERT INTO reldocs (accid, attach) VALUES (?, ?)", {r.project, tag + ".doc"});
    db.Execute("INSERT INTO relpple (accid, clientid, relation) VALUES (?, ?, 1)", {r.account, r.contact});
    db.Execute("INSERT INTO balance (accid, end_date, bal_type) VALUES (?, ?, 0)", {r.account, QDate(2026, 1, 31)});
    r.trade = insert("INSERT INTO trans (acc_id, transdate) VALUES (?, ?)", {r.account, QDate(2026, 1, 5)});
    db.Execute("INSERT INTO billsetup (accid, descrip) VALUES (?, ?)", {r.billing, tag});
    r.invoice = insert("INSERT INTO invoice (accid, INumber, UserID) VALUES (?, ?, ?)", {r.billing, tag + "-1", owner});
    db.Execute("INSERT INTO disburse (paymentid, invoiceid) VALUES (0, ?)", {r.invoice});
    r.charge = insert("INSERT INTO charges (accid, userid, code) VALUES (?, ?, ?)", {r.billing, owner, tag});
    db.Execute("INSERT INTO funds (accid, theText) VALUES (?, ?)", {r.billing, tag});
    // parentid holds a file's key under type 0 and an employee's under type 1; the numbers can
    // coincide, so a lookup needs the type as well.
    db.Execute("INSERT INTO budgets (parentid, type) VALUES (?, 0)", {r.billing});
    db.Execute("INSERT INTO budgets (parentid, type) VALUES (?, 1)", {owner});
    r.list = insert("INSERT INTO lists (ListName, ListType, UserID) VALUES (?, 0, ?)", {tag + " list", owner});
    db.Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0)", {r.list, r.contact});
    db.Execute("INSERT INTO listflds (ListId, FldName) VALUES (?, ?)", {r.list, tag});
    db.Execute("INSERT INTO listudf (id, udf1) VALUES (?, ?)", {r.list, tag});
    r.history = insert("INSERT INTO history (client_id, userid, theText) VALUES (?, ?, ?)", {r.contact, owner, tag});
    r.activity = insert("INSERT INTO reminder (userid, client_id, accid, theText) VALUES (?, ?, ?, ?)",
                        {owner, r.contact, r.project, tag});
    r.report = insert("INSERT INTO reports (Name, UserID) VALUES (?, ?)", {tag + " report", owner});
    db.Execute("INSERT INTO rptcntls (RptID, Name) VALUES (?, ?)", {r.report, tag});
    r.document = insert("INSERT INTO reflib (userid, title) VALUES (?, ?)", {owner, tag + " document"});
    // This personal field sits on clntudf.udf1, the column filled with the tag above;
    // clntudf2.udf1 holds the same tag but gets no personal field.
    db.Execute("INSERT INTO udfs (Parent, Col, Descrpn, Class, userid) VALUES ('clntudf', 'udf1', ?, 2, ?)",
               {tag + " field", owner});
    db.Execute("INSERT INTO billcode (Code, UserID) VALUES (?, ?)", {tag, owner});
    db.Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {owner, tag});
    db.Execute("INSERT INTO busdev (userid) VALUES (?)", {owner});
    db.Execute("INSERT INTO modeling (userid, modeltag) VALUES (?, ?)", {owner, tag});
    return r;
}

} // namespace tavrell::test
