/*
 * Builds the options dialog in code, fills it from the stored options and writes it back on OK.
 * The constructor builds the six pages, then fill reads the user's rows again, sets the controls
 * and keeps the values in m_loaded. shownValues turns the controls back into a UserOptions,
 * starting from m_loaded so that some values a list cannot show survive. SaveMe checks that set,
 * stores it, updates the session's new-record defaults and calls the apply callback. Address to
 * use, phone labels and default types bypass UserOptions and travel between the controls and
 * SessionDefaults.
 */
#include "setup/ui/frmOptions.h"

#include "activities/ui/ActivityPickers.h"
#include "billing/ui/BillingCombos.h"
#include "contacts/ContactStore.h"
#include "controls/ui/ShownText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/Options.h"
#include "foundation/ui/ChoiceControls.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/SessionDefaults.h"
#include "shell/ui/PhoneLabelCombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavrell::setup {

namespace {

// The parent owns the box through Qt's object tree, as with the other helpers here, so the
// pointers kept need no delete.
QCheckBox* check(const QString& caption, const QString& name, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// Without items the list stays empty for the caller to load: phone labels, activity types and bill
// types while the page is built, person types not before fill.
QComboBox* pickList(const QString& name, QWidget* parent, const QStringList& items = {})
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

// The object name does real work: SaveMe looks up the field of a refused value by it, so a box
// renamed here without its refusal would no longer get the focus.
QLineEdit* line(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

// Radio buttons under one parent exclude each other in Qt, so the parent passed in decides the
// group. Each set of choices therefore sits in a group box of its own.
QRadioButton* option(const QString& caption, const QString& name, QWidget* parent)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    return label;
}

/// A stored time as the field shows it ("8:00 AM"); the text itself when it is none.
QString timeText(const QVariant& value, const QString& typed)
{
    // A time of 13:30 becomes "1:30 PM". A value that does not convert is passed on as typed, so
    // that optionsRefusal can judge it and the user finds his own text again.
    const QDateTime dt = value.toDateTime();
    return dt.isValid() ? dt.time().toString(QStringLiteral("h:mm AP")) : typed;
}

} // namespace

frmOptions::frmOptions(OptionsServices services, QWidget* parent) : QDialog(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setHelpContext(this, OptionsHelpContext);

    tabOptions = new QTabWidget(this);
    tabOptions->setObjectName(QStringLiteral("tabOptions"));
    // The order of these calls fixes the tab indices and has to match OptionsTab, since SaveMe and
    // the planner switch below cast its values to an index. Hiding a tab does not renumber the
    // others: Documents stays 4 without the planner.
    buildGeneral();
    buildAutoDial();
    buildContacts();
    buildPlanner();
    buildDocuments();
    buildOther();

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Leads to the accept below, which closes the dialog only after SaveMe has succeeded.
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabOptions);
    layout->addLayout(buttons);

    // Without the planner right the tab is not shown; its values are still
    // filled and written back as they were.
    tabOptions->setTabVisible(int(OptionsTab::Planner), m_services.plannerRight);
    // Last, because it sets controls on all six pages and they have to exist by then.
    fill();
}

frmOptions::~frmOptions() = default;

void frmOptions::buildGeneral()
{
    auto* page = new QWidget(tabOptions);
    auto* layout = new QGridLayout(page);

    auto* starting = new QGroupBox(QStringLiteral("On Starting..."), page);
    auto* startingLayout = new QVBoxLayout(starting);
    chkLaunch = check(QStringLiteral("Launch Contacts Screen"), QStringLiteral("chkLaunch"), starting);
    chkDayataGlance = check(QStringLiteral("Launch Home Screen"), QStringLiteral("chkDayataGlance"), starting);
    startingLayout->addWidget(chkLaunch);
    startingLayout->addWidget(chkDayataGlance);
    // Checking one start-up view unchecks the other; unchecking leaves it.
    connect(chkLaunch, &QCheckBox::toggled, this, [this](bool on) {
        // Unchecking the other box raises its own toggled signal with false, which ends at this
        // test, so the two handlers do not chase each other.
        if (on)
            chkDayataGlance->setChecked(false);
    });
    connect(chkDayataGlance, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkLaunch->setChecked(false);
    });
    layout->addWidget(starting, 0, 0);

    auto* find = new QGroupBox(QStringLiteral("Find Window"), page);
    auto* findLayout = new QGridLayout(find);
    chkAutoload = check(QStringLiteral("Load All Records in Find Windows"), QStringLiteral("chkAutoload"), find);
    cmbLookupDelay = pickList(QStringLiteral("cmbLookupDelay"), find, findDelays());
    findLayout->addWidget(chkAutoload, 0, 0, 1, 3);
    findLayout->addWidget(new QLabel(QStringLiteral("Begin Lookup"), find), 1, 0);
    findLayout->addWidget(cmbLookupDelay, 1, 1);
    findLayout->addWidget(new QLabel(QStringLiteral("second(s) after typing"), find), 1, 2);
    layout->addWidget(find, 0, 1);

    auto* messaging = new QGroupBox(QStringLiteral("Intra-Office Messaging"), page);
    auto* messagingLayout = new QGridLayout(messaging);
    chkMessage = check(QStringLiteral("Check For Intra-Office Messages"), QStringLiteral("chkMessage"), messaging);
    // The entries stand for 10, 30 and 60 seconds by position. fill and shownValues each translate
    // between index and seconds, so a new entry needs a change in both.
    cmbMessage = pickList(QStringLiteral("cmbMessage"), messaging,
                          {QStringLiteral("10 Seconds"), QStringLiteral("30 Seconds"), QStringLiteral("1 Minute")});
    messagingLayout->addWidget(chkMessage, 0, 0, 1, 2);
    messagingLayout->addWidget(new QLabel(QStringLiteral("Check for New Messages Every"), messaging), 1, 0);
    messagingLayout->addWidget(cmbMessage, 1, 1);
    connect(chkMessage, &QCheckBox::toggled, this, &frmOptions::enableLists);
    layout->addWidget(messaging, 1, 0);

    auto* look = new QGroupBox(QStringLiteral("Left Toolbar Background"), page);
    auto* lookLayout = new QVBoxLayout(look);
    // The index is the stored value, 0 for White to 3 for Dark Gray, so reordering the entries
    // would change the look users have already stored.
    cmbMarble = pickList(QStringLiteral("cmbMarble"), look,
                         {QStringLiteral("White"), QStringLiteral("Traditional"), QStringLiteral("Marble"),
                          QStringLiteral("Dark Gray")});
    lookLayout->addWidget(cmbMarble);
    layout->addWidget(look, 1, 1);

    auto* email = new QGroupBox(QStringLiteral("Email"), page);
    auto* emailLayout = new QGridLayout(email);
    chkMAPI = check(QStringLiteral("Use MAPI for Email"), QStringLiteral("chkMAPI"), email);
    chkEmailonHome = check(QStringLiteral("Show E-mail on Home Screen (may be slow on some systems)"),
                           QStringLiteral("chkEmailonHome"), email);
    // The home page has no e-mail line on this system: the value is kept as
    // stored, the box says why it cannot be changed.
    chkEmailonHome->setEnabled(false);
    // Stored one higher than the index: TO is 1, CC 2 and BCC 3, with 0 left for no choice.
    cmbEmail = pickList(QStringLiteral("cmbEmail"), email,
                        {QStringLiteral("TO"), QStringLiteral("CC"), QStringLiteral("BCC")});
    emailLayout->addWidget(chkMAPI, 0, 0, 1, 2);
    emailLayout->addWidget(note(QStringLiteral("E-mail is handed to your mail program as a mailto link, with or "
                                               "without MAPI."),
                                email),
                           1, 0, 1, 2);
    emailLayout->addWidget(chkEmailonHome, 2, 0, 1, 2);
    emailLayout->addWidget(note(QStringLiteral("Not available: the Home screen does not show e-mail."), email), 3, 0,
                           1, 2);
    // Every list e-mail is a mail link now, so the recipients' field always applies.
    emailLayout->addWidget(new QLabel(QStringLiteral("E-Mail Lists Using"), email), 4, 0);
    emailLayout->addWidget(cmbEmail, 4, 1);
    connect(chkMAPI, &QCheckBox::toggled, this, &frmOptions::enableLists);
    layout->addWidget(email, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);
    tabOptions->addTab(page, QStringLiteral("General"));
}

void frmOptions::buildAutoDial()
{
    auto* page = new QWidget(tabOptions);
    auto* outer = new QVBoxLayout(page);
    auto* frame = new QGroupBox(QStringLiteral("Dial Parameters"), page);
    auto* grid = new QGridLayout(frame);
    // Without a serialPorts function the list is empty, and the loop below treats that like a
    // computer that has no ports.
    cmbComPort = pickList(QStringLiteral("cmbComPort"), frame,
                          m_services.serialPorts ? m_services.serialPorts() : QStringList());
    txtPrefix = line(QStringLiteral("txtPrefix"), frame);
    txtSettings = line(QStringLiteral("txtSettings"), frame);
    txtAreaCode = line(QStringLiteral("txtAreaCode"), frame);
    txtTimeOut = line(QStringLiteral("txtTimeOut"), frame);
    txtInit = line(QStringLiteral("txtInit"), frame);
    txtHangUp = line(QStringLiteral("txtHangUp"), frame);
    const std::pair<const char*, QWidget*> rows[] = {
        {"Comm Port", cmbComPort},
        {"Number to Dial Before Phone #", txtPrefix},
        {"Baud Rate, Parity, Data Bit, Stop Bit", txtSettings},
        {"Local Area Code", txtAreaCode},
        {"Stop Dialing after (seconds)", txtTimeOut},
        {"Initialization String", txtInit},
        {"Disconnect String", txtHangUp},
    };
    // Counts grid rows, not fields, because the note on missing ports takes a row too: the prefix
    // box lands in row 1 when ports are listed and in row 2 when none are.
    int row = 0;
    for (const auto& [caption, field] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), frame), row, 0);
        grid->addWidget(field, row++, 1);
        // An empty list open for picking reads as a fault: the reason stands
        // under it, and a port stored before is kept as it was.
        if (field == cmbComPort && cmbComPort->count() == 0) {
            cmbComPort->setEnabled(false);
            grid->addWidget(note(QStringLiteral("This computer lists no serial ports."), frame), row++, 1);
        }
    }
    outer->addWidget(frame);
    outer->addStretch();
    tabOptions->addTab(page, QStringLiteral("Auto Dial"));
}

void frmOptions::buildContacts()
{
    auto* page = new QWidget(tabOptions);
    auto* outer = new QVBoxLayout(page);
    auto* defaults = new QGroupBox(QStringLiteral("When adding a new Contact record, use these defaults..."), page);
    auto* grid = new QGridLayout(defaults);
    // SessionDefaults keeps the index of the entry, so the order Home, Office, Other is part of
    // what is stored.
    cmbAddressToUse = pickList(QStringLiteral("cmbAddressToUse"), defaults,
                               {QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Other")});
    grid->addWidget(new QLabel(QStringLiteral("Address to Use"), defaults), 0, 0);
    grid->addWidget(cmbAddressToUse, 0, 1);
    const char* const phones[] = {"1st Phone", "2nd Phone", "3rd Phone", "4th Phone"};
    // The phone lists take grid rows 1 to 4, between the address in row 0 and the person type in
    // row 5. Their labels are chosen and kept by index too.
    for (int i = 0; i < 4; ++i) {
        cmbPhone[size_t(i)] = pickList(QStringLiteral("cmbPhone%1").arg(i), defaults);
        shell::FillPhoneLabelCombo(cmbPhone[size_t(i)]);
        grid->addWidget(new QLabel(QString::fromLatin1(phones[i]), defaults), 1 + i, 0);
        grid->addWidget(cmbPhone[size_t(i)], 1 + i, 1);
    }
    // Left empty here; fill loads it from the code list after it has read the defaults again.
    cmbPersonTypes = pickList(QStringLiteral("cmbPersonTypes"), defaults);
    grid->addWidget(new QLabel(QStringLiteral("Person Type"), defaults), 5, 0);
    grid->addWidget(cmbPersonTypes, 5, 1);
    txtCity = line(QStringLiteral("txtCity"), defaults);
    txtState = line(QStringLiteral("txtState"), defaults);
    txtZip = line(QStringLiteral("txtZip"), defaults);
    txtCountry = line(QStringLiteral("txtCountry"), defaults);
    const std::pair<const char*, QLineEdit*> places[] = {
        {"City", txtCity}, {"State", txtState}, {"Zip", txtZip}, {"Country", txtCountry}};
    // Starts again at 0, as the places stand in columns 2 and 3 beside the lists already laid out.
    int row = 0;
    for (const auto& [caption, field] : places) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), defaults), row, 2);
        grid->addWidget(field, row++, 3);
    }
    outer->addWidget(defaults);

    auto* other = new QGroupBox(QStringLiteral("Other"), page);
    auto* otherGrid = new QGridLayout(other);
    ChkAskForHistory = check(QStringLiteral("Ask to create Contact History when completing commitments"),
                             QStringLiteral("ChkAskForHistory"), other);
    chkShowCompleteContactCommitments = check(QStringLiteral("Show completed items in the commitments list"),
                                              QStringLiteral("chkShowCompleteContactCommitments"), other);
    cmbCorrespondence = pickList(QStringLiteral("cmbCorrespondence"), other);
    // The entries are selected and read back by their item data, the type's number, so their order
    // in the list does not matter for what is stored.
    activities::LoadTypeImageCombo(*cmbCorrespondence, false);
    otherGrid->addWidget(ChkAskForHistory, 0, 0, 1, 2);
    otherGrid->addWidget(chkShowCompleteContactCommitments, 1, 0, 1, 2);
    otherGrid->addWidget(new QLabel(QStringLiteral("Default History Type:"), other), 2, 0);
    otherGrid->addWidget(cmbCorrespondence, 2, 1);
    outer->addWidget(other);
    outer->addStretch();
    tabOptions->addTab(page, QStringLiteral("Contacts"));
}

void frmOptions::buildPlanner()
{
    auto* page = new QWidget(tabOptions);
    auto* outer = new QVBoxLayout(page);
    auto* intervals = new QGroupBox(QStringLiteral("Schedule Time Intervals"), page);
    auto* grid = new QGridLayout(intervals);
    // A vText gives both a value and the text on display. shownValues needs the two of them, to
    // store a real time in one form and to hand on anything else as typed.
    txtStartTime = new controls::vText(intervals);
    txtStartTime->setObjectName(QStringLiteral("txtStartTime"));
    txtStartTime->setTexttype(FieldType::Time);
    txtEndTime = new controls::vText(intervals);
    txtEndTime->setObjectName(QStringLiteral("txtEndTime"));
    txtEndTime->setTexttype(FieldType::Time);
    // A plain text box, so the interval reaches optionsRefusal as typed, and a fraction or an
    // empty box is judged there.
    txtInterval = line(QStringLiteral("txtInterval"), intervals);
    grid->addWidget(new QLabel(QStringLiteral("Start Time"), intervals), 0, 0);
    grid->addWidget(txtStartTime, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("End Time"), intervals), 1, 0);
    grid->addWidget(txtEndTime, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Interval (minutes)"), intervals), 2, 0);
    grid->addWidget(txtInterval, 2, 1);
    outer->addWidget(intervals);

    auto* display = new QGroupBox(QStringLiteral("Commitments Display"), page);
    auto* displayLayout = new QVBoxLayout(display);
    displayLayout->addWidget(
        new QLabel(QStringLiteral("Show Past Due Commitments on Daily Schedule and Home Screen"), display));
    chkTasks = check(QStringLiteral("Untimed Commitments"), QStringLiteral("chkTasks"), display);
    chkTimed = check(QStringLiteral("Timed Commitments"), QStringLiteral("chkTimed"), display);
    displayLayout->addWidget(chkTasks);
    displayLayout->addWidget(chkTimed);
    outer->addWidget(display);

    auto* other = new QGroupBox(QStringLiteral("Other"), page);
    auto* otherGrid = new QGridLayout(other);
    chkHideCompleted = check(QStringLiteral("Hide Completed Commitments in To Do list"),
                             QStringLiteral("chkHideCompleted"), other);
    cmbReminder = pickList(QStringLiteral("cmbReminder"), other);
    activities::LoadTypeImageCombo(*cmbReminder, false);
    otherGrid->addWidget(chkHideCompleted, 0, 0, 1, 2);
    otherGrid->addWidget(new QLabel(QStringLiteral("Default Commitment Type:"), other), 1, 0);
    otherGrid->addWidget(cmbReminder, 1, 1);
    outer->addWidget(other);
    outer->addStretch();
    tabOptions->addTab(page, QStringLiteral("Planner"));
}

void frmOptions::buildDocuments()
{
    auto* page = new QWidget(tabOptions);
    auto* outer = new QVBoxLayout(page);
    auto* processor = new QGroupBox(QStringLiteral("Primary Word Processor to use with the Torvik Series:"), page);
    auto* processorLayout = new QVBoxLayout(processor);
    optDocsAssist = option(QStringLiteral("Paperhand"), QStringLiteral("optDocsAssist"), processor);
    optWord = option(QStringLiteral("Microsoft Word 97 or Higher"), QStringLiteral("optWord"), processor);
    optWordPerfect =
        option(QStringLiteral("Corel WordPerfect Version 8 or Higher"), QStringLiteral("optWordPerfect"), processor);
    processorLayout->addWidget(optDocsAssist);
    processorLayout->addWidget(optWord);
    processorLayout->addWidget(optWordPerfect);
    processorLayout->addWidget(note(QStringLiteral("Merges use the templates of the word processor chosen: rich "
                                                   "text (RTF) for Paperhand, DOCX for Word, OpenDocument (ODT) "
                                                   "for WordPerfect and other office suites."),
                                    processor));
    outer->addWidget(processor);

    auto* permissions = new QGroupBox(QStringLiteral("Default Document Library Permissions"), page);
    auto* permissionsLayout = new QHBoxLayout(permissions);
    const char* const rights[] = {"View", "Check Out", "View History", "Change Permissions"};
    // Box i stands for bit 1 << i of the stored permissions: View is 1, Check Out 2, View History
    // 4 and Change Permissions 8. The order of the captions must therefore stay.
    for (int i = 0; i < 4; ++i) {
        chkPermissions[size_t(i)] =
            check(QString::fromLatin1(rights[i]), QStringLiteral("chkPermissions%1").arg(i), permissions);
        permissionsLayout->addWidget(chkPermissions[size_t(i)]);
    }
    outer->addWidget(permissions);

    auto* copy = new QGroupBox(QStringLiteral("Library Copy Preferences"), page);
    auto* copyLayout = new QHBoxLayout(copy);
    optCopyOnly = option(QStringLiteral("Get Copy only"), QStringLiteral("optCopyOnly"), copy);
    optViewCopy = option(QStringLiteral("Get Copy and View"), QStringLiteral("optViewCopy"), copy);
    optAskCopy = option(QStringLiteral("Ask Me"), QStringLiteral("optAskCopy"), copy);
    // Exclusive by hand, so that a stored value outside the three shows none.
    for (QRadioButton* b : {optCopyOnly, optViewCopy, optAskCopy}) {
        copyLayout->addWidget(b);
        b->setAutoExclusive(false);
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            // Turning a button off needs no action, and the setChecked(false) calls below come
            // back here for the button they turn off.
            if (!on)
                return;
            for (QRadioButton* other : {optCopyOnly, optViewCopy, optAskCopy})
                if (other != b)
                    other->setChecked(false);
        });
    }
    outer->addWidget(copy);

    auto* folder = new QGroupBox(QStringLiteral("Default Document Folder"), page);
    auto* folderLayout = new QHBoxLayout(folder);
    txtDefDocDir = line(QStringLiteral("txtDefDocDir"), folder);
    cmdBrowse = new QPushButton(QStringLiteral(".."), folder);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    connect(cmdBrowse, &QPushButton::clicked, this, &frmOptions::browse);
    folderLayout->addWidget(txtDefDocDir);
    folderLayout->addWidget(cmdBrowse);
    outer->addWidget(folder);
    outer->addStretch();
    tabOptions->addTab(page, QStringLiteral("Documents"));
}

void frmOptions::buildOther()
{
    auto* page = new QWidget(tabOptions);
    auto* grid = new QGridLayout(page);
    auto* news = new QGroupBox(QStringLiteral("News Feeds"), page);
    auto* newsLayout = new QVBoxLayout(news);
    chkNewsFeed = check(QStringLiteral("Automatically Update"), QStringLiteral("chkNewsFeed"), news);
    // The subscript is the stored value: 0 for the program's own browser view, 1 for the desktop's
    // browser. The common parent makes the two exclusive.
    optQMRBrowser[0] = option(QStringLiteral("QMR Browser"), QStringLiteral("optQMRBrowser0"), news);
    optQMRBrowser[1] = option(QStringLiteral("Default Web Browser"), QStringLiteral("optQMRBrowser1"), news);
    newsLayout->addWidget(chkNewsFeed);
    newsLayout->addWidget(optQMRBrowser[0]);
    newsLayout->addWidget(optQMRBrowser[1]);
    grid->addWidget(news, 0, 0);

    auto* bill = new QGroupBox(QStringLiteral("Default Bill Type"), page);
    auto* billLayout = new QVBoxLayout(bill);
    cmbBillType = pickList(QStringLiteral("cmbBillType"), bill);
    // fill and shownValues go by the item data of these entries, not by their position.
    billing::FillInvoiceTypeCombo(cmbBillType, true);
    billLayout->addWidget(cmbBillType);
    grid->addWidget(bill, 0, 1);

    auto* window = new QGroupBox(QStringLiteral("Window Operation"), page);
    auto* windowLayout = new QVBoxLayout(window);
    // Position 0 is single and 1 multiple, the same numbers as UserOptions::windowMode.
    optWindow[0] = option(QStringLiteral("Single Window Mode"), QStringLiteral("optWindow0"), window);
    optWindow[1] = option(QStringLiteral("Multiple Window Mode"), QStringLiteral("optWindow1"), window);
    windowLayout->addWidget(optWindow[0]);
    windowLayout->addWidget(optWindow[1]);
    grid->addWidget(window, 1, 0);

    auto* view = new QGroupBox(QStringLiteral("View Options"), page);
    auto* viewLayout = new QVBoxLayout(view);
    chkTopTB = check(QStringLiteral("Show Top Toolbar"), QStringLiteral("chkTopTB"), view);
    chkLeftTB = check(QStringLiteral("Show Left Toolbar"), QStringLiteral("chkLeftTB"), view);
    chkStatusBar = check(QStringLiteral("Show Statusbar"), QStringLiteral("chkStatusBar"), view);
    viewLayout->addWidget(chkTopTB);
    viewLayout->addWidget(chkLeftTB);
    viewLayout->addWidget(chkStatusBar);
    grid->addWidget(view, 1, 1);
    grid->setRowStretch(2, 1);
    tabOptions->addTab(page, QStringLiteral("Other"));
}

// Works in two halves: the new-record defaults go from SessionDefaults to their lists, then the
// remaining values come from loadUserOptions. Both follow the fresh read, so they show the same
// state of the user's rows.
void frmOptions::fill()
{
    // Shown as stored now, not as at this session's logon: OK writes back
    // every value shown, and would undo what this user saved at another
    // workstation meanwhile. The new-record defaults too, which OK stores
    // whole; the session takes them on OK.
    rereadUserOptions(m_services.options);
    // A copy, so that the session's own defaults stay as they are until SaveMe has stored the
    // options; a cancelled dialog leaves them alone.
    shell::SessionDefaults d = m_services.defaults;
    d.LoadDefaults(m_services.options);
    try {
        d.followPersonTypes(m_services.choices);
    } catch (const DbError&) {
        // The list unread: the box below says nothing of it either.
    }
    // The entries must be in the list before SelectComboText looks for the person type among them.
    LoadChoices(m_services.choices, QStringLiteral("persontypes"), false, true, true, cmbPersonTypes);
    cmbAddressToUse->setCurrentIndex(d.AddressToUse);
    const int phones[] = {d.PhoneLabel1, d.PhoneLabel2, d.PhoneLabel3, d.PhoneLabel4};
    for (size_t i = 0; i < 4; ++i)
        cmbPhone[i]->setCurrentIndex(phones[i]);
    SelectComboText(cmbPersonTypes, d.PersonType);
    // Looked up by the type's number in the item data, where the person type above is matched by
    // its text.
    SelectByItemData(cmbReminder, d.NewActivityType);
    SelectByItemData(cmbCorrespondence, d.NewHistoryType);

    // Read after rereadUserOptions, or the dialog would show the values this session had cached.
    const UserOptions v = loadUserOptions(m_services.options, m_services.defaultFolder);
    // Kept for two later uses: shownValues starts from it, and SaveMe compares it with the new
    // values to see whether the schedules have to reload.
    m_loaded = v;
    (v.wordProcessor == 0 ? optDocsAssist : v.wordProcessor == 2 ? optWordPerfect : optWord)->setChecked(true);
    // With -1 none of the three buttons is checked, and shownValues reads that back as -1, so an
    // untouched group is stored as it was.
    if (v.libraryCopy >= 0)
        (v.libraryCopy == 0 ? optCopyOnly : v.libraryCopy == 1 ? optViewCopy : optAskCopy)->setChecked(true);
    txtDefDocDir->setText(v.documentsFolder);
    chkTasks->setChecked(v.pastDueUntimed);
    chkTimed->setChecked(v.pastDueTimed);
    chkHideCompleted->setChecked(v.hideCompleted);
    chkShowCompleteContactCommitments->setChecked(v.showCompletedCommitments);
    ChkAskForHistory->setChecked(v.askHistory);
    // A number outside 0 to 3 selects no entry. shownValues then leaves the loaded number in place
    // instead of replacing it by a look the user did not choose.
    cmbMarble->setCurrentIndex(v.leftToolbarLook >= 0 && v.leftToolbarLook <= 3 ? v.leftToolbarLook : -1);
    chkTopTB->setChecked(v.topToolbar);
    chkLeftTB->setChecked(v.leftToolbar);
    chkStatusBar->setChecked(v.statusBar);
    // loadUserOptions does not return both start-up choices as true. If it did, the home screen
    // would win here too, because checking it second unchecks the contacts box.
    chkLaunch->setChecked(v.launchContacts);
    chkDayataGlance->setChecked(v.launchHome);
    chkEmailonHome->setChecked(v.emailOnHome);
    chkMAPI->setChecked(v.mailClient);
    chkNewsFeed->setChecked(v.newsAutoUpdate);
    // The value is used directly as a subscript and has to be 0 or 1, the two buttons that
    // buildOther creates.
    optQMRBrowser[size_t(v.browser)]->setChecked(true);
    txtStartTime->setText(v.startTime);
    txtEndTime->setText(v.endTime);
    txtInterval->setText(v.interval);
    chkAutoload->setChecked(v.findLoadsAll);
    SelectByText(cmbLookupDelay, v.findDelay);
    SelectByItemData(cmbBillType, v.billType);
    chkMessage->setChecked(v.checkMessages);
    // A stored 45 matches no entry and leaves the list without a selection; shownValues then
    // returns the loaded 45 unchanged.
    cmbMessage->setCurrentIndex(v.messageSeconds == 10 ? 0 : v.messageSeconds == 30 ? 1 : v.messageSeconds == 60 ? 2 : -1);
    cmbEmail->setCurrentIndex(v.emailField >= 1 && v.emailField <= 3 ? v.emailField - 1 : -1);
    // Shows the mode the main window is in now, as openOptions passed it, and not v.windowMode.
    // SaveMe later compares with this same value.
    optWindow[size_t(m_services.windowMode == 1 ? 1 : 0)]->setChecked(true);
    // A port stored by its device name, or by its place (older offices).
    int port = cmbComPort->findText(v.port);
    // A stored "2" on a computer that lists three ports matches no name, reads as place 2 and
    // selects index 1. With a single port listed the place is out of range and the first port is
    // shown. With none the index stays -1.
    bool numbered = false;
    const int place = v.port.toInt(&numbered);
    if (port < 0 && numbered && place >= 1 && place <= cmbComPort->count())
        port = place - 1;
    // The box offers only ports the system lists and always shows one of
    // them: a place beyond the list (the default second port on a computer
    // with one) or a device that is gone shows the first port.
    if (port < 0 && cmbComPort->count() > 0)
        port = 0;
    cmbComPort->setCurrentIndex(port);
    txtPrefix->setText(v.dialPrefix);
    txtSettings->setText(v.portSettings);
    txtAreaCode->setText(v.areaCode);
    txtTimeOut->setText(v.timeOut);
    txtHangUp->setText(v.hangUpCommand);
    // The box captioned "Initialization String" holds the dial command, "ATDT" by default;
    // shownValues writes it back to the same field.
    txtInit->setText(v.dialCommand);
    // A default stored longer (an older office) opens whole.
    controls::showText(txtCity, v.city, contacts::AddressLineWidth(QStringLiteral("City")));
    controls::showText(txtState, v.state, contacts::AddressLineWidth(QStringLiteral("State")));
    controls::showText(txtZip, v.zip, contacts::AddressLineWidth(QStringLiteral("Zip")));
    controls::showText(txtCountry, v.country, contacts::AddressLineWidth(QStringLiteral("Country")));
    // A stored 5 is 1 + 4 and checks View and View History; the default 7 leaves only Change
    // Permissions unchecked.
    for (size_t i = 0; i < 4; ++i)
        chkPermissions[i]->setChecked((v.libraryPermissions & (1 << i)) != 0);
    // Called directly because toggled is raised only on a change: a message box that starts
    // unchecked and is stored as unchecked sends no signal, and its interval list would stay
    // enabled.
    enableLists();
}

void frmOptions::enableLists()
{
    // The interval matters only while messages are checked for. A disabled list keeps its
    // selection, so its interval is still read by shownValues.
    cmbMessage->setEnabled(chkMessage->isChecked());
}

void frmOptions::browse()
{
    // An unset pickFolder ends like a cancelled one: the text stays empty and the box keeps its
    // folder.
    const auto pick = m_services.pickFolder;
    const QString folder = pick ? pick(this, QStringLiteral("Select the default document folder")) : QString();
    // A cancelled browser keeps the folder shown.
    if (!folder.isEmpty())
        txtDefDocDir->setText(folder);
}

// The reverse of fill, without any checks of its own: texts come back as typed, and judging them
// is left to optionsRefusal and saveUserOptions.
UserOptions frmOptions::shownValues() const
{
    // Starting from the loaded values matters for the lists that may have no selection: toolbar
    // look, message interval and port are overwritten only when an entry is chosen.
    UserOptions v = m_loaded;
    // Word is the fallback, as in fill, where a stored number other than 0 or 2 checks Word as
    // well.
    v.wordProcessor = optDocsAssist->isChecked() ? 0 : optWordPerfect->isChecked() ? 2 : 1;
    v.libraryCopy = optCopyOnly->isChecked() ? 0 : optViewCopy->isChecked() ? 1 : optAskCopy->isChecked() ? 2 : -1;
    v.documentsFolder = txtDefDocDir->text();
    v.pastDueUntimed = chkTasks->isChecked();
    v.pastDueTimed = chkTimed->isChecked();
    v.hideCompleted = chkHideCompleted->isChecked();
    v.showCompletedCommitments = chkShowCompleteContactCommitments->isChecked();
    v.askHistory = ChkAskForHistory->isChecked();
    if (cmbMarble->currentIndex() >= 0)
        v.leftToolbarLook = cmbMarble->currentIndex();
    v.topToolbar = chkTopTB->isChecked();
    v.leftToolbar = chkLeftTB->isChecked();
    v.statusBar = chkStatusBar->isChecked();
    v.launchContacts = chkLaunch->isChecked();
    v.launchHome = chkDayataGlance->isChecked();
    v.emailOnHome = chkEmailonHome->isChecked();
    v.mailClient = chkMAPI->isChecked();
    v.newsAutoUpdate = chkNewsFeed->isChecked();
    v.browser = optQMRBrowser[1]->isChecked() ? 1 : 0;
    // The converted value goes in first and the displayed text second: a readable time is stored
    // as "8:00 AM", and anything else arrives at the check as the user left it.
    v.startTime = timeText(txtStartTime->text(), txtStartTime->displayText());
    v.endTime = timeText(txtEndTime->text(), txtEndTime->displayText());
    v.interval = txtInterval->text();
    v.findLoadsAll = chkAutoload->isChecked();
    v.findDelay = cmbLookupDelay->currentText();
    // Without a selected entry currentData is invalid and toInt gives 0, which is also the default
    // bill type.
    v.billType = cmbBillType->currentData().toInt();
    v.checkMessages = chkMessage->isChecked();
    // Has to follow the order of the entries in buildGeneral: index 2, "1 Minute", gives 60.
    const int intervals[] = {10, 30, 60};
    if (cmbMessage->currentIndex() >= 0)
        v.messageSeconds = intervals[cmbMessage->currentIndex()];
    // Index 2, BCC, becomes 3. No selection is index -1 and becomes 0, the stored form of no
    // field.
    v.emailField = cmbEmail->currentIndex() + 1;
    // Read from the buttons, so it overrides the stored mode in m_loaded; whether it counts as a
    // change is decided in SaveMe.
    v.windowMode = optWindow[1]->isChecked() ? 1 : 0;
    // Stores the name of the port, so a place number from an older office turns into a name at the
    // next OK. An empty list leaves the stored port alone.
    if (cmbComPort->currentIndex() >= 0)
        v.port = cmbComPort->currentText();
    v.dialPrefix = txtPrefix->text();
    v.portSettings = txtSettings->text();
    v.areaCode = txtAreaCode->text();
    v.timeOut = txtTimeOut->text();
    v.hangUpCommand = txtHangUp->text();
    v.dialCommand = txtInit->text();
    v.city = txtCity->text();
    v.state = txtState->text();
    v.zip = txtZip->text();
    v.country = txtCountry->text();
    // Built up from zero, so unchecked boxes clear their bits: View and Change Permissions alone
    // give 1 + 8 = 9.
    v.libraryPermissions = 0;
    for (size_t i = 0; i < 4; ++i)
        if (chkPermissions[i]->isChecked())
            v.libraryPermissions |= 1 << i;
    return v;
}

// Returns true only once the options are stored. A refused value or a failed write returns false
// before the session's defaults or the running program are touched, and the dialog stays open with
// what was typed.
bool frmOptions::SaveMe()
{
    // A time that does not read is refused as typed, not asked for as if
    // the box had been left empty.
    for (controls::vText* box : {txtStartTime, txtEndTime})
        box->restoreDropped();
    // Read once, so that the values checked, stored and applied are the same set.
    const UserOptions v = shownValues();
    // Goes by the tab's visibility, so a user without the planner right is not stopped by stored
    // planner values he can neither see nor correct.
    if (const auto refused = optionsRefusal(v, tabOptions->isTabVisible(int(OptionsTab::Planner)))) {
        AppMsgBox(refused->message, vbOKOnly, {}, OptionsHelpContext);
        // A hidden tab (the planner's without its right) cannot be shown.
        if (tabOptions->isTabVisible(int(refused->tab)))
            tabOptions->setCurrentIndex(int(refused->tab));
        // The refusal names its field by object name. The tab is switched first, because a field
        // on a page that is not showing cannot take the focus yet.
        if (auto* field = findChild<QWidget*>(refused->field)) {
            // QWidget::setFocus is not virtual, so a vText is called through its own type to reach
            // a version it may declare itself.
            if (auto* typed = qobject_cast<controls::vText*>(field))
                typed->setFocus();
            else
                field->setFocus();
        }
        return false;
    }
    {
        // The block bounds the wait cursor to the two writes; it is gone again before the window
        // is hidden and the changes are applied.
        WaitCursor wait;
        if (!saveUserOptions(m_services.options, v, m_services.windowMode))
            return false;
        // Changed only after saveUserOptions has succeeded, so a failed write leaves the session
        // working with its former defaults. The indices and item data are taken straight from the
        // lists, as fill set them.
        shell::SessionDefaults& d = m_services.defaults;
        d.AddressToUse = cmbAddressToUse->currentIndex();
        d.PhoneLabel1 = cmbPhone[0]->currentIndex();
        d.PhoneLabel2 = cmbPhone[1]->currentIndex();
        d.PhoneLabel3 = cmbPhone[2]->currentIndex();
        d.PhoneLabel4 = cmbPhone[3]->currentIndex();
        d.PersonType = cmbPersonTypes->currentText();
        d.NewActivityType = cmbReminder->currentData().toInt();
        d.NewHistoryType = cmbCorrespondence->currentData().toInt();
        d.SaveDefaults(m_services.options);
    }
    // Off the screen before apply runs, since that may switch the window mode and reload the view
    // underneath.
    hide();
    // The running program takes the interval as stored: "45.5" typed is 45
    // minutes, which it did not read as a number and so kept the old length.
    UserOptions stored = v;
    stored.interval = QString::number(intervalMinutes(v.interval));
    if (m_services.apply)
        m_services.apply(stored, v.windowMode != m_services.windowMode, scheduleChanged(m_loaded, v));
    return true;
}

// A false from SaveMe leaves the dialog open for another try; the base class, which ends it with
// the accepted result, is reached only after a successful store.
void frmOptions::accept()
{
    if (SaveMe())
        QDialog::accept();
}

} // namespace tavrell::setup
