#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::home {

/// Registers the home page for the area `ViewKind::Home`: the File menu,
/// the home button and the left toolbar offer it, and it is the start view
/// when the options say so. Registers the web browser too (`ViewKind::WebBrowser`),
/// and the news reader feeds the page's news section.
void installHome(shell::ProgramContext& program);

} // namespace tavrell::home
