#pragma once

#include "foundation/Rights.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace tavrell {
class DBase;
class OptionsStore;
class RecSet;
}
namespace tavrell::controls {


/// The class of a user-defined field: who may configure it, and whether it
/// is one definition for everybody or each user's own.
enum class UdfClass : int {
    GlobalReadOnly = 0,  ///< "A - Global Read Only"
    Global = 1,          ///< "B - Global (Default)"
    Personal = 2,        ///< "C - Personal"
};

/// The right a user needs to create, change or remove a field of the class.
Right udfClassRight(int udfClass);

/// One field definition as cached and as handed between the value grid, the
/// field editor and the master.
struct UdfDefinition {
    QString Col;
    QString Descrpn;
    int Type = 0;       ///< FieldTypeCode
    int Class = 1;      ///< UdfClass
    int UserId = 0;     ///< the row's userid: 0 for a slot, the owner for a personal field
    int Decimals = 0;
    std::array<QString, 24> Choices{};
    int Order = 0;      ///< 1-based display position
};

/// The fields of one value table as one user sees them.
struct UdfList {
    QString ParentTable;
    int UserId = 0;
    QList<UdfDefinition> Fields;  ///< cache order (1-based positions in the interface)
    int Count() const { return int(Fields.size()); }
};

/// One field row of a value grid: column name, display position, description.
struct UdfGridRow {
    QString col;
    int order = 0;
    QString descrpn;
};

/// What a value grid offers the master: its field rows are replaced, in
/// display order, whenever the master lays them out.
class UdfFieldGrid {
public:
    virtual ~UdfFieldGrid() = default;
    virtual void setFieldRows(const QList<UdfGridRow>& rows) = 0;
};

/// The keeper of the user-defined field definitions (table `udfs`) while the
/// program runs: one cached list per value table and user, the display order
/// each user keeps in the options store (section "UDFOrder"), and the writes
/// that create, change and remove fields.
///
/// Table and column names coming from `udfs` are checked against the schema
/// before any statement names them; every value is bound.
class UDFMaster {
public:
    UDFMaster(DBase& db, OptionsStore& options, std::function<int()> loggedOnUser);

    /// The six value tables, in the order LoadAllUDFs builds them.
    static const QStringList& valueTables();
    /// True for one of the six value tables (exact name) that the schema knows.
    bool isValueTable(const QString& table) const;
    /// The table of the records whose values value table `table` holds
    /// (a row's id is its record's id); empty for another table.
    static QString ownerTable(const QString& table);
    /// True when `col` is a user-field column of value table `table` in the schema.
    bool isSlotColumn(const QString& table, const QString& col) const;
    /// The tag of section "UDFOrder" that holds the table's display order; 0 for none.
    static int orderTag(const QString& table);

    void LoadAllUDFs();
    /// Makes sure the (table, user) list exists, rebuilding it when asked or
    /// missing; with `g` lays its field rows out in display order.
    void FillUDFList(const QString& sParentTable, int lUser, bool ReRegister, UdfFieldGrid* g = nullptr,
                     RecSet* rsOR = nullptr);
    /// (Re)builds list `nPos` (1-based); 0 appends a new list and sets nPos.
    void RegisterUDFControl(const QString& sParentTable, int& nPos, int lUser, RecSet* rsOR = nullptr);
    void AddUDF(const QString& sTable, UdfFieldGrid* g, const QString& sAvailableCol);
    void EditUDF(const QString& sTable, const QString& sRow, UdfFieldGrid* g, bool NewOne);
    /// Removes the field on column `col`; false (after the lock message) when
    /// the database refused, in which case nothing was changed.
    bool DeleteUDF(const QString& sTable, const QString& col, UdfFieldGrid* g, int nClass, int lUser);

    int FindUDFPos(const QString& sTable, int lUser) const;
    int FindRowPos(int nPos, const QString& sRow) const;
    void FillMyUDF(const QString& sTable, const QString& sRow, int lUser);
    int GetNumUDFs(const QString& sTable, int lUser) const;
    /// The row-th field (cache position, 1-based) of the list; nullptr when there is none.
    const UdfDefinition* FillUDF(const QString& sTable, int lUserLookup, int row) const;
    /// Whether the field as this session keeps it is still stored so: the
    /// definitions are read at logon, and another workstation may since have
    /// removed the field or given its column to another. `withClass`: and
    /// in its class, which the administration may have changed since; the
    /// class decides whose right may change or remove the definition.
    bool isStoredAsKept(const QString& sTable, const UdfDefinition& kept, bool withClass = false) const;
    void GetOrder(int nIndex, const QString& sParent);
    void SaveOrder(int nIndex, const QString& sParent, bool bNew, int nDeleteRow);

    UdfDefinition& UdfBuffer() { return m_buffer; }
    const UdfList* list(int nPos) const;
    int UdfListCount() const { return int(m_lists.size()); }
    int loggedOnUser() const { return m_loggedOnUser(); }

    /// Raised at the end of every (re)build of a list.
    std::function<void(const QString& parentTable)> UDFChange;

private:
    QList<UdfDefinition> readDefinitions(const QString& table, int user, RecSet* rsOR) const;
    void layOut(int pos, UdfFieldGrid* g) const;
    void clearValues(const QString& table, const QString& col, int nClass, int lUser);

    DBase& m_db;
    OptionsStore& m_options;
    std::function<int()> m_loggedOnUser;
    QList<UdfList> m_lists;
    UdfDefinition m_buffer;
};

/// The program's one master (the session's database, options and user).
UDFMaster& UDFMaster1();

} // namespace tavrell::controls
