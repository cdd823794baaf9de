/*
 * Lets the user pick factory reports of one group and copies the chosen ones back as new reports.
 * `RestoreFactoryReports` drives it: it creates the dialog, sets the group, fills the list, runs
 * the dialog and reloads the group if `bModified` was set. Each list row carries its factory
 * report's id as user data, which is how the restoring step finds the report again. The dialog's
 * accept or reject code is ignored.
 */
#include "reports/model/ui/frmReportRestore.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/PlainTip.h"
#include "foundation/Session.h"
#include "foundation/Twips.h"
#include "reports/model/FactoryReports.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportGroups.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::reports {

frmReportRestore::frmReportRestore(DBase& db, const Session& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session)
{
    setWindowTitle(QStringLiteral("Restore Reports"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral(
        "Use the Report Restoration Utility to restore selected reports to their original configuration.  This "
        "utility will only add a new report in the original format to your list of reports.  Reports that you have "
        "modified will not be overwrittten.  They can be later deleted if you so desire.  Select the report(s) you "
        "wish to restore and press the Restore Report(s) button to proceed."), this);
    Label1->setWordWrap(true);

    lstReports = new QTreeWidget(this);
    lstReports->setRootIsDecorated(false);
    lstReports->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstReports->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Description")});
    lstReports->setColumnWidth(0, pixelsFromTwips(2655));
    lstReports->setColumnWidth(1, pixelsFromTwips(8840));

    cmdRestore = new QPushButton(QStringLiteral("&Restore Report(s)"), this);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    // Push buttons in a dialog are auto-default, so Enter pressed in the list could start a
    // restore; switching this off on both buttons prevents that.
    cmdRestore->setAutoDefault(false);
    cmdClose->setAutoDefault(false);
    connect(cmdRestore, &QPushButton::clicked, this, &frmReportRestore::restoreSelected);
    // Esc rejects the dialog, which "&Close" does too: the result is bModified.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdRestore);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(lstReports, 1);
    layout->addLayout(buttons);
    // The size is fixed, so a description wider than the list is reached by scrolling or through
    // its tooltip.
    setFixedSize(pixelsFromTwips(6975), pixelsFromTwips(3900));
}

void frmReportRestore::LoadReportsforRestore()
{
    HourglassOn();
    try {
        // The `reports::` prefix is needed: inside the class the plain name means this method, not
        // the free function that reads the database. Rows are appended and the list is not
        // cleared, so a second call would list the reports twice. `nGroup` must be set before.
        for (const FactoryReport& report : reports::LoadReportsforRestore(m_db, nGroup, ReportRights::of(m_session.rights))) {
            auto* item = new QTreeWidgetItem(lstReports, {report.name, report.description});
            item->setData(0, Qt::UserRole, report.id);
            // The dialog is narrower than the description column: the pointer
            // over a description reads it whole, as in Select Report.
            item->setToolTip(1, plainToolTip(report.description));
        }
        HourglassOff();
    } catch (const DbError& e) {
        // The hourglass is switched off before a message appears, so the user does not answer it
        // with a busy pointer.
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
    }
}

void frmReportRestore::restoreSelected()
{
    // The right is checked at the click, not on opening: a user without it can still look through
    // the list.
    if (!m_session.Rights(Right::CreateDeleteGlobalReports)) {
        m_session.rights.ShowNoAccess(Right::CreateDeleteGlobalReports);
        return;
    }
    if (AppMsgBox(QStringLiteral("You are about to restore the select report(s).  Continue?"), vbYesNo | vbQuestion)
        != vbYes)
        return;
    const ReportRights rights = ReportRights::of(m_session.rights);
    HourglassOn();
    for (int i = 0; i < lstReports->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstReports->topLevelItem(i);
        if (!item->isSelected())
            continue;
        // This is set before the attempt, so the caller also reloads the group after an attempt
        // that failed.
        bModified = true;
        try {
            // A result of 0 concerns one report: the user is told and the loop goes on with the
            // next. An exception ends the whole run without "Finished.", while copies made earlier
            // in the loop stay.
            if (RestoreFactoryReport(m_db, item->data(0, Qt::UserRole).toInt(), rights) == 0) {
                HourglassOff();
                AppMsgBox(QStringLiteral("Error reading report."), vbOKOnly);
                HourglassOn();
            }
        } catch (const DbError& e) {
            HourglassOff();
            AppMsgBox(e.text(), vbOKOnly);
            return;
        } catch (const ReportError& e) {
            HourglassOff();
            AppMsgBox(e.text(), vbOKOnly);
            return;
        }
    }
    HourglassOff();
    AppMsgBox(QStringLiteral("Finished."), vbOKOnly);
}

// True tells the caller that its own list of the group may be out of date.
bool RestoreFactoryReports(ReportGroups& groups, ReportGroupKind group, QWidget* parent)
{
    frmReportRestore dialog(groups.database(), groups.session(), parent);
    dialog.nGroup = group;
    dialog.LoadReportsforRestore();
    dialog.exec();
    if (!dialog.bModified)
        return false;
    try {
        // A failed reload is shown but does not change the result, since the restoring itself is
        // already done.
        groups.LoadReportGroup(group, true);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    } catch (const ReportError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    }
    return true;
}

} // namespace tavrell::reports
