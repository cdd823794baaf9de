#include "controls/ui/UDF.h"

#include "controls/ui/CaptionKeys.h"
#include "controls/ui/frmUDF.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/SortKey.h"
#include "foundation/TypedEntries.h"
#include "foundation/ui/FlexGrid.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>

namespace tavrell::controls {

namespace {

// Sizes of the grid in pixels (15 twips each).
constexpr int CaptionHeight = 17;    // 250 twips
constexpr int FieldRowHeight = 20;   // 300 twips
constexpr int EditHeight = 21;       // 315 twips
constexpr int ScrollRoom = 20;       // 300 twips for the vertical scroll bar

enum Column { ColName = 0, ColOrder = 1, ColDescription = 2, ColValue = 3 };

} // namespace

bool UDF::shown(const std::function<void()>& step)
{
    // The grid is driven from key, mouse and focus events: a database error
    // is shown here, never left to end the program from the event loop.
    try {
        step();
        return true;
    } catch (const DbError& e) {
        m_busy = false;
        HourglassOff();
        AppMsgBox(e.text(), vbExclamation);
        return false;
    }
}

UDF::UDF(UDFMaster& master, DBase& db, const Session& session, QWidget* parent)
    : QWidget(parent), m_master(master), m_db(db), m_session(session)
{
    m_grid = new FlexGrid(this);
    installCaptionKeys();
    m_grid->setCols(4);
    m_grid->setRows(1);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setFixedHeight(CaptionHeight);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->setColumnWidth(ColName, 0);
    m_grid->setColumnWidth(ColOrder, 0);
    m_grid->setColumnHidden(ColName, true);
    m_grid->setColumnHidden(ColOrder, true);
    m_grid->setColumnWidth(ColDescription, 180);
    m_grid->setColumnWidth(ColValue, 167);
    // The rows are chosen whole and the value is typed in the edit box: Tab
    // leaves for the form's next box (the value is written as the box loses
    // the focus) instead of moving to the next cell of the same row.
    m_grid->setTabKeyNavigation(false);
    m_grid->installEventFilter(this);
    AddCaptions();

    m_edit = new vText(m_grid->viewport());
    m_edit->bIsUDFEntry = true;
    m_edit->setTexttype(FieldType::Text);
    m_edit->hide();
    m_edit->field()->installEventFilter(this);

    m_menu = new QMenu(this);
    m_new = m_menu->addAction(QStringLiteral("&New User Field..."), this, &UDF::Add);
    m_properties = m_menu->addAction(QStringLiteral("&User Field Properties..."), this, &UDF::Edit);
    m_remove = m_menu->addAction(QStringLiteral("&Remove User Field"), this, &UDF::Delete);
    menuState(false);

    runEditor = [](frmUDF& f) { return f.exec(); };

    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (row != previousRow)
            rowSelected(row + 1);
    });
    // A click on the row that is already current (the last one after a load) starts editing too.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row + 1 != m_editRow || m_edit->isHidden())
            rowSelected(row + 1);
    });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        SavePrevSel();
        hideEdit();
    });
    connect(m_edit, &vText::KeyDown, this, [this](int& key) {
        const int row = m_grid->Row();
        if (key == Qt::Key_Down) {
            key = 0;
            if (row < m_grid->Rows() - 1)
                selectRow(row + 1);
        } else if (key == Qt::Key_Up) {
            key = 0;
            if (row >= 2)
                selectRow(row - 1);
        } else if (key == Qt::Key_Escape) {
            // Escape takes back what was typed: the box shows the value kept
            // again, so leaving the cell writes nothing. With nothing typed
            // the key is left to the window (a dialog's Cancel).
            const QString kept = m_editRow >= 1 && m_editRow < m_grid->Rows() ? m_grid->TextMatrix(m_editRow, ColValue)
                                                                             : QString();
            if (m_editRow < 1 || m_edit->displayText() == kept)
                return;
            key = 0;
            m_edit->setText(kept);
            m_edit->field()->selectAll();
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter commits the cell as leaving it does and stays on the row;
            // the window's default button never sees it. Busy, so that the
            // focus a refusal's message takes does not commit a second time.
            key = 0;
            if (m_busy)
                return;
            m_busy = true;
            SavePrevSel();
            m_busy = false;
        }
    });
}

UDF::~UDF()
{
    if (m_valueRow) {
        try {
            m_valueRow->CloseRS();
        } catch (...) {
        }
    }
}

void UDF::setParentTable(const QString& table)
{
    if (!m_master.isValueTable(table))
        return;
    m_parentTable = table;
    m_grid->setColumnWidth(ColDescription, contactTables() ? 100 : 180);
    m_grid->setColumnWidth(ColValue, 167);
}

int UDF::contactTables() const
{
    return m_parentTable == QLatin1String("clntudf") || m_parentTable == QLatin1String("clntudf2");
}

void UDF::setFieldRows(const QList<UdfGridRow>& rows)
{
    const QSignalBlocker block(m_grid);
    m_grid->setRows(int(rows.size()) + 1);
    for (int k = 0; k < rows.size(); ++k) {
        const int r = k + 1;
        m_grid->setRowHeight(r, FieldRowHeight);
        m_grid->setTextMatrix(r, ColName, rows[k].col);
        m_grid->setTextMatrix(r, ColOrder, QString::number(rows[k].order));
        m_grid->setTextMatrix(r, ColDescription, rows[k].descrpn);
        m_grid->setTextMatrix(r, ColValue, QString());
    }
    m_editRow = -1;
}

void UDF::setCurrentUserId(int userId)
{
    if (userId == m_currentUserId)
        return;
    m_currentUserId = userId;
    m_canAdd = userId == m_session.userId();
    m_busy = true;
    hideEdit();
    shown([&] { m_master.FillUDFList(m_parentTable, userId, false, this); });
    m_busy = false;
}

void UDF::RefillStruct()
{
    m_busy = true;
    hideEdit();
    shown([this] { m_master.FillUDFList(m_parentTable, m_currentUserId, false, this); });
    m_busy = false;
}

QString UDF::shownValue(const QVariant& stored, const UdfDefinition& d) const
{
    if (stored.isNull() || stored.toString().isEmpty())
        return QString();
    // An amount's cell shows what its edit box shows.
    const int decimals = d.Type == FieldType::Currency ? AmountDecimals(d.Decimals) : d.Decimals;
    return FormatFieldValue(FromSortKey(stored, FieldTypeCode(d.Type)), FieldTypeCode(d.Type), decimals, true);
}

void UDF::FillUDFValues()
{
    shown([this] { loadValues(); });
}

void UDF::loadValues()
{
    if (!m_master.isValueTable(m_parentTable))
        return;
    m_busy = true;
    HourglassOn();
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(m_parentTable);
    m_valueRow = m_db.OpenRecordset(sql, {m_id});
    if (m_valueRow->eof()) {
        // Every record shown once has its value row, made only while the
        // record is there: one deleted at another workstation since this
        // window showed it (its values went with it) would get a row for
        // nobody, and a value typed then would land in it. On a server the
        // record's key is held, so that a delete under way ends first.
        const QString owner = UDFMaster::ownerTable(m_parentTable);
        m_db.Execute(QStringLiteral("INSERT INTO %1 (id) SELECT id FROM %2 WHERE id = ?%3")
                         .arg(m_parentTable, owner,
                              m_db.engine() == Engine::PostgreSQL ? QStringLiteral(" FOR KEY SHARE") : QString()),
                     {m_id});
        m_valueRow = m_db.OpenRecordset(sql, {m_id});
    }
    const int last = m_grid->Rows() - 1;
    for (int r = 1; r <= last; ++r) {
        const QString col = m_grid->TextMatrix(r, ColName);
        m_master.FillMyUDF(m_parentTable, col, m_currentUserId);
        const bool read = m_master.isSlotColumn(m_parentTable, col) && !m_valueRow->eof() && !heldForAnotherOwner();
        const QVariant stored = read ? m_valueRow->ColsWithNull(col) : QVariant();
        m_grid->setTextMatrix(r, ColValue, shownValue(stored, m_master.UdfBuffer()));
        if (QTableWidgetItem* it = m_grid->item(r - 1, ColValue))
            it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    {
        // The last row is current, none chosen: the range from the row chosen
        // before would still be drawn selected down to it.
        const QSignalBlocker block(m_grid);
        m_grid->setRowSel(0);
        m_grid->setRow(last);
    }
    AddCaptions();
    m_editRow = -1;
    HourglassOff();
    m_busy = false;
}

bool UDF::heldForAnotherOwner() const
{
    return m_valuesOwner >= 0 && m_valuesOwner != m_currentUserId
           && m_master.UdfBuffer().Class == int(UdfClass::Personal);
}

void UDF::RefillValues()
{
    hideEdit();
    FillUDFValues();
}

void UDF::SavePrevSel()
{
    if (m_editRow < 1 || m_editRow >= m_grid->Rows() || !m_valueRow)
        return;
    const QString typed = m_edit->displayText().trimmed();
    m_edit->Check();
    if (m_edit->isHidden())
        return;
    // The check empties a date, time or number that does not read: written,
    // the empty cell would erase the value the field held (a number as 0).
    // The typed text is refused by the field's name instead, and the box
    // shows again the value kept (the box's own check, which runs after this
    // one when the focus leaves, would empty the typed text once more).
    const bool dropped = m_edit->restoreDropped();
    if (dropped || (!typed.isEmpty() && m_edit->displayText().trimmed().isEmpty())) {
        const int type = m_edit->texttype();
        const QString kind = type == FieldType::Time                                  ? QStringLiteral("time")
                             : type == FieldType::Number || type == FieldType::Currency ? QStringLiteral("number")
                                                                                         : QStringLiteral("date");
        AppMsgBox(QStringLiteral("\"%1\" is not a %2 and was not saved in \"%3\".")
                      .arg(dropped ? m_edit->displayText().trimmed() : typed, kind,
                           m_grid->TextMatrix(m_editRow, ColDescription)),
                  vbExclamation);
        m_edit->setText(m_grid->TextMatrix(m_editRow, ColValue));
        return;
    }
    const QString text = m_edit->displayText();
    if (text == m_grid->TextMatrix(m_editRow, ColValue))
        return;
    const int type = m_edit->texttype();
    const QString col = m_grid->TextMatrix(m_editRow, ColName);
    if (!m_master.isSlotColumn(m_parentTable, col))
        return;
    QString cell = text;
    if (type == FieldType::Currency)
        cell = FormatFieldValue(m_edit->text(), FieldType::Currency, AmountDecimals(m_edit->NumberDecimals()), true);
    else if (type == FieldType::Date)
        cell = FormatFieldValue(m_edit->text(), FieldType::Date);
    // An amount or number past what the office holds would be kept as a key
    // wider than every other (20 whole digits), which lists and reports
    // compare and sort as text: it is refused by the field's name.
    if (type == FieldType::Currency || type == FieldType::Number) {
        TypedEntries typed;
        const QString field = m_grid->TextMatrix(m_editRow, ColDescription);
        const auto number = DecimalNumber::parse(m_edit->text().toString());
        if (number && type == FieldType::Currency)
            typed.amount(field, number->rounded(4).toPlain());
        else if (number)
            typed.number(field, number->toPlain());
        if (const auto& refused = typed.refusal()) {
            AppMsgBox(refused->text, vbExclamation);
            return;
        }
    }
    const QString stored = ToSortKey(m_edit->text(), FieldTypeCode(type));
    const TableDef* table = m_db.schema().table(m_parentTable);
    const ColumnDef* column = table ? table->column(col) : nullptr;
    if (column && column->size > 0 && stored.size() > column->size) {
        AppMsgBox(QStringLiteral("A user field holds at most %1 characters; the %2 characters entered in \"%3\" were not saved.")
                      .arg(column->size).arg(stored.size()).arg(m_grid->TextMatrix(m_editRow, ColDescription)),
                  vbExclamation);
        return;
    }
    const QString before = m_grid->TextMatrix(m_editRow, ColValue);
    m_grid->setTextMatrix(m_editRow, ColValue, cell);
    const int row = m_editRow;
    bool fieldGone = false;
    if (!shown([&] {
            // Its record deleted at another workstation before its values were shown here.
            if (m_valueRow->eof())
                throw DbError(DbError::Kind::Other, QStringLiteral("The record was deleted by another user."));
            // The field removed there, its column perhaps another field's
            // now: the value would be that field's, or wait in a free column
            // for the next field made on it.
            const UdfDefinition* kept =
                m_master.FillUDF(m_parentTable, m_currentUserId,
                                 m_master.FindRowPos(m_master.FindUDFPos(m_parentTable, m_currentUserId), col));
            if (kept && !m_master.isStoredAsKept(m_parentTable, *kept)) {
                fieldGone = true;
                throw DbError(DbError::Kind::Other,
                              QStringLiteral("The user field \"%1\" has been changed or deleted by another user, "
                                             "and \"%2\" was not saved in it.")
                                  .arg(kept->Descrpn, text.trimmed()));
            }
            m_valueRow->Edit();
            try {
                m_valueRow->setCols(col, stored);
                m_valueRow->Update();
            } catch (const DbError&) {
                m_valueRow->CancelUpdate();
                throw;
            }
        })) {
        m_grid->setTextMatrix(row, ColValue, before);
        // The fields as they are stored now, once the edit is left.
        if (fieldGone)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    hideEdit();
                    if (shown([this] { m_master.FillUDFList(m_parentTable, m_currentUserId, true, this); }))
                        FillUDFValues();
                },
                Qt::QueuedConnection);
    } else {
        emit ValueSaved();
    }
}

void UDF::menuState(bool valid)
{
    m_new->setEnabled(m_canAdd);
    m_properties->setEnabled(valid);
    m_remove->setEnabled(valid);
}

void UDF::hideEdit()
{
    m_edit->hide();
}

bool UDF::allRowsFit() const
{
    int total = m_condensed ? 0 : CaptionHeight;
    for (int r = 1; r < m_grid->Rows(); ++r)
        total += m_grid->RowHeight(r);
    return total <= m_grid->height();
}

void UDF::placeEditBox(int row)
{
    const QRect cell = m_grid->visualRect(m_grid->model()->index(row - 1, ColValue));
    int width = m_grid->columnWidth(ColValue) - 3;
    if (!allRowsFit())
        width = m_grid->width() - ScrollRoom - m_grid->columnWidth(ColDescription);
    m_edit->setGeometry(cell.left(), cell.top(), std::max(width, 1), EditHeight);
}

void UDF::rowSelected(int row)
{
    if (m_busy || row < 1) {
        menuState(false);
        emit Valid(false, m_canAdd);
        return;
    }
    m_busy = true;
    SavePrevSel();
    {
        const QSignalBlocker block(m_grid);
        m_grid->setRow(row);
        m_grid->setCol(0);
        m_grid->setRowSel(row);
        m_grid->setColSel(m_grid->Cols() - 1);
    }
    placeEditBox(row);
    m_master.FillMyUDF(m_parentTable, m_grid->TextMatrix(row, ColName), m_currentUserId);
    const UdfDefinition& d = m_master.UdfBuffer();
    m_edit->setTexttype(d.Type);
    m_edit->setNumberDecimals(d.Decimals);
    m_edit->ClearSelections();
    for (const QString& c : d.Choices)
        if (!c.isEmpty())
            m_edit->AddSelection(c);
    m_edit->setText(m_grid->TextMatrix(row, ColValue));
    // A value typed there now would be written over the stored owner's.
    const bool held = heldForAnotherOwner();
    m_editRow = held ? -1 : row;
    if (m_hasAccess && !held) {
        m_edit->show();
        m_edit->field()->setFocus();
    }
    m_busy = false;
    menuState(m_canAdd);
    emit Valid(m_canAdd, m_canAdd);
}

void UDF::selectRow(int row)
{
    rowSelected(row);
}

void UDF::Add()
{
    if (!m_session.Rights(Right::ConfigureAClassUserDefinedFields) && !m_session.Rights(Right::ConfigureBClassUserDefinedFields)
        && !m_session.Rights(Right::ConfigureCClassUserDefinedFields)) {
        AppMsgBox(QStringLiteral("You do not have access to modify user defined fields."), vbOKOnly);
        return;
    }
    SavePrevSel();
    UdfDefinition& b = m_master.UdfBuffer();
    b = UdfDefinition{};
    b.Descrpn = QStringLiteral("New User Field");
    b.Class = int(UdfClass::Global);
    frmUDF editor(m_master, m_db, m_session, this);
    editor.sParent = m_parentTable;
    editor.LoadForm();
    editor.setOrderVisible(false);
    const int max = m_master.GetNumUDFs(m_parentTable, m_session.userId()) + 1;
    editor.spinOrder()->setRange(1, max);
    editor.spinOrder()->setValue(max);
    runEditor(editor);
    if (editor.bCanceled)
        return;
    HourglassOn();
    hideEdit();
    if (!shown([&] { m_master.AddUDF(m_parentTable, this, editor.sNextAvailableCol); }))
        return;
    FillUDFValues();
    emit Changed();
    HourglassOff();
}

void UDF::Edit()
{
    SavePrevSel();
    const int r = m_grid->Row();
    if (r < 1)
        return;
    hideEdit();
    const QString col = m_grid->TextMatrix(r, ColName);
    m_master.FillMyUDF(m_parentTable, col, m_session.userId());
    const Right right = udfClassRight(m_master.UdfBuffer().Class);
    if (!m_session.Rights(right)) {
        m_session.rights.ShowNoAccess(right);
        return;
    }
    frmUDF editor(m_master, m_db, m_session, this);
    editor.bEdit = true;
    editor.sParent = m_parentTable;
    editor.LoadForm();
    const int max = std::max(m_master.GetNumUDFs(m_parentTable, m_session.userId()), 1);
    const int order = m_master.UdfBuffer().Order;
    editor.spinOrder()->setRange(1, max);
    editor.spinOrder()->setValue(order >= 1 && order <= max ? order : 1);
    editor.txtOrder()->setText(QString::number(editor.spinOrder()->value()));
    runEditor(editor);
    if (editor.bCanceled)
        return;
    HourglassOn();
    if (!shown([&] { m_master.EditUDF(m_parentTable, col, this, false); })) {
        FillUDFValues();
        return;
    }
    FillUDFValues();
    emit Changed();
    HourglassOff();
}

void UDF::Delete()
{
    const int r = m_grid->Row();
    if (r < 1)
        return;
    // The definitions' buffer is shared by every grid of the program: another
    // grid (the contact's other user-field tab) may have filled it since this
    // row was selected, and the question must name the field removed here.
    const QString col = m_grid->TextMatrix(r, ColName);
    m_master.FillMyUDF(m_parentTable, col, m_session.userId());
    const UdfDefinition d = m_master.UdfBuffer();
    if (AppMsgBox(QStringLiteral("Are you sure you want to delete the user defined field '%1', including all data "
                                 "stored in it?")
                      .arg(d.Descrpn),
                  vbYesNo | vbQuestion, QStringLiteral("Proceed with delete?"))
        != vbYes)
        return;
    SavePrevSel();
    hideEdit();
    const Right right = udfClassRight(d.Class);
    if (!m_session.Rights(right)) {
        m_session.rights.ShowNoAccess(right);
        return;
    }
    bool deleted = false;
    shown([&] { deleted = m_master.DeleteUDF(m_parentTable, col, this, d.Class, d.UserId); });
    if (!deleted) {
        // A refusal may have laid the fields out again as stored: their values with them.
        FillUDFValues();
        return;
    }
    FillUDFValues();
    emit Changed();
    if (m_grid->Row() < 1) {
        emit Valid(false, m_canAdd);
        menuState(false);
    }
}

void UDF::Clear()
{
    SavePrevSel();
    hideEdit();
    for (int r = 1; r < m_grid->Rows(); ++r)
        m_grid->setTextMatrix(r, ColValue, QString());
    {
        const QSignalBlocker block(m_grid);
        m_grid->setRow(0);
    }
    m_editRow = -1;
    emit Valid(false, m_canAdd);
    menuState(false);
}

void UDF::setId(int id)
{
    SavePrevSel();
    m_id = id;
    hideEdit();
    FillUDFValues();
    emit Valid(false, m_canAdd);
    menuState(false);
}

FlexGrid& UDF::GetGrid()
{
    AddCaptions();
    return *m_grid;
}

bool UDF::Enabled() const
{
    return m_grid->isEnabled();
}

void UDF::setEnabled(bool enabled)
{
    m_grid->setEnabled(enabled);
}

void UDF::AddCaptions()
{
    m_grid->setTextMatrix(0, ColDescription, QStringLiteral("User Field"));
    m_grid->setTextMatrix(0, ColValue, QStringLiteral("Value"));
}

void UDF::CheckStatus()
{
    const bool valid = m_grid->Row() >= 1 && m_grid->Row() < m_grid->Rows() && m_canAdd;
    menuState(valid);
    emit Valid(valid, m_canAdd);
}

void UDF::setHasAccess(bool access)
{
    m_hasAccess = access;
    if (!access)
        hideEdit();
}

void UDF::setHelpContextIDKelv(int id)
{
    m_grid->setProperty("helpContext", id);
    m_edit->setProperty("helpContext", id);
}

void UDF::setCondensed(bool condensed)
{
    m_condensed = condensed;
    SavePrevSel();
    m_grid->setHorizontalScrollBarPolicy(condensed ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_grid->horizontalHeader()->setVisible(!condensed);
}

void UDF::ShowMenu()
{
    m_menu->popup(m_grid->mapToGlobal(QPoint(m_grid->width() - 43, 0)));
}

void UDF::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    hideEdit();
    ResizeGrid(width(), height(), *m_grid);
    if (m_grid->width() > 180) {
        const int room = contactTables() ? (allRowsFit() ? 100 : 120) : (allRowsFit() ? 180 : 200);
        m_grid->setColumnWidth(ColValue, std::max(m_grid->width() - 2 * m_grid->frameWidth() - room, 1));
    } else {
        m_grid->setColumnWidth(ColValue, 1);
    }
}

bool UDF::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_grid || watched == m_edit->field()))
        emit UdfGotFocus();
    if (watched == m_edit->field() && event->type() == QEvent::FocusOut) {
        if (m_editRow >= 1 && m_grid->Row() == m_editRow && !m_busy)
            SavePrevSel();
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Home && m_grid->Rows() > 1) {
            selectRow(1);
            return true;
        }
        if (key->key() == Qt::Key_End && m_grid->Rows() > 1) {
            selectRow(m_grid->Rows() - 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrell::controls
