#pragma once

#include "contacts/ClientRec.h"
#include "controls/RecordResolver.h"
#include "foundation/DBase.h"
#include "foundation/DocumentOpener.h"
#include "foundation/Session.h"
#include "shell/RecordAccess.h"

#include <QSet>
#include <QUrl>

namespace tavrell::contacts::test {

/// The logged-on user of a contacts test: user 5, who sees the contacts of
/// users 5 and 6, with the rights the test gives.
class ContactAccess : public shell::RecordAccess {
public:
    int user = 5;
    QList<int> visible{5, 6};
    QSet<int> rights;

    int userId() const override { return user; }
    bool hasRight(Right right) const override { return rights.contains(rightIndex(right)); }
    Visibility visibility() const override { return Visibility::owners(visible); }
    QString employeeName(int id) const override { return QStringLiteral("User %1").arg(id); }
    /// Every contact right of both pairs.
    void grantContactRights()
    {
        for (int r = 10; r <= 21; ++r)
            rights.insert(r);
    }
    Session session() const;
    /// What the lookup boxes offer this user: the visible users by name.
    controls::LookupScope lookupScope() const;
};

/// Records the links the program opens instead of opening them.
class RecordingOpener : public UrlOpener {
public:
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
};

/// Writes a contact row with bound values; returns its id.
int addContact(DBase& db, const QString& name, int owner = 5, const QString& persType = QStringLiteral("Prospect"));

/// Writes a project (1), investment account (2) or billing account (3) of
/// contact `owner`; returns its id.
int addFile(DBase& db, int intype, const QString& accnum, int owner, const QString& title = {});
/// Relates contact `contact` to file `file` with relation code `relation`
/// (Null for none); returns the relation row's id.
int relateToFile(DBase& db, int contact, int file, const QVariant& relation);
/// Relates contact `contact` to contact `other` (Null for a lost one) with a
/// relation code and a note; returns the relation row's id.
int relateToContact(DBase& db, int contact, const QVariant& other, int relation, const QString& note = {});

} // namespace tavrell::contacts::test
