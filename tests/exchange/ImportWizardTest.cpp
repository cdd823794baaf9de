#include "exchange/ui/frmImportExport.h"

#include "ProbeImport.h"
#include "exchange/ContactImport.h"
#include "exchange/ContactsExport.h"
#include "exchange/ExportFile.h"
#include "exchange/ProjectImport.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "controls/RecordResolver.h"
#include "controls/ui/vText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrell;
using namespace tavrell::exchange;

namespace {

constexpr int wizardUser = 5;

Session wizardSession(bool allRights)
{
    Session s;
    s.CurrentLogon = QStringLiteral("me");
    QString rights(245, u'1');
    if (!allRights)
        for (int r : {2, 3, 4})
            rights[r] = u'0';
    s.rights.setLevelRights(rights);
    s.VisibleUsers = {{"Me", wizardUser, 0, false}};
    return s;
}

ExchangeOperations probeOperations()
{
    ExchangeOperations ops;
    for (ImportExportMode mode : modesInListOrder()) {
        if (isImportMode(mode))
            ops.addImport(mode, [](const ImportOptions&) { return std::make_unique<test::ProbeWriter>(); });
        else
            ops.addExport(mode, [](DBase&, const ExportRequest& request) { request.status(QStringLiteral("Exported")); });
    }
    return ops;
}

QStringList listTexts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

} // namespace

class ImportWizardTest : public test::DbTest {
protected:
    QList<TableDef> extraTables() const override { return {test::importProbeTable()}; }

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        options = std::make_unique<OptionsStore>(db());
        options->LoadOptions(wizardUser);
    }
    void TearDown() override
    {
        wizard.reset();
        options.reset();
        DbTest::TearDown();
    }

    void open(bool allRights = true, const UserFieldSource& userFields = {})
    {
        session = wizardSession(allRights);
        wizard = std::make_unique<frmImportExport>(db(), WizardContext{*options, session, operations, userFields});
        ASSERT_TRUE(test::showActive(wizard.get()));
    }
    template <typename T>
    T* child(const char* name) { return wizard->findChild<T*>(QString::fromLatin1(name)); }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    int page() { return wizard->findChild<QStackedWidget*>()->currentIndex(); }
    void chooseMode(ImportExportMode mode)
    {
        auto* list = child<QListWidget>("lstType");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == int(mode))
                list->setCurrentRow(i);
    }
    /// A contacts import of `path` on its Format page, in an office whose one
    /// personal user field is `personalField`.
    void openContactsImportWithUserField(const QString& path, const QString& personalField)
    {
        open(true, [personalField](const QString& table) -> QList<ImportUserField> {
            if (table == QLatin1String("clntudf"))
                return {{QStringLiteral("udf1"), personalField, FieldType::Text}};
            return {};
        });
        chooseMode(ImportExportMode::ImportContacts);
        child<QLineEdit>("txtFile")->setText(path);
        click("cmdNext");
    }
    // Opens the wizard on an operation and a file, and leaves its first page.
    void openOn(ImportExportMode mode, const QString& path)
    {
        open();
        chooseMode(mode);
        child<QLineEdit>("txtFile")->setText(path);
        click("cmdNext");
    }
    QString writeFile(const QByteArray& bytes)
    {
        const QString path = tempPath(QStringLiteral("import.csv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // On the Format page of a file of "Last Name" and "Email": both are
    // mapped by their names, and Finish imports `names`.
    void finishMappedByName(const QStringList& names)
    {
        EXPECT_EQ(listTexts(child<QListWidget>("lstFields")),
                  (QStringList{"Last Name       \t\tLast Name", "Email           \t\tEmail"}));
        click("cmdNext");
        ASSERT_EQ(page(), 3);
        click("cmdFinish");
        EXPECT_EQ(stored(), names);
    }
    QStringList stored()
    {
        QStringList out;
        db().readRows(QStringLiteral("SELECT name FROM impprobe ORDER BY id"), {}, [&](QSqlQuery& q) {
            while (q.next())
                out.append(q.value(0).toString());
        });
        return out;
    }

    // Opens the ledger export after one that ended on `lastEnd` (ISO), on its Reporting Period page.
    void openLedgerPeriodAfter(const QString& lastEnd)
    {
        options->SaveOption(11, QStringLiteral("IO"), lastEnd);
        open();
        chooseMode(ImportExportMode::LedgerToCsv);
        child<QLineEdit>("txtFile")->setText(tempPath(QStringLiteral("ledger.csv")));
        click("cmdNext");
        ASSERT_EQ(page(), 2);
    }
    void fillAccounts()
    {
        for (const char* box : {"txtARAccount", "txtBankAccount", "txtPSAccount", "txtTaxesAccount", "txtExpensesAccount",
                                "txtInterestAccount", "txtAdjustmentsAccount", "txtTrustAccount"})
            child<QLineEdit>(box)->setText(QStringLiteral("Account"));
    }

    ExchangeOperations operations = probeOperations();
    Session session;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<frmImportExport> wizard;
    test::ScriptedMessages messages;
};

TEST_P(ImportWizardTest, OffersWhatTheRightsAllowAndARememberedModeNoLongerOfferedSelectsTheFirst)
{
    options->SaveOption(1, QStringLiteral("IO"), int(ImportExportMode::ImportSchedule));
    open(false);
    auto* list = child<QListWidget>("lstType");
    EXPECT_EQ(listTexts(list), (QStringList{"Import Contacts from a File",
                                            "Export Contacts to a Comma Separated Values (CSV) File"}));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(wizard->mode(), ImportExportMode::ImportContacts);
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Import/Export Wizard"));
}

TEST_P(ImportWizardTest, OffersOnlyTheOperationsTheProgramHas)
{
    operations.clear();
    operations.addImport(ImportExportMode::ImportSchedule, [](const ImportOptions&) { return std::make_unique<test::ProbeWriter>(); });
    open();
    EXPECT_EQ(listTexts(child<QListWidget>("lstType")), QStringList{"Import Schedule from a File"});
}

TEST_P(ImportWizardTest, WithoutOperationsSaysSoAndOffersNoNext)
{
    operations.clear();
    open();
    EXPECT_EQ(listTexts(child<QListWidget>("lstType")), QStringList{"No import or export is available to you."});
    EXPECT_FALSE(child<QPushButton>("cmdNext")->isEnabled());
}

TEST_P(ImportWizardTest, ExportModeHidesTheSeparatorAndTheNewContactBox)
{
    open();
    EXPECT_EQ(child<QListWidget>("lstType")->count(), 7);
    chooseMode(ImportExportMode::ExportContacts);
    EXPECT_FALSE(child<QCheckBox>("chkNew")->isVisible());
    EXPECT_FALSE(child<QComboBox>("cmbSeparator")->isVisible());
    chooseMode(ImportExportMode::ImportContacts);
    EXPECT_TRUE(child<QCheckBox>("chkNew")->isVisible());
    EXPECT_TRUE(child<QComboBox>("cmbSeparator")->isVisible());
}

// The file box stays where it is whichever operation is chosen: the user
// picks the operation, then clicks into the box to type the file's name.
TEST_P(ImportWizardTest, TheFileBoxStaysInPlaceFromOneOperationToTheNext)
{
    open();
    auto* file = child<QLineEdit>("txtFile");
    chooseMode(ImportExportMode::ImportContacts);
    QApplication::processEvents();
    const QRect importPlace(file->mapTo(wizard.get(), QPoint()), file->size());
    for (ImportExportMode mode : {ImportExportMode::ExportContacts, ImportExportMode::LedgerToCsv,
                                  ImportExportMode::ImportSchedule}) {
        chooseMode(mode);
        QApplication::processEvents();
        EXPECT_EQ(QRect(file->mapTo(wizard.get(), QPoint()), file->size()), importPlace) << int(mode);
    }
}

TEST_P(ImportWizardTest, NextWithoutAnExistingFileStays)
{
    open();
    click("cmdNext");
    EXPECT_EQ(messages.texts(), QStringList{"You must enter an existing valid file."});
    EXPECT_EQ(page(), 0);
    child<QLineEdit>("txtFile")->setText(tempPath(QStringLiteral("missing.csv")));
    click("cmdNext");
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(page(), 0);
}

TEST_P(ImportWizardTest, ScheduleImportNamesTheMissingDescription)
{
    const QString path = writeFile("Date,Notes\n12312003,x\n");
    openOn(ImportExportMode::ImportSchedule, path);
    ASSERT_EQ(page(), 1);
    EXPECT_EQ(wizard->fieldMap().at(0).column, QStringLiteral("StartD"));
    EXPECT_EQ(wizard->mapMenu()->title(), QStringLiteral("Commitment Fields"));
    EXPECT_EQ(wizard->mapMenu()->actions().size(), 6) << "the commitment targets alone";
    click("cmdNext");
    EXPECT_EQ(messages.texts(), QStringList{"You must map at least a commitment Description."});
    EXPECT_EQ(page(), 1);
}

TEST_P(ImportWizardTest, AListWithoutFieldsIsOfferedGreyedInTheMapMenu)
{
    // An office with personal user fields and no financial ones: the
    // financial list opens on nothing, so it is shown unavailable.
    openContactsImportWithUserField(writeFile("Last Name,Hobby\nSmith,Golf\n"), QStringLiteral("Hobby"));
    ASSERT_EQ(page(), 1);
    QStringList shown;
    for (QAction* list : wizard->mapMenu()->actions())
        shown.append(list->text() + (list->isEnabled() ? QString() : QStringLiteral(" (greyed)")));
    EXPECT_EQ(shown, (QStringList{"Contact Fields", "Contact Personal Fields", "Contact Financial Fields (greyed)"}));
}

TEST_P(ImportWizardTest, ImportMapsByHandRunsAndClosesSavingTheSettings)
{
    const QString path = writeFile("Nom,Date\r\nM\xfcller,1\r\nSmith,2\r\n");
    open();
    child<QLineEdit>("txtFile")->setText(path);
    click("cmdNext");
    ASSERT_EQ(page(), 1);
    auto* fields = child<QListWidget>("lstFields");
    EXPECT_EQ(listTexts(fields), (QStringList{"Nom             \t\t", "Date            \t\t"}))
        << "Date is no contact target";
    click("cmdNext");
    EXPECT_EQ(messages.texts(), QStringList{"You must map at least a contact name or last name."});

    fields->setCurrentRow(0);
    QMenu* contacts = wizard->mapMenu()->actions().first()->menu();
    ASSERT_NE(contacts, nullptr);
    EXPECT_EQ(contacts->title(), QStringLiteral("Contact Fields"));
    contacts->actions().at(4)->trigger();   // Last Name
    EXPECT_EQ(fields->item(0)->text(), QStringLiteral("Nom             \t\tLast Name"));
    click("cmdNext");
    ASSERT_EQ(page(), 3);
    EXPECT_FALSE(child<QWidget>("txtEmployee")->isVisible());
    EXPECT_FALSE(child<QPushButton>("cmdNext")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("cmdFinish")->isEnabled());

    click("cmdFinish");
    EXPECT_EQ(stored(), (QStringList{"M\u00fcller", "Smith"}));
    EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:\n1.  Added M\u00fcller\n2.  Added Smith\nFinished"));
    EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("Close"));
    EXPECT_FALSE(child<QPushButton>("cmdCancel")->isVisible());
    EXPECT_FALSE(child<QPushButton>("cmdNext")->isVisible());

    click("cmdFinish");
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    OptionsStore next(db());
    next.LoadOptions(wizardUser);
    EXPECT_EQ(next.GetOption(1, QStringLiteral("IO")).toInt(), 0);
    EXPECT_EQ(next.GetOption(2, QStringLiteral("IO")).toString(), path);
    EXPECT_EQ(next.GetOption(13, QStringLiteral("IO")).toInt(), 0);
    EXPECT_FALSE(next.GetOption(11, QStringLiteral("IO")).isValid()) << "an import posts nothing to the ledger";
}

// Map To and Clear act on the line that shows as selected: the list's
// current line, which the list takes with the focus and keeps when Ctrl+click
// deselects it, is no choice of the user's, and mapping it changed a line the
// user could not see was meant.
TEST_P(ImportWizardTest, MapToAndClearChangeOnlyASelectedLine)
{
    const QString path = writeFile("Last Name,Nom\r\nSmith,x\r\n");
    openOn(ImportExportMode::ImportContacts, path);
    ASSERT_EQ(page(), 1);
    auto* fields = child<QListWidget>("lstFields");
    const QStringList mapped{"Last Name       \t\tLast Name", "Nom             \t\t"};
    ASSERT_EQ(listTexts(fields), mapped);
    QMenu* contacts = wizard->mapMenu()->actions().first()->menu();
    ASSERT_NE(contacts, nullptr);
    QAction* firstName = nullptr;
    for (QAction* a : contacts->actions())
        if (a->text().remove(u'&') == QStringLiteral("First Name"))
            firstName = a;
    ASSERT_NE(firstName, nullptr);
    const auto lineCentre = [&](int row) { return fields->visualItemRect(fields->item(row)).center(); };

    // The focus comes to the list as Tab brings it: a current line, none selected.
    fields->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(fields->currentRow(), 0);
    ASSERT_TRUE(fields->selectedItems().isEmpty());
    click("cmdClear");
    firstName->trigger();
    EXPECT_EQ(listTexts(fields), mapped) << "no line was selected";

    // The second line clicked, then Ctrl+clicked: it is current, not selected.
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, lineCentre(1));
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, Qt::ControlModifier, lineCentre(1));
    ASSERT_EQ(fields->currentRow(), 1);
    ASSERT_TRUE(fields->selectedItems().isEmpty());
    firstName->trigger();
    EXPECT_EQ(listTexts(fields), mapped) << "the deselected line";

    // A line selected takes the target, and Clear lets it go again.
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, lineCentre(1));
    firstName->trigger();
    EXPECT_EQ(listTexts(fields), (QStringList{mapped[0], "Nom             \t\tFirst Name"}));
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, lineCentre(0));
    click("cmdClear");
    EXPECT_EQ(listTexts(fields), (QStringList{"Last Name       \t\t", "Nom             \t\tFirst Name"}));
}

// The Format page shows each field's target in one column, under the heading's
// "Mapped To", however long the field's name: two fields mapped to one target
// end their lines at the same place.
TEST_P(ImportWizardTest, TheTargetsStandInOneColumn)
{
    openOn(ImportExportMode::ImportContacts, writeFile("A,Much Longer Nam\nx,y\n"));
    ASSERT_EQ(page(), 1);
    auto* fields = child<QListWidget>("lstFields");
    QMenu* contacts = wizard->mapMenu()->actions().first()->menu();
    for (int row : {0, 1}) {
        fields->setCurrentRow(row);
        contacts->actions().at(31)->trigger();   // Email
    }
    EXPECT_EQ(listTexts(fields), (QStringList{"A               \t\tEmail", "Much Longer Nam\t\tEmail"}));
    fields->clearSelection();
    child<QPushButton>("cmdNext")->setFocus();
    const QImage shown = fields->viewport()->grab().toImage();
    const auto lineEnd = [&](int row) {
        const QRect r = fields->visualItemRect(fields->item(row));
        const QRgb ground = shown.pixel(r.right() - 1, r.center().y());
        int end = -1;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x < r.right(); ++x)
                if (shown.pixel(x, y) != ground)
                    end = qMax(end, x);
        return end;
    };
    EXPECT_GT(lineEnd(0), 0);
    EXPECT_EQ(lineEnd(0), lineEnd(1));
}

TEST_P(ImportWizardTest, AFatalProblemAtTheEndWritesNothingWhenTheUserCancels)
{
    const QString path = writeFile("Last Name\nSmith\nJones\n\"Open\n");
    open();
    child<QLineEdit>("txtFile")->setText(path);
    click("cmdNext");
    click("cmdNext");
    ASSERT_EQ(page(), 3);
    messages.answer(vbNo);
    click("cmdFinish");
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(wizard->statusText().contains(QStringLiteral("Record 3 (line 4): a quoted value is not closed")))
        << wizard->statusText().toStdString();
    EXPECT_TRUE(wizard->statusText().endsWith(QStringLiteral("Import cancelled: nothing was imported.")));
    EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("Close"));
}

// Escape, or the window's close box, while the records go in: the run is
// cancelled, as the progress dialog's Cancel does, and the wizard stays to
// say so. The wizard closed instead and the run went on behind it, writing
// every record without a word.
TEST_P(ImportWizardTest, EscapeOrCloseDuringARunCancelsItAndTheWizardStays)
{
    QByteArray records("Last Name\n");
    for (int i = 0; i < 40; ++i)
        records += "Name" + QByteArray::number(i) + '\n';
    const QString path = writeFile(records);
    const std::function<QEvent*()> events[] = {
        [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier); },
        [] { return new QCloseEvent; },
    };
    for (const auto& event : events) {
        open();
        wizard->setBatchSize(4);
        child<QLineEdit>("txtFile")->setText(path);
        click("cmdNext");
        click("cmdNext");
        ASSERT_EQ(page(), 3);
        // Delivered while the run gives the window system its turn.
        QCoreApplication::postEvent(wizard.get(), event());
        click("cmdFinish");
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(stored().size(), 0);
        EXPECT_TRUE(wizard->statusText().endsWith(QStringLiteral("Import cancelled: nothing was imported.")))
            << wizard->statusText().right(80).toStdString();
        EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("Close"));
        EXPECT_TRUE(child<QPushButton>("cmdFinish")->isEnabled());
    }
}

// After a run only Close is left, and the focus stands on it: Enter closes
// the wizard and keeps the settings, as the click does. The run left the
// focus nowhere (Finish had it and was disabled while the run went on) and
// the default button was the hidden Next: Enter did nothing, and the
// keyboard's one way out, Escape, closes without the settings.
TEST_P(ImportWizardTest, AfterARunEnterClosesAndKeepsTheSettings)
{
    const QString path = writeFile("Last Name\nSmith\n");
    for (const ImportExportMode mode : {ImportExportMode::ImportContacts, ImportExportMode::ExportContacts}) {
        SCOPED_TRACE(int(mode));
        options->SaveOption(2, QStringLiteral("IO"), QString());
        open();
        chooseMode(mode);
        child<QLineEdit>("txtFile")->setText(mode == ImportExportMode::ImportContacts ? path : tempPath(QStringLiteral("out.csv")));
        click("cmdNext");
        if (mode == ImportExportMode::ImportContacts)
            click("cmdNext");
        ASSERT_EQ(page(), 3);
        click("cmdFinish");
        ASSERT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("Close"));
        // The window's focus (the progress dialog may still hold the application's).
        QWidget* focus = wizard->focusWidget();
        EXPECT_EQ(focus, child<QPushButton>("cmdFinish"));
        QTest::keyClick(focus ? focus : wizard.get(), Qt::Key_Return);
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_EQ(wizard->result(), QDialog::Accepted);
        OptionsStore next(db());
        next.LoadOptions(wizardUser);
        EXPECT_EQ(next.GetOption(1, QStringLiteral("IO")).toInt(), int(mode));
        EXPECT_EQ(next.GetOption(2, QStringLiteral("IO")).toString(), child<QLineEdit>("txtFile")->text());
    }
}

// A file gone between its mapping and Finish: the system's reason is a
// sentence of its own before the wizard's last words.
TEST_P(ImportWizardTest, AnImportWhoseFileIsGoneSaysWhyInSentences)
{
    const QString path = writeFile("Last Name\nSmith\n");
    open();
    child<QLineEdit>("txtFile")->setText(path);
    click("cmdNext");
    click("cmdNext");
    ASSERT_EQ(page(), 3);
    ASSERT_TRUE(QFile::remove(path));
    click("cmdFinish");
    EXPECT_TRUE(stored().isEmpty());
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
    const QString text = messages.texts().first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to open "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(". Operation Canceled."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(".. "))) << text.toStdString();
    EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:\nImport cancelled: nothing was imported."))
        << "the status box says how the run ended once the message is gone";
}

// A file saved again between its mapping and Finish: with its columns in
// another order each value went into another field's target (the names into
// the e-mail, the e-mails into the names), since only their count was compared.
TEST_P(ImportWizardTest, AFileWhoseHeaderChangedSinceItsMappingImportsNothing)
{
    const QByteArray changed[] = {
        "Email,Last Name\ns@x,Smith\n",
        "Last Name,Email,Phone\nSmith,s@x,1\n",
    };
    for (const QByteArray& bytes : changed) {
        SCOPED_TRACE(bytes.constData());
        openOn(ImportExportMode::ImportContacts, writeFile("Last Name,Email\nSmith,s@x\n"));
        click("cmdNext");
        ASSERT_EQ(page(), 3);
        writeFile(bytes);
        click("cmdFinish");
        EXPECT_TRUE(stored().isEmpty()) << stored().join(u'|').toStdString();
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("The file's header has changed since its fields were mapped. Operation Canceled.")});
        EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("Close"));
        EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:\nImport cancelled: nothing was imported."));
        messages.clear();
    }
}

// A file cut short or written on while its records go in (a copy still
// arriving, a spreadsheet saving over it): the run meets other records than
// the check counted. It stopped where the file now ended, the rest left out
// under "Finished", or imported records never checked; now nothing is
// written and the wizard says why.
TEST_P(ImportWizardTest, AFileChangedDuringTheRunImportsNothingAndSaysSo)
{
    // More than the one part of the file read ahead with the header.
    QByteArray records("Last Name,Comments\n");
    const int count = 12000;
    for (int i = 0; i < count; ++i)
        records += "Name" + QByteArray::number(i) + ",\"" + QByteArray(200, 'x') + ", a comment long enough\"\n";
    ASSERT_GT(records.size(), 2 * ImportFileStream::defaultChunk);
    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
    };
    const Case cases[] = {
        {"cut short in a record", [&](const QString& path) { QFile(path).resize(records.size() * 2 / 3 + 7); }},
        {"written on", [](const QString& path) {
             QFile f(path);
             f.open(QIODevice::Append);
             f.write("Added,after the check\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(records);
        openOn(ImportExportMode::ImportContacts, path);
        click("cmdNext");
        ASSERT_EQ(page(), 3);
        wizard->setBatchSize(100);
        // Once the run gives the window system its turn, its first batch read.
        QTimer::singleShot(0, wizard.get(), [&] { c.change(path); });
        click("cmdFinish");
        EXPECT_TRUE(stored().isEmpty()) << stored().size();
        ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(messages.texts().first(),
                  QStringLiteral("The file %1 changed while its records were imported: it no longer holds the %2 record(s) "
                                 "that were checked.  Nothing was imported. Operation Canceled.")
                      .arg(QDir::toNativeSeparators(path))
                      .arg(count));
        EXPECT_TRUE(wizard->statusText().endsWith(QStringLiteral("Import cancelled: nothing was imported.")))
            << wizard->statusText().right(80).toStdString();
        EXPECT_FALSE(wizard->statusText().contains(QStringLiteral("Finished")));
        EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("Close"));
        EXPECT_TRUE(child<QPushButton>("cmdFinish")->isEnabled());
        messages.clear();
    }
}

// With no good record there is nothing to import: the wizard says so and
// does not ask whether to import "the other 0 record(s)".
TEST_P(ImportWizardTest, AFileWhoseEveryRecordIsBadOffersNoImport)
{
    const QString path = writeFile("Last Name,Email\n\"Open Quote,x\n");
    open();
    child<QLineEdit>("txtFile")->setText(path);
    click("cmdNext");
    click("cmdNext");
    ASSERT_EQ(page(), 3);
    messages.answer(vbYes);
    click("cmdFinish");
    EXPECT_TRUE(stored().isEmpty());
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(messages.texts().first(),
              QStringLiteral("1 record(s) of the file cannot be imported (see the status box). Operation Canceled."));
    EXPECT_EQ(messages.styles().first() & 7, vbOKOnly);
    EXPECT_TRUE(wizard->statusText().contains(QStringLiteral("Record 1 (line 2): a quoted value is not closed")))
        << wizard->statusText().toStdString();
    EXPECT_TRUE(wizard->statusText().endsWith(QStringLiteral("Import cancelled: nothing was imported.")));
    EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("Close"));
    EXPECT_TRUE(child<QPushButton>("cmdFinish")->isEnabled());
}

// A file of its header alone, with or without blank lines below it, said
// "Finished" over nothing imported.
TEST_P(ImportWizardTest, AFileOfItsHeaderAloneIsSaidToHoldNothingToImport)
{
    for (const QByteArray& bytes : {QByteArray("Last Name,Email\n"), QByteArray("Last Name,Email"), QByteArray("Last Name,Email\r\n\r\n")}) {
        const QString path = writeFile(bytes);
        messages.clear();
        open();
        child<QLineEdit>("txtFile")->setText(path);
        click("cmdNext");
        ASSERT_EQ(page(), 1) << bytes.constData();
        click("cmdNext");
        ASSERT_EQ(page(), 3);
        click("cmdFinish");
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("The file %1 holds no records below its header: there is nothing "
                                                               "to import. Operation Canceled.")
                                                    .arg(QDir::toNativeSeparators(path))})
            << bytes.constData();
        EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:\nImport cancelled: nothing was imported.")) << bytes.constData();
        EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("Close"));
        EXPECT_TRUE(child<QPushButton>("cmdFinish")->isEnabled());
    }
}

TEST_P(ImportWizardTest, AShortLineIsReportedAloneAndTheOthersImported)
{
    const QString path = writeFile("Last Name,Email\nSmith,s@x\nJones\nBrown,b@x\n");
    open();
    child<QLineEdit>("txtFile")->setText(path);
    click("cmdNext");
    click("cmdNext");
    messages.answer(vbYes);
    click("cmdFinish");
    EXPECT_EQ(stored(), (QStringList{"Smith", "Brown"}));
    EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:\nRecord 2 (line 3) has 1 fields; the header names 2.\n"
                                                   "1.  Added Smith\n3.  Added Brown\nFinished"));
}

// Spreadsheets save "Unicode text" as UTF-16 with a byte-order mark, tabs
// between the values: the wizard lists its field names and imports its values
// as they were typed, not as a code page's characters with a zero between.
TEST_P(ImportWizardTest, AUnicodeTextFileListsItsFieldsAndImportsItsValues)
{
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QString path = writeFile(utf16.encode(u"Last Name\tEmail\r\nM\u00fcller\tm@x\r\n\u00c5berg\ta@x\r\n"));
    open();
    child<QLineEdit>("txtFile")->setText(path);
    child<QComboBox>("cmbSeparator")->setCurrentIndex(1);
    click("cmdNext");
    ASSERT_EQ(page(), 1);
    finishMappedByName(QStringList{"M\u00fcller", "\u00c5berg"});
    EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:\n1.  Added M\u00fcller\n2.  Added \u00c5berg\nFinished"));
}

// A file saved as UTF-8 with its mark, then given a line in another code
// page (pasted from an older list): read as Windows-1252, its mark stood
// before the first field's name as three letters of that code page, so the
// name matched no target and had to be mapped by hand.
TEST_P(ImportWizardTest, TheUtf8MarkOfAFileReadAsWindows1252IsNoPartOfItsFirstField)
{
    openOn(ImportExportMode::ImportContacts, writeFile("\xEF\xBB\xBFLast Name,Email\r\nSmith,s@x\r\nCaf\xE9,c@x\r\n"));
    ASSERT_EQ(page(), 1);
    finishMappedByName(QStringList{"Smith", "Caf\u00e9"});
}

// A project import adds the classes the list lacks: after the run the class
// list names them (the project view's class box showed the bare code), and
// the views are told to read their records and refill their lists again.
// A workbook chosen instead of its CSV copy is no list of fields: the
// wizard says so and stays on its first page, instead of listing its bytes.
TEST_P(ImportWizardTest, AFileThatIsNoTextIsRefusedByName)
{
    const QString path = writeFile(QByteArray("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00[Content_Types].xml", 34));
    openOn(ImportExportMode::ImportContacts, path);
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("import.csv is not a text file.  A spreadsheet must first be saved as a CSV or text file.")});
    EXPECT_EQ(child<QListWidget>("lstFields")->count(), 0);
}

TEST_P(ImportWizardTest, AfterAProjectImportTheClassListNamesItsNewClass)
{
    operations.addImport(ImportExportMode::ImportProjects,
                         [](const ImportOptions& o) { return std::make_unique<ProjectImporter>(o); });
    ChoiceCache choices(db());
    choices.LoadChoices(QStringLiteral("projtypes"));
    const QString path = writeFile("Full Name,Project Name/Number,Project Class\nAnn Lee,P-1,Estate Planning\n");
    openOn(ImportExportMode::ImportProjects, path);
    click("cmdNext");
    ASSERT_EQ(page(), 3);
    click("cmdFinish");
    click("cmdFinish");
    const int code = db().scalar(QStringLiteral("SELECT Type FROM files WHERE AccNum = 'P-1'")).toInt();
    ASSERT_GT(code, 0) << wizard->statusText().toStdString();
    const QVariant projects = GetDataChanged(ChangeKind::Projects);
    const QVariant lists = GetDataChanged(ChangeKind::Setup);
    refreshAfterImport(wizard->mode(), choices);
    EXPECT_EQ(choices.GetChoiceDesc(QStringLiteral("projtypes"), code), QStringLiteral("Estate Planning"));
    EXPECT_NE(GetDataChanged(ChangeKind::Projects), projects) << "the project views read their records again";
    EXPECT_NE(GetDataChanged(ChangeKind::Setup), lists) << "the views refill their code-list boxes";
}

TEST_P(ImportWizardTest, TheFirstUseStartsFromTheDefaults)
{
    open();
    EXPECT_EQ(child<QListWidget>("lstType")->currentRow(), 0);
    EXPECT_TRUE(child<QLineEdit>("txtFile")->text().isEmpty());
    EXPECT_EQ(child<QComboBox>("cmbSeparator")->currentText(), QStringLiteral("Commas"));
    EXPECT_TRUE(child<QCheckBox>("chkNew")->isChecked());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(wizard->findChild<controls::vText*>(QStringLiteral("txtStartDate"))->text().toDate(),
              QDate(today.year(), today.month(), 1));
    EXPECT_EQ(wizard->findChild<controls::vText*>(QStringLiteral("txtEndDate"))->text().toDate(), today);
    EXPECT_FALSE(child<QPushButton>("cmdPrevious")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("cmdFinish")->isEnabled());
}

TEST_P(ImportWizardTest, ARememberedPeriodContinuesTheDayAfter)
{
    ASSERT_NO_FATAL_FAILURE(openLedgerPeriodAfter(QStringLiteral("2026-01-31")));
    auto* start = wizard->findChild<controls::vText*>(QStringLiteral("txtStartDate"));
    EXPECT_EQ(start->text().toDate(), QDate(2026, 2, 1));
    fillAccounts();
    click("cmdNext");
    ASSERT_EQ(page(), 3);
    EXPECT_TRUE(child<QWidget>("txtEmployee")->isVisible());
    click("cmdFinish");
    EXPECT_TRUE(wizard->statusText().endsWith(QStringLiteral("Exported")));
}

// Older settings hold the period end as the regional short date, written
// with four digits of the year or two: either continues the day after it,
// two digits read in the century the date boxes give them.
TEST_P(ImportWizardTest, AnOlderRegionalPeriodEndContinuesTheDayAfter)
{
    const struct Restore {
        QLocale previous;
        ~Restore() { QLocale::setDefault(previous); }
    } restore;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const char* stored : {"12/31/2025", "12/31/25"}) {
        ASSERT_NO_FATAL_FAILURE(openLedgerPeriodAfter(QLatin1String(stored)));
        auto* start = wizard->findChild<controls::vText*>(QStringLiteral("txtStartDate"));
        EXPECT_EQ(start->text().toDate(), QDate(2026, 1, 1)) << stored;
        wizard.reset();
    }
}

// The stored period end is what was last posted to the ledger: a run that
// posted nothing (an import, the contacts export, a ledger export that failed
// or was cancelled) and then Close leaves it, and the next ledger export
// still starts the day after the last posting. A posting moves it.
TEST_P(ImportWizardTest, OnlyALedgerExportThatWroteItsFileMovesThePeriod)
{
    enum class Ledger { Posts, Fails, Cancelled };
    Ledger ledger = Ledger::Posts;
    operations.addExport(ImportExportMode::LedgerToCsv, [&ledger](DBase&, const ExportRequest& request) {
        if (ledger == Ledger::Fails)
            throw ExportError(QStringLiteral("The file could not be written: disk full"));
        if (ledger == Ledger::Cancelled)
            throw ExportCancelled();
        request.status(QStringLiteral("Exported"));
    });
    const QString contacts = writeFile("Last Name\nSmith\n");
    const QDate today = QDate::currentDate();
    const struct {
        const char* run;
        ImportExportMode mode;
        Ledger ledger;
        QDate nextStart;
    } cases[] = {
        {"contacts import", ImportExportMode::ImportContacts, Ledger::Posts, QDate(2026, 2, 1)},
        {"contacts export", ImportExportMode::ExportContacts, Ledger::Posts, QDate(2026, 2, 1)},
        {"failed ledger export", ImportExportMode::LedgerToCsv, Ledger::Fails, QDate(2026, 2, 1)},
        {"cancelled ledger export", ImportExportMode::LedgerToCsv, Ledger::Cancelled, QDate(2026, 2, 1)},
        {"ledger export", ImportExportMode::LedgerToCsv, Ledger::Posts, today.addDays(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        ledger = c.ledger;
        options->SaveOption(10, QStringLiteral("IO"), QStringLiteral("2026-01-01"));
        options->SaveOption(11, QStringLiteral("IO"), QStringLiteral("2026-01-31"));
        open();
        chooseMode(c.mode);
        const bool import = c.mode == ImportExportMode::ImportContacts;
        child<QLineEdit>("txtFile")->setText(import ? contacts : tempPath(QStringLiteral("out-%1.csv").arg(int(c.ledger))));
        click("cmdNext");
        if (c.mode == ImportExportMode::LedgerToCsv)
            fillAccounts();
        if (c.mode != ImportExportMode::ExportContacts)
            click("cmdNext");
        ASSERT_EQ(page(), 3);
        click("cmdFinish");
        ASSERT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("Close"));
        click("cmdFinish");
        ASSERT_EQ(wizard->result(), QDialog::Accepted);

        // The next ledger export, as the user sees it.
        wizard.reset();
        options = std::make_unique<OptionsStore>(db());
        options->LoadOptions(wizardUser);
        open();
        chooseMode(ImportExportMode::LedgerToCsv);
        click("cmdNext");
        ASSERT_EQ(page(), 2);
        EXPECT_EQ(wizard->findChild<controls::vText*>(QStringLiteral("txtStartDate"))->text().toDate(), c.nextStart);
        EXPECT_EQ(wizard->findChild<controls::vText*>(QStringLiteral("txtEndDate"))->text().toDate(), today);
        wizard.reset();
        messages.clear();
    }
}

TEST_P(ImportWizardTest, ThePeriodPageAsksForEachAccountInTurnThenTheDates)
{
    open();
    chooseMode(ImportExportMode::LedgerToQuickbooks);
    click("cmdNext");
    ASSERT_EQ(page(), 2);
    const std::pair<const char*, const char*> order[] = {
        {"txtARAccount", "You must enter an Asset account."},
        {"txtBankAccount", "You must enter a Deposit account."},
        {"txtPSAccount", "You must enter a Products/Services Disbursement account."},
        {"txtTaxesAccount", "You must enter a Taxes Disbursement account."},
        {"txtExpensesAccount", "You must enter an Expenses Disbursement account."},
        {"txtInterestAccount", "You must enter an Interest Disbursement account."},
        {"txtAdjustmentsAccount", "You must enter an Adjustments, Refunds, and Finance Charges Disbursement account."},
        {"txtTrustAccount", "You must enter a Trust account."},
    };
    for (const auto& [box, message] : order) {
        messages.clear();
        click("cmdNext");
        EXPECT_EQ(messages.texts(), QStringList{QString::fromLatin1(message)}) << box;
        EXPECT_EQ(page(), 2) << box;
        EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(box)) << box;
        child<QLineEdit>(box)->setText(QStringLiteral("Account"));
    }
    wizard->findChild<controls::vText*>(QStringLiteral("txtStartDate"))->setText(QVariant());
    messages.clear();
    click("cmdNext");
    EXPECT_EQ(messages.texts(), QStringList{"You must enter a start date."});
    wizard->findChild<controls::vText*>(QStringLiteral("txtStartDate"))->setText(QDate(2026, 5, 1));
    wizard->findChild<controls::vText*>(QStringLiteral("txtEndDate"))->setText(QVariant());
    messages.clear();
    click("cmdNext");
    EXPECT_EQ(messages.texts(), QStringList{"You must enter an end date."});
    wizard->findChild<controls::vText*>(QStringLiteral("txtEndDate"))->setText(QDate(2026, 4, 1));
    messages.clear();
    click("cmdNext");
    EXPECT_EQ(messages.texts(), QStringList{"Nothing is left to export in this period: it starts on 1 May 2026, after its "
                                            "end on 1 Apr 2026. Enter the dates of the transactions to export."});
    EXPECT_EQ(page(), 2) << "a period that starts after it ends holds nothing to export";
    wizard->findChild<controls::vText*>(QStringLiteral("txtEndDate"))->setText(QDate(2026, 5, 1));
    messages.clear();
    click("cmdNext");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
    EXPECT_EQ(page(), 3) << "a period of one day";
}

// A date of the period typed so that it does not read was emptied when the
// box was left, and Next asked for a date the user had typed, the typed
// text gone.
TEST_P(ImportWizardTest, APeriodDateThatDoesNotReadIsRefusedByNameAndShownAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(openLedgerPeriodAfter(QString()));
    fillAccounts();
    const std::pair<const char*, const char*> boxes[] = {{"txtStartDate", "Transactions Dated From"},
                                                         {"txtEndDate", "Transactions Dated To"}};
    for (const auto& [name, caption] : boxes) {
        auto* box = wizard->findChild<controls::vText*>(QString::fromLatin1(name));
        const QString kept = box->displayText();
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("31/31/2026"));
        messages.clear();
        click("cmdNext");
        ASSERT_EQ(messages.texts().size(), 1) << name;
        EXPECT_TRUE(messages.texts().front().startsWith(QStringLiteral("\"%1\" is not a date.").arg(caption)))
            << messages.texts().front().toStdString();
        EXPECT_EQ(box->displayText(), QStringLiteral("31/31/2026")) << name << ": shown again as typed";
        EXPECT_EQ(page(), 2) << name;
        EXPECT_TRUE(box->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == box) << name;
        box->setText(kept);
    }
    messages.clear();
    click("cmdNext");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
    EXPECT_EQ(page(), 3);
}

// The period continues the day after the last export's end: exported again
// the same day, it starts after it ends. Nothing is written then under
// "Finished"; the user is told and picks the dates on the page.
TEST_P(ImportWizardTest, ASecondLedgerExportTheSameDayIsToldNothingIsLeftAndPicksItsDates)
{
    int runs = 0;
    operations.clear();
    operations.addExport(ImportExportMode::LedgerToCsv, [&runs](DBase&, const ExportRequest& request) {
        ++runs;
        request.status(QStringLiteral("Exported %1 to %2").arg(request.start.toString(Qt::ISODate),
                                                               request.end.toString(Qt::ISODate)));
    });
    const QDate today = QDate::currentDate();
    ASSERT_NO_FATAL_FAILURE(openLedgerPeriodAfter(today.toString(Qt::ISODate)));
    auto* start = wizard->findChild<controls::vText*>(QStringLiteral("txtStartDate"));
    auto* end = wizard->findChild<controls::vText*>(QStringLiteral("txtEndDate"));
    ASSERT_EQ(start->text().toDate(), today.addDays(1));
    ASSERT_EQ(end->text().toDate(), today);
    fillAccounts();
    click("cmdNext");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(QStringLiteral("Nothing is left to export in this period: it starts on %1, "
                                                                   "after its end on %2.")
                                                        .arg(start->displayText(), end->displayText())))
        << messages.texts().front().toStdString();
    EXPECT_EQ(page(), 2) << "the dates stay to be picked";
    EXPECT_FALSE(child<QPushButton>("cmdFinish")->isEnabled());
    EXPECT_TRUE(start->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == start)
        << "the start date has the focus";
    EXPECT_EQ(runs, 0) << "no file is written";

    // The user types the day the last export covered and posts it again.
    QWidget* typed = QApplication::focusWidget();
    ASSERT_NE(typed, nullptr);
    QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typed, end->displayText());
    messages.clear();
    click("cmdNext");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
    ASSERT_EQ(page(), 3);
    click("cmdFinish");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(wizard->statusText().endsWith(
        QStringLiteral("Exported %1 to %1").arg(today.toString(Qt::ISODate))))
        << wizard->statusText().toStdString();
}

TEST_P(ImportWizardTest, ContactsExportedThenImportedBackThroughTheWizard)
{
    db().Execute(QStringLiteral("INSERT INTO clients (Name, FirstNme, Surname, userid, Addr_Use, HAddress, PersType) "
                                "VALUES ('Ann Lee', 'Ann', 'Lee', ?, 1, '2 Office Pl', 'Client')"),
                 {wizardUser});
    operations.clear();
    operations.addExport(ImportExportMode::ExportContacts, &ContactsExport::ExportContactstoCSV);
    operations.addImport(ImportExportMode::ImportContacts,
                         [](const ImportOptions& o) { return std::make_unique<ContactImporter>(o); });
    const QString path = tempPath(QStringLiteral("contacts.csv"));
    openOn(ImportExportMode::ExportContacts, path);
    ASSERT_EQ(page(), 3);
    click("cmdFinish");
    EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:\nExporting Ann Lee\nFinished"));
    EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("Close"));
    click("cmdFinish");

    open();
    chooseMode(ImportExportMode::ImportContacts);
    child<QLineEdit>("txtFile")->setText(path);
    click("cmdNext");
    ASSERT_EQ(page(), 1);
    for (int i = 0; i < wizard->fieldMap().size(); ++i)
        EXPECT_TRUE(wizard->fieldMap().at(i).mapped()) << wizard->fieldMap().at(i).name.toStdString();
    click("cmdNext");
    ASSERT_EQ(page(), 3);
    click("cmdFinish");
    EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:\n1.  Importing Ann Lee \nFinished")) << messages.texts().join(u'\n').toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE Name = 'Ann Lee' AND HAddress = '2 Office Pl' "
                                          "AND Addr_Use = 1")).toInt(), 2)
        << "the copy's office address is where the office address of a contact with the office in use goes";
}

TEST_P(ImportWizardTest, TheEmployeeBoxStartsOnEveryVisibleEmployeeAndOffersEachOne)
{
    constexpr int colleague = 6;
    for (const auto& [name, owner] : {std::pair{"Ann Mine", wizardUser}, std::pair{"Cal Colleague", colleague},
                                      std::pair{"Hid Den", 9}})
        db().Execute(QStringLiteral("INSERT INTO clients (Name, userid, Addr_Use) VALUES (?, ?, 0)"),
                     {QString::fromLatin1(name), owner});
    operations.clear();
    operations.addExport(ImportExportMode::ExportContacts, &ContactsExport::ExportContactstoCSV);
    operations.addExport(ImportExportMode::LedgerToCsv, [](DBase&, const ExportRequest& request) {
        request.status(QStringLiteral("Posting for %1").arg(request.employeeId));
    });
    session = wizardSession(true);
    QString rights(245, u'1');
    rights[rightIndex(Right::AccessAllClientsAndNonClients)] = u'0';
    session.rights.setLevelRights(rights);
    session.VisibleUsers = {{"Me", wizardUser, 0, false}, {"Colleague", colleague, 0, false}};
    // The program's lookups see the logged-on session: here, this one.
    controls::setLookupScopeSource([] {
        return controls::LookupScope{{{"Me", wizardUser, 0}, {"Colleague", colleague, 0}}, Visibility::owners({wizardUser, colleague})};
    });
    struct Unset {
        ~Unset() { controls::setLookupScopeSource(nullptr); }
    } unset;
    wizard = std::make_unique<frmImportExport>(db(), WizardContext{*options, session, operations, {}});
    ASSERT_TRUE(test::showActive(wizard.get()));

    chooseMode(ImportExportMode::ExportContacts);
    child<QLineEdit>("txtFile")->setText(tempPath(QStringLiteral("all.csv")));
    click("cmdNext");
    ASSERT_EQ(page(), 3);
    auto* employee = wizard->findChild<QComboBox*>(QStringLiteral("cmbField"));
    ASSERT_TRUE(employee && employee->isVisible());
    QStringList entries;
    for (int i = 0; i < employee->count(); ++i)
        entries.append(employee->itemText(i));
    EXPECT_EQ(entries, (QStringList{"All", "Me", "Colleague"}));
    EXPECT_EQ(employee->currentText(), QStringLiteral("All")) << "nothing chosen at the first visit";
    click("cmdFinish");
    EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:\nExporting Ann Mine\nExporting Cal Colleague\nFinished"))
        << "every employee the user may see, and no one else";

    // The ledger starts on the user, and the entry for everybody is there to choose.
    wizard = std::make_unique<frmImportExport>(db(), WizardContext{*options, session, operations, {}});
    ASSERT_TRUE(test::showActive(wizard.get()));
    chooseMode(ImportExportMode::LedgerToCsv);
    child<QLineEdit>("txtFile")->setText(tempPath(QStringLiteral("ledger.csv")));
    click("cmdNext");
    fillAccounts();
    click("cmdNext");
    ASSERT_EQ(page(), 3);
    employee = wizard->findChild<QComboBox*>(QStringLiteral("cmbField"));
    EXPECT_EQ(employee->currentText(), QStringLiteral("Me"));
    employee->setFocus();
    QTest::keyClick(employee, Qt::Key_Up);
    EXPECT_EQ(employee->currentText(), QStringLiteral("All"));
    click("cmdFinish");
    EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:\nPosting for 0"));
}

// The file box keeps the file of the last run, often the file an import read:
// an export asks before it replaces a file, and writes nothing when told no.
TEST_P(ImportWizardTest, AnExportAsksBeforeItReplacesAFile)
{
    operations.clear();
    operations.addExport(ImportExportMode::ExportContacts, &ContactsExport::ExportContactstoCSV);
    db().Execute(QStringLiteral("INSERT INTO clients (Name, userid, Addr_Use) VALUES ('Ann Mine', ?, 0)"), {wizardUser});
    const QString path = writeFile("Last Name\nSmith\n");
    openOn(ImportExportMode::ExportContacts, path);
    ASSERT_EQ(page(), 3);
    const QString question = QStringLiteral("The specified file already exists.  Do you wish to overwrite it?");
    messages.answer(vbNo);
    click("cmdFinish");
    EXPECT_EQ(messages.texts(), QStringList{question});
    EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:"));
    EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("&Finish")) << "nothing ran";
    EXPECT_TRUE(child<QPushButton>("cmdPrevious")->isVisible());
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("Last Name\nSmith\n"));
    kept.close();

    messages.answer(vbYes);
    click("cmdFinish");
    EXPECT_EQ(messages.texts(), (QStringList{question, question}));
    EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:\nExporting Ann Mine\nFinished"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("\"Ann Mine\""));
}

// The office's own database, however its path is spelt, and its journals
// are no file to export to: the wizard says so and offers the browse again,
// the office untouched. The export was renamed over the open database (the
// replace question answered Yes): the office was gone and "Finished" said.
TEST_P(ImportWizardTest, AnExportOverTheOfficeDatabaseIsRefusedAndTheOfficeKept)
{
    if (db().engine() != Engine::SQLite)
        GTEST_SKIP() << "a server's office is no file";
    operations.clear();
    operations.addExport(ImportExportMode::ExportContacts, &ContactsExport::ExportContactstoCSV);
    db().Execute(QStringLiteral("INSERT INTO clients (Name, userid, Addr_Use) VALUES ('Ann Mine', ?, 0)"), {wizardUser});
    const QFileInfo office(db().settings().path);
    const QString link = tempPath(QStringLiteral("office-link.db"));
    ASSERT_TRUE(QFile::link(office.absoluteFilePath(), link));
    const QString spellings[] = {
        office.absoluteFilePath(),
        office.absolutePath() + QStringLiteral("/./../") + office.dir().dirName() + u'/' + office.fileName(),
        link,
        office.absoluteFilePath() + QStringLiteral("-wal"),
    };
    for (const QString& target : spellings) {
        SCOPED_TRACE(target.toStdString());
        messages.clear();
        openOn(ImportExportMode::ExportContacts, target);
        ASSERT_EQ(page(), 3);
        messages.answer(vbYes);
        test::cancelNextFileDialog();
        click("cmdFinish");
        ASSERT_FALSE(messages.texts().isEmpty());
        EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("an export written there would destroy the office")))
            << messages.texts().first().toStdString();
        EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("&Finish")) << "nothing ran";
        EXPECT_EQ(wizard->statusText(), QStringLiteral("Status:"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE Name = 'Ann Mine'")).toInt(), 1);
        QFile file(office.absoluteFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(16).startsWith("SQLite format 3"));
    }
}

TEST_P(ImportWizardTest, AnExportThatCannotWriteItsFileSaysWhyAndOffersClose)
{
    operations.clear();
    operations.addExport(ImportExportMode::ExportContacts, &ContactsExport::ExportContactstoCSV);
    QFile blocker(tempPath(QStringLiteral("plainfile")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    open();
    child<QLineEdit>("txtFile")->setText(tempPath(QStringLiteral("plainfile/out.csv")));
    click("cmdNext");
    click("cmdFinish");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("could not be written"))) << messages.texts().first().toStdString();
    // The reason is a sentence of its own before the wizard's last words.
    EXPECT_TRUE(messages.texts().first().endsWith(QStringLiteral(". Operation Canceled."))) << messages.texts().first().toStdString();
    EXPECT_FALSE(messages.texts().first().contains(QStringLiteral(".. "))) << messages.texts().first().toStdString();
    EXPECT_TRUE(child<QPushButton>("cmdFinish")->isEnabled());
    EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), QStringLiteral("Close"));
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("plainfile/out.csv"))));
}

TEST_P(ImportWizardTest, AnExportsBrowseOffersItsOwnFileTypeAndTakesTheNameTyped)
{
    struct Case { ImportExportMode mode; QStringList types; };
    const Case cases[] = {
        {ImportExportMode::ExportContacts, {QStringLiteral("Comma Separated Values (*.csv)")}},
        {ImportExportMode::LedgerToCsv, {QStringLiteral("Comma Separated Values (*.csv)")}},
        {ImportExportMode::LedgerToQuickbooks, {QStringLiteral("QuickBooks IIF File (*.iif)")}},
    };
    open();
    const QString folder = QFileInfo(tempPath(QStringLiteral("x"))).absolutePath();
    for (const Case& c : cases) {
        chooseMode(c.mode);
        child<QLineEdit>("txtFile")->setText(QDir(folder).filePath(QStringLiteral("start.txt")));
        QStringList shown;
        bool typed = false;
        test::whenModal<QFileDialog>([&](QFileDialog* files) {
            if (auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                for (int i = 0; i < types->count(); ++i)
                    shown.append(types->itemText(i));
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) {
                files->reject();
                return;
            }
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("ledger"));
            typed = true;
            QTest::keyClick(name, Qt::Key_Return);
        });
        click("cmdFileBrowse");
        EXPECT_EQ(shown, c.types) << int(c.mode);
        ASSERT_TRUE(typed) << int(c.mode);
        EXPECT_EQ(QFileInfo(child<QLineEdit>("txtFile")->text()).absoluteFilePath(),
                  QDir(folder).filePath(QStringLiteral("ledger")))
            << int(c.mode);
    }
}

TAVRELL_BOTH_ENGINES(ImportWizardTest);

TEST_P(ImportWizardTest, AUserFieldNamedWithAnAmpersandReadsAsTypedInTheMapMenu)
{
    // A user field named at another workstation: the menu took its "&" for
    // an access key and showed "Fees  Charges"; the fixed labels keep theirs.
    openContactsImportWithUserField(writeFile("Last Name,Fees & Charges\nSmith,10\n"), QStringLiteral("Fees & Charges"));
    ASSERT_EQ(page(), 1);
    const QList<QAction*> lists = wizard->mapMenu()->actions();
    ASSERT_GE(lists.size(), 2);
    EXPECT_EQ(lists.at(1)->menu()->actions().first()->text(), QStringLiteral("Fees && Charges"));
    QStringList contactLabels;
    for (QAction* a : lists.at(0)->menu()->actions())
        contactLabels << a->text();
    EXPECT_TRUE(contactLabels.contains(QStringLiteral("&SSN/Tax ID"))) << "the fixed access key stays";
    // Mapped automatically by the header, the Format page names it as typed.
    EXPECT_EQ(listTexts(child<QListWidget>("lstFields")).last(), QStringLiteral("Fees & Charges  \t\tFees & Charges"));
}
