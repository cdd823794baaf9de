/*
 * Opens a Contacts view over a test database for user 5 and replaces what lies outside it, such as
 * the contact search, the dialler and the reports, with lambdas that record calls in fixture
 * fields or answer from them. SetUp installs the global access, opener and lookup source, creates
 * the stores, seeds two person types and calls makeView; TearDown destroys the view before it
 * clears those globals. makeView can be called again after a test changes rights, options or
 * services. The typing helpers move the focus away at the end, because the view acts when a box is
 * left.
 */
#pragma once

#include "ContactTestSupport.h"
#include "contacts/ui/Contacts.h"
#include "controls/RecordResolver.h"
#include "controls/UDFMaster.h"
#include "controls/ui/LUText.h"
#include "controls/ui/genGrid.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DocumentOpener.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "shell/RecentLists.h"
#include "foundation/Rights.h"
#include "support/DbFixture.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "controls/ui/UDF.h"
#include "foundation/EmailItem.h"
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QPushButton>
#include <QAbstractItemModelTester>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace tavrell::contacts::test {

using namespace tavrell::test;

/// Stands for the schedule's list on the commitments panel and records what the view asks of it.
class FakeCommitments : public ContactCommitments {
public:
    // The widget belongs to the parent it is given, so this class keeps a plain pointer and
    // deletes nothing.
    explicit FakeCommitments(QWidget* parent) : m_widget(new QWidget(parent)) {}
    QWidget* widget() override { return m_widget; }
    void showContact(int id) override { shown << id; }
    void Add() override {}
    void Edit() override {}
    void Delete() override {}
    void CheckStatus() override { ++checks; }
    void setBatchSize(int rows) override { batchSize = rows; }
    bool Condensed() const override { return condensed; }
    void setCondensed(bool c) override { condensed = c; }
    void Clear() override { ++clears; }

    QList<int> shown;
    int checks = 0;
    int clears = 0;
    int batchSize = 15;
    bool condensed = false;

private:
    QWidget* m_widget;
};

/// The contact view over a test office: user 5 with every contact right, in
/// the folder presentation, with recording stand-ins for every service.
class ContactsViewFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A return from the base SetUp does not end this one, so a skipped or failed database
        // set-up has to be checked before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        access.grantContactRights();
        shell::setRecordAccess(&access);
        setUrlOpener(&opener);
        controls::setLookupScopeSource([this] { return access.lookupScope(); });
        session = access.session();
        stamps = std::make_unique<ChangeStamps>(db());
        options = std::make_unique<OptionsStore>(db());
        master = std::make_unique<controls::UDFMaster>(db(), *options, [] { return 5; });
        choices = std::make_unique<ChoiceCache>(db());
        options->LoadOptions(5);
        // These tests work in the folder presentation, one panel at a time.
        options->SaveOption(14, QStringLiteral("Defaults"), 1);
        // "Client" gets code 1 and "Prospect" code 2, taken from the first letter.
        for (const char* type : {"Client", "Prospect"})
            db().Execute("INSERT INTO choices (tag, Descrpn, idx) VALUES ('persontypes', ?, ?)",
                         {QString::fromLatin1(type), type[0] == 'C' ? 1 : 2});
        makeView();
    }
    /// Makes the view afresh, with the rights `access` holds now.
    void makeView()
    {
        // The old view goes first: closing it stores its presentation, and the new view reads that
        // option while it is made.
        view.reset();
        view = std::make_unique<Contacts>(makeServices());
        view->resize(900, 600);
        ASSERT_TRUE(showActive(view.get()));
        view->tbLoad(0, {}, {});
    }
    /// Recording stand-ins for every service of a view.
    ContactsServices makeServices()
    {
        // The lambdas capture `this` and read the fields when they are called, so pickId or
        // picturePath may change after the view is made. withDialler is read here, so a change to
        // it needs makeView again.
        ContactsServices services{{db(), *stamps, recent, access, session, *choices, *master}, {}};
        services.pickContact = [this](int& id, bool, QWidget*) {
            ++picks;
            id = pickId;
            return pickResult;
        };
        services.showNoAccess = [this](Right right) { refused << rightIndex(right); };
        services.options = options.get();
        services.browsePicture = [this](QWidget*) { return picturePath; };
        if (withDialler)
            services.dial = [this](const QString& person, const QString& number) { dialled << person + ": " + number; };
        services.makeCommitments = [this](QWidget* parent) -> std::unique_ptr<ContactCommitments> {
            auto list = std::make_unique<FakeCommitments>(parent);
            // The view owns the list; this pointer is for looking at it and is good only as long
            // as that view lives.
            commitments = list.get();
            return list;
        };
        services.commands.fillReportsMenu = [this](shell::ReportMenus& menus, int) {
            shell::SetMenuItem(menus.mnShowReports, 0, QStringLiteral("Contact Information"), QStringLiteral("41"));
            menus.mnReports->menuAction()->setVisible(true);
        };
        services.commands.runReport = [this](int, qint32 reportId, const QStringList& names, const QList<int>& ids) {
            reportRuns << QStringLiteral("%1 for %2 %3").arg(reportId).arg(ids.value(0)).arg(names.value(0));
        };
        services.commands.selectReports = [this](int, const QStringList& names, const QList<int>& ids, QWidget*) {
            reportRuns << QStringLiteral("select for %1 %2").arg(ids.value(0)).arg(names.value(0));
        };
        services.openWindow = [this](const shell::OpenRequest& request) {
            opened << request;
            if (onOpen)
                onOpen();
        };
        services.fileReports = [this](const QList<RelatedFileRow>& files, bool select, QWidget*) {
            QStringList names;
            for (const RelatedFileRow& f : files)
                names << f.name;
            reportRuns << (select ? QStringLiteral("select ") : QStringLiteral("default ")) + names.join(u',');
        };
        services.userFieldsChanged = [this] { ++mapRebuilds; };
        services.commands.reportsAvailable = [this] { return reportsAvailable; };
        services.selectionAvailable = [this] { return reportsAvailable; };
        services.setPrintFlag = [this](int id, const QString& name, QWidget*) {
            flagged << QStringLiteral("%1 %2").arg(id).arg(name);
        };
        services.editContactRelation = [this](RecSet& row, bool, QWidget*) {
            // relationTo 0 plays a dialog that wrote nothing; another value is stored as the
            // related contact.
            if (relationTo == 0)
                return false;
            row.setCols(QStringLiteral("relationid"), relationTo);
            row.setCols(QStringLiteral("reltype"), QStringLiteral("contact"));
            row.Update();
            return true;
        };
        if (adjustServices)
            adjustServices(services);
        return services;
    }
    void TearDown() override
    {
        // The view is destroyed while the stores, the access and the opener are still in place,
        // since closing it writes options.
        view.reset();
        controls::setLookupScopeSource(nullptr);
        setUrlOpener(nullptr);
        shell::setRecordAccess(nullptr);
        DbTest::TearDown();
    }
    QVariant stored(int id, const QString& column)
    {
        // A column name cannot be bound, so it is put into the SQL text; only the id is a bound
        // value.
        return db().scalar(QStringLiteral("SELECT %1 FROM clients WHERE id = ?").arg(column), {id});
    }
    /// Types into a box and leaves it, as a user does.
    void typeInto(QWidget* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        // Leaving the box is what formats or saves its text, so the focus goes to txtField[2]. A
        // test that types into txtField[2] itself would not leave it this way.
        view->txtField[2]->setFocus();
        QApplication::processEvents();
    }
    /// Shows contact `id` afresh (No to "Save?" for edits refused before) and
    /// types `typed` into its address box, each line ended with Return, then
    /// leaves the box. The messages before the typing are forgotten.
    void retypeAddress(int id, const QString& typed)
    {
        messages.answer(vbNo);
        view->Find(id, false, std::nullopt, false, 0);
        messages.clear();
        view->txtAddress->setFocus();
        QTest::keyClick(view->txtAddress, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view->txtAddress, Qt::Key_Delete);
        const QStringList lines = typed.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Return goes between lines only: "A\nB" types A, Return, B, with no empty last line.
            if (i > 0)
                QTest::keyClick(view->txtAddress, Qt::Key_Return);
            QTest::keyClicks(view->txtAddress, lines[i]);
        }
        view->txtField[2]->setFocus();
        QApplication::processEvents();
    }
    QString writePicture(const QString& name, int side)
    {
        // One flat colour, so the same name and side written twice give equal bytes, which the
        // picture test compares with the stored image.
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = tempPath(name);
        image.save(path, "PNG");
        return path;
    }

    ScriptedMessages messages;
    ContactAccess access;
    RecordingOpener opener;
    Session session;
    shell::RecentLists recent;
    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<controls::UDFMaster> master;
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<Contacts> view;
    int pickId = 0;
    // The tests use -1 for a search the user cancelled.
    int pickResult = -1;
    int picks = 0;
    QList<int> refused;
    QStringList dialled;
    bool withDialler = true;  ///< the view is made with a dialler
    QStringList reportRuns;
    QString picturePath;
    FakeCommitments* commitments = nullptr;
    QList<shell::OpenRequest> opened;
    std::function<void()> onOpen;
    int mapRebuilds = 0;
    bool reportsAvailable = true;
    QStringList flagged;
    int relationTo = 0;
    /// Run on the services before each view is made.
    std::function<void(ContactsServices&)> adjustServices;
};

} // namespace tavrell::contacts::test
