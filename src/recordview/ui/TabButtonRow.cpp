/*
 * Builds the five buttons below a record view's tabs and restyles them for the tab shown. `build`
 * must come first, since the other members use the buttons it makes without a null check. A view
 * starts from `showListCommands` and lays `showUserFieldCommands`, `showRemove` or `showExtra`
 * over it; these change just the buttons they name, so the earlier tab's captions would otherwise
 * stay. Enabling is a separate step that leaves captions and visibility alone.
 */
#include "recordview/ui/TabButtonRow.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

namespace tavrell::recordview {

void TabButtonRow::build(QWidget* view, QBoxLayout* layout, const std::function<void(TabButton)>& click)
{
    auto* row = new QHBoxLayout;
    cmdNew = new QPushButton(view->style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("New"), view);
    cmdEdit = new QPushButton(view);
    cmdDelete = new QPushButton(view);
    cmdAttach = new QPushButton(view);
    cmdAttach2 = new QPushButton(view->style()->standardIcon(QStyle::SP_FileDialogInfoView),
                                 QStringLiteral("Business Card"), view);
    cmdAttach2->setToolTip(QStringLiteral("View Contact's Business Card"));
    // The order here is the order from left to right, and each pair ties a button to the command
    // it sends.
    const std::pair<QPushButton*, TabButton> buttons[] = {{cmdNew, TabButton::New},
                                                          {cmdEdit, TabButton::Edit},
                                                          {cmdDelete, TabButton::Delete},
                                                          {cmdAttach, TabButton::Extra},
                                                          {cmdAttach2, TabButton::Extra2}};
    for (const auto& [button, command] : buttons) {
        // In a dialog, an auto-default button could be pressed by Enter typed in another field.
        button->setAutoDefault(false);
        row->addWidget(button);
        // `click` is copied into the lambda because the caller's function may be gone by the time
        // of a click; `view` as context ends the connection with the view.
        QObject::connect(button, &QPushButton::clicked, view, [click, command] { click(command); });
    }
    row->addStretch(1);
    layout->addLayout(row);
}

void TabButtonRow::showListCommands(const QStyle* style)
{
    cmdAttach->hide();
    cmdAttach2->hide();
    cmdEdit->setText(QStringLiteral("Edit"));
    cmdEdit->setIcon(style->standardIcon(QStyle::SP_FileDialogContentsView));
    cmdDelete->setText(QStringLiteral("Delete"));
    cmdDelete->setIcon(style->standardIcon(QStyle::SP_TrashIcon));
}

void TabButtonRow::showRemove(const QStyle* style)
{
    cmdDelete->setText(QStringLiteral("Remove"));
    cmdDelete->setIcon(style->standardIcon(QStyle::SP_DialogDiscardButton));
}

void TabButtonRow::showUserFieldCommands(const QStyle* style)
{
    cmdEdit->setText(QStringLiteral("Properties"));
    cmdEdit->setIcon(style->standardIcon(QStyle::SP_FileDialogInfoView));
    showRemove(style);
}

void TabButtonRow::showExtra(QPushButton* button, const QString& caption, const QIcon& icon, const QString& toolTip)
{
    button->setText(caption);
    button->setToolTip(toolTip);
    button->setIcon(icon);
    button->show();
}

void TabButtonRow::enableRowCommands(bool valid)
{
    // New and the extra buttons keep their state, so after `disable` this alone does not bring
    // them back.
    cmdEdit->setEnabled(valid);
    cmdDelete->setEnabled(valid);
}

void TabButtonRow::disable()
{
    for (QPushButton* button : {cmdNew, cmdEdit, cmdDelete, cmdAttach, cmdAttach2})
        button->setEnabled(false);
}

} // namespace tavrell::recordview
