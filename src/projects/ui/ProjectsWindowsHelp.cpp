/*
 * Gives the document library window and its two dialogs their help pages, each tied to the
 * window's class by its Qt meta-object, with anchors into one shared HTML resource.
 */
#include "projects/ui/ProjectsWindowsHelp.h"

#include "projects/ui/frmRefLib.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::projects {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int LibraryHelpContext = 1171;
constexpr int LibraryDialogsHelpContext = 1172;
constexpr int DocumentHistoryHelpContext = 1173;

} // namespace

void addProjectsWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    // Without Q_OBJECT in the window class, staticMetaObject would be the inherited one and the
    // page would be registered for the base class.
    help.addWindowPage(frmRefLib::staticMetaObject,
                       {QStringLiteral("Document/Reference Library"),
                        QUrl(QStringLiteral("qrc:/help/library.html#library")), {LibraryHelpContext}});
    // One page serves three uses, because setFormType turns this same dialog into Check In, New
    // Item or Permissions.
    help.addWindowPage(frmCheckIn::staticMetaObject,
                       {QStringLiteral("Check In, new entries and permissions"),
                        QUrl(QStringLiteral("qrc:/help/library.html#library-dialogs")), {LibraryDialogsHelpContext}});
    help.addWindowPage(frmDocumentHistory::staticMetaObject,
                       {QStringLiteral("The history of a document"),
                        QUrl(QStringLiteral("qrc:/help/library.html#document-history")), {DocumentHistoryHelpContext}});
}

} // namespace tavrell::projects
