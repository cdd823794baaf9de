/*
 * Turns the items of the today list into finished display rows and decides which commands a row
 * offers. AddLine composes the text, marks and picture once, at write time, measured against the
 * day given to the constructor; AddHeader builds on it for the gap above a heading.
 * TodayCommands::forRow later works from the stored columns alone, so what AddLine puts there,
 * such as "0" for no item, steers the commands.
 */
#include "home/TodayRows.h"

#include "foundation/DateText.h"
#include "foundation/GridRows.h"

namespace tavrell::home {

namespace {

QString idText(int id)
{
    return QString::number(id);
}

} // namespace

// 0 is also a valid activity type, so a heading's empty type reads like one; isCommitment
// therefore asks hasItem as well.
int TodayRow::itemType() const
{
    bool ok = false;
    const int value = type.trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool TodayRow::hasItem() const
{
    return !key.isEmpty() && key != QLatin1String("0");
}

TodayRows::TodayRows(const QDate& today, const QString& projectTerm)
    : m_today(today), m_projectLetter(projectTerm.left(1))
{
}

void TodayRows::AddLine(const TodayLine& line)
{
    TodayRow row;
    // Empty text alone makes a spacer, whatever the other fields hold.
    row.height = line.text.isEmpty() ? TodayHeight::Spacer : TodayHeight::Line;
    row.key = line.id.isEmpty() ? QStringLiteral("0") : line.id;
    row.person = idText(line.person);
    row.project = idText(line.project);
    row.attachment = line.attachment;
    row.type = QString::number(line.type);

    switch (line.type) {
    case TodayType::BusDev: row.picture = TodayPicture::BusDev; break;
    case TodayType::News: row.picture = TodayPicture::None; break;
    case TodayType::Message: row.picture = TodayPicture::Message; break;
    default: row.picture = row.hasItem() ? TodayPicture::ActivityType : TodayPicture::None; break;
    }

    // Neither 0 nor 100 gets a prefix; 100 is shown by striking the row through instead.
    const QString statusPrefix = line.status >= 1 && line.status <= 99
                                     ? QString::number(line.status) + QStringLiteral("% Complete ")
                                     : QString();
    QString datePrefix;
    if (line.date.isValid()) {
        row.date = line.date;
        // Strictly earlier, so an item dated today is not past due. With today 14 March 2024, a
        // task of 9 March 2024 at status 50 turns red and starts with "(3/9) "; one from 2023
        // shows its full short date.
        if (line.date < m_today) {
            row.overdue = line.status < 100;
            datePrefix = line.date.year() == m_today.year()
                             ? QStringLiteral("(%1/%2) ").arg(line.date.month()).arg(line.date.day())
                             : QStringLiteral("(") + FormatShortDate(line.date) + QStringLiteral(") ");
        }
        // Replaces a past-due date prefix too: an old timed item outside the tasks shows its time,
        // yet stays red.
        if (!line.isTask && !line.inTasks)
            datePrefix = FormatMediumTime(line.start.time()) + QStringLiteral(" : ");
    }

    QString middle = statusPrefix;
    if (line.person != 0)
        middle += line.clientName + QStringLiteral(" - ");
    if (line.project != 0)
        middle += QStringLiteral("(") + m_projectLetter + QStringLiteral(") ") + line.projectName + QStringLiteral(" - ");
    if (line.list != 0)
        middle += QStringLiteral("(L) ") + line.listName + QStringLiteral(" - ");
    row.struck = line.status == 100;

    const QString text = line.type == TodayType::Phone ? FirstLineMore(line.text) : line.text;
    row.text = datePrefix + middle + text;
    m_rows.append(row);
}

void TodayRows::AddHeader(const QString& text)
{
    // The spacer comes first, so a nextRow() taken before this call is the spacer's index and the
    // heading sits one further.
    AddLine({.type = 0, .id = QStringLiteral("0")});
    TodayRow header;
    header.key = QStringLiteral("0");
    header.person = QStringLiteral("0");
    header.text = text;
    header.height = TodayHeight::Header;
    header.header = true;
    m_rows.append(header);
}

TodayCommands TodayCommands::forRow(const TodayRow* row, bool mailProgram)
{
    TodayCommands on;
    if (!row)
        return on;
    const bool contact = row->person != QLatin1String("0") && !row->person.isEmpty();
    // Tested before hasItem, since a message's negative kind would otherwise end at the
    // isCommitment check without complete or contact.
    if (row->isMessage()) {
        on.edit = true;
        on.complete = true;
        on.contact = contact;
        return on;
    }
    if (!row->hasItem())
        return on;
    on.edit = true;
    // A headline is only opened: completing, deleting, cycling, billing or
    // mailing it would find no activity and do nothing.
    if (!row->isCommitment())
        return on;
    const bool attached = !row->attachment.isEmpty();
    on.complete = true;
    on.item = true;
    on.attach = attached;
    on.emailAttach = attached && mailProgram;
    on.project = !row->project.isEmpty() && row->project != QLatin1String("0");
    on.contact = contact;
    return on;
}

} // namespace tavrell::home
