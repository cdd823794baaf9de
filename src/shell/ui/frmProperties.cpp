/*
 * Shows who created and last changed a record, and when, in a modal dialog that can be switched to
 * a table of commitment progress. The constructor builds both panels, and showProgress swaps the
 * visible one. The ShowRecordProperties functions and the stored variant first read a
 * RecordProperties, then pass it to fill and run the dialog. FocusActiveView is independent of the
 * dialog and works on whichever workspace it finds.
 */
#include "shell/ui/frmProperties.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "shell/FindSearch.h"
#include "shell/RecordAccess.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::shell {

frmProperties::frmProperties(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Properties"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    frameProps = new QWidget(this);
    auto* grid = new QGridLayout(frameProps);
    // Rows from top to bottom, each naming its value label.
    static constexpr std::pair<const char*, int> rows[] = {
        {"Created:", 0}, {"Created By:", 2}, {"Last Modified:", 1}, {"Last Modified By:", 6},
        {"Internal ID #:", 4}, {"Data Type:", 5}, {"Belongs To:", 3},
    };
    int r = 0;
    for (const auto& [caption, value] : rows) {
        // The number is the label's index, not its place on screen: "Created By:" stands second,
        // at r = 1, but goes into Label1[2] and lblProp[2]. The rows can therefore be reordered
        // without touching fill, as long as each index from 0 to 6 appears once.
        Label1[size_t(value)] = new QLabel(QString::fromLatin1(caption), frameProps);
        Label1[size_t(value)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblProp[size_t(value)] = new QLabel(frameProps);
        // Employee names and the record's owner, shown as typed.
        lblProp[size_t(value)]->setTextFormat(Qt::PlainText);
        grid->addWidget(Label1[size_t(value)], r, 0);
        grid->addWidget(lblProp[size_t(value)], r, 1);
        ++r;
    }
    frameProgress = new QWidget(this);
    auto* progress = new QGridLayout(frameProgress);
    progress->addWidget(new QLabel(QStringLiteral("Scheduled Commitments"), frameProgress), 0, 1);
    progress->addWidget(new QLabel(QStringLiteral("Scheduled Time"), frameProgress), 0, 2);
    static constexpr const char* progressRows[] = {"Total", "Partially Complete", "Completed", "Incomplete"};
    // Grid row 0 holds the column headings, so entry i goes to row i + 1: "Completed", index 2, is
    // in row 3. progressRows needs one caption for each element of lblCommitments.
    for (size_t i = 0; i < lblCommitments.size(); ++i) {
        const int row = int(i) + 1;
        progress->addWidget(new QLabel(QString::fromLatin1(progressRows[i]), frameProgress), row, 0);
        lblCommitments[i] = new QLabel(frameProgress);
        lblCommitments[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblTime[i] = new QLabel(frameProgress);
        lblTime[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        progress->addWidget(lblCommitments[i], row, 1);
        progress->addWidget(lblTime[i], row, 2);
    }
    progress->setHorizontalSpacing(18);
    frameProgress->hide();
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frameProps);
    layout->addWidget(frameProgress);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills in nothing: the labels of the progress table start out empty, and whoever calls this sets
// them through lblCommitments and lblTime.
void frmProperties::showProgress()
{
    frameProps->hide();
    frameProgress->show();
    setWindowTitle(QStringLiteral("Progress Summary"));
}

// Optional rows get their text even when they are not shown. Caption and value are switched
// together, so a hidden row leaves no lone caption behind.
void frmProperties::fill(const RecordProperties& p)
{
    lblProp[0]->setText(p.created);
    lblProp[2]->setText(p.createdBy);
    lblProp[1]->setText(p.lastModified);
    lblProp[6]->setText(p.lastModifiedBy);
    lblProp[3]->setText(p.owner);
    Label1[3]->setVisible(p.showOwner);
    lblProp[3]->setVisible(p.showOwner);
    lblProp[4]->setText(p.internalId);
    Label1[4]->setVisible(p.showInternalId);
    lblProp[4]->setVisible(p.showInternalId);
    // This caption comes with the record and replaces the "Data Type:" set in the constructor.
    Label1[5]->setText(p.dataTypeCaption);
    lblProp[5]->setText(p.dataType);
    Label1[5]->setVisible(p.showDataType);
    lblProp[5]->setVisible(p.showDataType);
}

void ShowRecordProperties(const RecSet& rs, const QString& dataType, const RecordAccess& access, QWidget* owner)
{
    frmProperties form(owner);
    form.fill(ReadRecordProperties(rs, dataType, access));
    form.exec();
}

// Reading comes before the dialog is made, so a database error or a missing row ends in a message
// and no empty dialog appears.
void ShowStoredRecordProperties(DBase& db, const RecSet& rs, const QString& dataType, const RecordAccess& access,
                                QWidget* owner)
{
    std::optional<RecordProperties> properties;
    try {
        properties = ReadStoredRecordProperties(db, rs, dataType, access);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
        return;
    }
    // An empty result is the row that no longer exists; failures of the database itself arrive as
    // DbError above.
    if (!properties) {
        AppMsgBox(FindSearch::recordUnavailableMessage(), vbExclamation);
        return;
    }
    frmProperties form(owner);
    form.fill(*properties);
    form.exec();
}

void ShowRecordProperties(const RecSet& rs, const QString& dataType, QWidget* owner)
{
    ShowRecordProperties(rs, dataType, recordAccess(), owner);
}

// Searches all top-level windows, so it needs no pointer to the main window. An area without an
// active child is passed over, and the first one that has one gets the focus and ends the search.
void FocusActiveView()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const QList<QMdiArea*> areas = top->findChildren<QMdiArea*>();
        for (QMdiArea* area : areas) {
            if (QMdiSubWindow* child = area->activeSubWindow()) {
                child->setFocus();
                return;
            }
        }
    }
}

} // namespace tavrell::shell
