#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrell::home {

/// The kind of a today-list row as column 7 holds it. Activities carry
/// their activity type (0 Travel to 8 Other); the other kinds are negative.
namespace TodayType {
inline constexpr int BusDev = -1;   ///< a business-development alert of a record check
inline constexpr int News = -2;     ///< a news headline (also the alerts of a charge check)
inline constexpr int Message = -3;  ///< an intra-office message
inline constexpr int Phone = 1;     ///< the activity type whose text shows its first line only
} // namespace TodayType

/// The picture in a row's column 2.
enum class TodayPicture {
    None,
    Message,       ///< an intra-office message
    BusDev,        ///< a business-development alert
    ActivityType,  ///< the picture of the activity type in `TodayRow::type`
};

/// The row heights of the list, in twips.
namespace TodayHeight {
inline constexpr int Line = 310;
inline constexpr int Spacer = 100;
inline constexpr int Header = 220;
} // namespace TodayHeight

/// One row of the today list. The eight columns are kept as the list shows
/// them, because the commands read them back: 0 the item (an activity id,
/// for an occurrence its series' id; a message id; a news link; "0" for
/// none), 1 the contact id ("0" none), 2 the picture, 3 the text, 4 the
/// project or account id, 5 the date, 6 the attachment path, 7 the kind.
struct TodayRow {
    QString key;          ///< column 0
    QString person;       ///< column 1
    TodayPicture picture = TodayPicture::None;
    QString text;         ///< column 3
    QString project;      ///< column 4
    QDate date;           ///< column 5 (shown in the short date format); invalid: none
    QString attachment;   ///< column 6
    QString type;         ///< column 7
    int height = TodayHeight::Line;  ///< twips
    bool header = false;  ///< a section heading: grey, white bold text
    bool overdue = false; ///< red text
    bool struck = false;  ///< struck through: done
    bool hidden = false;  ///< hidden in place by a command until the next rebuild

    /// Column 7 as a number; 0 when it is not one (headings, spacers).
    int itemType() const;
    /// Column 0 holds an item: neither empty nor "0".
    bool hasItem() const;
    int personId() const { return person.toInt(); }
    int projectId() const { return project.toInt(); }
    /// An activity row: an item whose kind is an activity type.
    bool isCommitment() const { return hasItem() && itemType() >= 0; }
    bool isMessage() const { return itemType() == TodayType::Message; }
};

/// What `TodayRows::AddLine` writes: one item of the list.
struct TodayLine {
    int type = 0;             ///< the row kind (activity type or a TodayType)
    QString text;
    QString id;               ///< the item: an id as text or a link; "0" for none
    QDate date;               ///< invalid: no date
    bool isTask = false;      ///< an untimed item
    QDateTime start;          ///< its start time, for a timed item
    int person = 0;
    int project = 0;          ///< the activity's project or account
    int list = 0;             ///< its marketing list
    int status = 0;           ///< percent done
    bool inTasks = false;     ///< listed under "Due Today": a date prefix, never a time
    QString clientName;
    QString projectName;
    QString listName;
    QString attachment;
};

/// Builds the rows of the today list, one after another, as its sections
/// write them. `today` dates the past-due marks; `projectTerm` gives the
/// letter of the "(P) " mark.
class TodayRows {
public:
    explicit TodayRows(const QDate& today, const QString& projectTerm = QStringLiteral("Project"));

    /// Appends one item row.
    void AddLine(const TodayLine& line);
    /// Appends a spacer row and a heading row with `text`.
    void AddHeader(const QString& text);

    QList<TodayRow>& rows() { return m_rows; }
    const QList<TodayRow>& rows() const { return m_rows; }
    /// The row the next write fills.
    int nextRow() const { return int(m_rows.size()); }
    QDate today() const { return m_today; }

private:
    QDate m_today;
    QString m_projectLetter;
    QList<TodayRow> m_rows;
};

/// Which commands the selected row of the today list offers, by its kind:
/// a message offers edit and complete (and its contact's commands), an
/// activity or a news headline every item command, any other row none.
struct TodayCommands {
    bool edit = false;          ///< "Edit" (a headline: open its link)
    bool complete = false;      ///< "Completed"
    bool item = false;          ///< "Delete", the cycle commands, "BillTime", "emailtext": activities only
    bool attach = false;        ///< "attach"
    bool emailAttach = false;   ///< "emailattach"
    bool project = false;       ///< "GotoProject"
    bool contact = false;       ///< "Goto", "BusinessCard", "ChangetoCorrespondence"

    /// The commands for `row`; `mailProgram` says whether mail can carry an
    /// attachment ("Options" 21 not 0). A null row offers nothing.
    static TodayCommands forRow(const TodayRow* row, bool mailProgram);
    bool operator==(const TodayCommands&) const = default;
};

} // namespace tavrell::home
