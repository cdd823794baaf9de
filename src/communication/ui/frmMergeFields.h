#pragma once

#include "communication/MergeCatalogue.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tavrell::communication {

/// "Merge Fields": the catalogue fields the user may merge, by catalogue,
/// each catalogue with the merges that fill it, to be pasted into a
/// template. Copy (or a double click) puts the chosen field on the
/// clipboard as a merge field («description», or «alias.name», accounts.id,
/// where two catalogues share the description).
class frmMergeFields : public QDialog {
    Q_OBJECT
public:
    frmMergeFields(QList<MergeFieldGroup> catalogues, QWidget* parent = nullptr);

    /// Lists the catalogues' fields again.
    void setCatalogues(const QList<MergeFieldGroup>& catalogues);
    /// The merge field of the selected row; empty when a catalogue or nothing is selected.
    QString selectedField() const;

    QTreeWidget* tree() const { return m_tree; }
    QPushButton* copyButton() const { return m_copy; }

private:
    void copySelected();

    QTreeWidget* m_tree;
    QPushButton* m_copy;
    QLabel* m_copied;
};

} // namespace tavrell::communication
