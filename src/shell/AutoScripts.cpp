/*
 * Setter and getter share one function-local static pointer, which starts null, so a view that
 * asks before a source is set gets null.
 */
#include "shell/AutoScripts.h"

namespace tavrell::shell {

namespace {
AutoScriptSource*& installedScriptSource()
{
    static AutoScriptSource* source = nullptr;
    return source;
}
} // namespace

AutoScriptSource* autoScriptSource()
{
    return installedScriptSource();
}

QString deletedScriptText(const QString& title)
{
    return QStringLiteral("The automation \"%1\" has been deleted: its run ends here.").arg(title);
}

void setAutoScriptSource(AutoScriptSource* source)
{
    installedScriptSource() = source;
}

} // namespace tavrell::shell
