#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <optional>

class QCheckBox;
class QPushButton;

namespace tavrell::controls {

/// The choice picker of single- and multiple-choice user fields: one check
/// box per choice (at most 24); in single-choice mode ticking one clears the
/// others. The caller creates it, calls `ShowForm`, reads `Cancelled` and,
/// when false, takes `GetSelections` as the field's new text.
class frmUDFSelection : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxChoices = 24;

    explicit frmUDFSelection(QWidget* parent = nullptr);

    /// Prepares the boxes for `choices` (ticking those that `selected`, the
    /// field's text, names) and shows the dialog modally.
    void ShowForm(const QStringList& choices, int nNumber, const QString& sSelected, bool bSingleOnly);
    /// What `ShowForm` does before it shows the dialog.
    void prepare(const QStringList& choices, int nNumber, const QString& sSelected, bool bSingleOnly);
    /// The ticked choices in box order, joined by ", ".
    QString GetSelections() const;

    bool Cancelled = true;
    bool SingleSelection = false;

    QCheckBox* chkSelection(int index) const { return m_boxes[static_cast<size_t>(index)]; }
    QPushButton* cmdOkay() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

private:
    void boxClicked(int index);

    std::array<QCheckBox*, MaxChoices> m_boxes{};
    QStringList m_choices;  ///< the choices the boxes show, as defined
    QPushButton* m_ok;
    QPushButton* m_cancel;
    int m_spare = MaxChoices;
    bool m_inClick = false;
};

/// The choice picker as a validated field opens it: nullopt when cancelled,
/// else the ticked choices joined by ", ".
std::optional<QString> PickUdfChoices(QWidget* parent, const QStringList& choices, const QString& selected,
                                      bool singleOnly);

} // namespace tavrell::controls
