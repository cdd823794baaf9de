#pragma once

#include "foundation/DBase.h"
#include "foundation/Logon.h"
#include "foundation/OfficeLocation.h"
#include "foundation/PasswordHash.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "support/Installation.h"

#include "foundation/DbError.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace tavrell::test {

/// An office with an administrator (Ann, the first row), two more employees,
/// a scheduling workgroup and an equipment, on an installation of its own.
class AdminOfficeTest : public InstalledDbTest {
protected:
    void prepare() override
    {
        // The new office's first row, made the administrator (as the first-run set-up does).
        db().Execute("UPDATE users SET Name = ?, Logon = ?, Password = ?, accLevel = 10 WHERE id = 1",
                     {"Ann Adams", "ann", PasswordHash::hash(AnnPassword)});
        ann = 1;
        bob = addUser("Bob Brown", "bob", PasswordHash::hash("Bob-secret"), 5);
        cleo = addUser("Cleo Cole", "cleo", PasswordHash::hash("Cleo-secret"), 9);
        desk = addUser("Front Desk", "na", "na", 1, UserKind::Workgroup);
        projector = addUser("Projector", "na", "na", 1, UserKind::Equipment);
    }

    int addUser(const QString& name, const QString& logon, const QString& password, int level,
                UserKind kind = UserKind::Employee)
    {
        return int(db().insertReturningKey("INSERT INTO users (Name, Logon, Password, accLevel, type, Num) "
                                           "VALUES (?, ?, ?, ?, ?, 0)",
                                           {name, logon, password, level, int(kind)}));
    }
    void link(int user, int ext) { db().Execute("INSERT INTO extaccess (userid, extid) VALUES (?, ?)", {user, ext}); }
    void addSession(int user, int minutesAgo = 0)
    {
        db().Execute("INSERT INTO rts (lt, uid) VALUES (?, ?)",
                     {QDateTime::currentDateTime().addSecs(-60 * minutesAgo), user});
    }
    int count(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).toInt();
    }
    QList<int> links(int user)
    {
        QList<int> ids;
        db().readRows("SELECT extid FROM extaccess WHERE userid = ? ORDER BY extid", {user}, [&ids](QSqlQuery& q) {
            while (q.next())
                ids << q.value(0).toInt();
        });
        return ids;
    }

    LogonRequest request(const QString& logon, const QString& password, bool admin) const
    {
        LogonRequest r;
        r.logon = logon;
        r.password = password;
        r.database = settings().engine == Engine::SQLite ? settings().path : QStringLiteral("server");
        r.connection = settings();
        r.isAdminIn = admin;
        return r;
    }
    /// Logs on as the administration utility does.
    void logOnAsAdministrator()
    {
        ASSERT_EQ(DoLogon(db(), session, request("ann", AnnPassword, true), nullptr), LogonResult::LoggedOn);
    }
    /// Logs on to the main program on a connection of its own, as another
    /// workstation would: its session row is written.
    LogonResult mainProgramLogon(const QString& logon, const QString& password)
    {
        DBase main;
        Session mainSession;
        const LogonResult result = DoLogon(main, mainSession, request(logon, password, false), nullptr);
        main.CloseDB();
        return result;
    }
    /// The ini file names the office, as the main program's logon left it.
    void rememberTheOffice()
    {
        rememberOffice(programSection(), settings());
        writeSavedServerPassword(programSection(), settings(), true);
    }

    /// Two administration programs at once: each station opens a
    /// connection of its own (on a thread of its own), runs its `prepare`,
    /// and only when both have prepared, its `act`, so that what each read
    /// first the other has not written yet. An error is kept as its text.
    struct Station {
        std::function<void(DBase&)> prepare;
        std::function<void(DBase&)> act;
        QString failure;
    };
    void atOnce(Station& a, Station& b)
    {
        ConnectionSettings s = settings();
        s.busyTimeoutMs = 20000;
        std::atomic<int> prepared{0};
        auto run = [&](Station& station) {
            DBase conn;
            if (!conn.DBInit(s)) {
                station.failure = QStringLiteral("no connection");
                ++prepared;
                return;
            }
            conn.setCurrentUserId(ann);
            try {
                if (station.prepare)
                    station.prepare(conn);
            } catch (const std::exception& e) {
                station.failure = QString::fromUtf8(e.what());
            }
            ++prepared;
            while (prepared.load() < 2)
                std::this_thread::yield();
            if (station.failure.isEmpty()) {
                try {
                    station.act(conn);
                } catch (const DbError& e) {
                    station.failure = e.text();
                } catch (const std::exception& e) {
                    station.failure = QString::fromUtf8(e.what());
                }
            }
            conn.CloseDB();
        };
        std::thread first(run, std::ref(a)), other(run, std::ref(b));
        first.join();
        other.join();
    }

    static inline const QString AnnPassword = QStringLiteral("Ann-secret");
    Session session;
    int ann = 0, bob = 0, cleo = 0, desk = 0, projector = 0;
};

} // namespace tavrell::test
