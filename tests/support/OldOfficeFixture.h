#pragma once

#include "foundation/Schema.h"
#include "vornick/OldOfficeReader.h"
#include "vornick/StagingOffice.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace tavrell::test {

/// The schema versions of the old program's offices.
enum class OldVersion { V40, V41, V42, V5, V6, V65 };

/// The text `sysinfo.dbversion` holds for `version` ("4", "4.1", ... "6.5").
QString oldVersionText(OldVersion version);

/// The tables and columns an office of `version` had, as the conversions
/// that lead from it describe them: the current schema for 6.5 (prices as
/// the old program's doubles, without what only this program keeps), and
/// each earlier version that schema with the changes of the conversions
/// after it taken back, one version at a time. A later conversion test that
/// needs a column the conversions do not name adds it in `earlierSchema`.
QList<TableDef> oldOfficeTables(OldVersion version);

/// A working copy of an old office of one version, made from scratch: the
/// tables of `oldOfficeTables`, a `sysinfo` row with the version and the
/// rights of ten levels, and an administrator (logon "admin", the clear
/// password "secret") of `users`, as the old program kept them.
class OldOfficeFixture {
public:
    /// Makes the copy at `path` (a file that must not exist).
    OldOfficeFixture(const QString& path, OldVersion version);

    vornick::StagingOffice& staging() { return *m_staging; }
    DBase& db() { return m_staging->db(); }
    /// Adds a row: column names (matched without case) to values.
    void insert(const QString& table, const QVariantMap& values);
    /// The first column of every row `sql` gives, a Null as an invalid QVariant.
    QVariantList column(const QString& sql);
    /// Sets `dbversion` of the first `sysinfo` row as stored (a text, or a
    /// number as the old program's single-precision column kept it).
    void setStoredVersion(const QVariant& stored);
    /// Closes the copy, so that it is opened afresh by the code under test.
    std::unique_ptr<vornick::StagingOffice> release() { return std::move(m_staging); }

private:
    std::unique_ptr<vornick::StagingOffice> m_staging;
};

/// Reads a generated old office (an OldOfficeFixture's file) as the upgrade
/// reads an old office file: its tables with their old column types, and
/// their rows typed as the reader of .mdb files types them.
class OldOfficeFixtureReader final : public vornick::OldOfficeReader {
public:
    explicit OldOfficeFixtureReader(const QString& fixtureFile);
    QString path() const override { return m_path; }
    const QList<vornick::OldTable>& tables() const override { return m_tables; }
    std::unique_ptr<vornick::OldRowStream> rows(const QString& name) override;

private:
    QString m_path;
    vornick::StagingOffice m_office;
    QList<vornick::OldTable> m_tables;
};

} // namespace tavrell::test
