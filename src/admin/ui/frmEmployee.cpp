/*
 * Edits one employee, workgroup or equipment row in a single form whose fields and captions follow
 * the kind. LoadForm() fills the widgets and keeps the row as stored, typed() gathers the widgets
 * back into a UserEdit, and SaveIt() checks that, writes it and settles conflicts with other
 * workstations. LoadForm() must come before SaveIt(), and SaveIt() itself calls it again when the
 * user declines to overwrite someone else's change. ok() turns the result into closing or staying
 * open, and callers then read bCanceled, rowGone() and saved().
 */
#include "admin/ui/frmEmployee.h"

#include "admin/AdminSession.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/Logon.h"
#include "foundation/PasswordHash.h"
#include "foundation/Session.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/ChangeCheck.h"
#include "shell/Reported.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrell::admin {

namespace {

/// What the dialog shows for each kind: the caption word and the title of the member list.
struct KindTexts {
    // Begins with a space because LoadForm() appends it to "New" or "Edit", giving "New Workgroup"
    // for instance.
    const char* captionWord;
    const char* memberTitle;
};

KindTexts kindTexts(UserKind kind)
{
    switch (kind) {
    case UserKind::Workgroup:
        return {" Workgroup", "Workgroup Members"};
    case UserKind::Equipment:
        return {" Equipment", "Users Who Can Access this Equipment"};
    default:
        return {" Employee", "Extend Access to these Employees"};
    }
}

} // namespace

int employeeHelpContext(UserKind kind)
{
    switch (kind) {
    case UserKind::Workgroup:
        return 171;
    case UserKind::Equipment:
        return 172;
    default:
        return 169;
    }
}

frmEmployee::frmEmployee(DBase& db, const Session& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session)
{
    setObjectName(QStringLiteral("frmEmployee"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* info = new QGroupBox(QStringLiteral("Information"), this);
    txtName = new QLineEdit(info);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(50);
    KeepWholeCharacters(txtName);
    cmbAccess = new QComboBox(info);
    cmbAccess->setObjectName(QStringLiteral("cmbAccess"));
    cmbAccess->setEditable(false);
    // Levels are added in order, so level n sits at index n - 1: level 3 is index 2. LoadForm()
    // and typed() convert by that rule and not by the item data, so the order and the range must
    // stay as they are.
    for (int level = 1; level <= 10; ++level)
        cmbAccess->addItem(m_session.rights.LevelNames(level), level);
    txtLogon = new QLineEdit(info);
    txtLogon->setObjectName(QStringLiteral("txtLogon"));
    // As wide as the logon dialog takes and the column holds: a longer
    // logon made elsewhere is never cut by an edit here.
    txtLogon->setMaxLength(logonWidth());
    txtPassword = new QLineEdit(info);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setMaxLength(PasswordHash::MaxLength);
    txtPassword->setEchoMode(QLineEdit::Password);
    // The filter selects the whole text of these boxes when they get the focus.
    for (QLineEdit* box : {txtName, txtLogon, txtPassword})
        box->installEventFilter(this);

    auto* lblName = new QLabel(QStringLiteral("Name"), info);
    lblName->setBuddy(txtName);
    lblAccess = new QLabel(QStringLiteral("Access Level"), info);
    lblAccess->setBuddy(cmbAccess);
    lblLogon = new QLabel(QStringLiteral("Logon"), info);
    lblLogon->setBuddy(txtLogon);
    lblPassword = new QLabel(QStringLiteral("Password"), info);
    lblPassword->setBuddy(txtPassword);
    auto* form = new QFormLayout(info);
    form->addRow(lblName, txtName);
    form->addRow(lblAccess, cmbAccess);
    form->addRow(lblLogon, txtLogon);
    form->addRow(lblPassword, txtPassword);

    fraExtended = new QGroupBox(this);
    lstExtended = new QListWidget(fraExtended);
    lstExtended->setObjectName(QStringLiteral("lstExtended"));
    auto* members = new QVBoxLayout(fraExtended);
    members->addWidget(lstExtended);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* top = new QHBoxLayout;
    top->addWidget(info, 1);
    top->addWidget(fraExtended, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(620, 320);

    connect(cmdOK, &QPushButton::clicked, this, [this] { shell::RunReported([this] { ok(); }); });
    // Esc and the window frame cancel as the button does.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmEmployee::~frmEmployee()
{
    // QString is implicitly shared, so the box is cleared first: wiped while still shared with the
    // box, the text could be detached and only a copy overwritten. The box still exists here,
    // since child widgets are destroyed after this body.
    QString typedPassword = txtPassword->text();
    txtPassword->clear();
    PasswordHash::wipe(typedPassword);
    PasswordHash::wipe(m_edit.password);
}

// May run more than once on the same dialog, so it sets every field anew. m_row has to be assigned
// before FillLists(), which looks up the members by its id.
void frmEmployee::LoadForm(UserKind kind, const UserRow& row, bool isNew)
{
    m_kind = kind;
    m_row = row;
    m_isNew = isNew;
    const KindTexts texts = kindTexts(kind);
    setWindowTitle((isNew ? QStringLiteral("New") : QStringLiteral("Edit")) + QLatin1String(texts.captionWord));
    setHelpContext(this, employeeHelpContext(kind));
    const bool employee = kind == UserKind::Employee;
    // Workgroups and equipment have no logon, password or level to edit; typed() does not read
    // these boxes for them.
    for (QWidget* w : std::initializer_list<QWidget*>{lblAccess, cmbAccess, lblLogon, txtLogon, lblPassword, txtPassword})
        w->setVisible(employee);
    fraExtended->setTitle(QLatin1String(texts.memberTitle));

    txtName->setText(row.Name);
    txtLogon->setText(employee ? row.Logon : QString());
    // Also drops a password typed before a reload, so it has to be entered again after one.
    txtPassword->clear();
    if (isNew)
        txtPassword->setPlaceholderText(QStringLiteral("%1 to %2 characters").arg(MinPasswordLength).arg(PasswordHash::MaxLength));
    else
        txtPassword->setPlaceholderText(QStringLiteral("(unchanged)"));
    // A level outside 1 to 10 has no entry: none is chosen until the user chooses one.
    cmbAccess->setCurrentIndex(row.accLevel >= 1 && row.accLevel <= 10 ? row.accLevel - 1 : -1);
    FillLists();
    // SaveIt() hands this to SaveUser() as the state the edit started from. A new row has no
    // stored state, hence nothing.
    m_loaded = isNew ? std::nullopt : readStoredUser(m_db, row.id);
}

void frmEmployee::ShowForm(UserKind kind, const UserRow& row, bool isNew)
{
    LoadForm(kind, row, isNew);
    exec();
}

// Reads the links from the database and so discards ticks not yet saved.
void frmEmployee::FillLists()
{
    lstExtended->clear();
    for (const MemberEntry& entry : memberEntries(m_db, m_row.id)) {
        // Giving the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(entry.Name, lstExtended);
        item->setData(Qt::UserRole, entry.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.linked ? Qt::Checked : Qt::Unchecked);
    }
}

// Changes nothing and checks nothing. The result holds the password in plain text, so whoever
// calls this has to wipe it.
UserEdit frmEmployee::typed() const
{
    UserEdit edit;
    edit.id = m_isNew ? 0 : m_row.id;
    edit.kind = m_kind;
    edit.name = txtName->text();
    if (m_kind == UserKind::Employee) {
        edit.logon = txtLogon->text();
        edit.password = txtPassword->text();
        // Index 2 gives level 3; no choice is index -1 and gives 0, which is outside the levels 1
        // to 10.
        edit.accLevel = cmbAccess->currentIndex() >= 0 ? cmbAccess->currentIndex() + 1 : 0;
    } else {
        // The level box is hidden for these kinds, so the level of the loaded row is carried over
        // unchanged.
        edit.accLevel = m_row.accLevel;
    }
    for (int i = 0; i < lstExtended->count(); ++i)
        if (lstExtended->item(i)->checkState() == Qt::Checked)
            edit.members.append(lstExtended->item(i)->data(Qt::UserRole).toInt());
    return edit;
}

// Each return after typed() wipes the password copy in `edit` first, and a new exit has to do the
// same. Nothing is copied yet at the return for a remote database. Exceptions other than
// AdministratorRefused pass through to RunReported.
int frmEmployee::SaveIt()
{
    // Edit opens on a remote database too, for its row to be read.
    if (refusedOnRemoteDatabase(m_session))
        return -1;
    UserEdit edit = typed();
    const UserRefusal refusal = checkUser(m_db, edit, m_session.userId());
    if (refusal != UserRefusal::None) {
        PasswordHash::wipe(edit.password);
        AppMsgBox(refusalText(refusal), vbOKOnly,
                  refusal == UserRefusal::InvalidLogonCharacter ? QStringLiteral("Logon") : QString());
        QWidget* focus = nullptr;
        // Puts the focus on the box the refusal is about. Refusals without a case, LogonTaken
        // among them, leave it where it is.
        switch (refusal) {
        case UserRefusal::NoName:
            focus = txtName;
            break;
        case UserRefusal::NoLogon:
        case UserRefusal::InvalidLogonCharacter:
            focus = txtLogon;
            break;
        case UserRefusal::NoPassword:
        case UserRefusal::PasswordLength:
            focus = txtPassword;
            break;
        case UserRefusal::NoAccessLevel:
            focus = cmbAccess;
            break;
        default:
            break;
        }
        if (focus)
            focus->setFocus();
        return -1;
    }
    // Every message box from here on is preceded by HourglassOff(), so that the user does not
    // answer it under a wait cursor.
    WaitCursor wait;
    UserSaveResult result = UserSaveResult::Saved;
    edit.loaded = m_loaded;
    try {
        // Asked with no transaction open; a save after Yes writes over what
        // the user was asked about, and asks again should yet another come.
        while ((result = SaveUser(m_db, edit, m_session.userId())) == UserSaveResult::ChangedMeanwhile) {
            HourglassOff();
            if (AppMsgBox(shell::changesDetectedPrompt(), vbYesNo | vbDefaultButton2 | vbQuestion,
                          shell::changesDetectedTitle())
                != vbYes) {
                // Answering No reloads the form if the row is still there. That renews m_loaded as
                // well, so the next OK is compared with the other administrator's version and does
                // not ask about the same change again.
                PasswordHash::wipe(edit.password);
                // The other administrator's row, for the user to make his changes again.
                if (const std::optional<UserRow> now = findUserRow(m_db, m_row.id, m_kind))
                    LoadForm(m_kind, *now, false);
                return -1;
            }
            HourglassOn();
            // The row as stored now becomes the new starting point. With the old one kept, the
            // next SaveUser() would find the same difference and the question would come back
            // after every Yes.
            edit.loaded = readStoredUser(m_db, edit.id);
        }
    } catch (const AdministratorRefused& refused) {
        PasswordHash::wipe(edit.password);
        HourglassOff();
        AppMsgBox(refused.text());
        return -1;
    }
    if (result == UserSaveResult::Gone) {
        PasswordHash::wipe(edit.password);
        HourglassOff();
        // Lets ok() tell this -1 from the others: it closes the dialog, where the other refusals
        // keep it open.
        m_rowGone = true;
        AppMsgBox(QStringLiteral("%1 has been deleted by another user.  Nothing was saved.").arg(m_row.Name));
        return -1;
    }
    // checkUser() ran before the write, so another workstation can take the logon in between; only
    // the save itself can notice that.
    if (result == UserSaveResult::LogonTaken) {
        PasswordHash::wipe(edit.password);
        HourglassOff();
        AppMsgBox(refusalText(UserRefusal::LogonTaken) + QStringLiteral("  Another workstation has just given it to "
                                                                        "another employee; nothing was saved."));
        txtLogon->setFocus();
        return -1;
    }
    // The password from an earlier save is wiped before the move replaces it, and the new one
    // right after. Callers of saved() can use the other fields but not the password.
    PasswordHash::wipe(m_edit.password);
    m_edit = std::move(edit);
    PasswordHash::wipe(m_edit.password);
    return 0;
}

void frmEmployee::ok()
{
    if (SaveIt() == 0) {
        // Cleared before accept(), so that whatever runs on closing already sees the save as done.
        bCanceled = false;
        QString typedPassword = txtPassword->text();
        txtPassword->clear();
        PasswordHash::wipe(typedPassword);
        accept();
    } else if (m_rowGone) {
        // Nothing is left to edit.
        reject();
    }
}

void frmEmployee::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Ends a wait cursor put up while the dialog was being prepared, once it is on the screen.
    HourglassOff();
}

bool frmEmployee::eventFilter(QObject* watched, QEvent* event)
{
    // The box is also the timer's context object, so the call is dropped if the box is destroyed
    // before the timer fires.
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            // After the click that gave the focus, which would place the cursor.
            QTimer::singleShot(0, box, [box] { SelectAllText(box); });
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrell::admin
