#pragma once

namespace tavrell::shell {

/// Help context ids of the shell's windows and of the controls' dialogs.
namespace WindowHelpContext {
inline constexpr int QuickEntry = 1001;
inline constexpr int Properties = 1002;
inline constexpr int Message = 1003;
inline constexpr int SetFlag = 1004;
inline constexpr int BusinessCard = 1005;
inline constexpr int About = 1006;
inline constexpr int DatePicker = 1011;
inline constexpr int TwoValues = 1012;
inline constexpr int UserField = 1013;
inline constexpr int UserFieldChoices = 1014;
} // namespace WindowHelpContext

/// The pages of the shell's own windows (the main window, Find, quick
/// entry, properties, messages, flags, the business card) and their
/// windows registered with them.
void addShellWindowsHelp();

/// The pages of the windows every program shows: the logon, the first run,
/// About and Getting Support, and the controls' dialogs (the date picker,
/// the two-value dialog, a user field's editor and its choices).
void addCommonWindowsHelp();

} // namespace tavrell::shell
