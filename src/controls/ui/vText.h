#pragma once

#include "foundation/FieldFormat.h"

#include <QStringList>
#include <QVariant>
#include <QList>
#include <QWidget>

class QLineEdit;
class QMenu;
class QToolButton;

namespace tavrell::controls {

/// The typed input field of every form: a one-line text box with a picker
/// button for the types that have one. Its field type (`texttype`, a
/// FieldTypeCode) decides how the text is checked and normalised when the
/// user leaves the field, what `text()` hands back, which keys step the value
/// and what the button opens (the date and time dialog, the choice picker, a
/// Yes/No menu or the file dialog).
///
/// Hosts set the type and the limits, read and write the value through
/// `text()`/`setText()` and listen to `Changed`.
class vText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int texttype READ texttype WRITE setTexttype)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked)
    Q_PROPERTY(int NumberDecimals READ NumberDecimals WRITE setNumberDecimals)
    Q_PROPERTY(double HighLimit READ HighLimit WRITE setHighLimit)
    Q_PROPERTY(double LowLimit READ LowLimit WRITE setLowLimit)
    Q_PROPERTY(bool AllowWildCards READ AllowWildCards WRITE setAllowWildCards)

public:
    explicit vText(QWidget* parent = nullptr);
    ~vText() override;

    int texttype() const { return m_type; }
    /// Stores the type, lays out the button and checks the present text.
    void setTexttype(int type);

    int MaxLength() const;
    void setMaxLength(int length);

    /// Checks and normalises the present text for the field type.
    void Check();
    /// A date or time the check emptied because it did not read is shown
    /// again as typed, past the check, so that a refusal can name it rather
    /// than ask for a box the user never left empty. True when the box
    /// holds such an entry: shown again now, before, or not yet checked.
    bool restoreDropped();
    /// The refusal of such an entry for a dialog that has no words of its
    /// own for it: "\"Opened\" is not a date. Enter it as, for example,
    /// 12/20/2026, or leave it empty."
    QString unreadText(const QString& name) const;

    /// By type: the trimmed text; for numbers the text when numeric, else 0;
    /// for amounts the plain number, else 0; for dates and times a date-time
    /// or Null (with AllowWildCards the typed pattern).
    QVariant text() const;
    /// Null writes ""; any other value is written as its text, trimmed, and checked.
    void setText(const QVariant& value);
    /// What the field shows.
    QString displayText() const;

    bool Enabled() const;
    /// Enables or disables both the text box and the button.
    void setFieldEnabled(bool enabled);
    int Alignment() const;
    /// 0 left, 1 right, 2 centre.
    void setAlignment(int alignment);
    bool Locked() const;
    /// Read-only text; the button is enabled exactly when the field is not locked.
    void setLocked(bool locked);
    int NumberDecimals() const { return m_decimals; }
    void setNumberDecimals(int decimals) { m_decimals = decimals; }
    double HighLimit() const { return m_high; }
    void setHighLimit(double limit) { m_high = limit; }
    double LowLimit() const { return m_low; }
    void setLowLimit(double limit) { m_low = limit; }
    bool AllowWildCards() const { return m_wildcards; }
    void setAllowWildCards(bool allow) { m_wildcards = allow; }

    void DoButton();
    void ClearSelections();
    void AddSelection(const QString& selection);
    QStringList selections() const { return m_choices.mid(0, m_choiceCount); }
    /// Capitalises the word just typed; name boxes call it on every change.
    void CapNameVText();
    /// Opens what the button opens (also Ctrl+Down).
    void OpenPicker();

    /// Set by the user-field grid on its editing field: every key without
    /// Ctrl goes to the host through KeyDown, Up and Down included; an empty
    /// Yes/No stays empty (a question not answered) instead of reading "No".
    bool bIsUDFEntry = false;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QLineEdit* field() const { return m_field; }
    QToolButton* button() const { return m_button; }

signals:
    /// Every change of the text: typing, setText, a picker or the check.
    void Changed();
    /// A key that reached the text box (a Qt::Key); a handler that sets it
    /// to 0 keeps the key from the text box.
    void KeyDown(int& keyCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool handleKey(class QKeyEvent* event);
    void checkNumber();
    /// What the check makes of `text` for a date or time box; "" when it does not read.
    QString normalizedDateOrTime(const QString& text) const;
    bool stepDateOrTime(int direction);
    void pickDate();
    void pickTime();
    void pickChoices();
    void pickYesNo();
    void pickFile();
    bool hasButton() const;
    int wholeValueWidth() const;

    QLineEdit* m_field;
    QToolButton* m_button;
    int m_type = FieldType::Number;
    int m_decimals = 0;
    double m_high = 0;
    double m_low = 0;
    QString m_lastAccepted = QStringLiteral("0");
    /// What the check last emptied, until the user types again or the
    /// program sets a value.
    QString m_dropped;
    QStringList m_choices;
    int m_choiceCount = 0;
    bool m_wildcards = false;
};

/// A box of a dialog's OK check, by the name the dialog gives it.
struct NamedBox {
    vText* box;
    QString name;
};
/// OK's check of date and time boxes that may be left empty: the first whose
/// entry does not read is shown again as typed (`restoreDropped`), refused
/// by its name (`unreadText`) and focused. True when one was, for OK to stop
/// rather than store an empty or another date.
bool refuseUnreadEntry(const QList<NamedBox>& boxes);

} // namespace tavrell::controls
