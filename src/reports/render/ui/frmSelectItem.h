#pragma once

#include "reports/model/ReportKinds.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace tavrell::reports {

/// The "Select Item" dialog: asks which account, billing account or product
/// of a report an on-the-fly graph is to chart. Set the kind and the items,
/// show it modally, then read `Cancel` and `SelectItem`. It opens with its
/// first entry selected; OK or a double click on an entry picks; Cancel or
/// closing the window cancels.
class frmSelectItem : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectItem(QWidget* parent = nullptr);

    /// The singular project term of the office, for project items.
    QString projectTerm = QStringLiteral("Project");

    ReportItemKind RecordType() const { return m_recordType; }
    /// Sets the caption and the prompt for items of `kind`.
    void setRecordType(ReportItemKind kind);
    /// Appends the items to the list.
    void SetItems(const QStringList& items);

    bool Cancel() const { return m_cancel; }
    int SelectItem() const { return m_selectItem; }

    QListWidget* list() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QString prompt() const;

    /// The word for an item kind ("Account", "Billing Account", ...); "" for a kind without one.
    static QString itemWord(ReportItemKind kind, const QString& projectTerm);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void pick();

    QLabel* m_prompt = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancelButton = nullptr;
    ReportItemKind m_recordType = ReportItemKind::Contacts;
    bool m_cancel = true;
    int m_selectItem = -1;
};

} // namespace tavrell::reports
