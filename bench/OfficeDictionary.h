/*
 * Builds a small, fixed data dictionary for the benchmarks. Two nested sources answer questions
 * about choice lists and user fields from constants. The constructor puts them, together with
 * users, terms and type names, into one sources record and builds the dictionary from it. The
 * dictionary and its sources are both public, so other code can build report field maps from the
 * pair.
 */
#pragma once

#include "catalog/DataDictionary.h"
#include "foundation/Schema.h"

#include <QHash>

namespace tavrell::bench {

/// The data dictionary a session builds over the office OfficeData makes:
/// a person-type code list and the four contact user fields whose values
/// `OfficeData::addContactUserFields` writes (a date, a single and a
/// multiple choice and a text).
class OfficeDictionary {
public:
    struct Choices : catalog::ChoiceListSource {
        catalog::ValueList GetChoiceArrays(const QString& tag) const override
        {
            // Texts and ids run in parallel, so both must grow together. An unknown tag gets this
            // first entry alone, while "persontypes" ends up with the ids 0, 3 and 7.
            catalog::ValueList v{{QStringLiteral("Unspecified")}, {0}};
            if (tag == QLatin1String("persontypes")) {
                v.texts << QStringLiteral("Client") << QStringLiteral("Prospect");
                v.ids << 3 << 7;
            }
            if (tag == QLatin1String("fundsbooks")) {
                v.texts << QStringLiteral("Planning Book") << QStringLiteral("Advice Book");
                v.ids << 1 << 2;
            }
            return v;
        }
    };
    struct UserFields : catalog::UserFieldSource {
        QList<catalog::UserFieldDefinition> contact{
            {QStringLiteral("udf1"), QStringLiteral("Birthday"), FieldType::Date},
            {QStringLiteral("udf2"), QStringLiteral("Hobby"), FieldType::SingleChoice},
            {QStringLiteral("udf3"), QStringLiteral("Metals"), FieldType::MultipleChoice},
            {QStringLiteral("udf4"), QStringLiteral("Nickname"), FieldType::Text},
        };
        QList<catalog::UserFieldDefinition> account; ///< none unless a test adds them
        // Null stands for a table without user fields; GetNumUDFs turns it into 0 and FillUDF into
        // false.
        const QList<catalog::UserFieldDefinition>* of(const QString& table) const
        {
            if (table == QLatin1String("clntudf"))
                return &contact;
            return table == QLatin1String("acctudf") ? &account : nullptr;
        }
        int GetNumUDFs(const QString& table, qint32) const override
        {
            const auto* fields = of(table);
            return fields ? int(fields->size()) : 0;
        }
        bool FillUDF(const QString& table, qint32, int row, catalog::UserFieldDefinition& d) const override
        {
            const auto* fields = of(table);
            // Rows count from 1: for "clntudf" row 1 is Birthday and row 4 is Nickname, while rows
            // 0 and 5 return false and leave d untouched.
            if (!fields || row < 1 || row > fields->size())
                return false;
            d = fields->at(row - 1);
            return true;
        }
    };

    OfficeDictionary()
    {
        sources.currentUserId = 7;
        sources.visibleUsers = {{QStringLiteral("Pat"), 7, 0}, {QStringLiteral("Sam"), 9, 0}};
        // These pointers lead to members of this same object, so the sources are valid only while
        // it lives at its address.
        sources.choices = &choices;
        sources.userFields = &userFields;
        sources.projectsTerm = QStringLiteral("Projects");
        sources.projectTerm = QStringLiteral("Project");
        sources.financialTerm = QStringLiteral("Financial");
        sources.classTerm = QStringLiteral("Class");
        sources.activityTypeNames = {"Travel", "Phone", "Mail", "E-Mail", "Fax", "Appointment", "Meeting", "Task", "Other"};
        // The count matches the nine activity names above; change both together.
        sources.activityImages = std::make_shared<const catalog::ImageList>(9, QImage(16, 16, QImage::Format_ARGB32));
        sources.assetClassNames = {"Equity", "Fixed", "Cash", "Direct", "Other"};
        for (int code = 0; code <= 46; ++code)
            sources.transTypeNames.append(QStringLiteral("Type %1").arg(code));
        // Must come last, because the maps are built from the sources as filled above.
        dd.BuildFieldMaps(sources);
    }

    Choices choices;
    UserFields userFields;
    catalog::DictionarySources sources;
    catalog::DataDictionary dd;
};

} // namespace tavrell::bench
