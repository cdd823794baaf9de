#include "admin/ui/UserFieldsTab.h"

#include "admin/AdminSession.h"
#include "admin/UserFieldClasses.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Session.h"
#include "foundation/Vocabulary.h"
#include "shell/Reported.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::admin {

namespace {

constexpr int PersonalClassCode = 2;
constexpr int ClassRole = Qt::UserRole + 1;
constexpr int DescriptionRole = Qt::UserRole + 2;

/// A personal field's shared row says nothing of the fields users made on it.
QString shownDescription(const QTreeWidgetItem* item, int udfClass)
{
    return udfClass == PersonalClassCode ? QString() : item->data(0, DescriptionRole).toString();
}

} // namespace

UserFieldsTab::UserFieldsTab(DBase& db, const Session& session, QWidget* parent)
    : QWidget(parent)
    , m_db(db)
    , m_session(session)
{
    setObjectName(QStringLiteral("UserFieldsTab"));
    cmbUDF = new QComboBox(this);
    cmbUDF->setObjectName(QStringLiteral("cmbUDF"));
    cmbUDF->setEditable(false);
    lstUDF = new QTreeWidget(this);
    lstUDF->setObjectName(QStringLiteral("lstUDF"));
    lstUDF->setRootIsDecorated(false);
    lstUDF->setUniformRowHeights(true);
    lstUDF->setAllColumnsShowFocus(true);
    lstUDF->setSelectionMode(QAbstractItemView::SingleSelection);
    lstUDF->setHeaderLabels({QStringLiteral("User Field"), QStringLiteral("Description"), QStringLiteral("Class")});
    lstUDF->header()->setSectionsClickable(true);
    // The three columns fit the list's width: no sideways scrolling.
    lstUDF->setColumnWidth(0, 90);
    lstUDF->setColumnWidth(1, 250);
    lstUDF->header()->setStretchLastSection(true);
    lstUDF->header()->setMinimumSectionSize(40);

    fraClass = new QGroupBox(QString::fromLatin1(Vocabulary::ClassTerm), this);
    fraClass->setObjectName(QStringLiteral("fraClass"));
    m_classes = new QButtonGroup(this);
    auto* options = new QVBoxLayout(fraClass);
    const QString captions[] = {QStringLiteral("Class A"), QStringLiteral("Class B"), QStringLiteral("Class C (Personal)")};
    for (int code = 0; code < 3; ++code) {
        optClass[size_t(code)] = new QRadioButton(captions[code], fraClass);
        optClass[size_t(code)]->setObjectName(QStringLiteral("optClass%1").arg(code));
        m_classes->addButton(optClass[size_t(code)], code);
        options->addWidget(optClass[size_t(code)]);
    }
    options->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(fraClass);
    right->addStretch(1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(lstUDF, 1);
    lower->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cmbUDF);
    layout->addLayout(lower, 1);

    connect(cmbUDF, &QComboBox::currentIndexChanged, this,
            [this](int index) { shell::RunReported([this, index] { tableChosen(index); }); });
    connect(lstUDF, &QTreeWidget::currentItemChanged, this, [this] { slotSelected(); });
    // Only a click is a choice: the option set to show a slot's class is not.
    connect(m_classes, &QButtonGroup::idClicked, this,
            [this](int code) { shell::RunReported([this, code] { classChosen(code); }); });
}

void UserFieldsTab::fill()
{
    QSignalBlocker blocker(cmbUDF);
    cmbUDF->clear();
    for (const UserFieldTable& t : userFieldTables())
        cmbUDF->addItem(t.caption, t.table);
    cmbUDF->setCurrentIndex(0);
    blocker.unblock();
    shell::RunReported([this] { tableChosen(0); });
}

QString UserFieldsTab::currentTable() const
{
    return cmbUDF->currentData().toString();
}

void UserFieldsTab::tableChosen(int index)
{
    if (index < 0)
        return;
    WaitCursor wait;
    lstUDF->clear();
    showClass(-1);
    for (const UserFieldSlot& slot : loadUserFieldSlots(m_db, currentTable())) {
        auto* item = new QTreeWidgetItem(lstUDF);
        item->setText(0, slot.col);
        item->setData(0, Qt::UserRole, slot.col);
        item->setData(0, ClassRole, slot.udfClass);
        item->setData(0, DescriptionRole, slot.description);
        item->setText(1, shownDescription(item, slot.udfClass));
        item->setText(2, udfClassLetter(slot.udfClass));
    }
    if (lstUDF->topLevelItemCount() > 0)
        lstUDF->setCurrentItem(lstUDF->topLevelItem(0));
}

void UserFieldsTab::showClass(int udfClass)
{
    // Unchecking every option needs the group's exclusivity off for a moment.
    m_classes->setExclusive(false);
    for (int code = 0; code < 3; ++code)
        optClass[size_t(code)]->setChecked(code == udfClass);
    m_classes->setExclusive(true);
}

void UserFieldsTab::slotSelected()
{
    const QTreeWidgetItem* item = lstUDF->currentItem();
    showClass(item ? item->data(0, ClassRole).toInt() : -1);
}

void UserFieldsTab::classChosen(int udfClass)
{
    QTreeWidgetItem* item = lstUDF->currentItem();
    if (!item) {
        showClass(-1);
        return;
    }
    if (refusedOnRemoteDatabase(m_session)) {
        showClass(item->data(0, ClassRole).toInt());
        return;
    }
    const QString table = currentTable();
    const QString col = item->data(0, Qt::UserRole).toString();
    const auto follow = [this, item](int stored) {
        item->setData(0, ClassRole, stored);
        item->setText(1, shownDescription(item, stored));
        item->setText(2, udfClassLetter(stored));
        showClass(stored);
    };
    const std::optional<int> stored = storedUserFieldClass(m_db, table, col);
    if (!stored) {
        showClass(item->data(0, ClassRole).toInt());
        AppMsgBox(QStringLiteral("The user field %1 has been deleted by another user.").arg(col));
        return;
    }
    if (*stored == udfClass) {
        follow(*stored);
        return;
    }
    bool clearPersonal = false;
    if (*stored == PersonalClassCode) {
        const int answer = AppMsgBox(QStringLiteral("If you change a user field from C to A or B all information for that "
                                                    "user field will be cleared.  Do you wish to continue?"),
                                     vbYesNo);
        if (answer != vbYes) {
            follow(*stored);
            return;
        }
        clearPersonal = true;
    }
    bool written = false;
    try {
        written = writeUserFieldClass(m_db, table, col, udfClass, clearPersonal, m_session.userId(), stored);
    } catch (...) {
        follow(*stored);
        throw;
    }
    if (!written) {
        // Another administrator changed the class since it was read (or
        // while the question was up): his class shows, for the choice to be
        // made again over it.
        const std::optional<int> now = storedUserFieldClass(m_db, table, col);
        follow(now.value_or(*stored));
        AppMsgBox(now ? QStringLiteral("The class of the user field %1 has been changed by another user.  Nothing was "
                                       "changed.")
                            .arg(col)
                      : QStringLiteral("The user field %1 has been deleted by another user.").arg(col));
        return;
    }
    follow(udfClass);
}

} // namespace tavrell::admin
