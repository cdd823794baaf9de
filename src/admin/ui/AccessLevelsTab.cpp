#include "admin/ui/AccessLevelsTab.h"

#include "admin/AdminSession.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Session.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/ChangeCheck.h"
#include "shell/Reported.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>

namespace tavrell::admin {

namespace {

constexpr int LevelNameLength = 25;

QListWidget* makeRightsList(const QString& name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

} // namespace

AccessLevelsTab::AccessLevelsTab(DBase& db, Session& session, QWidget* parent)
    : QWidget(parent), m_db(db), m_session(session)
{
    setObjectName(QStringLiteral("AccessLevelsTab"));
    cmbLevel = new QComboBox(this);
    cmbLevel->setObjectName(QStringLiteral("cmbLevel"));
    cmbLevel->setEditable(false);
    txtAccessLevel = new QLineEdit(this);
    txtAccessLevel->setObjectName(QStringLiteral("txtAccessLevel"));
    txtAccessLevel->setMaxLength(LevelNameLength);
    KeepWholeCharacters(txtAccessLevel);
    lstAccessGroups = makeRightsList(QStringLiteral("lstAccessGroups"), this);
    lstAccess = makeRightsList(QStringLiteral("lstAccess"), this);

    auto* levelLabel = new QLabel(QStringLiteral("Level"), this);
    levelLabel->setBuddy(cmbLevel);
    auto* nameLabel = new QLabel(QStringLiteral("Name"), this);
    nameLabel->setBuddy(txtAccessLevel);
    auto* groupsLabel = new QLabel(QStringLiteral("Allow Access to..."), this);
    groupsLabel->setBuddy(lstAccessGroups);
    auto* rightsLabel = new QLabel(QStringLiteral("Can Modify the Following..."), this);
    rightsLabel->setBuddy(lstAccess);

    auto* grid = new QGridLayout(this);
    grid->addWidget(levelLabel, 0, 0);
    grid->addWidget(cmbLevel, 0, 1);
    grid->addWidget(nameLabel, 0, 2);
    grid->addWidget(txtAccessLevel, 0, 3);
    grid->addWidget(groupsLabel, 1, 0, 1, 2);
    grid->addWidget(rightsLabel, 1, 2, 1, 2);
    grid->addWidget(lstAccessGroups, 2, 0, 1, 2);
    grid->addWidget(lstAccess, 2, 2, 1, 2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 3);
    grid->setRowStretch(2, 1);

    const auto reported = [](auto handler) {
        return [handler](auto... args) { shell::RunReported([&] { handler(args...); }); };
    };
    connect(cmbLevel, &QComboBox::currentIndexChanged, this, reported([this](int index) { levelChosen(index); }));
    connect(lstAccessGroups, &QListWidget::currentRowChanged, this, [this] { groupSelected(); });
    connect(lstAccessGroups, &QListWidget::itemChanged, this, &AccessLevelsTab::checkChanged);
    connect(lstAccess, &QListWidget::itemChanged, this, &AccessLevelsTab::checkChanged);
    connect(txtAccessLevel, &QLineEdit::textEdited, this, &AccessLevelsTab::nameTyped);
    txtAccessLevel->installEventFilter(this);
}

void AccessLevelsTab::fill()
{
    m_loading = true;
    cmbLevel->clear();
    for (int level = 1; level <= 10; ++level)
        cmbLevel->addItem(m_session.rights.LevelNames(level), level);
    m_loading = false;
    m_pending = false;
    // Choosing the first entry loads level 1.
    cmbLevel->setCurrentIndex(-1);
    cmbLevel->setCurrentIndex(0);
}

void AccessLevelsTab::levelChosen(int index)
{
    if (m_loading || index < 0)
        return;
    if (m_pending && AppMsgBox(QStringLiteral("Save changes?"), vbYesNo) == vbYes) {
        bool saved = false;
        try {
            saved = SaveAccesslevel();
        } catch (...) {
            // The level whose changes could not be written stays loaded, its changes pending.
            const QSignalBlocker blocker(cmbLevel);
            cmbLevel->setCurrentIndex(m_current);
            throw;
        }
        if (!saved) {
            // The other administrator's level stays in view for the changes to be made again.
            const QSignalBlocker blocker(cmbLevel);
            cmbLevel->setCurrentIndex(m_current);
            return;
        }
    }
    loadLevel(index);
}

void AccessLevelsTab::loadLevel(int index)
{
    m_current = index;
    m_buffer.load(m_db, index);
    m_loading = true;
    // The names as stored now: a name typed and then discarded shows no more.
    for (int level = 1; level <= 10 && level <= cmbLevel->count(); ++level)
        cmbLevel->setItemText(level - 1, m_buffer.levelName(level));
    lstAccessGroups->clear();
    for (int group : m_buffer.groups())
        addEntry(lstAccessGroups, group);
    txtAccessLevel->setText(cmbLevel->itemText(index));
    m_loading = false;
    // Selecting the first group fills its rights.
    lstAccessGroups->setCurrentRow(-1);
    lstAccessGroups->setCurrentRow(0);
    m_pending = false;
}

void AccessLevelsTab::addEntry(QListWidget* list, int index)
{
    auto* item = new QListWidgetItem(m_buffer.name(index), list);
    item->setData(Qt::UserRole, index);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(m_buffer.granted(index) ? Qt::Checked : Qt::Unchecked);
}

void AccessLevelsTab::groupSelected()
{
    const QListWidgetItem* group = lstAccessGroups->currentItem();
    const bool wasLoading = m_loading;
    m_loading = true;
    lstAccess->clear();
    if (group) {
        for (int index : m_buffer.rightsOf(group->data(Qt::UserRole).toInt()))
            addEntry(lstAccess, index);
    }
    if (lstAccess->count() > 0)
        lstAccess->setCurrentRow(0);
    m_loading = wasLoading;
}

void AccessLevelsTab::checkChanged(QListWidgetItem* item)
{
    if (m_loading || !item)
        return;
    m_pending = true;
    m_buffer.setGranted(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
}

void AccessLevelsTab::nameTyped(const QString& text)
{
    m_pending = true;
    if (cmbLevel->currentIndex() >= 0)
        cmbLevel->setItemText(cmbLevel->currentIndex(), text);
}

void AccessLevelsTab::nameLeft()
{
    // Asked once: the check after a click may come due while the message is up.
    // Blanks alone name nothing: the level would be offered as an empty entry.
    if (!txtAccessLevel->text().trimmed().isEmpty() || m_askingName)
        return;
    const QScopedValueRollback asking(m_askingName, true);
    AppMsgBox(QStringLiteral("You must enter a level name."), vbOKOnly);
    const QString placeholder = QStringLiteral("Enter Name Here");
    txtAccessLevel->setText(placeholder);
    nameTyped(placeholder);
}

bool AccessLevelsTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtAccessLevel && event->type() == QEvent::FocusOut) {
        // A message shown under a pressed button takes the release from it
        // and the click is lost ("Save Changes" among them): the check
        // follows the click instead, and a save it made has told it already.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            if (!m_leftByPress) {
                m_leftByPress = true;
                qApp->installEventFilter(this);
            }
        } else {
            nameLeft();
        }
    } else if (m_leftByPress && event->type() == QEvent::MouseButtonRelease) {
        m_leftByPress = false;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            if (!txtAccessLevel->hasFocus())
                nameLeft();
        });
    }
    return QWidget::eventFilter(watched, event);
}

bool AccessLevelsTab::SaveAccesslevel()
{
    // Saved by its shortcut, the emptied box has not been left: it is told as leaving it tells.
    if (txtAccessLevel->text().trimmed().isEmpty())
        nameLeft();
    if (refusedOnRemoteDatabase(m_session)) {
        // The master's level, which the replica takes at each exchange, shows again.
        loadLevel(m_current);
        return false;
    }
    WaitCursor wait;
    const QString name = txtAccessLevel->text();
    // Asked with no transaction open; a save after Yes writes over what the
    // user was asked about, and asks again should yet another save come.
    while (admin::SaveAccesslevel(m_db, m_current, name, m_buffer, m_session.userId())
           == AccessLevelSaveResult::ChangedMeanwhile) {
        HourglassOff();
        if (AppMsgBox(shell::changesDetectedPrompt(), vbYesNo | vbDefaultButton2 | vbQuestion,
                      shell::changesDetectedTitle())
            != vbYes) {
            loadLevel(m_current);
            return false;
        }
        HourglassOn();
        m_buffer.setLoaded(readStoredLevel(m_db, m_current));
    }
    m_session.rights.setLevelName(m_current + 1, name);
    m_pending = false;
    emit levelSaved(m_current + 1);
    return true;
}

} // namespace tavrell::admin
