#pragma once

#include "admin/AccessLevels.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace tavrell {
class DBase;
class Session;
}

namespace tavrell::admin {

/// The Access Levels tab: the ten levels, each with its name and the rights
/// it grants. Choosing a level loads it from `sysinfo` into an editing
/// buffer of the tab's own; the check boxes and the name change the buffer
/// only, and `SaveAccesslevel` writes it back. The logged-on session's
/// rights are never touched; its level names follow a save, so that the
/// users-row dialog offers the new name.
class AccessLevelsTab : public QWidget {
    Q_OBJECT
public:
    AccessLevelsTab(DBase& db, Session& session, QWidget* parent = nullptr);

    /// The first visit: the ten level names, the first chosen (which loads level 1).
    void fill();
    /// Writes the current level's name and rights string; false when nothing
    /// was written because another administrator saved the level meanwhile
    /// and the user chose to see his level ("Changes Detected", No), which
    /// then shows as stored. Throws DbError.
    bool SaveAccesslevel();
    /// A check box or the name changed since the level was loaded or saved.
    bool changesPending() const { return m_pending; }
    /// The level loaded: 0 for level 1 .. 9 for level 10.
    int currentLevel() const { return m_current; }
    const AccessLevelBuffer& buffer() const { return m_buffer; }

    QComboBox* cmbLevel;
    QLineEdit* txtAccessLevel;
    QListWidget *lstAccessGroups, *lstAccess;

signals:
    /// A level's name and rights were written; `level` is 1 to 10.
    void levelSaved(int level);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void levelChosen(int index);
    void loadLevel(int index);
    void groupSelected();
    void checkChanged(QListWidgetItem* item);
    void nameTyped(const QString& text);
    void nameLeft();
    void addEntry(QListWidget* list, int index);

    DBase& m_db;
    Session& m_session;
    AccessLevelBuffer m_buffer;
    int m_current = 0;
    bool m_pending = false;
    bool m_loading = false;
    // The name box was left by a mouse press: its check waits for the release.
    bool m_leftByPress = false;
    bool m_askingName = false;
};

} // namespace tavrell::admin
