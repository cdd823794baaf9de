#pragma once

#include "activities/ui/Tasks.h"
#include "controls/RecordResolver.h"
#include "controls/UDFMaster.h"
#include "controls/ui/LUText.h"
#include "controls/ui/UDF.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/vText.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "projects/ProjectRecord.h"
#include "projects/ui/Projects.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/ui/WindowDispatcher.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <memory>

namespace tavrell::test {

/// The logged-on user of the project tests: user 5, who sees the contacts of
/// the users in `visible`, with the rights the test gives.
class ProjectAccess : public shell::RecordAccess {
public:
    // Holds `rightIndex` numbers, not `Right` values. It starts empty, so `hasRight` answers false
    // until a test fills it.
    QSet<int> rights;
    // Owner ids whose contacts count as visible. An owner left out, such as 9, makes a contact and
    // its projects hidden from the user.
    QList<int> visible{5, 6};

    int userId() const override { return 5; }
    bool hasRight(Right right) const override { return rights.contains(rightIndex(right)); }
    Visibility visibility() const override { return Visibility::owners(visible); }
    QString employeeName(int id) const override { return QStringLiteral("User %1").arg(id); }
    /// Every right of the projects area, the billing accounts and the set-up.
    void grantAll()
    {
        // Both ends are included, which gives eight rights, 49 to 56. Tests take single ones away
        // again by the same numbers, for example 50 or 54.
        for (int r = 49; r <= 56; ++r)
            rights.insert(r);
        rights << rightIndex(Right::Projects) << rightIndex(Right::BillingAccounts)
               << rightIndex(Right::ModifySetupConfiguration);
    }
};

/// Rows the project tests stand on, written with bound values.
class ProjectTest : public DbTest {
protected:
    // The one text goes into both Name and Surname. An owner outside `ProjectAccess::visible`
    // makes the contact one the user may not see.
    int contact(const QString& name, int owner = 5)
    {
        return int(db().insertReturningKey("INSERT INTO clients (Name, Surname, userid, PersType) VALUES (?, ?, ?, ?)",
                                           {name, name, owner, QStringLiteral("Client")}));
    }
    // Title and notes are derived from the number, so tests can predict them: "P-100" gets the
    // title "P-100 title" and the notes "notes of P-100".
    int file(int intype, const QString& number, int client)
    {
        return int(db().insertReturningKey("INSERT INTO files (intype, accnum, title, ownerid, Notes) VALUES (?, ?, ?, ?, ?)",
                                           {intype, number, number + QStringLiteral(" title"), client,
                                            QStringLiteral("notes of ") + number}));
    }
    // A project is a `files` row with intype 1; a test that needs a row the view must reject
    // passes another intype to `file`.
    int project(const QString& number, int client) { return file(1, number, client); }
    void codes()
    {
        // `idx` is the code that `files.Type` holds for a class, so Type 3 shows as "Estate" and 4
        // as "Retirement". The subtype is kept in the project as text instead.
        const struct { const char* tag; const char* text; int idx; } rows[] = {
            {"projtypes", "Estate", 3}, {"projtypes", "Retirement", 4},
            {"projsubtypes", "Review", 1}, {"projsubtypes", "Transfer", 2},
            {"projrelations", "Attorney", 7}};
        for (const auto& r : rows)
            db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, 0)",
                         {QString::fromLatin1(r.tag), QString::fromLatin1(r.text), r.idx});
    }
    QVariant stored(const QString& column, int id)
    {
        // A column name cannot be bound, so it is put into the statement text; the id is bound. A
        // row that is gone gives a value that reads as empty text.
        return db().scalar(QStringLiteral("SELECT %1 FROM files WHERE id = ?").arg(column), {id});
    }
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"), const QVariantList& params = {})
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), params).toInt();
    }
    /// An activity of the project's plan.
    int activity(int projectId, const QString& text, int isPhase = 0, int parent = 0)
    {
        // The link to the project is `accid`, the last bound value. A test that deletes a project
        // counts the remaining activities by that column.
        return int(db().insertReturningKey(
            "INSERT INTO reminder (userid, client_id, theText, StartD, Type, Priority, IsTask, status, duration, "
            "isphase, projpar, accid, listid) VALUES (5, 0, ?, ?, 1, 1, ?, 0, 30, ?, ?, ?, 0)",
            {text, QDateTime(QDate(2026, 6, 15), QTime(0, 0)), true, isPhase, parent, projectId}));
    }
};

/// A logged-on user of the library tests (who sees the records of users 5
/// and 6), with the rights the test gives.
class LibraryAccess : public shell::RecordAccess {
public:
    // The user is chosen per object here, so one test can act as several users with different
    // rights.
    explicit LibraryAccess(int user) : user(user) {}
    int user;
    QSet<int> rights;
    QList<int> visible{5, 6};
    int userId() const override { return user; }
    bool hasRight(Right right) const override { return rights.contains(rightIndex(right)); }
    Visibility visibility() const override { return Visibility::owners(visible); }
    QString employeeName(int id) const override { return QStringLiteral("User %1").arg(id); }
};

/// The library tests' office, written by user 5, with files in the test's folder.
class LibraryTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        db().setCurrentUserId(5);
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = tempPath(name);
        QFile f(path);
        // A fatal ASSERT cannot stand in a function that returns a value, so a failed open is
        // reported and the path is still returned.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
        return path;
    }
};

/// The projects view shown and active over a fresh office with the project
/// code lists, a client "Carla Client" of user 5 and "Otto Other" of user 9
/// (whom the user does not see), for user 5 with every project right.
/// Picks, refusals, opened windows and mails are recorded.
class ProjectsViewFixture : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Fixes how dates read and print, whatever the machine is set to. The previous default was
        // copied into `m_locale` when the fixture was constructed.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        codes();
        access.grantAll();
        // Runs after `grantAll`, so rights a suite removes stay removed, and before the view is
        // made, so the view is built under them.
        prepare();
        shell::setRecordAccess(&access);
        // The scope is worked out at each call, so a later change of `access.visible` takes
        // effect. The closure holds the fixture and must be removed before it dies.
        controls::setLookupScopeSource([this] {
            controls::LookupScope scope;
            scope.visibility = access.visibility();
            return scope;
        });
        db().setCurrentUserId(5);
        session.VisibleUsers.append({QStringLiteral("User 5"), 5, 0, false});
        stamps = std::make_unique<ChangeStamps>(db());
        choices = std::make_unique<ChoiceCache>(db());
        choices->setRightsCheck([this](Right right) { return access.hasRight(right); });
        options = std::make_unique<OptionsStore>(db());
        master = std::make_unique<controls::UDFMaster>(db(), *options, [] { return 5; });
        client = contact("Carla Client");
        hidden = contact("Otto Other", 9);
        makeView();
    }
    void TearDown() override
    {
        // The view goes first, while the database and the objects its callbacks reach through the
        // fixture still exist.
        view.reset();
        controls::setLookupScopeSource(nullptr);
        shell::setRecordAccess(nullptr);
        QLocale::setDefault(m_locale);
        ProjectTest::TearDown();
    }
    /// What a suite does before the view is made (rights it takes away).
    virtual void prepare() {}
    void makeView()
    {
        // Without this the assignment below would build the new view while the old one is still
        // alive.
        view.reset();
        projects::ProjectsServices services{{db(), *stamps, recent, access, session, *choices, *master}};
        services.makePlan = [this](QWidget* parent) {
            activities::TasksServices tasks{db(), session, *stamps};
            tasks.today = QDate(2026, 6, 15);
            tasks.options.showCompletedOfContact = true;
            auto* plan = new activities::Tasks(std::move(tasks), parent);
            ++plansMade;
            return plan;
        };
        // The test plays the find dialog: `pickId` is the choice and `pickResult` the answer, -1
        // standing for a dialog left without one.
        services.pickProject = [this](int& id, bool, QWidget*) {
            id = pickId;
            return pickResult;
        };
        services.showNoAccess = [this](Right right) { refused << rightIndex(right); };
        services.openWindow = [this](const shell::OpenRequest& r) { opened << r; };
        services.properties = [this](RecSet& row, QWidget*) { propertiesOf << row.Cols("id").toInt(); };
        services.businessCard = [this](int id, QWidget*) { cards << id; };
        services.editChoices = [this](const QString& caption, const QString& tag, QWidget*) {
            edited << caption + u'|' + tag;
        };
        services.userFieldsChanged = [this] { ++userFieldRebuilds; };
        services.canMailAttachment = [this] { return mailAttachments; };
        // The attempt is recorded even when `mailStarts` is false, so a test can see both the call
        // and how the view takes the refusal.
        services.mailAttachment = [this](const QString& text, const QString& path) {
            mailed << text + u'|' + path;
            return mailStarts;
        };
        // The key text must be built the same way here and in `setOption`, or a stored value would
        // not be found and the default would come back.
        services.option = [this](const projects::PlanOptionKey& key) {
            return optionValues.value(QString::fromLatin1(key.section) + QString::number(key.value), key.defaultValue);
        };
        services.setOption = [this](const projects::PlanOptionKey& key, int value) {
            optionValues[QString::fromLatin1(key.section) + QString::number(key.value)] = value;
        };
        services.today = [] { return QDate(2026, 6, 15); };
        // Comes last so a test can replace any callback set above. A test that sets it in its body
        // must call `makeView` again, since SetUp has already built a view.
        if (adjustServices)
            adjustServices(services);
        view = std::make_unique<projects::Projects>(std::move(services));
        view->resize(1100, 650);
        // The tests type, tab and check the focus, which works only in an active window.
        ASSERT_TRUE(showActive(view.get()));
        view->tbLoad(0, {}, {});
    }
    void open(int id)
    {
        view->Find(id, false, std::nullopt, false, 0);
        ASSERT_EQ(view->ProjectID, id);
    }
    /// As the lookup reports a contact the user chose.
    void pickClient(int id)
    {
        // The id is set before the signal goes out, so whatever answers `Changed` already reads
        // the new client.
        view->txtContact->setId(id);
        emit view->txtContact->Changed(id);
    }
    /// Replaces the text of a line edit by typing, as a user does.
    static void type(QWidget* field, const QString& text)
    {
        // Taking the focus also makes the field left behind lose it, which some tests use to set
        // off its checks. Real keys, unlike `setText`, are held to the field's length limit.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    /// Chooses entry `text` of a combo with the keyboard, as a user does.
    static void choose(QComboBox* combo, const QString& text)
    {
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << "no entry " << text.toStdString();
        combo->setFocus();
        // Setting the index from code does not emit `activated`, which Qt keeps for the user's own
        // choice, so it is sent by hand.
        combo->setCurrentIndex(target);
        emit combo->activated(target);
    }
    void clickTab(projects::ProjectTab tab)
    {
        const int index = view->tabProjects->indexOf(view->tabPage(tab));
        ASSERT_GE(index, 0);
        QTabBar* bar = view->tabProjects->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    /// What a suite changes of the services before the view is made.
    std::function<void(projects::ProjectsServices&)> adjustServices;
    ScriptedMessages messages;
    ProjectAccess access;
    Session session;
    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<controls::UDFMaster> master;
    shell::RecentLists recent;
    std::unique_ptr<projects::Projects> view;
    QList<int> refused;
    QList<shell::OpenRequest> opened;
    QList<int> propertiesOf;
    QList<int> cards;
    QStringList edited;
    QStringList mailed;
    QHash<QString, int> optionValues;
    int pickId = 0, pickResult = -1;
    int client = 0, hidden = 0;
    int userFieldRebuilds = 0;
    int plansMade = 0;
    bool mailAttachments = true;
    bool mailStarts = true;  ///< what the mail program answers

private:
    QLocale m_locale = QLocale();
};

} // namespace tavrell::test
