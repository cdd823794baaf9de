#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace tavrell::shell {

/// What a step of an automation script asks the view to do (`activity` of
/// `autostep`).
enum class AutoStepCode : int {
    Lookup = 100,
    New = 101,
    ScheduleCommitment = 102,
    AddHistory = 103,
    AddCharge = 104,
    CreateBill = 105,
    ChangeFolder = 106,
    AddRelatedDocument = 107,
    AddRelatedPerson = 108,
    PostTrade = 109,
    Message = 110,
    RecordTransaction = 111,
};

/// One step of a script (one `autostep` row): its instructions (rich
/// text), its code and the values the code reads.
struct AutoStep {
    QString InStruc;
    int activity = 0;
    std::array<QString, 5> strfld{};  ///< strfld1 to strfld5
    std::array<qint16, 5> intfld{};   ///< intfld1 to intfld5
};

/// A script as a run uses it: its title, its steps in order and the base
/// date the user gave when starting it.
struct AutoScript {
    int id = 0;
    QString Title;
    QList<AutoStep> steps;
    QDate baseDate;
};

/// Where the views find the loaded scripts, by their index in the script
/// table. The automation subsystem provides it; without one no script can
/// run and the views offer none.
class AutoScriptSource {
public:
    virtual ~AutoScriptSource() = default;
    /// The script at `index` with its steps and the base date of the run;
    /// nothing when there is no such script.
    virtual std::optional<AutoScript> script(int index) const = 0;
};

/// The program's script source; null while the program has none.
AutoScriptSource* autoScriptSource();
void setAutoScriptSource(AutoScriptSource* source);

} // namespace tavrell::shell
