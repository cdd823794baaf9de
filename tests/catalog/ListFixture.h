#pragma once

#include "OfficeDictionary.h"
#include "catalog/DataDictionary.h"
#include "catalog/ListQuery.h"
#include "foundation/Schema.h"

#include <QHash>

namespace tavrell::test {

/// The data dictionary of the generated office (a person-type code list
/// and four contact user fields: a date, a single and a multiple choice and a
/// text), with a helper for building list conditions on it.
class ListDictionary : public bench::OfficeDictionary {
public:
    /// A condition on `field` of the map with alias `alias`.
    catalog::ListCondition condition(const QString& alias, const QString& field, const QString& op, const QVariant& value = {},
                            const QString& binding = {})
    {
        catalog::ListCondition c;
        c.field = dd.GetFieldMap(alias)->GetField(field);
        c.op = op;
        c.value = value;
        c.binding = binding;
        return c;
    }
};

} // namespace tavrell::test
