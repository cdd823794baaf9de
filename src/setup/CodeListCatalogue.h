#pragma once

#include "shell/CodeListEdits.h"

#include <QList>
#include <QString>

namespace tavrell::setup {

/// One of the twelve code lists of table `choices`: its tag and the title
/// the editor shows it under, wherever it is opened from.
struct CodeListDefinition {
    QString tag;
    QString caption;
};

/// The twelve code lists, in the order the set-up dialog offers them. The
/// project term is the fixed word "Project".
const QList<CodeListDefinition>& codeListDefinitions();
/// The editor's title of a list; empty for a tag that is none of the twelve.
QString codeListCaption(const QString& tag);

/// What the entry dialog asks besides the name for the three lists that
/// carry a `Map`: the base security type of a product type ("Type Of"), the
/// risk category of a first rating ("Category", ending the text as "(A)"),
/// the five-digit outline code of an industry sector ("Code", ending the
/// text as "(12000)"). Other tags get no rule.
shell::CodeListEntryRule codeListEntryRuleFor(const QString& tag);

/// Registers the rules of `codeListEntryRuleFor` with the editor.
void registerCodeListEntryRules();

} // namespace tavrell::setup
