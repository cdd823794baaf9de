/*
 * Keeps one fixed table of code list tags and titles, which title lookups scan, and builds the
 * entry rules for three of those lists. A rule tells the editor in `shell` which second value to
 * ask besides the name and what to do after a write. The rules take effect for the editor once
 * they have been registered there, one by one, under their tags.
 */
#include "setup/CodeListCatalogue.h"

#include "trading/PortfolioCodes.h"

namespace tavrell::setup {

const QList<CodeListDefinition>& codeListDefinitions()
{
    static const QList<CodeListDefinition> lists{
        {QStringLiteral("persontypes"), QStringLiteral("Person Types")},
        {QStringLiteral("projtypes"), QStringLiteral("Project Classes")},
        {QStringLiteral("projsubtypes"), QStringLiteral("Project Types")},
        {QStringLiteral("acctypes"), QStringLiteral("Account Types")},
        {QStringLiteral("invobj"), QStringLiteral("Investment Objectives")},
        {QStringLiteral("fundsbooks"), QStringLiteral("Retainer Books")},
        {QStringLiteral("prodtypes"), QStringLiteral("Product Types")},
        {QStringLiteral("indsecs"), QStringLiteral("Industry Sectors")},
        {QStringLiteral("rating1"), QStringLiteral("Risk Rating 1")},
        {QStringLiteral("rating2"), QStringLiteral("Risk Rating 2")},
        {QStringLiteral("projrelations"), QStringLiteral("Project Contact Relations")},
        {QStringLiteral("accountrelations"), QStringLiteral("Account Contact Relations")},
    };
    return lists;
}

// Ignores case, so "RATING1" finds "Risk Rating 1". An unknown tag runs through the whole table
// and gives an empty string.
QString codeListCaption(const QString& tag)
{
    for (const CodeListDefinition& list : codeListDefinitions())
        if (list.tag.compare(tag, Qt::CaseInsensitive) == 0)
            return list.caption;
    return {};
}

shell::CodeListEntryRule codeListEntryRuleFor(const QString& tag)
{
    using Second = shell::CodeListEntryRule::Second;
    // Lowered once, since the comparisons below are exact and written in lower case.
    const QString t = tag.toLower();
    if (t == u"prodtypes")
        return {.second = Second::Choice,
                .label = QStringLiteral("Type Of"),
                .choices = trading::securityTypeNames(),
                .reloadAfterWrite = true};
    if (t == u"rating1")
        return {.second = Second::Choice,
                .label = QStringLiteral("Category"),
                .choices = trading::riskCategoryLetters(),
                .suffix = true,
                .reloadAfterWrite = true};
    if (t == u"indsecs")
        return {.second = Second::Code,
                .label = QStringLiteral("Code"),
                .suffix = true,
                .reloadAfterWrite = true,
                .refillAfterWrite = true};
    // The default rule, which sets no second value of its own.
    return {};
}

void registerCodeListEntryRules()
{
    // These tags must match the branches of `codeListEntryRuleFor`: a rule added there reaches the
    // editor through this list only.
    for (const char* tag : {"prodtypes", "rating1", "indsecs"})
        shell::setCodeListEntryRule(QString::fromLatin1(tag), codeListEntryRuleFor(QString::fromLatin1(tag)));
}

} // namespace tavrell::setup
