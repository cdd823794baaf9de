#pragma once

#include "catalog/DataDictionary.h"
#include "catalog/ListQuery.h"
#include "foundation/Schema.h"

#include <QHash>

namespace tavrell::test {

/// A data dictionary as a session builds it, with a person-type code list
/// and four contact user fields (a date, a single and a multiple choice and
/// a text), for building and reading lists.
class ListDictionary {
public:
    struct Choices : ChoiceListSource {
        ValueList GetChoiceArrays(const QString& tag) const override
        {
            ValueList v{{QStringLiteral("Unspecified")}, {0}};
            if (tag == QLatin1String("persontypes")) {
                v.texts << QStringLiteral("Client") << QStringLiteral("Prospect");
                v.ids << 3 << 7;
            }
            return v;
        }
    };
    struct UserFields : UserFieldSource {
        QList<UserFieldDefinition> contact{
            {QStringLiteral("udf1"), QStringLiteral("Birthday"), FieldType::Date},
            {QStringLiteral("udf2"), QStringLiteral("Hobby"), FieldType::SingleChoice},
            {QStringLiteral("udf3"), QStringLiteral("Metals"), FieldType::MultipleChoice},
            {QStringLiteral("udf4"), QStringLiteral("Nickname"), FieldType::Text},
        };
        int GetNumUDFs(const QString& table, qint32) const override
        {
            return table == QLatin1String("clntudf") ? int(contact.size()) : 0;
        }
        bool FillUDF(const QString& table, qint32, int row, UserFieldDefinition& d) const override
        {
            if (table != QLatin1String("clntudf") || row < 1 || row > contact.size())
                return false;
            d = contact.at(row - 1);
            return true;
        }
    };

    ListDictionary()
    {
        sources.currentUserId = 7;
        sources.visibleUsers = {{QStringLiteral("Pat"), 7, 0}, {QStringLiteral("Sam"), 9, 0}};
        sources.choices = &choices;
        sources.userFields = &userFields;
        sources.projectsTerm = QStringLiteral("Projects");
        sources.projectTerm = QStringLiteral("Project");
        sources.financialTerm = QStringLiteral("Financial");
        sources.classTerm = QStringLiteral("Class");
        sources.activityTypeNames = {"Travel", "Phone", "Mail", "E-Mail", "Fax", "Appointment", "Meeting", "Task", "Other"};
        sources.activityImages = std::make_shared<const ImageList>(9, QImage(16, 16, QImage::Format_ARGB32));
        sources.assetClassNames = {"Equity", "Fixed", "Cash", "Direct", "Other"};
        for (int code = 0; code <= 46; ++code)
            sources.transTypeNames.append(QStringLiteral("Type %1").arg(code));
        dd.BuildFieldMaps(sources);
    }

    /// A condition on `field` of the map with alias `alias`.
    ListCondition condition(const QString& alias, const QString& field, const QString& op, const QVariant& value = {},
                            const QString& binding = {})
    {
        ListCondition c;
        c.field = dd.GetFieldMap(alias)->GetField(field);
        c.op = op;
        c.value = value;
        c.binding = binding;
        return c;
    }

    Choices choices;
    UserFields userFields;
    DictionarySources sources;
    DataDictionary dd;
};

} // namespace tavrell::test
