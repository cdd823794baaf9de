#pragma once

#include "controls/ui/LookupBox.h"

#include <QSet>
#include <QVariantMap>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace tavrell {
class DBase;
}
namespace tavrell::controls {

class RecordPicker;

/// The lookup field through which a form names one record (a contact,
/// project, investment account, billing account or product) or one employee:
/// its `LookupKind`. The host keeps only `id`.
///
/// The field shows the record's text, resolves a typed name or number when
/// it is left (offering quick entry of a contact or product that is not
/// found), opens the Find dialog from its ".." button or Ctrl+Down, and for
/// employees shows a drop-down of the users the logged-on user may see.
class LUText : public QWidget {
    Q_OBJECT
public:
    explicit LUText(DBase& db, QWidget* parent = nullptr);

    LookupKind lookuptype() const { return m_type; }
    void setLookuptype(LookupKind type);
    int id() const { return m_id; }
    void setId(int id);
    void setForceCombo(bool force);
    /// Keeps room for `count` average characters of the record's text beside
    /// the field's button, for a field that shares its row with buttons.
    void setMinimumCharacters(int count);
    bool forceCombo() const { return m_forceCombo; }
    int IncludeAll() const { return m_includeAll; }
    void setIncludeAll(int v) { m_includeAll = v; }
    int IncludeNone() const { return m_includeNone; }
    void setIncludeNone(int v) { m_includeNone = v; }
    int Schedule() const { return m_schedule; }
    void setSchedule(int v) { m_schedule = v; }
    /// Text box, button and drop-down together (the field itself stays enabled).
    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Locked() const;
    void setLocked(bool locked);

    /// The design settings kept with a host form ("nLookupType", "Schedule",
    /// "IncludeNone", "IncludeAll", "Locked", "Enabled"; "Text" is written only).
    QVariantMap designSettings() const;
    void applyDesignSettings(const QVariantMap& settings);

    void LoadEmployeeCombo();
    /// Takes the users not in `userIds` out of the employee drop-down ("All"
    /// and "[None]" stay); a dropped user who was chosen leaves none chosen.
    void KeepEmployees(const QSet<int>& userIds);
    int GetEmployeeIndex(int userId) const;
    /// The id the typed text names, 0 for none (after the not-found messages).
    int LookForName();
    QString theName() const;
    void CapNameVText();
    void CapNameLUText();
    void DoButton();
    /// Looks up the text typed since the field was entered, as leaving it
    /// does, and tells `Changed`; false when nothing was typed. A host that
    /// acts on the field's leaving before the field itself does (a save on
    /// leaving) calls it first, so that it acts on the record typed.
    bool resolveTyped();

    /// True when the contact last shown through `id` is a client.
    bool bClient = false;
    /// The security type of the product last shown, picked or resolved.
    int nProductType = 0;

    QLineEdit* txtField() const { return m_text; }
    QComboBox* cmbField() const { return m_combo; }
    QToolButton* cmdSelect() const { return m_button; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    /// The chosen record or employee may have changed.
    void Changed(int NewId);
    /// The text changed, typed or set by code.
    void Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pick();
    void selectEntry(int index);
    void left();
    /// The contact the user picks among those of a surname; 0 when none.
    int pickAmongSurnames(RecordPicker& picker, const QString& surname);
    /// Shows the name of record `id` of the field's kind.
    void showRecord(int id);

    DBase& m_db;
    QLineEdit* m_text;
    QComboBox* m_combo;
    QToolButton* m_button;
    LookupKind m_type = LookupKind::Contact;
    int m_id = 0;
    bool m_forceCombo = false;
    int m_includeAll = 0;
    int m_includeNone = 0;
    int m_schedule = 0;
    bool m_hasFocus = false;
    bool m_typed = false;
    /// The last resolution refused the typed text ("Unknown ... name/number.",
    /// or No to adding a contact or product nothing answers to).
    bool m_refused = false;
};

/// Takes out of a box of users the entries that name one (item data above
/// 0) not in `userIds`; true when the entry shown was one of them.
bool dropGoneUsers(QComboBox& combo, const QSet<int>& userIds);

} // namespace tavrell::controls
