/*
 * Counts minute ticks and tells when news is due: from 0 with a delay of 30, at counts 0, 30 and
 * 60.
 */
#include "home/NewsTicker.h"

#include <algorithm>

namespace tavrell::home {

NewsTicker::NewsTicker(int delayMinutes, std::uint32_t startCount) : m_delay(std::max(delayMinutes, 1)), m_count(startCount)
{
}

bool NewsTicker::tick(bool hasNews, bool loading)
{
    const bool due = m_count % std::uint32_t(m_delay) == 0 && hasNews && !loading;
    // A due tick refused while loading is not made up: the next chance comes a whole delay later.
    ++m_count;
    return due;
}

} // namespace tavrell::home
