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

void setAutoScriptSource(AutoScriptSource* source)
{
    installedScriptSource() = source;
}

} // namespace tavrell::shell
