/*
 * Shows a two-level tree in which each catalogue is a top row and its usable fields are the rows
 * below, and puts the chosen field's merge text on the clipboard. The text is worked out once,
 * when the tree is filled, and kept in the second column; selecting and copying only read it back
 * from there. The Copy button and a double click end in the same copy step, and the button follows
 * the tree's current row.
 */
#include "communication/ui/frmMergeFields.h"

#include "catalog/FieldMap.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::communication {

frmMergeFields::frmMergeFields(QList<MergeFieldGroup> catalogues, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Merge Fields"));
    setObjectName(QStringLiteral("frmMergeFields"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Paste a field into a letter, label or envelope template where its value is "
                                            "to go. Fields are written «field»; <<field>> works as well."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("lstFields"));
    m_tree->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Merge Field")});
    m_tree->setColumnWidth(0, 240);
    layout->addWidget(m_tree, 1);
    m_copied = new QLabel(this);
    layout->addWidget(m_copied);
    auto* buttons = new QDialogButtonBox(this);
    // ActionRole neither accepts nor rejects the dialog, so it stays open and several fields can
    // be copied in turn.
    m_copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    m_copy->setObjectName(QStringLiteral("cmdCopy"));
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_copy, &QPushButton::clicked, this, &frmMergeFields::copySelected);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->parent())
            copySelected();
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this] { m_copy->setEnabled(!selectedField().isEmpty()); });
    // Comes after the widgets and connections are made, because filling the list uses both the
    // tree and the Copy button.
    setCatalogues(std::move(catalogues));
    resize(520, 560);
}

void frmMergeFields::setCatalogues(const QList<MergeFieldGroup>& catalogues)
{
    m_tree->clear();
    // A description two catalogues share is named with its table.
    QHash<QString, int> uses;
    // Counts descriptions without regard to case, over all catalogues, before any row is made. The
    // filter must match the one in the second loop, or a field that is not listed would make a
    // listed one look shared. Field indexes run from 1 to ItemCount().
    for (const MergeFieldGroup& group : catalogues)
        for (int i = 1; i <= group.map->ItemCount(); ++i)
            if (const auto f = group.map->GetField(i); f && !f->Hidden && f->SQLExpression.isEmpty())
                ++uses[f->FieldDesc.toLower()];
    bool first = true;
    for (const MergeFieldGroup& group : catalogues) {
        const catalog::FieldMap* map = group.map;
        // A contact's letter cannot fill an account's fields: each
        // catalogue says which merges fill it.
        auto* top = new QTreeWidgetItem(m_tree, {map->TableDesc, QStringLiteral("Filled in ") + group.filledBy});
        for (int i = 1; i <= map->ItemCount(); ++i) {
            const auto f = map->GetField(i);
            if (!f || f->Hidden || !f->SQLExpression.isEmpty())
                continue;
            // With "Phone" in one catalogue and "phone" in another the count is 2, so both rows
            // get «alias.field»; a count of 1 gives «Phone». A field without a description also
            // takes the alias form.
            const bool unique = !f->FieldDesc.isEmpty() && uses.value(f->FieldDesc.toLower()) == 1;
            // Named by the catalogue's alias: the three kinds of files
            // share one table, and «files.id» pasted from the accounts'
            // fields would fill a project letter with the project's id.
            const QString field = QStringLiteral("«") + (unique ? f->FieldDesc : map->TableAlias() + u'.' + f->FieldName)
                                  + QStringLiteral("»");
            new QTreeWidgetItem(top, {f->FieldDesc.isEmpty() ? f->FieldName : f->FieldDesc, field});
        }
        // The contacts' fields open at once; a user-field table without fields is not shown.
        top->setExpanded(first);
        top->setHidden(top->childCount() == 0);
        first = false;
    }
    m_copy->setEnabled(false);
}

QString frmMergeFields::selectedField() const
{
    // A catalogue row has no parent, and its second column holds the "Filled in" text, which must
    // not be pasted as a field.
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item && item->parent() ? item->text(1) : QString();
}

void frmMergeFields::copySelected()
{
    const QString field = selectedField();
    if (field.isEmpty())
        return;
    QApplication::clipboard()->setText(field);
    m_copied->setText(QStringLiteral("Copied: ") + field);
}

} // namespace tavrell::communication
