#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace tavrell::test {

/// The process's time zone for as long as it lives, put back after (unset
/// again when it was unset).
class LocalTimeZone {
public:
    explicit LocalTimeZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_before(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
    bool m_had;
    QByteArray m_before;
};

} // namespace tavrell::test
