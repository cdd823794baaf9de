/*
 * Tells HelpTopics which help page and section belong to which window class. One function covers
 * the shell's own windows, the other the logon, first-run, about and control dialogs, and both
 * write into the single HelpTopics instance. addWindow() ties a class to context ids only, add()
 * gives a page its title and ids, and addWindowPage() hands over class, title, page and ids in one
 * call.
 */
#include "shell/ui/WindowHelp.h"

#include "controls/ui/frmDate.h"
#include "controls/ui/frmSelect.h"
#include "controls/ui/frmUDF.h"
#include "controls/ui/frmUDFSelection.h"
#include "foundation/ui/FirstRunDialog.h"
#include "foundation/ui/LogonDialog.h"
#include "shell/FindSearch.h"
#include "shell/HelpTopics.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmChoices.h"
#include "shell/ui/frmFindFile.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmMessage.h"
#include "shell/ui/frmProperties.h"
#include "shell/ui/frmQuickEntry.h"
#include "shell/ui/frmSetFlag.h"

#include <QUrl>

namespace tavrell::shell {

namespace {

QUrl page(const char* file, const char* section)
{
    // page("record-tools", "quick-entry") gives qrc:/help/record-tools.html#quick-entry, a page in
    // the program's Qt resources. Both arguments are read as Latin-1.
    return QUrl(QStringLiteral("qrc:/help/%1.html#%2").arg(QLatin1String(file), QLatin1String(section)));
}

} // namespace

void addShellWindowsHelp()
{
    addShellHelpPages();
    HelpTopics& help = HelpTopics::instance();
    // Windows are named by their class's meta-object, so none has to exist yet. A class without
    // Q_OBJECT would pass its base's staticMetaObject and be registered as that base.
    help.addWindow(frmMain::staticMetaObject, {HelpContext::MainWindow});
    QList<int> find;
    // Stops at the first number that is not pickable, so the pickable kinds must run on from 0
    // without a gap: with 0, 1 and 3 pickable, 3 would be left out. A kind whose help context is 0
    // adds nothing to the list.
    for (int kind = 0; isPickableKind(RecordKind(kind)); ++kind)
        if (const int context = FindSearch::helpContext(RecordKind(kind)); context != 0)
            find << context;
    help.addWindow(frmFindFile::staticMetaObject, find);
    // Its page is the code lists' page of the set-up.
    help.addWindow(frmChoices::staticMetaObject, {CodeListsHelpContext});
    help.addWindowPage(frmQuickEntry::staticMetaObject, {QStringLiteral("Quick entry of a contact or a product"),
                                                         page("record-tools", "quick-entry"),
                                                         {WindowHelpContext::QuickEntry}});
    help.addWindowPage(frmProperties::staticMetaObject, {QStringLiteral("Properties and progress summary"),
                                                         page("record-tools", "properties"),
                                                         {WindowHelpContext::Properties}});
    help.addWindowPage(frmMessage::staticMetaObject, {QStringLiteral("Intra-office messages"),
                                                      page("record-tools", "message"), {WindowHelpContext::Message}});
    help.addWindowPage(frmSetFlag::staticMetaObject, {QStringLiteral("Flagging a mailing"),
                                                      page("record-tools", "set-flag"), {WindowHelpContext::SetFlag}});
    help.addWindowPage(frmBusinessCard::staticMetaObject, {QStringLiteral("The business card"),
                                                           page("record-tools", "business-card"),
                                                           {WindowHelpContext::BusinessCard}});
}

void addCommonWindowsHelp()
{
    HelpTopics& help = HelpTopics::instance();
    // One page answers two contexts, so it is added once, and each dialog is then tied to it by
    // its own id.
    help.add({QStringLiteral("The office database and the logon"), QUrl(QStringLiteral("qrc:/help/office.html")),
              {HelpContext::Logon, HelpContext::NewOffice}});
    help.addWindow(LogonDialog::staticMetaObject, {HelpContext::Logon});
    help.addWindow(FirstRunDialog::staticMetaObject, {HelpContext::NewOffice});
    help.add({QStringLiteral("About"), page("about", "about"), {WindowHelpContext::About}});
    help.add({QStringLiteral("Getting Support"), page("about", "support"), {SupportHelpContext}});
    // The same dialog class shows both About and Getting Support, so it is registered with both
    // ids; frmAbout::load() sets the one that applies to the instance.
    help.addWindow(frmAbout::staticMetaObject, {WindowHelpContext::About, SupportHelpContext});
    // The control dialogs from here on share the entering-values page and differ in its section.
    help.addWindowPage(controls::frmDate::staticMetaObject, {QStringLiteral("Picking a date or a time"),
                                                             page("entering-values", "date"),
                                                             {WindowHelpContext::DatePicker}});
    help.addWindowPage(controls::frmSelect::staticMetaObject, {QStringLiteral("Dialogs asking for two values"),
                                                               page("entering-values", "two-values"),
                                                               {WindowHelpContext::TwoValues}});
    help.addWindowPage(controls::frmUDF::staticMetaObject, {QStringLiteral("Configuring a user defined field"),
                                                            page("entering-values", "user-field"),
                                                            {WindowHelpContext::UserField}});
    help.addWindowPage(controls::frmUDFSelection::staticMetaObject, {QStringLiteral("Choosing a user field's values"),
                                                                     page("entering-values", "choices"),
                                                                     {WindowHelpContext::UserFieldChoices}});
}

} // namespace tavrell::shell
