#pragma once

#include <cstdint>

namespace tavrell::home {

/// The count of the home page's minute timer and when it refreshes the
/// news: at the first tick and then every `NewsDelay` minutes. The delay is
/// held to at least one minute and the count is 32-bit, so months of
/// uninterrupted running keep the rhythm.
class NewsTicker {
public:
    /// `delayMinutes` below 1 counts as 1; `startCount` is where the count
    /// begins (0 for a new view).
    explicit NewsTicker(int delayMinutes, std::uint32_t startCount = 0);

    /// One minute passed: true when the news is due for a refresh now. A
    /// refresh is due only with a news section (`hasNews`) and while the
    /// list is not being rebuilt (`loading`); the count grows either way.
    bool tick(bool hasNews, bool loading);

    std::uint32_t tickCount() const { return m_count; }
    int delay() const { return m_delay; }

private:
    int m_delay;
    std::uint32_t m_count;
};

} // namespace tavrell::home
