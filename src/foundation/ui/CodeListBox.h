#pragma once

#include "foundation/ui/ChoiceControls.h"

#include <QComboBox>
#include <QString>
#include <functional>

namespace tavrell {

class ChoiceCache;

/// The combo box of one code list on a record's form: it knows its list
/// (`tag`) and the caption the code-list editor shows for it, and keeps the
/// code the record holds. Choosing an entry makes it the code and emits
/// `codeChosen`; the separator and "Edit Choices..." are no codes: the box
/// runs its editor for the latter and shows the code again either way.
class CodeListBox : public QComboBox {
    Q_OBJECT
public:
    CodeListBox(ChoiceCache& choices, QString tag, QString caption, QWidget* parent = nullptr);

    const QString& tag() const { return m_tag; }
    const QString& caption() const { return m_caption; }
    /// The code the record holds: the last entry chosen or shown (0 "Unspecified").
    int code() const { return m_code; }

    /// The list the box shows, for a box whose list depends on its record.
    void setList(QString tag, QString caption)
    {
        m_tag = std::move(tag);
        m_caption = std::move(caption);
    }

    /// Fills the box from its list (read again with `reload`) and shows its
    /// code; the separator and "Edit Choices..." only with `editEntries` (a
    /// user who may modify the set-up).
    void fill(bool editEntries, bool reload = true);
    /// Fills the box again keeping its code: a code the list lost gives
    /// "Unspecified", a stored code the list never had stays shown.
    void refill(bool editEntries);
    /// Shows a record's stored code (0, as for a new record: "Unspecified");
    /// a code the list lacks is shown as an entry of its own.
    void showCode(int code);
    /// What "Edit Choices..." runs: the code-list editor on the box's caption
    /// and tag, which refills what shows the list. Unset: nothing is edited.
    void setEditor(std::function<void(const QString& caption, const QString& tag)> edit) { m_edit = std::move(edit); }

signals:
    /// The user chose an entry of the list (not the separator or the editing entry).
    void codeChosen(int code);

private:
    void chosen();

    ChoiceCache& m_choices;
    QString m_tag;
    QString m_caption;
    int m_code = 0;
    std::function<void(const QString& caption, const QString& tag)> m_edit;
};

} // namespace tavrell
