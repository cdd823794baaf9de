/*
 * Builds the to-do tab and turns its filter boxes into the settings that the task list fills from.
 * A change in a box first rewrites those settings and then emits `filtersChanged`; the list is not
 * refilled here, so that is left to the receiver. View settings go in and out as box positions,
 * not as texts, so the order of the entries is part of what they mean. The multiple-line box
 * stands apart: it only switches the list's view.
 */
#include "planner/ui/PlannerPages.h"

#include "activities/ui/ActivityPickers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tavrell::planner {

PlannerToDoPage::PlannerToDoPage(const activities::TasksServices& tasks, const QString& projectTerm,
                                 const DayClock& clock, QObject* watcher, QWidget* parent)
    : QWidget(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("tabToDo"));
    activities::TasksServices todoServices = tasks;
    TasksToDo = new activities::Tasks(std::move(todoServices), this);
    TasksToDo->setObjectName(QStringLiteral("TasksToDo"));
    TasksToDo->setBatchSize(35);
    TasksToDo->setShowDate(true);
    TasksToDo->settings().isTodo = true;
    TasksToDo->settings().displayOldTasks = true;
    TasksToDo->settings().displayOldTimed = true;
    TasksToDo->setHelpContextIDKelv(PlannerHelpContext);
    const auto combo = [this](const char* name, const QStringList& entries) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->addItems(entries);
        return box;
    };
    cmbPeriod = combo("cmbPeriod", ToDoPeriods());
    cmbType = combo("cmbType", {});
    activities::LoadTypeImageCombo(*cmbType, true);
    cmbPriority = combo("cmbPriority", {});
    activities::LoadPriorityCombo(*cmbPriority, true);
    cmbWhich = combo("cmbWhich", WhichEntries());
    cmbTagged = combo("cmbTagged", TaggedEntries());
    // Positions 2 and 5 are the entries that name projects; a term of "Job" gives "Jobs" and "w/o
    // Jobs". They must stay at these positions, as the filter is set from the position.
    cmbTagged->setItemText(2, projectTerm + QLatin1Char('s'));
    cmbTagged->setItemText(5, QStringLiteral("w/o ") + projectTerm + QLatin1Char('s'));
    chkMultiLine = new QCheckBox(QStringLiteral("Multiple Line"), this);
    chkMultiLine->setObjectName(QStringLiteral("chkMultiLine"));
    chkMultiLine->setChecked(true);
    auto* filters = new QGroupBox(QStringLiteral("Filters"), this);
    auto* filterGrid = new QGridLayout(filters);
    const std::pair<const char*, QComboBox*> labelled[] = {{"Through", cmbPeriod}, {"Type", cmbType},
                                                           {"Priority", cmbPriority}, {"Timed/Untimed", cmbWhich},
                                                           {"Tagged to", cmbTagged}};
    // Three pairs of label and box go in a row, two grid columns to a pair: place 4 gives row 1,
    // columns 2 and 3. That leaves columns 4 and 5 of row 1 for the check box.
    int place = 0;
    for (const auto& [text, box] : labelled) {
        auto* label = new QLabel(QString::fromLatin1(text), filters);
        label->setBuddy(box);
        filterGrid->addWidget(label, place / 3, (place % 3) * 2);
        filterGrid->addWidget(box, place / 3, (place % 3) * 2 + 1);
        ++place;
    }
    filterGrid->addWidget(chkMultiLine, 1, 4, 1, 2);
    // The progress summary of the listed items.
    cmdProgress = new QPushButton(QStringLiteral("Progress"), this);
    cmdProgress->setObjectName(QStringLiteral("cmdProgress"));
    cmdProgress->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    cmdProgress->setToolTip(QStringLiteral("Progress Summary"));
    connect(cmdProgress, &QPushButton::clicked, this, [this] { TasksToDo->tbProgress(); });
    auto* todoLayout = new QVBoxLayout(this);
    todoLayout->addWidget(filters);
    todoLayout->addWidget(TasksToDo, 1);
    todoLayout->addWidget(cmdProgress, 0, Qt::AlignLeft);
    // Connected after the boxes are filled, so that filling them does not announce filter changes
    // from a half-built page.
    for (QComboBox* box : {cmbPeriod, cmbType, cmbPriority, cmbWhich, cmbTagged})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            applyFilters();
            emit filtersChanged();
        });
    connect(chkMultiLine, &QCheckBox::toggled, this, [this](bool on) { TasksToDo->setFullView(on); });
    // No signal has passed the starting positions or the checked box on to the list, so both are
    // applied by hand.
    applyFilters();
    TasksToDo->setFullView(true);
    TasksToDo->GetGrid()->installEventFilter(watcher);
}

void PlannerToDoPage::readSettings(PlannerSettings& s) const
{
    s.period = cmbPeriod->currentIndex();
    s.which = cmbWhich->currentIndex();
    s.priority = cmbPriority->currentIndex();
    s.tagged = cmbTagged->currentIndex();
    s.type = cmbType->currentIndex();
    s.multiLine = chkMultiLine->isChecked();
}

void PlannerToDoPage::applySettings(const PlannerSettings& s)
{
    cmbPeriod->setCurrentIndex(s.period);
    cmbWhich->setCurrentIndex(s.which);
    cmbPriority->setCurrentIndex(s.priority);
    cmbTagged->setCurrentIndex(s.tagged);
    // A stored type past the end of the list, say 9 with 6 entries, falls back to the first entry.
    cmbType->setCurrentIndex(s.type < cmbType->count() ? s.type : 0);
    chkMultiLine->setChecked(s.multiLine);
    // Boxes already at the wanted position emit nothing, so the filters are applied here for the
    // case that none changed.
    applyFilters();
}

QString PlannerToDoPage::caption() const
{
    return ToDoCaption(cmbPeriod->currentIndex(), TasksToDo->NumItems());
}

void PlannerToDoPage::applyFilters()
{
    activities::TaskListSettings& s = TasksToDo->settings();
    const QDate today = m_clock.today();
    TasksToDo->setToday(today);
    const int period = cmbPeriod->currentIndex();
    // All dates has a null start day; the other periods start today.
    s.startday = period == AllDatesPeriod ? QDate() : today;
    s.endday = ToDoPeriodEnd(period, today);
    s.typeFilter = FilterFromPosition(cmbType->currentIndex());
    s.priorityFilter = FilterFromPosition(cmbPriority->currentIndex());
    s.listType = cmbWhich->currentIndex();
    // The first entry becomes -1, the others pass their own position: 0 gives -1, 3 gives 3.
    s.tagFilter = cmbTagged->currentIndex() == 0 ? -1 : cmbTagged->currentIndex();
}

} // namespace tavrell::planner
