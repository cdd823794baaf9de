#pragma once

#include "recordview/ui/RecordTabs.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavrell {
class DBase;
class Session;
}
namespace tavrell::controls {
class UDF;
class UDFMaster;
}
namespace tavrell::recordview {

/// How a record view wants its user-field tab.
struct UserFieldsTabSetUp {
    /// The grid's object name (the name the view's tests and help know it by).
    QString name = QStringLiteral("UDF1");
    /// The table of the values ("projudf", "acctudf", "produdf").
    QString table;
    int helpContext = 0;
    /// Whether the user may change the values, asked when made and at each bind.
    std::function<bool()> access;
    /// The user whose fields are shown for record `id` (0 for a record not
    /// saved yet); nullopt leaves the tab unbound (the view told the user
    /// why and may have shown another tab).
    std::function<std::optional<int>(int id)> owner;
    /// The owner record `id` is stored with, where `owner` may be one chosen
    /// and not saved yet (UDF::setValuesOwner); unset: `owner`.
    std::function<int(int id)> storedOwner;
    /// The view's connections to the grid made (Valid, Changed).
    std::function<void(controls::UDF& fields)> made;
    /// Whether a record not saved yet empties the values (else they stay).
    bool clearWithoutRecord = true;
};

/// A tab of the user-defined fields of the record shown (`UDF`): New, Edit
/// and Delete work on the field definitions. After the definitions changed
/// elsewhere (`definitionsChanged`), they are read again at the next bind.
class UserFieldsTab : public TabPage {
public:
    UserFieldsTab(controls::UDFMaster& master, DBase& db, const Session& session, UserFieldsTabSetUp setUp);

    controls::UDF* fields() const { return m_fields; }
    /// The definitions are read again before the values are next shown.
    void definitionsChanged() { m_staleDefinitions = true; }

    void make(QWidget* page) override;
    bool bind(int id) override;
    void recheck() override;
    void command(TabButton button) override;
    QWidget* content() const override;

private:
    controls::UDFMaster& m_master;
    DBase& m_db;
    const Session& m_session;
    UserFieldsTabSetUp m_setUp;
    controls::UDF* m_fields = nullptr;
    bool m_staleDefinitions = false;
};

} // namespace tavrell::recordview
