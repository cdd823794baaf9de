#include "communication/ui/CommunicationInstall.h"

#include "catalog/SessionDictionary.h"
#include "communication/CommunicationError.h"
#include "communication/DefaultTemplates.h"
#include "communication/ui/DocumentMerges.h"
#include "communication/ui/frmDial.h"
#include "contacts/ui/ContactsInstall.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "shell/DocumentLink.h"
#include "shell/ShellServices.h"
#include "shell/ToolsCommands.h"
#include "shell/SessionStartSteps.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmMain.h"

#include <QApplication>
#include <QStandardPaths>

#include <memory>

namespace tavrell::communication {

namespace {

std::unique_ptr<DocumentMerges>& sessionMerges()
{
    static std::unique_ptr<DocumentMerges> merges;
    return merges;
}

DBase* g_db = nullptr;

/// After the server's start rank the whole session is there: the dictionary and the visible users.
constexpr int MergeServerRank = 700;

} // namespace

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
        MergeEnvironment env{*g_db,
                             sessionChangeStamps(),
                             catalog::sessionDictionary().dictionary(),
                             Visibility::of(session),
                             session.userId(),
                             [](int right) { return currentSession().Rights(right); },
                             owners,
                             MergeFolder::create()};
        const QString templates = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                                  + QStringLiteral("/Templates");
        merges = std::make_unique<DocumentMerges>(
            std::move(env),
            [] { return templateFormatOfOption(GetOption(1, QStringLiteral("Options"), 1).toInt()); }, templates);
        merges->correspondenceChanged = [] {
            if (shell::frmMain* main = shell::frmMain::current())
                main->Update();
        };
    } catch (const CommunicationError& e) {
        AppMsgBox(e.text(), vbExclamation, QStringLiteral("Word Processing Error"));
    }
    return merges.get();
}

void installCommunication(shell::ProgramContext& program)
{
    g_db = &program.db();
    shell::DocumentLink& link = shell::documentLink();
    link.runWPCommand = [](const QString& command, qint32 id, int kind, const QString& path, const QString& status) {
        DocumentMerges* merges = sessionDocumentMerges();
        return merges ? merges->RunWPCommand(command, id, kind, path, status, QApplication::activeWindow()) : QString();
    };
    link.userFieldsChanged = [](const QString& table) {
        if (DocumentMerges* merges = sessionMerges().get())
            merges->userFieldsChanged(table);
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
    // The modem dialler: the Tools command with an empty number box, and the
    // phone buttons of the contact view and the business card for a person.
    program.toolsCommands().add(QStringLiteral("Dial"), [](QObject* mainWindow) {
        showDialer(QString(), QString(), qobject_cast<QWidget*>(mainWindow));
    });
    const auto dialPerson = [](const QString& person, const QString& number) {
        showDialer(person, number, QApplication::activeWindow());
    };
    contacts::setContactDialer(dialPerson);
    shell::frmBusinessCard::setDialer(dialPerson);
    program.sessionStart().add(QStringLiteral("MergeServer"), MergeServerRank, [] {
        // Without the server the program's own merges still run; companion
        // programs then find no one to talk to.
        if (DocumentMerges* merges = sessionDocumentMerges())
            merges->startServer();
    });
}

} // namespace tavrell::communication
