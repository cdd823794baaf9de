#pragma once

#include "reports/model/ReportKindRules.h"
#include "reports/model/ReportKinds.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

namespace tavrell {
class DBase;
class OptionsStore;
class Session;
} // namespace tavrell

namespace tavrell::reports {

class ReportDef;

/// The loaded definitions of one report group, in load order (by name),
/// each under its report id. Every reader of report definitions goes through
/// a group: the views' Reports menus and runs, the report selection, the
/// report window, the renderer and the designer. The group owns its
/// definitions.
class ReportGroup {
public:
    explicit ReportGroup(ReportGroupKind kind);
    ~ReportGroup();
    ReportGroup(const ReportGroup&) = delete;
    ReportGroup& operator=(const ReportGroup&) = delete;

    /// The group's default reports: report ids joined by commas, as the
    /// report selection saves them per user (options section "Reports",
    /// tag = group number); without a choice of the user's, the office's
    /// (the shared row, where a new office has the factory defaults).
    QString Defaults;

    ReportGroupKind GroupType() const { return m_kind; }

    /// Adds a definition under its id; throws ReportError when the group
    /// holds that id already.
    void Add(std::unique_ptr<ReportDef> definition);
    /// Puts a definition that has just been stored into the group: one the
    /// group holds under its id takes over the stored state in place (so
    /// that whoever holds it sees the stored version), any other is added.
    void Store(std::unique_ptr<ReportDef> stored);
    /// Asks "Are you sure you want to permanently delete <name>?"; on Yes
    /// deletes the definition's rows in one transaction and drops it from
    /// the group. False when the user said No. Throws ReportError for an id
    /// the group does not hold, DbError when the delete fails (the group then
    /// keeps the definition). The deleted definition itself lives on with the
    /// group, out of its lists: a report window may still be laying out or
    /// printing the report as run from it.
    bool Delete(qint32 reportId);
    int Count() const { return int(m_definitions.size()); }
    /// The definition with this id; throws ReportError when the group has none.
    ReportDef& ItemByID(qint32 reportId) const;
    /// The definition at a 1-based position or, failing that, the one whose
    /// id is `value`; throws ReportError when neither exists.
    ReportDef& Item(int value) const;
    /// Whether the group holds a definition with this id.
    bool contains(qint32 reportId) const { return m_index.contains(reportId); }

    /// Fills `alRptIDs` with the default report ids in the order of
    /// `Defaults` and returns their number. Parts that are empty or no
    /// number, and ids the group does not hold (a report deleted meanwhile),
    /// are skipped. The "Other" group, and an empty `Defaults`, give 0 and
    /// leave the list as it was.
    int GetDefaults(QList<qint32>& alRptIDs) const;
    /// Empties both lists and fills them with the name and id of every
    /// definition, in group order; returns their number. The "Other" group
    /// gives 0. `subType` is kept for callers and not used.
    int GetStandards(QStringList& asNames, QList<qint32>& alRptIDs, int subType = 0) const;
    /// Puts the definitions in the order of `ids`; those it does not name
    /// keep their order after them.
    void Arrange(const QList<qint32>& ids);

private:
    ReportGroupKind m_kind;
    std::vector<std::unique_ptr<ReportDef>> m_definitions;
    QHash<qint32, ReportDef*> m_index;
    std::vector<std::unique_ptr<ReportDef>> m_deleted;
};

/// The report groups of one session, by ReportGroupKind, each read from the
/// database the first time it is needed and kept; a forced load (after
/// factory reports were restored) reads it again. Definitions other
/// workstations add or delete are seen after such a reload.
///
/// A group holds the shared reports, the user's own and those of the user's
/// workgroups, in name order. In the Portfolio and Managerial groups only
/// reports of types the user may use are taken; the other groups take
/// every report and a run checks each report's type.
class ReportGroups {
public:
    ReportGroups(DBase& db, const Session& session, const OptionsStore& options);
    ~ReportGroups();
    ReportGroups(const ReportGroups&) = delete;
    ReportGroups& operator=(const ReportGroups&) = delete;

    /// Loads the group unless it is loaded already (or again when `force`)
    /// and returns it. Shows the wait cursor while reading and resets it on
    /// every way out. Throws ReportError for a group number outside 0-16 or
    /// a definition that cannot be read, DbError when the query fails; a
    /// group that failed is not kept as loaded.
    ReportGroup& LoadReportGroup(ReportGroupKind group, bool force = false);
    bool isLoaded(ReportGroupKind group) const;
    /// Puts a definition that has just been stored into its group (loading
    /// the group when needed, `ReportGroup::Store`) where the group's name
    /// order puts it, as the database orders names: a new copy or a renamed
    /// report is not left where it was. Throws what the load throws.
    void Store(std::unique_ptr<ReportDef> stored);
    /// Drops every loaded group.
    void clear();

    DBase& database() const { return m_db; }
    const Session& session() const { return m_session; }
    ReportRights rights() const;

private:
    DBase& m_db;
    const Session& m_session;
    const OptionsStore& m_options;
    std::array<std::unique_ptr<ReportGroup>, ReportGroupCount> m_groups;
    /// Groups read again by a forced load: the reports open windows run
    /// still lay out from their definitions.
    std::vector<std::unique_ptr<ReportGroup>> m_replaced;
};

/// The groups of the program's session, on the current database; dropped
/// and read again when another user logs on.
ReportGroups& reportGroups();

/// The display names of the 17 groups by ReportGroupKind; index 2 is the
/// project term.
QStringList GetReportGroupNames(const QString& projectTerm = QStringLiteral("Project"));

/// Whether a number names a report group.
inline bool isReportGroup(int group) { return group >= 0 && group < ReportGroupCount; }

} // namespace tavrell::reports
