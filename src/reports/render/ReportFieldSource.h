#pragma once

#include "foundation/FieldFormat.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavrell::reports {

/// What a running report needs to know of one field of its report tables.
struct ReportFieldInfo {
    FieldTypeCode type = FieldType::Text;
    int decimals = -1;       ///< -1: the regional default
    bool isLink = false;     ///< the field opens its record when clicked
    qint32 recordType = 0;   ///< the `RecordKind` code of the field's table, for links
    /// A number that names a record (its own id, a tax lot's, the lot a close
    /// sells) rather than counting anything: "2234", never "2,234" or "168.00".
    bool isIdentifier = false;
};

/// Whether a catalogue field of `type` named `fieldName` names a record: the
/// catalogues call a record's key and the keys it refers to "id", "buyid",
/// "lPurchaseID"; of the number fields, exactly those end so. Reports, graphs
/// and merges all show such a field whole.
bool namesARecord(FieldTypeCode type, const QString& fieldName);

/// The text a report shows of `value` of a field as `info` describes it (a
/// data field, and a chart's label of it). Codes are not resolved here.
QString shownFieldText(const QVariant& value, const ReportFieldInfo& info, bool showZero);

/// One field of the report-field map (title, dates, company data, page counters).
struct ReportFieldColumn {
    QString column;          ///< "alias.field"
    FieldTypeCode type = FieldType::Text;
};

/// Where the engine finds the report tables' fields. The program hands it the
/// report field catalogue; tests hand it a few fields of their own. The
/// engine asks by table alias and field name, both as the report gives them.
class ReportFieldSource {
public:
    virtual ~ReportFieldSource() = default;
    /// nullopt when the alias or the field is unknown.
    virtual std::optional<ReportFieldInfo> field(const QString& alias, const QString& name) const = 0;
    /// The fields of the report-field map, in its order.
    virtual QList<ReportFieldColumn> reportFields() const = 0;
    /// The text of a code of a code table or value list (types 9 and 11); "" when not in the list.
    virtual QString codeText(const QString& alias, const QString& name, const QVariant& code) const = 0;
    /// The picture at `position` (from 1) of a coded field's image list (type 30).
    /// Throws ReportError for a position outside the list.
    virtual QImage codeImage(const QString& alias, const QString& name, int position) const = 0;
    /// The field's description ("Time Weighted Return", "January"); "" when unknown.
    virtual QString description(const QString& alias, const QString& name) const
    {
        Q_UNUSED(alias);
        Q_UNUSED(name);
        return {};
    }
};

} // namespace tavrell::reports
