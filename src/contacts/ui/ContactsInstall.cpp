/*
 * Connects the contact view to the running program. `installContacts` registers the help, the view
 * factory, the grid editors and the business card's mailer; nothing of a view is built until the
 * factory runs, and each run assembles a fresh set of services from the session through
 * `sessionServices`. The dialler, the history reminder and the commitments maker come in through
 * setters and are kept in static holders. A view receives copies of them when it is created, so
 * the setters have to run before the view is opened.
 */
#include "contacts/ui/ContactsInstall.h"
#include "foundation/ui/FileDialogs.h"
#include "contacts/FactoryContent.h"

#include "catalog/SessionDictionary.h"
#include "catalog/ui/SelectListDialog.h"
#include "contacts/ui/ContactMail.h"
#include "contacts/ui/ContactReports.h"
#include "contacts/ui/Contacts.h"
#include "contacts/ui/ContactsWindowsHelp.h"
#include "contacts/ui/frmContactHistory.h"
#include "recordview/ui/RecordCommandServices.h"
#include "shell/DocumentLink.h"
#include "shell/ui/frmBusinessCard.h"
#include "controls/UDFMaster.h"
#include "controls/ui/LookupBoxes.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "reports/model/ui/ReportRuns.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "shell/SessionDefaults.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ReportSelection.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/frmFindFile.h"
#include "shell/ui/frmProperties.h"
#include "shell/ui/frmSetFlag.h"
#include "shell/HelpTopics.h"
#include "shell/ViewKind.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <QFileInfo>
#include <QDir>

namespace tavrell::contacts {

namespace {

// The static is constructed on the first call, so a setter can run before anything has read it.
// Returning a reference lets one accessor serve both reading and replacing; until a setter runs
// the function is empty, which the view treats as not offered.
std::function<bool(const HistoryReminder&, QWidget*)>& historyReminder()
{
    static std::function<bool(const HistoryReminder&, QWidget*)> reminder;
    return reminder;
}

std::function<void(const QString&, const QString&)>& contactDialer()
{
    static std::function<void(const QString&, const QString&)> dialer;
    return dialer;
}

std::function<std::unique_ptr<ContactCommitments>(QWidget*)>& commitmentsMaker()
{
    static std::function<std::unique_ptr<ContactCommitments>(QWidget*)> maker;
    return maker;
}

// Read again for each view, so changed defaults reach the next view opened, not those already
// open. Each phone box names its own fallback kind: home, office, fax and e-mail, in box order.
NewContactDefaults sessionNewContactDefaults()
{
    const shell::SessionDefaults& d = shell::sessionDefaults();
    NewContactDefaults defaults;
    defaults.personType = d.PersonType;
    defaults.addressInUse = addressKindOr(d.AddressToUse);
    defaults.phoneBoxes = {phoneKindOr(d.PhoneLabel1, PhoneKind::Home), phoneKindOr(d.PhoneLabel2, PhoneKind::Office),
                           phoneKindOr(d.PhoneLabel3, PhoneKind::Fax), phoneKindOr(d.PhoneLabel4, PhoneKind::EMail)};
    const QString section = QStringLiteral("Defaults");
    defaults.city = GetOption(1, section, QString()).toString();
    defaults.state = GetOption(2, section, QString()).toString();
    defaults.zip = GetOption(3, section, QString()).toString();
    defaults.country = GetOption(4, section, QString()).toString();
    return defaults;
}

// `db` is captured by reference in `addHistory`, so it must outlive the returned services and the
// view holding them.
ContactsServices sessionServices(DBase& db)
{
    ContactsServices services{shell::sessionRecordViewServices(db, QStringLiteral("Contact")), sessionNewContactDefaults()};
    services.pickContact = [](int& id, bool showNew, QWidget* owner) {
        QList<int> ids;
        QStringList names;
        int count = 0;
        const int result =
            shell::PickRecord({.kind = RecordKind::Contact, .showNew = showNew, .owner = owner}, ids, names, count);
        if (result == 1 && !ids.isEmpty())
            id = ids.first();
        // A choice without an id counts as cancelled, so a result of 1 guarantees that `id` was
        // set. With ids 42 and 57 the caller gets 1 and `id` 42; with an empty list it gets -1 and
        // `id` stays as it was; 0 (New) passes through.
        return result == 1 && ids.isEmpty() ? -1 : result;
    };
    services.browsePicture = [](QWidget* owner) {
        // The user's pictures, else the home folder; never the program's own.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // Qt may name a pictures folder that does not exist, hence the check on disk as well as
        // for an empty path.
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
        const QString chosen = QFileDialog::getOpenFileName(
            owner, QStringLiteral("Choose a Picture"), folder,
            QStringLiteral("Picture Files (*.jpg *.bmp *.wmf *.ico *.png *.gif);;All Files (*)"));
        RememberFileDialogFolder(chosen);
        // Empty after a cancel, which the view takes as keeping its picture.
        return chosen;
    };
    services.makeCommitments = commitmentsMaker();
    services.options = &sessionOptions();
    services.userFieldsChanged = [] {
        // Both field maps are rebuilt before the refresh, so that what it reads again comes from
        // the new maps.
        catalog::sessionDictionary().rebuildUserFieldMap(QStringLiteral("clntudf"));
        catalog::sessionDictionary().rebuildUserFieldMap(QStringLiteral("clntudf2"));
        shell::UDFRefresh(QStringLiteral("clntudf"));
    };
    const auto openSelection = [](int group, const QStringList& names, const QList<int>& ids, QWidget* owner) {
        shell::SelectReportsFor(group, owner, names, ids);
    };
    // `openSelection` is captured by value because this function has returned by the time a report
    // button is clicked.
    services.fileReports = [openSelection](const QList<RelatedFileRow>& files, bool select, QWidget* owner) {
        FileReportRunners runners;
        runners.defaults = [](reports::ReportGroupKind group, const QStringList& names, const QList<int>& ids) {
            return reports::ReportRuns().PrintDefaultReports(group, names, ids, false);
        };
        runners.select = [openSelection, owner](reports::ReportGroupKind group, const QStringList& names,
                                                const QList<int>& ids) { openSelection(int(group), names, ids, owner); };
        runFileReports(files, select, runners);
    };
    services.selectionAvailable = [] {
        // Asked at each call, since the answer depends on the dispatcher present at that moment;
        // without one the selection is not offered.
        const shell::WindowDispatcher* dispatcher = shell::windowDispatcher();
        return dispatcher && dispatcher->canOpen(ViewKind::Reports);
    };
    services.editContactRelation = [](RecSet& row, bool isNew, QWidget* owner) {
        frmContactHistory dialog(sessionHistoryContext(), owner);
        return dialog.ShowForm({.rs = &row, .bNew = isNew, .mode = shell::HistoryRowKind::RelatedPerson,
                                .bRelContacts = true});
    };
    // The view reads the members of a contact list itself, with their statuses.
    services.commands = recordview::sessionRecordCommandHooks(catalog::ltContacts, {});
    services.scheduleCommitment = historyReminder();
    services.dial = contactDialer();
    // The editor receives the function `sessionHistoryContext`, not its result, so it can obtain a
    // context when it needs one. The owner widget is not used.
    services.addHistory = [&db](int contactId, int type, const QString& text, QWidget*) {
        ContactHistoryEditor editor(sessionHistoryContext);
        return shell::AddHistoryItem(db, editor, 0, contactId, type, text, shell::HistoryRowKind::History);
    };
    return services;
}

} // namespace

// Builds a new context per call, picking up the current database, option 12 (1 when not stored)
// and the reminder as they stand then.
HistoryDialogContext sessionHistoryContext()
{
    HistoryDialogContext context{DBase::Current(), sessionChoices(), GetOption(12, QStringLiteral("Defaults"), 1).toInt()};
    context.remind = historyReminder();
    return context;
}

void setContactDialer(std::function<void(const QString&, const QString&)> dialer)
{
    contactDialer() = std::move(dialer);
}

// Reaches views created afterwards and also each history context made from now on, even for a view
// already open.
void setHistoryReminder(std::function<bool(const HistoryReminder&, QWidget*)> reminder)
{
    historyReminder() = std::move(reminder);
}

void installContacts(shell::ProgramContext& program)
{
    addContactsWindowsHelp();
    shell::HelpTopics::instance().add({QStringLiteral("Contacts"), QUrl(QStringLiteral("qrc:/help/contacts.html")), {shell::viewKindInfo(ViewKind::Contacts).helpContext}});
    program.addOfficeContent(QStringLiteral("contacts"), &writeFactoryContent);
    DBase& db = program.db();
    // `db` is itself a reference, so the capture refers to the program's database and stays valid
    // after this function returns. The new view belongs to `parent` through Qt's ownership.
    program.views().add(ViewKind::Contacts,
                        [&db](QWidget* parent) -> shell::ChildView* { return new Contacts(sessionServices(db), parent); });
    for (const char* table : {"history", "reldocs", "relpple"})
        program.addGridEditor(QString::fromLatin1(table), [] {
            return std::make_unique<ContactHistoryEditor>(sessionHistoryContext);
        });
    // Database, change stamps and user are looked up when a mail is sent, not at installation.
    shell::frmBusinessCard::setMailer([](const QString& address, int contactId, const QString&) {
        SendEmail(DBase::Current(), sessionChangeStamps(), shell::recordAccess().userId(), contactId, address);
    });
}

void setContactCommitmentsMaker(std::function<std::unique_ptr<ContactCommitments>(QWidget* parent)> maker)
{
    commitmentsMaker() = std::move(maker);
}

} // namespace tavrell::contacts
