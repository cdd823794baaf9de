#include "lists/ui/ListsWindowsHelp.h"

#include "catalog/ui/SelectListDialog.h"
#include "lists/ui/frmListEdit.h"
#include "lists/ui/frmSplitList.h"
#include "shell/HelpTopics.h"
#include "shell/ViewKind.h"

#include <QUrl>

namespace tavrell::lists {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int SplitListHelpContext = 1091;

} // namespace

void addListsWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.add({QStringLiteral("The Marketing area"), QUrl(QStringLiteral("qrc:/help/lists.html#view")),
              {shell::viewKindInfo(ViewKind::Lists).helpContext}});
    help.addWindowPage(frmListEdit::staticMetaObject,
                       {QStringLiteral("The List/Search Wizard"),
                        QUrl(QStringLiteral("qrc:/help/lists.html#list-wizard")), {127}});
    help.addWindowPage(frmSplitList::staticMetaObject,
                       {QStringLiteral("Splitting a list"),
                        QUrl(QStringLiteral("qrc:/help/lists.html#split-list")), {SplitListHelpContext}});
    // The list picker has a context for picking a list and one for a
    // record's memberships.
    help.addWindowPage(catalog::SelectListDialog::staticMetaObject,
                       {QStringLiteral("Choosing a list"),
                        QUrl(QStringLiteral("qrc:/help/lists.html#select-list")), {142, 143}});
}

} // namespace tavrell::lists
