#pragma once

#include "catalog/FieldMap.h"
#include "foundation/Kinds.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavrell::catalog {

/// One user whose records the logged-on user may see, as the dictionary
/// needs it (the session's own list is `Session::VisibleUsers`; a second
/// type of the same name would make two layouts of one QList type).
struct DictionaryUser {
    QString name;
    qint32 id = 0;
    int kind = 0; ///< 0 employee, 1 workgroup, 2 equipment, 3 branch
};

/// The code lists of table choices: for a tag, "Unspecified" with code 0,
/// then the tag's entries.
class ChoiceListSource {
public:
    virtual ~ChoiceListSource() = default;
    virtual ValueList GetChoiceArrays(const QString& tag) const = 0;
};

/// One user-defined field as the user-field definitions describe it.
struct UserFieldDefinition {
    QString column;
    QString description;
    int type = 0; ///< FieldTypeCode 0 to 8
    int decimals = 0;
    QStringList choices;
    int udfClass = 0;
    qint32 owner = 0;
};

/// The user-field definitions that the current user sees, table by table.
class UserFieldSource {
public:
    virtual ~UserFieldSource() = default;
    virtual int GetNumUDFs(const QString& table, qint32 userId) const = 0;
    /// The definition of the row-th field (from 1); false when there is none.
    virtual bool FillUDF(const QString& table, qint32 userId, int row, UserFieldDefinition& definition) const = 0;
};

/// What the session hands the data dictionary when it builds it: the
/// logged-on user, the users and code lists it sees, the terms and name
/// tables set at start-up, and the user-field definitions.
struct DictionarySources {
    qint32 currentUserId = 0;
    QList<DictionaryUser> visibleUsers;     ///< entry 0 is the logged-on user
    const ChoiceListSource* choices = nullptr;
    const UserFieldSource* userFields = nullptr;
    QString projectsTerm;                ///< the plural project term ("Projects")
    QString projectTerm;                 ///< the singular project term ("Project")
    QString financialTerm;               ///< names the second contact user-field table ("Financial")
    QString classTerm;                   ///< ("Class")
    QStringList activityTypeNames;       ///< entry k names activity type k
    std::shared_ptr<const ImageList> activityImages; ///< one picture per activity type
    QStringList assetClassNames;         ///< the five asset classes in code order
    QStringList transTypeNames;          ///< the transaction types, code 0 first
    std::shared_ptr<const ImageList> listKindImages; ///< one picture per list kind (the report catalogue's)
};

/// The session's catalogue of every field that lists, reports, merges and
/// the portfolio engine can name: fourteen maps, one per queryable table.
///
/// The maps are created empty with the dictionary and live as long as it
/// does; a rebuild clears and refills the same objects, so a holder of a map
/// sees the new fields. Errors of a source (a code list that cannot be read)
/// end the build where they happen and reach the caller.
class DataDictionary {
public:
    DataDictionary() = default;
    DataDictionary(const DataDictionary&) = delete;
    DataDictionary& operator=(const DataDictionary&) = delete;

    /// Builds all fourteen maps from the sources.
    void BuildFieldMaps(const DictionarySources& sources);
    /// Rebuilds the user-field map of one user-field table (clntudf,
    /// clntudf2, projudf, acctudf, produdf), after its definitions changed.
    void RebuildUserFieldMap(const QString& table, const DictionarySources& sources);

    /// Hands the code list `tag`'s entries as the cache holds them now to
    /// every field whose values come from it (`RefreshChoiceMap`), after the
    /// code-list editor changed the list.
    void RefreshChoiceMap(const QString& tag, const DictionarySources& sources);

    /// Counts the builds and rebuilds: a holder of copies of the maps' fields
    /// (the report catalogue) compares it to know that its copies are stale.
    quint64 generation() const { return m_generation; }

    /// Refills `map` with the user fields of `table` that the current user sees.
    static void AddUDFsToMap(FieldMap& map, const QString& table, const QString& description,
                             const DictionarySources& sources);

    /// The map of a table name or alias (exact case); for "files" the record
    /// kind (project, account or billing account) decides. nullptr for any
    /// other name or kind.
    FieldMap* GetFieldMap(const QString& tableName, RecordKind kind = RecordKind::Contact);

    FieldMap& ContactFieldMap() { return m_contact; }
    FieldMap& ProjectFieldMap() { return m_project; }
    FieldMap& BillingFieldMap() { return m_billing; }
    FieldMap& PlannerFieldMap() { return m_planner; }
    FieldMap& HistoryFieldMap() { return m_history; }
    FieldMap& AccountFieldMap() { return m_account; }
    FieldMap& ProductFieldMap() { return m_product; }
    FieldMap& PositionFieldMap() { return m_position; }
    FieldMap& ContactUdfFieldMap() { return m_contactUdf; }
    FieldMap& FinancialUdfFieldMap() { return m_financialUdf; }
    FieldMap& ProjectUdfFieldMap() { return m_projectUdf; }
    FieldMap& AccountUdfFieldMap() { return m_accountUdf; }
    FieldMap& ProductUdfFieldMap() { return m_productUdf; }
    FieldMap& LibraryFieldMap() { return m_library; }

private:
    FieldMap* userFieldMap(const QString& table);

    FieldMap m_contact, m_project, m_billing, m_planner, m_history, m_account, m_product, m_position;
    FieldMap m_contactUdf, m_financialUdf, m_projectUdf, m_accountUdf, m_productUdf;
    FieldMap m_library;
    quint64 m_generation = 0;
};

/// The text of a coded value in the named field's value list: the first
/// entry whose id equals the value (as a number) or whose text equals it
/// (exactly); "" when none does, for Null and for a field without a list.
/// CatalogError when the map has no such field.
QString GetMapValueText(const FieldMap& map, const QVariant& value, const QString& fieldName);

/// The FROM part and WHERE head of the query that reads records of a
/// record kind by id ("... WHERE clients.id in ("); the caller appends the
/// ids and ")". A non-empty `fromText` replaces the kind's join, FROM and
/// all. "" for a kind that has no such query.
QString GetRecordSourceSQL(RecordKind kind, const QString& fromText = {});

/// The activity priorities: "Top", "High", "Normal", "Low", "Someday" with ids 1 to 5.
void InitPriorities(QStringList& texts, QList<qint32>& ids);

} // namespace tavrell::catalog
