#pragma once

#include <QByteArray>

#include <ctime>

// Runs a test in the time zone Europe/Berlin (UTC+1, summer UTC+2), so that
// offsets in date-time texts have a known local meaning. Each test case runs in a
// process of its own under CTest; the old zone is restored for the rest anyway.
class BerlinTime {
public:
    BerlinTime() : m_old(qgetenv("TZ")), m_hadOld(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    ~BerlinTime() {
        if (m_hadOld) {
            qputenv("TZ", m_old);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    BerlinTime(const BerlinTime&) = delete;
    BerlinTime& operator=(const BerlinTime&) = delete;

private:
    QByteArray m_old;
    bool m_hadOld;
};
