/*
 * Sets up the first employee and the company in a new office database. Check1stRun drives it: it
 * takes answers from the temp file or the askAnswers callback, then hands them to apply. That
 * writes the user row, the company row, the factory report copies and, if asked for, the sample
 * office before one commit. The sample office sits in a single program-wide slot, which must be
 * filled before apply runs with sampleOffice set.
 */
#include "foundation/FirstRun.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/IniFile.h"
#include "foundation/OfficeDefaults.h"
#include "foundation/PasswordHash.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"

#include <QDir>
#include <QFile>

namespace tavrell {

namespace {
std::optional<FirstRunChoice>& registeredChoice()
{
    // Built on the first call, so a registration made while other statics are still being set up
    // finds it ready.
    static std::optional<FirstRunChoice> choice;
    return choice;
}
} // namespace

void setSampleOfficeChoice(std::optional<FirstRunChoice> choice) { registeredChoice() = std::move(choice); }

const FirstRunChoice* sampleOfficeChoice()
{
    // A choice without a fill function counts as none, so apply can call fill untested. The
    // pointer aims into the slot itself: a later setSampleOfficeChoice changes or ends what it
    // points to.
    const auto& choice = registeredChoice();
    return choice && choice->fill ? &*choice : nullptr;
}

std::optional<FirstRunAnswers> FirstRunSetup::readTempFile(const QString& path)
{
    const IniFile file(path);
    const QString section = QStringLiteral("Temp");
    FirstRunAnswers a;
    a.Logon = file.read(QStringLiteral("Logon"), section);
    // A missing file, a missing key and an empty value all read as "", so each of them means there
    // are no answers.
    if (a.Logon.isEmpty())
        return std::nullopt;
    // Passing the field's own default back in keeps "NewUser" when the file gives no name.
    a.Name = file.read(QStringLiteral("Name"), section, a.Name);
    a.Password = file.read(QStringLiteral("Password"), section);
    a.Company = file.read(QStringLiteral("Company"), section, a.Company);
    a.CompanyPhone = file.read(QStringLiteral("CompanyPhone"), section, a.CompanyPhone);
    a.CompanyAddress1 = file.read(QStringLiteral("CompanyAddress1"), section);
    a.CompanyAddress2 = file.read(QStringLiteral("CompanyAddress2"), section);
    a.CompanyAddress3 = file.read(QStringLiteral("CompanyAddress3"), section);
    return a;
}

bool FirstRunSetup::isDue(DBase& db)
{
    // Only the name is compared, and an invalid result counts as not due.
    const QVariant name = db.scalar(QStringLiteral("SELECT Name FROM users WHERE id = 1"));
    return name.isValid() && name.toString() == QLatin1String(PlaceholderUserName);
}

void FirstRunSetup::apply(DBase& db, const FirstRunAnswers& a)
{
    // Tested before the transaction opens, so a refused logon such as a'b has changed nothing.
    if (a.Logon.isEmpty() || a.Logon.contains(u'\'') || a.Logon.contains(u'"'))
        throw DbError(DbError::Kind::Other, QStringLiteral("The first user needs a logon without quotes."));
    DBase::Transaction tx(db);
    auto user = db.OpenRecordset(QStringLiteral("SELECT * FROM users WHERE id = 1"));
    user->MoveFirst();
    user->Edit();
    user->setCols(QStringLiteral("Name"), a.Name);
    user->setCols(QStringLiteral("Logon"), a.Logon);
    user->setCols(QStringLiteral("Password"), PasswordHash::hash(a.Password));
    user->Update();
    user->CloseRS();

    // Empty second and third lines are skipped: "1 Main St", "" and "Springfield" are stored as
    // two lines, with no blank one between.
    QString address = a.CompanyAddress1;
    for (const QString& line : {a.CompanyAddress2, a.CompanyAddress3})
        if (!line.isEmpty())
            address += u'\n' + line;
    auto sysinfo = db.OpenRecordset(QStringLiteral("sysinfo"));
    sysinfo->MoveFirst();
    sysinfo->Edit();
    sysinfo->setCols(QStringLiteral("CompanyName"), a.Company);
    sysinfo->setCols(QStringLiteral("companyphone"), a.CompanyPhone);
    sysinfo->setCols(QStringLiteral("Address"), address);
    sysinfo->Update();
    sysinfo->CloseRS();
    copyFactoryReports(db);
    // The factory copies are already made, so report changes by fill do not reach them. A throw
    // here comes before the commit.
    if (a.sampleOffice) {
        const FirstRunChoice* sample = sampleOfficeChoice();
        if (!sample)
            throw DbError(DbError::Kind::Other, QStringLiteral("This program offers no sample office."));
        sample->fill(db);
    }
    tx.commit();
}

void FirstRunSetup::copyFactoryReports(DBase& db)
{
    DBase::Transaction tx(db);
    const std::pair<const char*, const char*> copies[] = {{"rptcntls", "rptcntlsdef"}, {"reports", "reportsdef"}};
    for (const auto& [from, to] : copies) {
        const TableDef* table = db.schema().table(QString::fromLatin1(from));
        if (!table)
            throw DbError(DbError::Kind::Other, QStringLiteral("The office database has no table %1.").arg(QLatin1String(from)));
        // Both halves of the INSERT name the columns, so values are matched by name and not by
        // table position. The copy table must have every column of its source.
        QStringList columns;
        for (const ColumnDef& c : table->columns)
            columns << SqlDialect::identifier(c.name);
        const QString list = columns.join(QStringLiteral(", "));
        // Emptied first, so a repeated call replaces the copies and does not meet its own earlier
        // keys.
        db.Execute(QStringLiteral("DELETE FROM ") + QLatin1String(to));
        db.Execute(QStringLiteral("INSERT INTO ") + QLatin1String(to) + QStringLiteral(" (") + list
                   + QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM ") + QLatin1String(from));
    }
    tx.commit();
    // The copied rows brought their own keys rather than drawing them from the generator.
    for (const char* to : {"reportsdef", "rptcntlsdef"})
        db.syncKeyGenerator(QString::fromLatin1(to));
}

void FirstRunSetup::say(const QString& text) const
{
    // Calling an empty std::function would throw, so progress may be left unset.
    if (progress)
        progress(text);
}

void FirstRunSetup::Check1stRun(DBase& db)
{
    const QString path = tempFile.isEmpty() ? QDir(programFolder()).filePath(QStringLiteral("temp.tmp")) : tempFile;
    std::optional<FirstRunAnswers> answers = readTempFile(path);
    if (answers) {
        // The file holds a password in clear: it goes at once, whatever follows.
        QFile::remove(path);
    }
    // Comes after the temp file is read and removed, so a leftover password file goes even when
    // the office is already set up.
    if (!isDue(db))
        return;
    HourglassOn();
    say(QStringLiteral("Preparing for first run..."));
    // Answers from the file win and the person is not asked. The hourglass is lifted while
    // askAnswers waits for input.
    if (!answers && askAnswers) {
        HourglassOff();
        answers = askAnswers();
        HourglassOn();
    }
    if (!answers) {
        HourglassOff();
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("This office database has no employee yet. The first-run set-up was not "
                                     "completed, so nobody can log on."));
    }
    say(QStringLiteral("Setting up first user..."));
    // Company data and reports are written in here too; the captions that follow announce work
    // already committed.
    apply(db, *answers);
    say(QStringLiteral("Setting up company info..."));
    say(QStringLiteral("Setting up default reports..."));
    say(QStringLiteral("Finished."));
    HourglassOff();
}

} // namespace tavrell
