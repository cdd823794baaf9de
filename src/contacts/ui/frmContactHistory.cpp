#include "contacts/ui/frmContactHistory.h"

#include "contacts/ContactRights.h"
#include "contacts/ContactStore.h"
#include "contacts/HistoryRows.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "foundation/Session.h"
#include "foundation/Vocabulary.h"
#include "foundation/ui/ChoiceControls.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/SharedImages.h"
#include "foundation/ui/WidgetHelpers.h"
#include "recordview/ui/CodeListResets.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/ui/EmployeeBoxes.h"
#include "shell/ui/OwnerFilesCombo.h"
#include "shell/ui/frmChoices.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::contacts {

namespace {

const QString TextColumn = QStringLiteral("theText");

/// What the attachment column of a history entry and of a related document
/// holds. The box itself takes any length: a pasted path cut to this would
/// name another file or none, and be stored so.
constexpr int AttachmentLength = 255;

QString attachmentTooLong(qsizetype length)
{
    return QStringLiteral("The path of this file is %1 characters long; an attachment holds at most %2. "
                          "Move the file to a shorter path, then choose it again.")
        .arg(length)
        .arg(AttachmentLength);
}

bool isDate(const QVariant& value)
{
    return value.isValid() && !value.isNull() && value.toDateTime().isValid();
}

bool hasRight(Right right)
{
    return shell::hasRecordAccess() && shell::recordAccess().hasRight(right);
}

int currentUserId()
{
    return shell::hasRecordAccess() ? shell::recordAccess().userId() : 0;
}

} // namespace

frmContactHistory::frmContactHistory(HistoryDialogContext context, QWidget* parent)
    : QDialog(parent), m_context(std::move(context))
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The history fields, shown for a history entry only.
    m_historyBlock = new QWidget(this);
    txtDate = new controls::vText(m_historyBlock);
    txtDate->setTexttype(FieldType::Date);
    txtTime = new controls::vText(m_historyBlock);
    txtTime->setTexttype(FieldType::Time);
    txtDuration = new controls::vText(m_historyBlock);
    txtDuration->setTexttype(FieldType::Number);
    cmbType = new QComboBox(m_historyBlock);
    cmbPertains = new QComboBox(m_historyBlock);
    cmbPertains->setEditable(true);
    cmbPertains->setInsertPolicy(QComboBox::NoInsert);
    txtEmployee = new controls::LUText(m_context.db, m_historyBlock);
    txtEmployee->setLookuptype(controls::LookupKind::Employee);
    auto* grid = new QGridLayout(m_historyBlock);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto cell = [&](int row, int col, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, m_historyBlock);
        label->setBuddy(field);
        grid->addWidget(label, row * 2, col);
        grid->addWidget(field, row * 2 + 1, col);
    };
    cell(0, 0, QStringLiteral("Date"), txtDate);
    cell(0, 1, QStringLiteral("Time"), txtTime);
    cell(0, 2, QStringLiteral("Duration"), txtDuration);
    cell(0, 3, QStringLiteral("Type"), cmbType);
    cell(1, 0, QStringLiteral("Employee"), txtEmployee);
    auto* pertainsLabel = new QLabel(QStringLiteral("Pertains To"), m_historyBlock);
    pertainsLabel->setBuddy(cmbPertains);
    grid->addWidget(pertainsLabel, 2, 1, 1, 3);
    grid->addWidget(cmbPertains, 3, 1, 1, 3);

    fraRelation = new QGroupBox(QStringLiteral("Relation"), this);
    cmbRelation = new CodeListBox(m_context.choices, {}, {}, fraRelation);
    auto* relationLayout = new QHBoxLayout(fraRelation);
    relationLayout->addWidget(cmbRelation);

    m_attachmentRow = new QWidget(this);
    lblAttachment = new QLabel(QStringLiteral("Attachment"), m_attachmentRow);
    txtAttachment = new QLineEdit(m_attachmentRow);
    cmdBrowse = new QPushButton(QStringLiteral(".."), m_attachmentRow);
    cmdBrowse->setAutoDefault(false);
    cmdBrowse->setFixedWidth(28);
    txtContact = new controls::LUText(m_context.db, m_attachmentRow);
    txtContact->setLookuptype(controls::LookupKind::Contact);
    lblAttachment->setBuddy(txtAttachment);
    auto* attachmentLayout = new QHBoxLayout(m_attachmentRow);
    attachmentLayout->setContentsMargins(0, 0, 0, 0);
    attachmentLayout->addWidget(lblAttachment);
    attachmentLayout->addWidget(txtAttachment, 1);
    attachmentLayout->addWidget(txtContact, 1);
    attachmentLayout->addWidget(cmdBrowse);

    txtTheText = new QPlainTextEdit(this);
    txtTheText->setTabChangesFocus(true);
    cmdRemind = new QPushButton(QStringLiteral("&Remind..."), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton* b : {cmdRemind, cmdOK, cmdCancel})
        b->setAutoDefault(false);
    cmdOK->setDefault(true);
    setMinimumWidth(twipsToPixels(6600));

    connect(cmdOK, &QPushButton::clicked, this, &frmContactHistory::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &frmContactHistory::reject);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmContactHistory::browse);
    connect(cmdRemind, &QPushButton::clicked, this, &frmContactHistory::remind);
    // The separator and the editor's entry keep the relation chosen before.
    // A delete there resets to 0 the relation of every row carrying it, the
    // one edited too: taken over, OK neither reports another user's change
    // nor writes the deleted relation back.
    cmbRelation->setEditor([this](const QString& caption, const QString& tag) {
        shell::frmChoices editor(m_context.db, m_context.choices, this);
        editor.ShowForm(caption, tag);
        recordview::refillTakingOverResets(m_context.db, m_new ? nullptr : m_rs, m_snapshot,
                                           {{cmbRelation, "relation", nullptr}},
                                           [this] { cmbRelation->refill(hasRight(Right::ModifySetupConfiguration)); });
    });
}

QString frmContactHistory::textColumn() const
{
    return TextColumn;
}

void frmContactHistory::layOut()
{
    auto* layout = new QVBoxLayout(this);
    const bool history = m_mode == shell::HistoryRowKind::History;
    const bool person = m_mode == shell::HistoryRowKind::RelatedPerson;
    m_historyBlock->setVisible(history);
    fraRelation->setVisible(person);
    txtContact->setVisible(person);
    txtAttachment->setVisible(!person);
    cmdBrowse->setVisible(!person);
    lblAttachment->setText(person ? QStringLiteral("Contact") : QStringLiteral("Attachment"));
    lblAttachment->setBuddy(person ? static_cast<QWidget*>(txtContact) : txtAttachment);
    if (history) {
        layout->addWidget(m_historyBlock);
        layout->addWidget(txtTheText, 1);
        layout->addWidget(m_attachmentRow);
    } else if (person) {
        layout->addWidget(m_attachmentRow);
        layout->addWidget(fraRelation);
        layout->addWidget(txtTheText, 1);
    } else {
        layout->addWidget(m_attachmentRow);
        layout->addWidget(txtTheText, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRemind);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    // Tab follows the fields as they stand, the first field of the mode
    // first: made in one order for every mode, they were visited in that
    // order (the description after the attachment, the relation never
    // after the contact). A lookup takes the keys in its own box.
    const QList<QWidget*> order = history
        ? QList<QWidget*>{txtDate, txtTime, txtDuration, cmbType, txtEmployee->cmbField(), cmbPertains,
                          txtTheText, txtAttachment, cmdBrowse, cmdRemind, cmdOK, cmdCancel}
        : person ? QList<QWidget*>{txtContact->txtField(), cmbRelation, txtTheText, cmdOK, cmdCancel}
                 : QList<QWidget*>{txtAttachment, cmdBrowse, txtTheText, cmdOK, cmdCancel};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    order.first()->setFocus();
    setHelpContext(this, history ? 111 : person ? 113 : 112);
}

void frmContactHistory::prepare(const HistoryDialogRequest& request)
{
    m_rs = request.rs;
    m_mode = request.mode;
    m_inType = request.nTheInType;
    m_new = request.bNew;
    RecSet& rs = *m_rs;
    QString caption = m_new ? QStringLiteral("Add ") : QStringLiteral("Edit ");

    switch (m_mode) {
    case shell::HistoryRowKind::History: {
        cmdRemind->setVisible(hasRight(Right::PlannerAndScheduling) && bool(m_context.remind));
        if (m_new) {
            const QDateTime now = QDateTime::currentDateTime();
            rs.setCols(QStringLiteral("theDay"), historyDay(request.vDate.isNull() ? QVariant(now) : request.vDate));
            rs.setCols(QStringLiteral("theTime"),
                       historyTime(request.StartTime.isNull() ? QVariant(now) : request.StartTime));
            if (request.nNumMinutes != -1)
                rs.setCols(QStringLiteral("Duration"), request.nNumMinutes);
            if (!request.bByPassDefaults) {
                rs.setCols(QStringLiteral("Type"), m_context.defaultHistoryType);
                rs.setCols(TextColumn, QString());
            }
            rs.setCols(QStringLiteral("attach"), QString());
            rs.setCols(QStringLiteral("Pertains"), QString());
            rs.setCols(QStringLiteral("UserID"), currentUserId());
        }
        const QStringList& types = Vocabulary::activityTypes();
        for (int code = 0; code < types.size(); ++code)
            cmbType->addItem(SharedImages::activityTypeIcon(code), types[code], code);
        caption += QStringLiteral("History");
        txtDate->setText(rs.Cols(QStringLiteral("theDay")));
        const QVariant time = rs.Cols(QStringLiteral("theTime"));
        txtTime->setText(isDate(time) ? time : QVariant());
        if (shell::hasRecordAccess())
            shell::FillOwnerFiles(m_context.db, shell::recordAccess(), rs.Cols(QStringLiteral("client_id")).toInt(),
                                  cmbPertains);
        cmbPertains->setEditText(rs.Cols(QStringLiteral("Pertains")).toString());
        txtAttachment->setText(rs.Cols(QStringLiteral("attach")).toString());
        txtDuration->setText(rs.Cols(QStringLiteral("Duration")));
        shell::keepEmployeesNow(m_context.db, *txtEmployee);
        txtEmployee->setId(rs.Cols(QStringLiteral("UserID")).toInt());
        SelectByItemData(cmbType, rs.Cols(QStringLiteral("Type")).toInt());
        break;
    }
    case shell::HistoryRowKind::RelatedDocument:
        cmdRemind->hide();
        caption += QStringLiteral("Attachment");
        if (m_new) {
            rs.setCols(QStringLiteral("attach"), QString());
            if (!request.bByPassDefaults)
                rs.setCols(TextColumn, QString());
        }
        txtAttachment->setText(rs.Cols(QStringLiteral("attach")).toString());
        break;
    case shell::HistoryRowKind::RelatedPerson:
        cmdRemind->hide();
        RelateContacts = request.bRelContacts;
        fillRelations();
        if (m_new) {
            if (!RelateContacts)
                rs.setCols(QStringLiteral("clientid"), 0);
            if (!request.bByPassDefaults)
                rs.setCols(TextColumn, QString());
        }
        caption += QStringLiteral("Contact Relation");
        m_loading = true;
        cmbRelation->showCode(rs.Cols(QStringLiteral("relation")).toInt());
        m_loading = false;
        txtContact->setId(rs.Cols(RelateContacts ? QStringLiteral("relationid") : QStringLiteral("clientid")).toInt());
        break;
    }
    setWindowTitle(caption);
    layOut();
    txtTheText->setPlainText(rs.Cols(TextColumn).toString());
    if (!m_new)
        shell::SnapshotRecord(m_snapshot, rs);
}

bool frmContactHistory::ShowForm(const HistoryDialogRequest& request)
{
    bCanceled = true;
    try {
        prepare(request);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly, QStringLiteral("Error"));
        return false;
    }
    exec();
    return !bCanceled;
}

void frmContactHistory::fillRelations()
{
    if (m_inType == 1)
        cmbRelation->setList(QStringLiteral("projrelations"), QStringLiteral("Project Contact Relations"));
    else
        cmbRelation->setList(QStringLiteral("accountrelations"), QStringLiteral("Account Contact Relations"));
    cmbRelation->fill(hasRight(Right::ModifySetupConfiguration), /*reload*/ false);
}

void frmContactHistory::browse()
{
    const QString path =
        BrowseForFile(txtAttachment->text(), QStringLiteral("All Files (*)"), /*mustExist*/ true, this);
    if (path.isEmpty())
        return;
    // Refused at once, so the attachment typed before stays in the box.
    if (path.size() > AttachmentLength) {
        AppMsgBox(attachmentTooLong(path.size()), vbOKOnly | vbExclamation);
        return;
    }
    txtAttachment->setText(path);
}

void frmContactHistory::remind()
{
    if (!m_context.remind || !hasRight(Right::PlannerAndScheduling))
        return;
    m_context.remind({m_rs->Cols(QStringLiteral("client_id")).toInt(), cmbType->currentData().toInt(),
                      txtTheText->toPlainText()},
                     this);
}

bool frmContactHistory::validate()
{
    const auto refuse = [](const QString& text, QWidget* field) {
        AppMsgBox(text, vbOKOnly | vbExclamation);
        field->setFocus();
        return false;
    };
    if (m_mode != shell::HistoryRowKind::RelatedPerson && txtAttachment->text().size() > AttachmentLength)
        return refuse(attachmentTooLong(txtAttachment->text().size()), txtAttachment);
    switch (m_mode) {
    case shell::HistoryRowKind::History:
        if (txtTheText->toPlainText().isEmpty())
            return refuse(QStringLiteral("You must enter a description."), txtTheText);
        // A new entry is written without a transaction of its own to hold
        // the check; an edited one is checked in its save's.
        if (m_new && shell::refuseDeletedEmployee(m_context.db, *txtEmployee))
            return false;
        // A date or time that does not read was emptied by the box's check
        // when it was left: it is shown again as typed and refused as such,
        // neither asked for as if never entered nor stored as no time at all.
        if (!isDate(txtDate->text())) {
            const bool typed = txtDate->restoreDropped() || !txtDate->displayText().trimmed().isEmpty();
            return refuse(typed ? QStringLiteral("You must enter a VALID date.") : QStringLiteral("You must enter a date."),
                          txtDate);
        }
        if (controls::refuseUnreadEntry({{txtTime, QStringLiteral("Time")}}))
            return false;
        break;
    case shell::HistoryRowKind::RelatedDocument:
        if (txtAttachment->text().isEmpty())
            return refuse(QStringLiteral("You must enter an attachment."), txtAttachment);
        break;
    case shell::HistoryRowKind::RelatedPerson:
        if (txtContact->id() == 0)
            return refuse(QStringLiteral("You must enter a contact."), txtContact);
        // A household's member is another contact: related to itself, the
        // contact listed itself among its related contacts, Go To leading back.
        if (RelateContacts && txtContact->id() == m_rs->Cols(QStringLiteral("clientid")).toInt())
            return refuse(QStringLiteral("A contact cannot be related to itself. Choose another contact."), txtContact);
        break;
    }
    return true;
}

void frmContactHistory::writeColumns(RecSet& rs)
{
    switch (m_mode) {
    case shell::HistoryRowKind::History:
        rs.setCols(QStringLiteral("theDay"), historyDay(txtDate->text()));
        rs.setCols(QStringLiteral("theTime"), historyTime(txtTime->text()));
        rs.setCols(QStringLiteral("attach"), txtAttachment->text());
        rs.setCols(QStringLiteral("Pertains"), cmbPertains->currentText());
        rs.setCols(QStringLiteral("Type"), cmbType->currentData().toInt());
        rs.setCols(QStringLiteral("Duration"), durationMinutes(txtDuration->text()));
        rs.setCols(QStringLiteral("UserID"), txtEmployee->id());
        break;
    case shell::HistoryRowKind::RelatedDocument:
        rs.setCols(QStringLiteral("attach"), txtAttachment->text());
        break;
    case shell::HistoryRowKind::RelatedPerson:
        rs.setCols(QStringLiteral("relation"), std::max(0, cmbRelation->code()));
        if (RelateContacts) {
            rs.setCols(QStringLiteral("relationid"), txtContact->id());
            rs.setCols(QStringLiteral("reltype"), QStringLiteral("contact"));
        } else {
            rs.setCols(QStringLiteral("clientid"), txtContact->id());
        }
        break;
    }
    rs.setCols(TextColumn, txtTheText->toPlainText());
}

void frmContactHistory::confirm()
{
    if (!validate())
        return;
    // The contacts the row belongs to, read again inside its write.
    QList<qint32> contacts;
    if (m_mode == shell::HistoryRowKind::History) {
        // The history right of the contact's person type, whatever the grid allowed.
        const int contactId = m_rs->Cols(QStringLiteral("client_id")).toInt();
        contacts << contactId;
        QString persType;
        try {
            auto contact = m_context.db.OpenRecordset(QStringLiteral("SELECT PersType FROM clients WHERE id = ?"), {contactId});
            // Deleted on another workstation while its window stayed open:
            // an entry written now would belong to no contact.
            if (contact->eof()) {
                tellContactNotFound();
                return;
            }
            persType = contact->Cols(QStringLiteral("PersType")).toString();
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly | vbExclamation);
            return;
        }
        const Right needed = contactRight(ContactRight::History, persType);
        if (!hasRight(needed)) {
            ShowNoAccess(needed);
            return;
        }
    }
    if (m_mode == shell::HistoryRowKind::RelatedPerson) {
        // Either contact of the relation may have been deleted in another
        // window meanwhile: the one it belongs to (its own window stayed
        // open, as a history entry's may) or the one chosen (a pick, no name
        // typed that the box would look up when left). The relation would
        // belong to no one, and the list of related files, which leaves such
        // a row out, showed nothing added.
        struct Party { QVariant id; QWidget* focus; };
        QList<Party> parties;
        if (RelateContacts)
            parties.append({m_rs->Cols(QStringLiteral("clientid")), nullptr});
        parties.append({txtContact->id(), txtContact});
        for (const Party& party : parties)
            contacts << party.id.toInt();
        try {
            for (const Party& party : parties)
                if (m_context.db.scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE id = ?"), {party.id}).toInt()
                    == 0) {
                    tellContactNotFound();
                    if (party.focus)
                        party.focus->setFocus();
                    return;
                }
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly | vbExclamation);
            return;
        }
    }
    // A related document or person of a project or account deleted in
    // another window (or at another workstation) while its view stayed open
    // would belong to nothing: shown as added, and never seen again. The
    // file is read in the write's own transaction, so that a delete landing
    // between a check and the write cannot leave the row behind.
    const bool ownedByFile = m_mode == shell::HistoryRowKind::RelatedDocument
                             || (m_mode == shell::HistoryRowKind::RelatedPerson && !RelateContacts);
    struct FileGone {};
    try {
        if (m_new) {
            // Deleted at another workstation since the check above, the
            // contact would be left a row that belongs to nobody.
            writeForContactsNow(m_context.db, contacts, [this, ownedByFile] {
                if (ownedByFile && !HoldRowNow(m_context.db, "files", m_rs->Cols(QStringLiteral("accid")).toInt()))
                    throw FileGone{};
                writeColumns(*m_rs);
                m_rs->Update();
            });
        } else {
            const shell::CheckedSave outcome =
                shell::SaveWithChangeCheck(m_context.db, m_snapshot, *m_rs, [this, &contacts](RecSet& rs) {
                    for (qint32 id : contacts)
                        requireContactNow(m_context.db, id);
                    if (m_mode == shell::HistoryRowKind::History)
                        shell::requireEmployeeNow(m_context.db, *txtEmployee);
                    rs.Edit();
                    writeColumns(rs);
                    rs.Update();
                });
            if (outcome == shell::CheckedSave::Refused) {
                // Nothing was written: the caller keeps the other user's row.
                bCanceled = true;
                bChangedElsewhere = true;
                QDialog::reject();
                return;
            }
        }
    } catch (const DbError& e) {
        if (!m_new && m_rs->editPending())
            m_rs->CancelUpdate();
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return;
    } catch (const shell::EmployeeGone& gone) {
        shell::refuseDeletedEmployee(gone);
        return;
    } catch (const ContactGone&) {
        if (!m_new && m_rs->editPending())
            m_rs->CancelUpdate();
        tellContactNotFound();
        return;
    } catch (const FileGone&) {
        AppMsgBox(QStringLiteral("Either this ")
                      + (m_inType == 1 ? QLatin1String(Vocabulary::ProjectTerm) : QLatin1String("account"))
                      + QStringLiteral(" has been deleted or you do not have access to the information."),
                  vbOKOnly | vbExclamation, QStringLiteral("Can't Load Contact"));
        return;
    }
    bCanceled = false;
    accept();
}

bool ContactHistoryEditor::ShowForm(const controls::GridEditRequest& request)
{
    const QString table = request.rs.baseTable().toLower();
    HistoryDialogRequest r;
    r.rs = &request.rs;
    r.bNew = request.isNew;
    r.nTheInType = request.ownerKind;
    if (table == QLatin1String("reldocs")) {
        r.mode = shell::HistoryRowKind::RelatedDocument;
    } else if (table == QLatin1String("relpple")) {
        r.mode = shell::HistoryRowKind::RelatedPerson;
        r.bRelContacts = !request.isNew && request.rs.Cols(QStringLiteral("reltype")).toString() == QLatin1String("contact");
    }
    frmContactHistory dialog(m_context(), request.parent);
    const bool written = dialog.ShowForm(r);
    if (request.changedElsewhere)
        *request.changedElsewhere = dialog.bChangedElsewhere;
    return written;
}

bool ContactHistoryEditor::ShowForm(int nTheInType, RecSet& rs, shell::HistoryRowKind rowKind)
{
    HistoryDialogRequest r;
    r.rs = &rs;
    r.bNew = true;
    r.mode = rowKind;
    r.nTheInType = nTheInType;
    // The caller wrote the type and the text it wants kept.
    r.bByPassDefaults = true;
    frmContactHistory dialog(m_context(), QApplication::activeWindow());
    return dialog.ShowForm(r);
}

} // namespace tavrell::contacts
