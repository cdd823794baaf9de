#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace tavrell {

class DBase;

/// What the person installing the office answers: the first employee and
/// the company.
struct FirstRunAnswers {
    QString Name = QStringLiteral("NewUser");
    QString Logon;
    QString Password;
    QString Company = QStringLiteral("NewUser");
    QString CompanyPhone = QStringLiteral("NewUser");
    QString CompanyAddress1, CompanyAddress2, CompanyAddress3;
    /// Start with the sample office (`sampleOfficeChoice`) rather than an empty one.
    bool sampleOffice = false;
};

/// What a new office may start with instead of nothing: the program's
/// set-up registers its sample office here, and the first-run dialog offers
/// it beside an empty office. `fill` writes it into the office whose first
/// employee and company have just been set, inside the first run's
/// transaction (so that a failure leaves the office as it was before the
/// first run); it throws to stop the first run with its message.
struct FirstRunChoice {
    QString caption;
    std::function<void(DBase& db)> fill;
};

/// Registers the choice (nullopt takes it away).
void setSampleOfficeChoice(std::optional<FirstRunChoice> choice);
/// The registered choice; nullptr when there is none.
const FirstRunChoice* sampleOfficeChoice();

/// Turns the placeholder first user of a new office database into the
/// office's first employee and fills in the company. Installed with
/// DBase::setAfterOpen, so it runs after every open and does nothing once
/// the first user bears another name than the placeholder's.
///
/// The answers come from an installer's temp.tmp beside the program when
/// there is one (it is read and deleted at once, since it holds a password
/// in clear), else from `askAnswers` (the first-run dialog). An error, or no
/// answers, throws and so fails the open with its message.
class FirstRunSetup {
public:
    /// Shows progress ("Setting up first user...") in the logon dialog's caption.
    std::function<void(const QString&)> progress;
    /// Asks for the answers; nullopt when the person cancels.
    std::function<std::optional<FirstRunAnswers>()> askAnswers;
    /// temp.tmp in the program folder unless set.
    QString tempFile;

    void Check1stRun(DBase& db);

    /// Reads [Temp] of an installer's answer file; nullopt when it has no Logon.
    static std::optional<FirstRunAnswers> readTempFile(const QString& path);
    /// Writes the answers into the placeholder user's row and the company
    /// row and makes the factory copies of the reports, and, when the answers
    /// ask for it and one is registered, fills in the sample office: all in
    /// one transaction.
    static void apply(DBase& db, const FirstRunAnswers& answers);
    /// Makes the factory copies of the office's report definitions:
    /// `reportsdef` and `rptcntlsdef` become copies of `reports` and
    /// `rptcntls`, keys included, in one transaction. Throws DbError.
    static void copyFactoryReports(DBase& db);
    /// True while users row 1 is still the placeholder.
    static bool isDue(DBase& db);

private:
    void say(const QString& text) const;
};

} // namespace tavrell
