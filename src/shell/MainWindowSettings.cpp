#include "shell/MainWindowSettings.h"

#include "foundation/Options.h"

#include <algorithm>
#include <limits>

namespace tavrell::shell::MainWindowSettings {

namespace {
const QString System = QStringLiteral("System");
const QString Options = QStringLiteral("Options");

int intOption(const OptionsStore& options, int tag, const QString& section, int defaultValue)
{
    bool ok = false;
    // Positions were stored as single-precision numbers: "1234.5" reads too.
    const double value = options.GetOption(tag, section, defaultValue).toString().trimmed().toDouble(&ok);
    // A number past what an int holds (a stored "1e30") reads as the default.
    const bool fits = ok && value >= double(std::numeric_limits<int>::min()) && value <= double(std::numeric_limits<int>::max());
    return fits ? int(value) : defaultValue;
}
} // namespace

WindowPlacement loadPlacement(const OptionsStore& options, int screenWidthTwips, int screenHeightTwips)
{
    WindowPlacement p;
    p.state = intOption(options, 8, System, 2);
    p.top = intOption(options, 9, System, 0);
    p.left = intOption(options, 10, System, 0);
    p.width = intOption(options, 11, System, screenWidthTwips);
    p.height = intOption(options, 12, System, screenHeightTwips);
    if (p.width <= 0)
        p.width = screenWidthTwips;
    if (p.height <= 0)
        p.height = screenHeightTwips;
    return p;
}

bool savePlacement(OptionsStore& options, const WindowPlacement& p)
{
    // One statement: a placement is stored whole or not at all.
    return options.SaveOptions(System, {{8, p.state}, {9, p.top}, {10, p.left}, {11, p.width}, {12, p.height}});
}

WindowMode loadWindowMode(const OptionsStore& options)
{
    return intOption(options, 20, Options, 0) == 1 ? WindowMode::Multiple : WindowMode::Single;
}

bool saveWindowMode(OptionsStore& options, WindowMode mode)
{
    return options.SaveOption(20, Options, int(mode));
}

Bars loadBars(const OptionsStore& options)
{
    Bars bars;
    bars.top = intOption(options, 5, Options, 1) != 0;
    bars.left = intOption(options, 6, Options, 1) != 0;
    bars.status = intOption(options, 7, Options, 1) != 0;
    return bars;
}

int loadLeftToolbarLook(const OptionsStore& options)
{
    return intOption(options, 4, Options, 1);
}

MessagePolling loadMessagePolling(const OptionsStore& options)
{
    MessagePolling polling;
    polling.on = options.GetOption(15, Options, 0).toString().trimmed() == QLatin1String("1");
    bool ok = false;
    const int seconds = options.GetOption(16, Options, 30).toString().trimmed().toInt(&ok);
    // A stored interval longer than the timer can hold waits the longest it
    // can: multiplied out it went past the range and came back negative.
    constexpr int longest = std::numeric_limits<int>::max() / 1000;
    polling.intervalMs = (ok && seconds > 0 ? std::min(seconds, longest) : 30) * 1000;
    return polling;
}

int startView(const OptionsStore& options, bool hasContactsRight)
{
    if (intOption(options, 8, Options, 0) == 1)
        return hasContactsRight ? 1 : -1;
    if (intOption(options, 9, Options, 1) == 1)
        return 0;
    return -1;
}

} // namespace tavrell::MainWindowSettings
