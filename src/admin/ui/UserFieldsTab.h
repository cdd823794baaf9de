#pragma once

#include <QWidget>
#include <array>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QTreeWidget;

namespace tavrell {
class DBase;
class Session;
}

namespace tavrell::admin {

/// The User Fields tab: the slots of five value tables with their
/// descriptions and classes. A class chosen is written at once; a personal
/// (class C) field made shared asks first, and then takes every user's own
/// definitions and values of the slot with it.
class UserFieldsTab : public QWidget {
    Q_OBJECT
public:
    /// `session` is the administrator's: each class written checks she still is one.
    UserFieldsTab(DBase& db, const Session& session, QWidget* parent = nullptr);

    /// The first visit: the five value tables, the first chosen (which lists its slots).
    void fill();
    /// The value table whose slots are listed.
    QString currentTable() const;

    QComboBox* cmbUDF;
    QTreeWidget* lstUDF;
    QGroupBox* fraClass;
    /// Class A, B and C (personal), by their class code.
    std::array<QRadioButton*, 3> optClass{};

private:
    void tableChosen(int index);
    void slotSelected();
    void classChosen(int udfClass);
    /// The option of `udfClass` selected, as a display only.
    void showClass(int udfClass);

    DBase& m_db;
    const Session& m_session;
    QButtonGroup* m_classes;
};

} // namespace tavrell::admin
