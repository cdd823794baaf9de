#pragma once

#include <QString>

namespace tavrell {
class OptionsStore;
}
namespace tavrell::shell {


/// 0: one window per area, brought back when the area is opened again;
/// 1: a new window for every request.
enum class WindowMode : int { Single = 0, Multiple = 1 };

/// Where the main window stood at the last exit, per user, in twips.
struct WindowPlacement {
    int state = 2;   ///< 0 normal, 1 minimised, 2 maximised
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;

    /// True when the window opens full-screen (any state but normal).
    bool fullScreen() const { return state != 0; }
};

/// The main window's per-user settings in the options store.
namespace MainWindowSettings {

/// Section System values 8 to 12; the width and height default to the screen's.
WindowPlacement loadPlacement(const OptionsStore& options, int screenWidthTwips, int screenHeightTwips);
bool savePlacement(OptionsStore& options, const WindowPlacement& placement);

WindowMode loadWindowMode(const OptionsStore& options);
bool saveWindowMode(OptionsStore& options, WindowMode mode);

struct Bars {
    bool top = true;
    bool left = true;
    bool status = true;
};
Bars loadBars(const OptionsStore& options);

/// The look of the left toolbar: 0 white, 1 button face, 2 picture, 3 grey.
int loadLeftToolbarLook(const OptionsStore& options);

struct MessagePolling {
    bool on = false;
    int intervalMs = 30000;
};
MessagePolling loadMessagePolling(const OptionsStore& options);

/// The area opened at the first activation: 1 (contacts) when the user asked
/// for it and holds the contacts right, 0 (home) when asked for, -1 for none.
int startView(const OptionsStore& options, bool hasContactsRight);

} // namespace MainWindowSettings

/// Counts the alarm timer's ticks: the alarms are checked on every second one.
class AlarmTicker {
public:
    static constexpr int IntervalMs = 15000;
    /// Returns true when this tick checks the alarms.
    bool tick()
    {
        if (m_count <= 0) {
            ++m_count;
            return false;
        }
        m_count = 0;
        return true;
    }

private:
    int m_count = 0;
};

} // namespace tavrell::shell
