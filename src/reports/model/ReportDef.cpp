/*
 * Keeps one report definition in memory and moves it to and from the database: a header row in
 * `reports`, and rows in `rptcntls` that hold sections, sort levels and controls alike. `Load`
 * takes the header; `StartLoad` then reads the rows, builds the sections and sort fields and sets
 * a cursor on the first control, which `GetControl` and `GetControlProperty` read and
 * `NextControl` moves on. `Save` writes the header and replaces all the rows, comparing the stored
 * header with the values kept from the last load to notice another user's save. Afterwards the
 * cached rows are dropped, so reading controls again starts with `StartLoad`. Copies made for
 * editing carry the whole state, including those kept header values.
 */
#include "reports/model/ReportDef.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportDefinition.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportRowColumns.h"
#include "shell/ChangeCheck.h"

#include <QDateTime>
#include <QSqlQuery>
#include <array>
#include <utility>

namespace tavrell::reports {

using namespace rowcolumns;

namespace {

// Used for looking the table up in the schema; the SQL statements below spell the name out
// themselves and have to change with it.
const QString RowsTable = QStringLiteral("rptcntls");

// Rows per INSERT: well inside both engines' limits on bound values.
constexpr int RowsPerStatement = 100;

// "Data:DataDesc" split at the first colon; a text without one gives two empty parts.
std::pair<QString, QString> splitAtColon(const QString& text)
{
    const int colon = text.indexOf(u':');
    if (colon < 0)
        return {};
    // Later colons stay in the description: "a.price:Price: last" gives "a.price" and "Price:
    // last".
    return {text.left(colon), text.mid(colon + 1)};
}

// Label texts keep CR LF line breaks; a lone CR becomes a pair.
QString withCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == u'\r') {
            out += u'\n';
            // An LF that already follows is passed over, since one was just written: "a\r\nb"
            // stays as it is and "a\rb" becomes "a\r\nb". An LF without a CR is copied unchanged.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    return out;
}

// Gives a null column a value of its own type, so that callers can convert it or hand it on
// without testing for null. Types not listed here, such as dates, stay an invalid variant.
QVariant nullAs(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return QString();
    case ColumnType::Boolean:
        return false;
    case ColumnType::Double:
        return 0.0;
    case ColumnType::AutoId:
    case ColumnType::Long:
    case ColumnType::Integer:
    case ColumnType::Byte:
        return qint32(0);
    default:
        return QVariant();
    }
}

// The reference points into the database's schema and is not a copy, so it is meant for use within
// a call and not for keeping.
const TableDef& rowsTable(const DBase& db)
{
    const TableDef* table = db.schema().table(RowsTable);
    if (!table)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("The database has no table of report rows."));
    return *table;
}

QString errorSavingTitle()
{
    return QStringLiteral("Error Saving");
}

} // namespace

// The database is held by reference and used by later calls, so it has to outlive the definition.
ReportDef::ReportDef(DBase& db, QObject* parent) : QObject(parent), m_db(db) {}

ReportDef::~ReportDef() = default;

// Opens the error messages. It reads the members as they are at that moment, falling back to the
// id while the name is empty.
QString ReportDef::reportLabel() const
{
    if (!m_name.isEmpty())
        return QStringLiteral("The report \"%1\"").arg(m_name);
    return QStringLiteral("Report %1").arg(m_id);
}

QString ReportDef::deletedText() const
{
    return QStringLiteral("%1 has been deleted by another user.").arg(reportLabel());
}

// ---- header -----------------------------------------------------------------

void ReportDef::setName(const QString& name)
{
    m_name = name;
    emit Change();
}

void ReportDef::setId(qint32 id)
{
    m_id = id;
    emit Change();
}

// The owner arrives as text and is stored as a number. Surrounding blanks are accepted; an empty
// or non-numeric text throws before the member is touched and before `Change` is raised.
void ReportDef::setUserID(const QString& userId)
{
    bool ok = false;
    const qint32 owner = userId.trimmed().toInt(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("%1 cannot take \"%2\" as its owner.").arg(reportLabel(), userId));
    m_userId = owner;
    emit Change();
}

void ReportDef::setReportType(ReportKind type)
{
    m_reportType = type;
    emit Change();
}

void ReportDef::setReportGroup(ReportGroupKind group)
{
    m_reportGroup = group;
    emit Change();
}

// The name and id are taken first, so that an error further down names the report being loaded.
// Five of the values go through setters, each of which raises `Change`; a caller that wants
// silence has to block the signals, as `readHeader` does.
void ReportDef::Load(const RecSet& header)
{
    setName(header.Cols(QStringLiteral("Name")).toString());
    Description = header.Cols(QStringLiteral("Description")).toString();
    setId(header.Cols(QStringLiteral("id")).toInt());
    setUserID(QString::number(header.Cols(QStringLiteral("UserID")).toInt()));
    setReportType(ReportKind{header.Cols(QStringLiteral("RptType")).toInt()});
    setReportGroup(ReportGroupKind{header.Cols(QStringLiteral("RptGroup")).toInt()});
    TopMargin = header.Cols(QStringLiteral("TopMargin")).toDouble();
    BottomMargin = header.Cols(QStringLiteral("BottomMargin")).toDouble();
    LeftMargin = header.Cols(QStringLiteral("LeftMargin")).toDouble();
    RightMargin = header.Cols(QStringLiteral("RightMargin")).toDouble();
    Orientation = header.Cols(QStringLiteral("PageOrientation")).toInt();
    PaperSize = header.Cols(QStringLiteral("PaperSize")).toInt();
    Comments = header.Cols(QStringLiteral("Comments")).toString();
    Author = header.Cols(QStringLiteral("Author")).toString();
    // This is only the stored count; the sections themselves are filled in by `StartLoad`, which
    // checks the count before using it.
    m_sectionCount = header.Cols(QStringLiteral("NumSections")).toInt();
    PortfolioDisplay = PortfolioDisplayKind{header.Cols(QStringLiteral("PortfolioParams")).toInt()};
    // One text column holds both the font and its colour, hence the two output arguments.
    const auto readFont = [&](const QString& column, ReportFont& font, qint32& colour) {
        const QString text = header.Cols(column).toString();
        if (!ReportFont::fromText(text, font, colour))
            throw ReportError(QStringLiteral("%1 has a font that cannot be read in %2: \"%3\".")
                                  .arg(reportLabel(), column, text));
    };
    readFont(QStringLiteral("WhatIfFont"), WhatIfFont, WhatIfColor);
    readFont(QStringLiteral("CurrentPriceFont"), CurrentPriceFont, CurrentPriceColor);
    readFont(QStringLiteral("NonStreetFont"), NonStreetFont, NonStreetColor);
    // Comes last, so it is reached only once all three fonts could be read.
    keepLoadedHeader(header);
}

// Keeps the column values as the database returned them, not the members made from them, so that
// later comparisons set like against like. Keys are in lower case because the lookups lower the
// name as well; binary columns are left out.
void ReportDef::keepLoadedHeader(const RecSet& header)
{
    m_loadedHeader.clear();
    for (const FieldInfo& f : header.fields())
        if (f.type != ColumnType::Binary)
            m_loadedHeader.insert(f.name.toLower(), header.Cols(f.name));
}

// Only fills in the columns: the caller has to open the record with `AddNew` or `Edit` before and
// call `Update` after. The id is not written, as it is the record's key.
void ReportDef::writeHeader(RecSet& header) const
{
    header.setCols(QStringLiteral("Name"), m_name);
    header.setCols(QStringLiteral("Description"), Description);
    header.setCols(QStringLiteral("Comments"), Comments);
    header.setCols(QStringLiteral("Author"), Author);
    header.setCols(QStringLiteral("UserID"), m_userId);
    header.setCols(QStringLiteral("NumSections"), m_sectionCount);
    header.setCols(QStringLiteral("RptType"), code(m_reportType));
    header.setCols(QStringLiteral("RptGroup"), code(m_reportGroup));
    header.setCols(QStringLiteral("TopMargin"), TopMargin);
    header.setCols(QStringLiteral("BottomMargin"), BottomMargin);
    header.setCols(QStringLiteral("LeftMargin"), LeftMargin);
    header.setCols(QStringLiteral("RightMargin"), RightMargin);
    header.setCols(QStringLiteral("PageOrientation"), Orientation);
    header.setCols(QStringLiteral("PaperSize"), PaperSize);
    header.setCols(QStringLiteral("PortfolioParams"), code(PortfolioDisplay));
    header.setCols(QStringLiteral("WhatIfFont"), WhatIfFont.toText(WhatIfColor));
    header.setCols(QStringLiteral("CurrentPriceFont"), CurrentPriceFont.toText(CurrentPriceColor));
    header.setCols(QStringLiteral("NonStreetFont"), NonStreetFont.toText(NonStreetColor));
}

// ---- saving -----------------------------------------------------------------

QList<QVariantList> ReportDef::buildRows(qint32 reportId, const QList<ReportControl>& controls) const
{
    // Saving deletes every stored row first, so going on with fewer sections than the header
    // counts would lose the rest. A definition whose header says 5 but whose rows were never read
    // is refused here.
    if (m_sections.size() < m_sectionCount)
        throw ReportError(QStringLiteral("%1 has %2 sections, but only %3 of them are loaded.")
                              .arg(reportLabel(), QString::number(m_sectionCount),
                                   QString::number(m_sections.size())));
    // Only three sort levels can be stored. Entries beyond the third are tolerated as long as they
    // name no field.
    for (int i = 3; i < SortFields.size(); ++i)
        if (!SortFields[i].SortField.isEmpty())
            throw ReportError(QStringLiteral("%1 sorts by more than three fields.").arg(reportLabel()));
    // One stamp is taken for the whole save, so all its rows carry the same time. A user id of 0
    // is passed on as a null value.
    const RowStamp stamp{.when = QDateTime::currentDateTime(),
                         .user = m_db.currentUserId() != 0 ? QVariant(m_db.currentUserId()) : QVariant()};
    return reportRows(reportId, m_sections.mid(0, m_sectionCount), SortFields, controls, stamp);
}

// Deletes and inserts in separate statements, so the caller has to provide the transaction or
// checked save around it. Without one, a failing insert would leave the report with only part of
// its rows.
void ReportDef::replaceRows(qint32 reportId, const QList<QVariantList>& rows)
{
    // Every stored row of the report goes, not only those this definition read.
    m_db.Execute(QStringLiteral("DELETE FROM rptcntls WHERE RptID = ?"), {reportId});

    // Each entry of `rows` has to hold its values in the order of `reportRowColumns()`, since the
    // placeholders are bound by position.
    QStringList columns;
    for (const QString& name : reportRowColumns())
        columns << SqlDialect::identifier(name);
    const QString insert = QStringLiteral("INSERT INTO rptcntls (") + columns.join(QStringLiteral(", "))
                           + QStringLiteral(") VALUES ");
    const QString oneRow = u'(' + QStringList(RowColumnCount, QStringLiteral("?")).join(QStringLiteral(", ")) + u')';

    // 250 rows go out as statements of 100, 100 and 50, with the placeholders repeated to fit each
    // batch. With no rows the loop does not run and only the delete takes effect.
    for (int first = 0; first < rows.size(); first += RowsPerStatement) {
        const int count = std::min<int>(RowsPerStatement, rows.size() - first);
        QVariantList params;
        params.reserve(count * RowColumnCount);
        for (int i = first; i < first + count; ++i)
            params += rows[i];
        m_db.Execute(insert + QStringList(count, oneRow).join(QStringLiteral(", ")), params);
    }
}

// Returns true once the header and rows are stored. It returns false when the change check refuses
// the save, and also after a database or report error, which is shown in a message box and not
// thrown on. Other exceptions pass through to the caller.
bool ReportDef::Save(bool isNew, const QList<ReportControl>& controls)
{
    try {
        // The stored font text ends its face name at the first comma: a name
        // holding one would be saved in a form the next load refuses.
        const std::pair<const ReportFont*, const char*> fonts[] = {
            {&WhatIfFont, "what-if"}, {&CurrentPriceFont, "current price"}, {&NonStreetFont, "non-street"}};
        for (const auto& [font, line] : fonts)
            if (font->name.contains(u','))
                throw ReportError(QStringLiteral("%1 cannot be saved: the font \"%2\" of its %3 lines has a comma "
                                                 "in its name, which a report cannot keep. Choose another font.")
                                      .arg(reportLabel(), font->name, QLatin1String(line)));
        const QString headerSql = QStringLiteral("SELECT * FROM reports WHERE id = ?");
        if (isNew) {
            DBase::Transaction tx(m_db);
            auto header = m_db.OpenRecordset(headerSql, {m_id});
            header->AddNew();
            writeHeader(*header);
            header->Update();
            // The key exists only after `Update`, and every row carries it, so the rows of a new
            // report cannot be built any earlier.
            const qint32 newId = qint32(header->newKey());
            header->CloseRS();
            replaceRows(newId, buildRows(newId, controls));
            tx.commit();
            m_id = newId;  // the id read back raises no Change
        } else {
            // Built before anything is opened or written, so that a definition `buildRows` refuses
            // leaves the stored report untouched.
            const QList<QVariantList> rows = buildRows(m_id, controls);
            auto header = m_db.OpenRecordset(headerSql, {m_id});
            if (header->eof())
                throw ReportError(deletedText());
            shell::RecordSnapshot snapshot;
            if (m_loadedHeader.isEmpty()) {
                // Never loaded from its header row: there is no earlier version to compare with.
                shell::SnapshotRecord(snapshot, *header);
            } else {
                // The snapshot needs one value for each column in the record's own order. Binary
                // columns were not kept, so an invalid variant holds their place and keeps the
                // later values aligned.
                for (const FieldInfo& f : header->fields())
                    snapshot.append(m_loadedHeader.value(f.name.toLower()));
            }
            // The rows are replaced in the same callback as the header, so that both belong to one
            // checked write.
            const shell::CheckedSave saved = shell::SaveWithChangeCheck(m_db, snapshot, *header, [&](RecSet& rs) {
                rs.Edit();
                writeHeader(rs);
                rs.Update();
                replaceRows(m_id, rows);
            });
            // Returns ahead of the clean-up below: the definition keeps its cached rows and the
            // header values it was loaded with.
            if (saved == shell::CheckedSave::Refused)
                return false;
        }
        // The stored rows are read afresh by the next StartLoad; the written
        // header is the version the next save compares with.
        m_rows.clear();
        m_rowsRead = false;
        m_current = 0;
        // Read back rather than taken from the members, so that the kept values have the form in
        // which the database returns them; `readHeader` and the next save compare against exactly
        // that.
        auto written = m_db.OpenRecordset(headerSql, {m_id});
        if (!written->eof())
            keepLoadedHeader(*written);
        return true;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation, errorSavingTitle());
    } catch (const ReportError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation, errorSavingTitle());
    }
    return false;
}

// The rows go before the header, and both within one transaction. Unlike `Save`, this lets errors
// reach the caller, and the definition in memory stays as it was.
void ReportDef::Delete()
{
    DBase::Transaction tx(m_db);
    m_db.Execute(QStringLiteral("DELETE FROM rptcntls WHERE RptID = ?"), {m_id});
    m_db.Execute(QStringLiteral("DELETE FROM reports WHERE id = ?"), {m_id});
    tx.commit();
}

// ---- reading the stored rows ------------------------------------------------

void ReportDef::readHeader()
{
    // The header this definition was listed with may be older than the rows
    // read now: another workstation's save since then changed both (rows of
    // a section added there were refused under the count of sections listed
    // here), or deleted the report, which read as one without sections.
    if (m_id == 0)
        return;
    auto header = m_db.OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {m_id});
    if (header->eof())
        throw ReportError(deletedText());
    // Unchanged where it is stored, the header stays as this definition has
    // it; only another save's version is taken over.
    if (m_loadedHeader.isEmpty())
        return;
    // One differing column is enough to take over the whole stored header, including fields edited
    // here since. `Load` also renews the kept values, so the loop ends right after it.
    for (const FieldInfo& f : header->fields()) {
        if (f.type != ColumnType::Binary && header->Cols(f.name) != m_loadedHeader.value(f.name.toLower())) {
            const QSignalBlocker quiet(this);  // the stored version read again is no change made here
            Load(*header);
            return;
        }
    }
}

void ReportDef::readRows()
{
    // The columns are listed from the schema, so position i of a row is column i of the table
    // definition. The types and the name index filled below rely on that.
    const TableDef& table = rowsTable(m_db);
    QStringList columns;
    for (const ColumnDef& c : table.columns)
        columns << SqlDialect::identifier(c.name);
    QSqlQuery q = m_db.run(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                               + QStringLiteral(" FROM rptcntls WHERE RptID = ? ORDER BY ctlid"),
                           {m_id}, /*forwardOnly*/ true);
    // Collected aside and moved into `m_rows` after the last row, so that a read failing halfway
    // leaves no partial list.
    std::vector<StoredRow> rows;
    const int n = int(table.columns.size());
    while (q.next()) {
        StoredRow row;
        row.values.reserve(n);
        for (int i = 0; i < n; ++i)
            row.values.append(SqlDialect::fromStorage(q.value(i), table.columns[i].type));
        rows.push_back(std::move(row));
    }
    m_rows = std::move(rows);
    m_columnTypes.clear();
    m_columnIndex.clear();
    for (int i = 0; i < n; ++i) {
        m_columnTypes.append(table.columns[i].type);
        m_columnIndex.insert(table.columns[i].name.toLower(), i);
    }
    // Translates the fixed `RowColumn` numbers into positions in this database's table, which may
    // order its columns differently or have more. If the text column stands seventh, `m_at[cText]`
    // is 6. A missing column is refused here, so later reads can index without checking.
    m_at.assign(RowColumnCount, -1);
    for (int c = 0; c < RowColumnCount; ++c) {
        m_at[std::size_t(c)] = m_columnIndex.value(reportRowColumns()[c].toLower(), -1);
        if (m_at[std::size_t(c)] < 0)
            throw DbError(DbError::Kind::MissingObject,
                          QStringLiteral("The table of report rows has no column %1.").arg(reportRowColumns()[c]));
    }
    // Set only when rows and lookups are complete; after an exception above, the next `StartLoad`
    // reads again.
    m_rowsRead = true;
}

QVariant ReportDef::column(const StoredRow& row, int index) const
{
    const QVariant& v = row.values[index];
    if (!v.isValid() || v.isNull())
        return nullAs(m_columnTypes[index]);
    return v;
}

// Finds a column of the table by name in any case, including columns that have no `RowColumn`
// number. It works only after the rows were read, since the index is built there.
QVariant ReportDef::column(const StoredRow& row, const QString& name) const
{
    const int index = m_columnIndex.value(name.toLower(), -1);
    if (index < 0)
        throw ReportError(QStringLiteral("Report controls have no property named \"%1\".").arg(name));
    return column(row, index);
}

// Throws before the rows are read as well as past the last one. The reference stays good until the
// row list is replaced or cleared.
const ReportDef::StoredRow& ReportDef::current() const
{
    if (!m_rowsRead || m_current < 0 || m_current >= int(m_rows.size()))
        throw ReportError(QStringLiteral("%1 has no further controls.").arg(reportLabel()));
    return m_rows[std::size_t(m_current)];
}

// Section and sort rows lie in the same list and were already used by `StartLoad`. Without a
// further control the cursor ends one past the last row, which `current` refuses.
void ReportDef::skipNonControls()
{
    while (m_current < int(m_rows.size())) {
        const int kind = column(m_rows[std::size_t(m_current)], m_at[cCtlType]).toInt();
        if (kind != code(ReportControlKind::Section) && kind != code(ReportControlKind::SortLevel))
            break;
        ++m_current;
    }
}

// Returns the number of controls, so that a caller can read that many with `GetControl`, calling
// `NextControl` after each.
int ReportDef::StartLoad()
{
    SortFields.clear();
    // Rows already read are used again, so a second call just restarts the walk. `Save` and
    // `TakeStored` clear the flag to force a fresh read.
    if (!m_rowsRead) {
        readHeader();
        readRows();
    }
    m_current = 0;
    // The sections not stored are made blank: a count of two billion made
    // two billion of them, until the memory ran out.
    if (m_sectionCount < 0 || m_sectionCount > MostReportSections)
        throw ReportError(QStringLiteral("%1 cannot be read: it says it has %2 sections; a report has at most %3.")
                              .arg(reportLabel(), QString::number(m_sectionCount),
                                   QString::number(MostReportSections)));
    // A report without stored rows keeps the sections it has in memory, such as those added to a
    // new one.
    if (m_rows.empty())
        return 0;

    // Built aside and taken over at the end, so that a refused report changes nothing.
    QList<ReportSection> sections = m_sections.mid(0, m_sectionCount);
    // Makes every number below the count a valid index. If the header says 4 and only sections 0
    // and 2 have rows, 1 and 3 still exist, blank unless they were already in memory.
    while (sections.size() < m_sectionCount) {
        ReportSection blank;
        blank.Number = int(sections.size());
        sections.append(blank);
    }
    std::array<catalog::SortDescriptor, 3> levels{};
    int highestLevel = 0;
    int controls = 0;
    for (const StoredRow& row : m_rows) {
        const int kind = column(row, m_at[cCtlType]).toInt();
        if (kind == code(ReportControlKind::Section)) {
            const int number = column(row, m_at[cSectionID]).toInt();
            if (number < 0 || number >= m_sectionCount)
                throw ReportError(QStringLiteral("%1 cannot be read: it has a section numbered %2, but %3 sections.")
                                      .arg(reportLabel(), QString::number(number),
                                           QString::number(m_sectionCount)));
            // Section rows borrow the columns of a control: bold holds `CanShrink`, underline
            // `KeepTogether`, italics `NewPage` and strikethrough `OnlyWithData`. The writing side
            // has to use the same assignment.
            ReportSection s;
            s.Name = column(row, m_at[cName]).toString();
            std::tie(s.Data, s.DataDesc) = splitAtColon(column(row, m_at[cText]).toString());
            s.Height = column(row, m_at[cHeight]).toInt();
            s.Top = column(row, m_at[cTop]).toInt();
            s.BackColor = column(row, m_at[cBackColor]).toInt();
            s.Number = number;
            s.CanShrink = column(row, m_at[cBold]).toBool();
            s.KeepTogether = column(row, m_at[cUnderline]).toBool();
            s.NewPage = column(row, m_at[cItalics]).toBool();
            s.OnlyWithData = column(row, m_at[cStrikethrough]).toBool();
            // Placed by its stored number and not by the order of the rows; if two rows carry one
            // number, the later one stands.
            sections[number] = s;
        } else if (kind == code(ReportControlKind::SortLevel)) {
            // In a sort row the alignment column holds the level, the section column the sort type
            // and the borders column the direction.
            const int level = column(row, m_at[cAlignment]).toInt();
            if (level < 1 || level > 3)
                throw ReportError(QStringLiteral("%1 cannot be read: it has a sort level %2; levels run from 1 to 3.")
                                      .arg(reportLabel(), QString::number(level)));
            catalog::SortDescriptor& d = levels[std::size_t(level - 1)];
            d.SortField = column(row, m_at[cText]).toString();
            d.SortType = column(row, m_at[cSectionID]).toInt();
            d.SortDirection = column(row, m_at[cBorders]).toBool();
            highestLevel = std::max(highestLevel, level);
        } else {
            ++controls;
        }
    }
    m_sections = sections;
    // Copies up to the highest level found, so a gap is kept: with levels 1 and 3 stored,
    // `SortFields` gets three entries, the second of them blank, and level 3 stays third.
    for (int i = 0; i < highestLevel; ++i)
        SortFields.append(levels[std::size_t(i)]);
    skipNonControls();
    return controls;
}

// At the end it stays there, so calling it once more than needed does no harm; `GetControl` is
// what throws then.
void ReportDef::NextControl()
{
    if (m_current < int(m_rows.size()))
        ++m_current;
    skipNonControls();
}

// Sets only the members that the row's kind uses and leaves the others as they came in. Pass a
// fresh `ReportControl` for each row, or settings of a chart read before will linger in the next
// label.
void ReportDef::GetControl(ReportControl& c) const
{
    const StoredRow& row = current();
    const auto integer = [&](RowColumn c) { return column(row, m_at[c]).toInt(); };
    const auto flag = [&](RowColumn c) { return column(row, m_at[c]).toBool(); };
    const auto text = [&](RowColumn c) { return column(row, m_at[c]).toString(); };

    c.Width = integer(cWidth);
    c.Height = integer(cHeight);
    c.RelTop = integer(cTop);
    c.RelLeft = integer(cLeft);
    c.BackColor = integer(cBackColor);
    c.ControlType = ReportControlKind{integer(cCtlType)};
    c.ContainerIndex = integer(cSectionID);
    // A chart has no font of its own, so its row reuses those columns: alignment holds the chart
    // type, bold the 3-D flag, italics the legend, underline and strikethrough the grids. Reading
    // them as font settings would be meaningless, hence the two branches.
    if (c.ControlType == ReportControlKind::Chart) {
        c.ChartType = ReportChartKind{integer(cAlignment)};
        c.ThreeD = flag(cBold);
        c.ShowLegend = flag(cItalics);
        c.VGrid = flag(cUnderline);
        c.HGrid = flag(cStrikethrough);
        c.BorderColor = integer(cBorderColor);
        c.ShowDescriptions = flag(cBorders);
    } else {
        c.FontName = text(cFontName);
        c.FontSize = column(row, m_at[cFontSize]).toDouble();
        c.BOLD = flag(cBold);
        c.Italics = flag(cItalics);
        c.Underline = flag(cUnderline);
        c.Strikethrough = flag(cStrikethrough);
        c.Alignment = integer(cAlignment);
        c.BorderColor = integer(cBorderColor);
        c.TopBorder = integer(cTopBorder);
        c.BottomBorder = integer(cBottomBorder);
        c.LeftBorder = integer(cLeftBorder);
        c.RightBorder = integer(cRightBorder);
        c.FontColor = integer(cFontColor);
        c.Shadow = flag(cShadow);
    }
    switch (c.ControlType) {
    case ReportControlKind::Label:
    case ReportControlKind::MathResult:
        c.Data = c.DataDesc = text(cText);
        break;
    case ReportControlKind::DataField:
    case ReportControlKind::Section:
    case ReportControlKind::ReportField:
        // The text column holds the reference and its description in one, as
        // "alias.field:description".
        std::tie(c.Data, c.DataDesc) = splitAtColon(text(cText));
        break;
    case ReportControlKind::Picture:
        c.Data = c.DataDesc = text(cData);
        break;
    case ReportControlKind::Chart:
        c.Data = text(cData);
        // The chart's description sits in the font name column, because its text column is taken
        // by the label field and any further series.
        c.DataDesc = text(cFontName);
        readStoredChartGroup(text(cText), c);
        c.CompanionSection = integer(cTopBorder);
        // Rows stored before charts had a divisor hold 0 or nothing there.
        c.ChartDivisor = std::max(1, integer(cBottomBorder));
        break;
    case ReportControlKind::Summary:
        // A summary keeps its expression and description in separate columns, so neither is split
        // and both may contain colons.
        c.Data = text(cData);
        c.DataDesc = text(cText);
        break;
    default:
        break;
    }
}

// Answers a property of the current row by name, in any case. Names that are no column, or whose
// meaning depends on the kind, are translated first; the rest are looked up as column names, and
// an unknown one throws.
QVariant ReportDef::GetControlProperty(const QString& strProp) const
{
    const StoredRow& row = current();
    const auto is = [&strProp](const char* name) {
        return strProp.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const auto text = [&](RowColumn c) { return column(row, m_at[c]).toString(); };
    const ReportControlKind kind{column(row, m_at[cCtlType]).toInt()};

    if (is("Text")) {
        switch (kind) {
        case ReportControlKind::Label:
            return withCrLf(text(cText));
        case ReportControlKind::DataField:
        case ReportControlKind::Section:
            return splitAtColon(text(cText)).first;
        case ReportControlKind::Picture:
        case ReportControlKind::Chart:
            return text(cData);
        case ReportControlKind::Summary:
        case ReportControlKind::MathResult:
            return text(cText);
        // The stored text "PageNo:Page number" is answered as "reportfields.PageNo"; `GetControl`
        // gives the same reference without that prefix.
        case ReportControlKind::ReportField:
            // The report-fields map has no alias of its own: its table name stands for it.
            return QStringLiteral("reportfields.") + splitAtColon(text(cText)).first;
        default:
            return QString();
        }
    }
    if (is("DataDesc")) {
        if (kind == ReportControlKind::Label)
            return text(cText);
        if (kind == ReportControlKind::Chart)
            return text(cFontName);
        return splitAtColon(text(cText)).second;
    }
    // Only the first line of a chart's text column is the label field; the lines after it describe
    // its series and are cut off here.
    if (is("ChartGroup"))
        return kind == ReportControlKind::Chart ? text(cText).section(u'\n', 0, 0) : text(cText);
    if (is("ChartDivisor"))
        return std::max(1, column(row, m_at[cBottomBorder]).toInt());
    // From here the chart names stand for columns shared with other controls, and the kind is not
    // checked: asked of a label, "ThreeD" would answer its bold flag. Ask for them on chart rows.
    if (is("ChartType"))
        return column(row, m_at[cAlignment]);
    if (is("ThreeD"))
        return column(row, m_at[cBold]);
    if (is("ShowLegend"))
        return column(row, m_at[cItalics]);
    if (is("ShowDescriptions"))
        return column(row, m_at[cBorders]);
    if (is("VGrid"))
        return column(row, m_at[cUnderline]);
    if (is("HGrid"))
        return column(row, m_at[cStrikethrough]);
    if (is("CompanionSection"))
        return column(row, m_at[cTopBorder]);
    if (is("Data") && kind == ReportControlKind::Chart)
        return text(cData);
    return column(row, strProp);
}

// ---- sections and copies ----------------------------------------------------

void ReportDef::DeleteSection(int index)
{
    if (index < 0 || index >= m_sections.size())
        throw ReportError(QStringLiteral("%1 has no section %2.").arg(reportLabel(), QString::number(index)));
    m_sections.removeAt(index);
    // Keeps each section's number equal to its index: removing section 1 of four turns the old 2
    // and 3 into 1 and 2. Controls are not touched, so adjusting their `ContainerIndex` is left to
    // the caller.
    for (int i = index; i < m_sections.size(); ++i)
        m_sections[i].Number = i;
    --m_sectionCount;
}

// An index of -1 appends, and the position used is written back: with three sections it becomes 3.
// Otherwise 0 up to the current size is allowed, the latter also appending. The number that `sect`
// brings along is overwritten.
void ReportDef::AddSection(const ReportSection& sect, int& index)
{
    if (index == -1) {
        index = int(m_sections.size());
    } else if (index < 0 || index > m_sections.size()) {
        throw ReportError(QStringLiteral("%1 cannot take a section at %2.").arg(reportLabel(), QString::number(index)));
    }
    m_sections.insert(index, sect);
    for (int i = index; i < m_sections.size(); ++i)
        m_sections[i].Number = i;
    // The count moves with the list, since `buildRows` refuses a definition that has fewer
    // sections than it counts.
    ++m_sectionCount;
    emit Change();
}

// The reference is valid only until sections are added, removed or loaded again.
ReportSection& ReportDef::Sections(int index)
{
    if (index < 0 || index >= m_sections.size())
        throw ReportError(QStringLiteral("%1 has no section %2.").arg(reportLabel(), QString::number(index)));
    return m_sections[index];
}

// Borrows the range check of the other overload; the cast is harmless because that overload
// changes nothing and the result is const again.
const ReportSection& ReportDef::Sections(int index) const
{
    return const_cast<ReportDef*>(this)->Sections(index);
}

// Appends to the sort fields and sections already here, so it is meant for an empty definition; on
// a filled one the sort fields could exceed the three that can be saved. The id stays the target's
// own, which makes the result a separate report.
void ReportDef::Copy(const ReportDef& source)
{
    for (const catalog::SortDescriptor& s : source.SortFields)
        SortFields.append({.SortField = s.SortField, .SortType = s.SortType, .SortDirection = s.SortDirection});
    for (const ReportSection& s : source.m_sections) {
        int index = -1;
        AddSection(s, index);
    }
    copyHeader(source);
}

// Sets the members directly and not through the setters, so no `Change` is raised. The id, section
// count and kept header values are left out; `assignFrom` copies those itself.
void ReportDef::copyHeader(const ReportDef& source)
{
    m_name = source.m_name;
    m_userId = source.m_userId;
    m_reportGroup = source.m_reportGroup;
    m_reportType = source.m_reportType;
    TopMargin = source.TopMargin;
    BottomMargin = source.BottomMargin;
    LeftMargin = source.LeftMargin;
    RightMargin = source.RightMargin;
    Orientation = source.Orientation;
    PaperSize = source.PaperSize;
    PortfolioDisplay = source.PortfolioDisplay;
    Description = source.Description;
    Comments = source.Comments;
    Author = source.Author;
    IsNew = source.IsNew;
    WhatIfColor = source.WhatIfColor;
    NonStreetColor = source.NonStreetColor;
    CurrentPriceColor = source.CurrentPriceColor;
    WhatIfFont = source.WhatIfFont;
    NonStreetFont = source.NonStreetFont;
    CurrentPriceFont = source.CurrentPriceFont;
}

// Takes over the complete state, identity included. Because the kept header values come along, a
// save of the copy is checked against the same stored version as a save of the source would be.
void ReportDef::assignFrom(const ReportDef& source)
{
    SortFields = source.SortFields;
    copyHeader(source);
    m_id = source.m_id;
    m_sectionCount = source.m_sectionCount;
    m_sections = source.m_sections;
    m_rows = source.m_rows;
    m_columnTypes = source.m_columnTypes;
    m_columnIndex = source.m_columnIndex;
    m_at = source.m_at;
    m_rowsRead = source.m_rowsRead;
    // Row 0 may be a section or sort row, so `StartLoad` has to run before controls are read from
    // the copy.
    m_current = 0;
    m_loadedHeader = source.m_loadedHeader;
}

// The copy has no parent and belongs to the caller. Edits to it do not reach this definition until
// they are handed back through `TakeStored`.
std::unique_ptr<ReportDef> ReportDef::EditCopy() const
{
    auto copy = std::make_unique<ReportDef>(m_db);
    copy->assignFrom(*this);
    return copy;
}

void ReportDef::TakeStored(const ReportDef& stored)
{
    assignFrom(stored);
    // Whatever rows the copy kept, the stored ones are what the next reader must see.
    m_rows.clear();
    m_rowsRead = false;
    emit Change();
}

} // namespace tavrell::reports
