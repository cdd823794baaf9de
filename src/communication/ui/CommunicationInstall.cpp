/*
 * Connects document merges, list e-mail, flag printing and dialling to the shell by filling its
 * callback slots and registering Tools commands. Installing stores the database pointer and
 * registers functions; the merge object is built later, by the first callback that asks for it,
 * and is then shared by the others. Until the pointer is set no merge object can be built, so
 * installation has to come first. Callers must be ready for a null merge object, and each callback
 * here tests for it.
 */
#include "communication/ui/CommunicationInstall.h"
#include "communication/ui/CommunicationWindowsHelp.h"

#include "communication/ui/ListMail.h"
#include "foundation/RecSet.h"
#include "shell/MailLink.h"
#include <QSet>

#include "catalog/SessionDictionary.h"
#include "communication/CommunicationError.h"
#include "communication/DefaultTemplates.h"
#include "communication/ui/DocumentMerges.h"
#include "communication/ui/ListMail.h"
#include "communication/ui/frmDial.h"
#include "communication/ui/frmPrintFlags.h"
#include "contacts/ui/ContactsInstall.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/ui/FileDialogs.h"
#include "shell/DocumentLink.h"
#include "shell/MailLink.h"
#include "shell/ShellServices.h"
#include "shell/ToolsCommands.h"
#include "shell/SessionStartSteps.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmMain.h"

#include <QApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSet>
#include <QTextDocument>
#include <QStandardPaths>

#include <memory>

namespace tavrell::communication {

namespace {

// Gives the holder itself, not the object, so a caller can look whether one exists without
// building it.
std::unique_ptr<DocumentMerges>& sessionMerges()
{
    static std::unique_ptr<DocumentMerges> merges;
    return merges;
}

// Not owned: it points at the database of the installed program context, which must outlive every
// callback registered below.
DBase* g_db = nullptr;

/// After the server's start rank the whole session is there: the dictionary and the visible users.
constexpr int MergeServerRank = 700;

/// The instructions of flagged mailings go straight to the default printer.
void printToDefaultPrinter(const QString& text)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        AppMsgBox(QStringLiteral("No printer is set up: the instructions were not printed."), vbExclamation);
        return;
    }
    QPrinter printer(info);
    QTextDocument document;
    document.setPlainText(text);
    document.print(&printer);
}

void showPrintFlags(DBase& db, QWidget* owner)
{
    // Null when the merge object could not be built; the dialog is then not opened, since its
    // callbacks depend on it.
    DocumentMerges* merges = sessionDocumentMerges();
    if (!merges)
        return;
    const Session& session = currentSession();
    FlagsEnvironment env{db, sessionChangeStamps(), Visibility::of(session), FlagEmployees(session.VisibleUsers),
                         session.userId(), {}, {}, {}, {}};
    // The captured raw pointers need only last until the modal dialog closes, and the static
    // holder keeps the merge object alive meanwhile.
    env.runMerge = [merges, owner](const QString& command, qint32 id, const QString& path) {
        return merges->RunWPCommand(command, id, 0, path, QString(), owner);
    };
    env.setMergeIds = [merges](const QList<qint32>& ids, const QStringList& texts, qint32 count) {
        merges->state().SetMergeIds(ids, texts, count);
    };
    env.printInstructions = &printToDefaultPrinter;
    env.mergeCancelled = [merges] { return merges->lastMergeCancelled(); };
    frmPrintFlags dialog(std::move(env), owner);
    dialog.exec();
}

} // namespace

// Builds the merge object on the first call and returns the same one afterwards. The result is
// null before installation or when building throws a CommunicationError. After such a failure the
// holder stays empty, so the next call tries again and may show the message again.
DocumentMerges* sessionDocumentMerges()
{
    std::unique_ptr<DocumentMerges>& merges = sessionMerges();
    if (merges || !g_db)
        return merges.get();
    const Session& session = currentSession();
    try {
        QList<std::pair<QString, int>> owners;
        for (const VisibleUser& u : session.VisibleUsers)
            owners << std::pair{u.Name, u.ID};
        // The owners and the user id are read once, when the object is built, while rights are
        // asked of the current session at each check. Building before the visible users are loaded
        // would fix an incomplete owner list for good.
        MergeEnvironment env{*g_db,
                             sessionChangeStamps(),
                             catalog::sessionDictionary().dictionary(),
                             Visibility::of(session),
                             session.userId(),
                             [](Right right) { return currentSession().Rights(right); },
                             owners,
                             MergeFolder::create()};
        const QString templates = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                                  + QStringLiteral("/Templates");
        // The format is passed as a function, so the option is read whenever that function is
        // called and a changed option needs no new merge object.
        merges = std::make_unique<DocumentMerges>(
            std::move(env),
            [] { return templateFormatOfOption(GetOption(1, QStringLiteral("Options"), 1).toInt()); }, templates);
        // The main window is looked up at the time of the change, because there may be none then.
        merges->correspondenceChanged = [] {
            if (shell::frmMain* main = shell::frmMain::current())
                main->Update();
        };
        merges->documentsFolder = [] { return GetDocumentsFolder(); };
    } catch (const CommunicationError& e) {
        AppMsgBox(e.text(), vbExclamation, QStringLiteral("Word Processing Error"));
    }
    return merges.get();
}

void installCommunication(shell::ProgramContext& program)
{
    addCommunicationWindowsHelp();
    g_db = &program.db();
    shell::DocumentLink& link = shell::documentLink();
    // The caller gets an empty string when there is no merge object to run the command.
    link.runWPCommand = [](const QString& command, qint32 id, int kind, const QString& path, const QString& status) {
        DocumentMerges* merges = sessionDocumentMerges();
        return merges ? merges->RunWPCommand(command, id, kind, path, status, QApplication::activeWindow()) : QString();
    };
    // Goes to the holder directly: a change of user fields must not build the merge object, and
    // with none built there is nothing to tell.
    link.userFieldsChanged = [](const QString& table) {
        if (DocumentMerges* merges = sessionMerges().get())
            merges->userFieldsChanged(table);
    };
    // The lists view e-mails a list's contacts through the shell's mail link.
    shell::mailLink().sendListEmail = [](RecSet& contacts, const QString& listName) {
        DocumentMerges* merges = sessionDocumentMerges();
        if (!merges)
            return false;
        MergeSource members;
        members.kind = RecordKind::Contact;
        // A contact who owns several accounts of an account list gets one message.
        QSet<qint32> seen;
        // The set answers whether an id was met and the list keeps the order of first appearance:
        // ids 5, 7, 5 become 5, 7. The walk moves the caller's own record set and leaves it at its
        // end.
        for (contacts.MoveFirst(); !contacts.eof(); contacts.MoveNext()) {
            const qint32 id = contacts.Cols(QStringLiteral("id")).toInt();
            if (!seen.contains(id)) {
                seen.insert(id);
                members.ids << id;
            }
        }
        QWidget* owner = QApplication::activeWindow();
        const QString subject = AskEmailSubject(owner);
        // Only a result above 0 counts as success; 0 is reported as false, just like a missing
        // merge object.
        return SendListEmail(merges->environment(), members, listName, subject, owner) > 0;
    };
    // The File menu's Documents entry: a new letter in the user's word processor.
    shell::shellServices().openDocuments = [] {
        if (DocumentMerges* merges = sessionDocumentMerges())
            merges->NewWordDocument();
    };
    program.toolsCommands().add(QStringLiteral("MergeFields"), [](QObject* mainWindow) {
        if (DocumentMerges* merges = sessionDocumentMerges())
            merges->showMergeFields(qobject_cast<QWidget*>(mainWindow));
    });
    program.toolsCommands().add(QStringLiteral("Flags"), [](QObject* mainWindow) {
        if (g_db)
            showPrintFlags(*g_db, qobject_cast<QWidget*>(mainWindow));
    });
    // The modem dialler: the Tools command with an empty number box, and the
    // phone buttons of the contact view and the business card for a person.
    program.toolsCommands().add(QStringLiteral("Dial"), [](QObject* mainWindow) {
        showDialer(QString(), QString(), qobject_cast<QWidget*>(mainWindow));
    });
    // Neither of these callers passes a window, so the dialler takes the window active at the
    // moment of the call.
    const auto dialPerson = [](const QString& person, const QString& number) {
        showDialer(person, number, QApplication::activeWindow());
    };
    contacts::setContactDialer(dialPerson);
    shell::frmBusinessCard::setDialer(dialPerson);
    // If nothing asked for the merge object earlier, this step builds it, which is why its rank
    // must come after the visible users are loaded. When building fails, the step starts nothing.
    program.sessionStart().add(QStringLiteral("MergeServer"), MergeServerRank, [] {
        // Without the server the program's own merges still run; companion
        // programs then find no one to talk to.
        if (DocumentMerges* merges = sessionDocumentMerges())
            merges->startServer();
    });
}

} // namespace tavrell::communication
